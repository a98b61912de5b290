/*
 * Makes an off-screen desktop OpenGL context through EGL on a 1 x 1 pbuffer and records the depth,
 * stencil and alpha sizes it actually got. CreateGLContext fills the object step by step, so a
 * failure partway through lets the destructor free what was made. MakeGLCurrent binds the context
 * to the calling thread, and ReleaseGLCurrent unbinds whatever context is current there.
 */
#include "scene/GLContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include <cstdlib>

namespace ryn::roomsmith {

namespace {

// Without a display server the driver's own off-screen platform serves;
// with one, the default display does.
EGLDisplay OpenDisplay() {
  // A set, non-empty DISPLAY tries the default display first; if that is unset or its
  // initialisation fails, the surfaceless Mesa platform is tried.
  const char* display = std::getenv("DISPLAY");
  if (display && *display) {
    EGLDisplay d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (d != EGL_NO_DISPLAY && eglInitialize(d, nullptr, nullptr)) return d;
  }
  // The function is an extension entry point, so it is looked up at run time, and it is null where
  // the extension is missing.
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (getPlatformDisplay) {
    EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (d != EGL_NO_DISPLAY && eglInitialize(d, nullptr, nullptr)) return d;
  }
  return EGL_NO_DISPLAY;
}

void Fail(std::string* error, const char* why) {
  if (error) *error = why;
}

}  // namespace

OpenGLContext::~OpenGLContext() {
  auto display = static_cast<EGLDisplay>(display_);
  // A null display means no display was ever stored, so there is nothing to free.
  if (!display) return;
  // EGL only marks a current context for deletion, so it is unbound first to let eglDestroyContext
  // free it now.
  if (eglGetCurrentContext() == static_cast<EGLContext>(context_))
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (surface_) eglDestroySurface(display, static_cast<EGLSurface>(surface_));
  if (context_) eglDestroyContext(display, static_cast<EGLContext>(context_));
}

std::unique_ptr<OpenGLContext> CreateGLContext(std::string* error) {
  EGLDisplay display = OpenDisplay();
  if (display == EGL_NO_DISPLAY) {
    Fail(error, "no OpenGL display");
    return nullptr;
  }
  if (!eglBindAPI(EGL_OPENGL_API)) {
    Fail(error, "desktop OpenGL is not offered");
    return nullptr;
  }
  const EGLint wanted[] = {EGL_SURFACE_TYPE,    EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                           EGL_RED_SIZE,        8,               EGL_GREEN_SIZE,      8,
                           EGL_BLUE_SIZE,       8,               EGL_ALPHA_SIZE,      8,
                           EGL_DEPTH_SIZE,      24,              EGL_STENCIL_SIZE,    8,
                           EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  // Only one config is asked for, and a count below 1 means none matched.
  if (!eglChooseConfig(display, wanted, &config, 1, &count) || count < 1) {
    Fail(error, "no pixel format with depth, stencil and alpha");
    return nullptr;
  }
  // The object exists before the context and surface are made, so each early return below frees
  // what was stored through the destructor.
  std::unique_ptr<OpenGLContext> made(new OpenGLContext);
  made->display_ = display;
  // No version or profile asked: the driver's compatibility context.
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
  if (context == EGL_NO_CONTEXT) {
    Fail(error, "the context could not be made");
    return nullptr;
  }
  made->context_ = context;
  const EGLint size[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
  EGLSurface surface = eglCreatePbufferSurface(display, config, size);
  if (surface == EGL_NO_SURFACE) {
    Fail(error, "the off-screen surface could not be made");
    return nullptr;
  }
  made->surface_ = surface;
  // The chosen config may exceed the sizes asked for, since those are minimums, so the real sizes
  // are read back.
  EGLint depth = 0, stencil = 0, alpha = 0;
  eglGetConfigAttrib(display, config, EGL_DEPTH_SIZE, &depth);
  eglGetConfigAttrib(display, config, EGL_STENCIL_SIZE, &stencil);
  eglGetConfigAttrib(display, config, EGL_ALPHA_SIZE, &alpha);
  made->depth_ = depth;
  made->stencil_ = stencil;
  made->alpha_ = alpha;
  return made;
}

bool MakeGLCurrent(OpenGLContext& context) {
  return eglMakeCurrent(static_cast<EGLDisplay>(context.display_), static_cast<EGLSurface>(context.surface_),
                        static_cast<EGLSurface>(context.surface_), static_cast<EGLContext>(context.context_));
}

void ReleaseGLCurrent() {
  // Unbinds whatever context is current on this thread, from any display, and does nothing when
  // none is current.
  EGLDisplay display = eglGetCurrentDisplay();
  if (display != EGL_NO_DISPLAY) eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

void ApplyCameraTransform(double distance, double, double tilt, double heading) {
  glTranslated(0.0, 0.0, -distance);
  glRotated(-tilt, 1.0, 0.0, 0.0);
  glRotated(heading, 0.0, 0.0, 1.0);
}

}  // namespace ryn::roomsmith
