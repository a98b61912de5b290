#include "frmPointsSelection.h"

TfrmPointsSelection* frmPointsSelection = nullptr;

