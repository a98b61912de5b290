#include "frmRaynoxFEStitchingSelection.h"

TfrmRaynoxFEStitchingSelection* frmRaynoxFEStitchingSelection = nullptr;

