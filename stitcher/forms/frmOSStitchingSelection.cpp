#include "frmOSStitchingSelection.h"

TfrmOSStitchingSelection* frmOSStitchingSelection = nullptr;

