// The class library knows nothing of the skinned controls built on it.
#include "controls/FormRyn.h"
