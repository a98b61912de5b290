// The class library is the lowest layer: the libraries' folder is above it.
#include "libs/common/include/ryn_export_table.h"
