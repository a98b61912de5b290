// The OpenGL context of whoever opens a modal window or a dialog in the
// middle of GL work (a texture upload, a scene build, a render) is theirs
// again when it closes.
#pragma once

#include <memory>

// While the window's own event loop turns, every OpenGL view may render with
// the one shared context, and each gives the context up when it is done: the
// code that opened the window would go on drawing with no context current.
// Made before the window opens and gone after it closed, this makes the
// context current again on its surface, with the framebuffer that was bound,
// and the viewport, matrices and state as they were. It does nothing when no
// context was current.
class TGLContextHold {
 public:
  TGLContextHold();
  ~TGLContextHold();
  TGLContextHold(const TGLContextHold&) = delete;
  TGLContextHold& operator=(const TGLContextHold&) = delete;

 private:
  struct State;
  std::unique_ptr<State> state_;
};
