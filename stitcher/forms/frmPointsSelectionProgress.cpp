#include "frmPointsSelectionProgress.h"

TfrmPointsSelectionProgress* frmPointsSelectionProgress = nullptr;

