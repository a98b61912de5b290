#include "frmStandardORAligning.h"

TfrmStandardORAligning* frmStandardORAligning = nullptr;

