// The work area's OpenGL context. Every OpenGL view of the program draws with
// the one context the class library shares among its GL views (compatibility
// profile, depth 24, stencil 8, alpha 8), each into a framebuffer object of
// its own; this handle makes that context current on a given view for GL
// work outside the view's own paint (textures, lists, read-backs).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "vcl/OpenGLControl.h"

namespace ryn::roomsmith {

class OpenGLContext {
 public:
  explicit OpenGLContext(TOpenGLControl* view) : view_(view) {}
  TOpenGLControl* View() const { return view_; }
  // The bits of the view's framebuffer, read when the context was made.
  int DepthBits() const { return depth_; }
  int StencilBits() const { return stencil_; }
  int AlphaBits() const { return alpha_; }

 private:
  friend std::unique_ptr<OpenGLContext> CreateGLContext(TOpenGLControl* view);
// Why CreateGLContext gives none: the driver makes no context, or the one it
// makes cannot draw.
std::string WhyNoGLContext();
  TOpenGLControl* view_;
  int depth_ = 0;
  int stencil_ = 0;
  int alpha_ = 0;
};

// Null where no OpenGL is to be had (no driver, no display, a context that
// cannot draw): the editor then runs without its 3D pictures rather than
// failing to start.
std::unique_ptr<OpenGLContext> CreateGLContext(TOpenGLControl* view);
// Why CreateGLContext gives none: the driver makes no context, or the one it
// makes cannot draw.
std::string WhyNoGLContext();
// What the OpenGL driver says of itself.
struct GLDriverInfo {
  std::string vendor, renderer, version;
};
// Through a context made current on the view and let go again; none when
// no context could be had.
std::optional<GLDriverInfo> ReadGLDriverInfo(TOpenGLControl* view);
// Whether the renderer draws in software (or with a generic driver) rather
// than on the graphics card.
bool IsGenericRenderer(const GLDriverInfo& info);

// Pair each true result with ReleaseGLCurrent.
bool MakeGLCurrent(OpenGLContext& context);
void ReleaseGLCurrent(OpenGLContext& context);

}  // namespace ryn::roomsmith

namespace ryn::roomsmith {
// Clears the current framebuffer (colour, depth, stencil) to a colour.
void ClearWorkArea(TColor colour);
}  // namespace ryn::roomsmith
