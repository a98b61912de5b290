#include "frmStitchingProgress.h"

TfrmStitchingProgress* frmStitchingProgress = nullptr;

