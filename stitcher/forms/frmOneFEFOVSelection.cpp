#include "frmOneFEFOVSelection.h"

TfrmOneFEFOVSelection* frmOneFEFOVSelection = nullptr;

