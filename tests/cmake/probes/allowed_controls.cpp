// Window code's own includes: the class library and the controls.
#include "controls/FormRyn.h"
#include "vcl/Forms.h"
