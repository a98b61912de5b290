#include "views/GLContext.h"

#include <GL/gl.h>

namespace ryn::roomsmith {

std::unique_ptr<OpenGLContext> CreateGLContext(TOpenGLControl* view) {
  if (!view || !view->MakeCurrent()) return nullptr;
  auto context = std::make_unique<OpenGLContext>(view);
  // The view's framebuffer is bound: these are the bits its pictures get.
  glGetIntegerv(GL_DEPTH_BITS, &context->depth_);
  glGetIntegerv(GL_STENCIL_BITS, &context->stencil_);
  glGetIntegerv(GL_ALPHA_BITS, &context->alpha_);
  view->DoneCurrent();
  return context;
}

bool MakeGLCurrent(OpenGLContext& context) { return context.View()->MakeCurrent(); }

void ReleaseGLCurrent(OpenGLContext& context) { context.View()->DoneCurrent(); }

}  // namespace ryn::roomsmith

namespace ryn::roomsmith {

void ClearWorkArea(TColor colour) {
  glClearColor(GetRValue(colour) / 255.0f, GetGValue(colour) / 255.0f, GetBValue(colour) / 255.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

}  // namespace ryn::roomsmith
