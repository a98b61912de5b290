#include "frmORMain.h"

TfrmORMain* frmORMain = nullptr;

