#include "frmSavePanorama.h"

TfrmSavePanorama* frmSavePanorama = nullptr;

