// The image libraries know nothing of the class library.
#include "vcl/Graphics.h"
