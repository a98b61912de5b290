#include "frmFEStitchingSelection.h"

TfrmFEStitchingSelection* frmFEStitchingSelection = nullptr;

