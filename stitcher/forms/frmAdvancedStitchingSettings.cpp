#include "frmAdvancedStitchingSettings.h"

TfrmAdvancedStitchingSettings* frmAdvancedStitchingSettings = nullptr;

