// Mesa's windowless EGL displays, on which the worker contexts and the 3D
// view's driver warm-up draw without a window.
#pragma once

#include <EGL/egl.h>

namespace ryn::roomsmith {

// Mesa's surfaceless display, initialised, which makes contexts without a
// configuration or a surface; EGL_NO_DISPLAY where it cannot.
EGLDisplay SurfacelessEglDisplay();

}  // namespace ryn::roomsmith
