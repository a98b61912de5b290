// The editor's OpenGL context: a compatibility context (fixed-function
// lights, the matrix stack) with 24 depth, 8 stencil and 8 alpha bits, which
// the stencil shadows and the destination-alpha soft shadows need. Every
// picture renders into a framebuffer object, so the context needs no window
// of its own: it is made off screen and stays valid however the work area is
// shown, hidden or resized.
#pragma once

#include <memory>
#include <string>

namespace ryn::roomsmith {

class OpenGLContext {
 public:
  ~OpenGLContext();
  OpenGLContext(const OpenGLContext&) = delete;
  OpenGLContext& operator=(const OpenGLContext&) = delete;

  // What the context was made with, as the driver reports it.
  int DepthBits() const { return depth_; }
  int StencilBits() const { return stencil_; }
  int AlphaBits() const { return alpha_; }

 private:
  friend std::unique_ptr<OpenGLContext> CreateGLContext(std::string* error);
  friend bool MakeGLCurrent(OpenGLContext& context);
  OpenGLContext() = default;

  void* display_ = nullptr;
  void* context_ = nullptr;
  void* surface_ = nullptr;
  int depth_ = 0;
  int stencil_ = 0;
  int alpha_ = 0;
};

// Null, with the reason in `error`, when no OpenGL with those buffers is to
// be had (no driver, no display): the editor then runs without its 3D view.
std::unique_ptr<OpenGLContext> CreateGLContext(std::string* error = nullptr);
bool MakeGLCurrent(OpenGLContext& context);
void ReleaseGLCurrent();

// The 3D view's camera on the current matrix: back by the distance, tilted
// about x, turned about z by the heading (degrees). The second value is kept
// in documents but moves nothing.
void ApplyCameraTransform(double distance, double unused, double tilt, double heading);

}  // namespace ryn::roomsmith
