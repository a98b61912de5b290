// What a modal window, a dialog or a message box gives back when it closes.
#pragma once

#include <memory>

// The OpenGL context of whoever opens the window in the middle of GL work (a
// texture upload, a scene build, a render). While the window's own event
// loop turns, every OpenGL view may render with the one shared context, and
// each gives the context up when it is done: the code that opened the window
// would go on drawing with no context current. Made before the window opens
// and gone after it closed, this makes the context current again on its
// surface, with the framebuffer that was bound, and the viewport, matrices
// and state as they were. It does nothing when no context was current.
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

// The window the user worked in hears the keys again when the modal window
// left them nowhere or a window manager, picking the next window by its own
// rules, gave them to a tool window shown without activation. A window the
// modal window's work showed keeps them.
class TActiveWindowHold {
 public:
  TActiveWindowHold();
  ~TActiveWindowHold();
  TActiveWindowHold(const TActiveWindowHold&) = delete;
  TActiveWindowHold& operator=(const TActiveWindowHold&) = delete;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Both, for the length of a modal window, a dialog or a message box, and of
// a wait for a modal window that shows already.
struct TModalScope {
  TActiveWindowHold activeWindow;
  TGLContextHold glContext;
};
