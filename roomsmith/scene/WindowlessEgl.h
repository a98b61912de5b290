// Mesa's windowless EGL displays, on which the worker contexts and the 3D
// view's driver warm-up draw without a window.
#pragma once

#include <EGL/egl.h>

namespace ryn::roomsmith {

// Whether the space-separated extension list names the extension.
bool HasEglExtension(const char* list, const char* name);
// An initialised display of the platform that makes contexts without a
// configuration or a surface; EGL_NO_DISPLAY when it cannot.
EGLDisplay WindowlessEglDisplay(EGLenum platform, void* native);

}  // namespace ryn::roomsmith
