/*
 * Defines the Manual Adjust page's global pointer, which starts null.
 */
#include "dlgManualAdjust.h"

TdlgManualAdjust* dlgManualAdjust = nullptr;

