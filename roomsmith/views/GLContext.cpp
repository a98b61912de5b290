/*
 * Wraps a view's OpenGL control in a handle that records the depth, stencil and alpha bits of the
 * view's framebuffer while the view is current, then releases it. Driver strings are read through
 * a fresh handle made current and released again, and are matched case-insensitively against
 * software renderer names.
 */
#include "views/GLContext.h"

#include <GL/gl.h>

#include <cctype>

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

std::string WhyNoGLContext() {
  const String failure = TOpenGLControl::ContextFailure();
  // An empty failure text from the control is replaced by a generic reason, so the result is never
  // empty.
  return failure.empty() ? "no OpenGL is to be had" : failure;
}

std::optional<GLDriverInfo> ReadGLDriverInfo(TOpenGLControl* view) {
  std::unique_ptr<OpenGLContext> context = CreateGLContext(view);
  // Made current again because CreateGLContext releases the view before it returns.
  if (!context || !MakeGLCurrent(*context)) return std::nullopt;
  auto text = [](GLenum name) {
    const auto* s = reinterpret_cast<const char*>(glGetString(name));
    return std::string(s ? s : "");
  };
  GLDriverInfo info{text(GL_VENDOR), text(GL_RENDERER), text(GL_VERSION)};
  ReleaseGLCurrent(*context);
  return info;
}

bool IsGenericRenderer(const GLDriverInfo& info) {
  // Renderer and vendor are joined and lowercased, so a name such as "LLVMpipe" in either field
  // still matches.
  std::string r = info.renderer + " " + info.vendor;
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* generic : {"llvmpipe", "softpipe", "swrast", "software", "gdi generic", "lavapipe"})
    if (r.find(generic) != std::string::npos) return true;
  return false;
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
