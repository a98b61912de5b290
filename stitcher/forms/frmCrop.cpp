#include "frmCrop.h"

TfrmCrop* frmCrop = nullptr;

