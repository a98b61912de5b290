#include "frmOSMain.h"

TfrmOSMain* frmOSMain = nullptr;

