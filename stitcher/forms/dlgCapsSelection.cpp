#include "dlgCapsSelection.h"

TdlgCapsSelection* dlgCapsSelection = nullptr;

