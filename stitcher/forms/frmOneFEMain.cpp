#include "frmOneFEMain.h"

TfrmOneFEMain* frmOneFEMain = nullptr;

