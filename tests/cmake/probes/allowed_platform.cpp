// What the class library's users include, so that the refusals are the
// include path's doing and not a broken probe.
#include "vcl/Forms.h"
