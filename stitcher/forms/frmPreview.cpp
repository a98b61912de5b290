#include "frmPreview.h"

TfrmPreview* frmPreview = nullptr;

