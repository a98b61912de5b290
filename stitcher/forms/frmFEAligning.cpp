#include "frmFEAligning.h"

TfrmFEAligning* frmFEAligning = nullptr;

