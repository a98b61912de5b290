#include "frmHFEStitchingSelection.h"

TfrmHFEStitchingSelection* frmHFEStitchingSelection = nullptr;

