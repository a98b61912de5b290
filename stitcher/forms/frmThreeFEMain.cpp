#include "frmThreeFEMain.h"

TfrmThreeFEMain* frmThreeFEMain = nullptr;

