// The OpenGL controls' hand-back of the software renderer's idle scenes
// (OpenGLControl.cpp), as far as a test needs to reach into it.
#pragma once

#include <functional>

namespace vcl::internal {

// Called on the window's thread after each piece of the hand-back's work is
// queued, with how many are queued so far: a test makes the thread stop
// there, as a busy machine does when it puts the thread aside. Empty: none.
void SetSceneReleasePause(std::function<void(int queued)> pause);

}  // namespace vcl::internal
