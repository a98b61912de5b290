#include "frmTwoFEMain.h"

TfrmTwoFEMain* frmTwoFEMain = nullptr;

