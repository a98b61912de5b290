// An OpenGL view that window code draws with plain GL calls (GL/gl.h,
// GL/glu.h) and never touches the toolkit.
#pragma once

#include <memory>

#include "vcl/Controls.h"

// Every such control renders with one OpenGL context that they all share
// (compatibility profile, so fixed-function calls work; depth 24, stencil 8,
// alpha 8), into a framebuffer object of its own at its size. The control
// shows the framebuffer's last picture: a finished picture survives repaints,
// and tests read exactly what users see.
//
// It renders again (OnPaint, then shows the result) when it is next painted
// after Invalidate, Repaint or a size change, or at once on Render. Without
// an OpenGL display, or with a driver whose context cannot draw, the control
// shows its Color and Render reports false.
class TOpenGLControl : public TWinControl {
 public:
  explicit TOpenGLControl(TComponent* AOwner);
  ~TOpenGLControl() override;

  // Runs with the shared context current, this control's framebuffer bound
  // and the viewport set to the whole control: draw the picture here.
  TNotifyEvent OnPaint;

  // Renders now and shows the result; false when no context could be made.
  bool Render();
  // The last rendered picture as a 24-bit bitmap of the control's size,
  // rendering first when none is current. Empties Dest without a context.
  void ReadPixels(TBitmap* Dest);
  // Makes the shared context current with this control's framebuffer bound,
  // for GL work outside OnPaint (loading textures, reading pixels). Pair each
  // true result with DoneCurrent.
  bool MakeCurrent();
  void DoneCurrent();
  // Why the controls cannot draw, once one has tried: no context could be
  // made, or the one made cannot draw. Empty while they can.
  static String ContextFailure();
  // Keeps the OpenGL driver a context was made with loaded until the process
  // ends: ending the display would unload it, and what the driver keeps for
  // itself until exit (its compiled shaders) would then belong to no module
  // when the leak check at exit looks for whose it is.
  static void HoldDriver();

  void Invalidate() override;
  void Repaint() override;

 protected:
  void PaintWidget(TPaintTarget& target) override;
  void SizeChanged(int oldWidth, int oldHeight) override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};
