#include "frmORStitchingSettings.h"

TfrmORStitchingSettings* frmORStitchingSettings = nullptr;

