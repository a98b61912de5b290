#include "frmCubicMain.h"

TfrmCubicMain* frmCubicMain = nullptr;

