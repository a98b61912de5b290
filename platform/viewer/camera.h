// Where the immersive viewer looks and how input moves it. No window system:
// the caller feeds input and calls tick() once per frame.
#pragma once

#include "viewer/render.h"

namespace panoryn {

// Virtual key codes the viewer reacts to, as the windows pass them on.
enum ViewerKey : int {
  kKeyShift = 16,
  kKeyControl = 17,
  kKeyLeft = 37,
  kKeyUp = 38,
  kKeyRight = 39,
  kKeyDown = 40,
  kKeyAdd = 107,
  kKeySubtract = 109,
  kKeyPlus = 187,
  kKeyMinus = 189,
};

// Field-of-view limits in degrees, all horizontal fields of view of a window
// of the original viewer size (640 x 480 unless set otherwise).
struct FovLimits {
  double start = 90;
  double minimum = 5;
  double maximum = 110;
  double unit = 1;
};

struct FrameRates {
  double dragH = 6;   // most degrees per frame a held drag turns the view
  double dragV = 6;
  double playH = 0.2; // degrees per frame a held arrow key starts with
  double playV = 0.2;
};

// Input:
// - left-button drag: the view keeps turning while the button is held, the
//   faster the farther the pointer is from where it was pressed; at half the
//   window's width or height away it turns by the drag rate per frame;
// - arrow keys: while held the view turns, starting at the play rate and
//   gaining the play rate every frame up to the drag rate, so a tap nudges
//   and a held key sweeps;
// - Shift, + zoom in and Ctrl, - zoom out while held, by the unit field of
//   view per frame at the start field of view and proportionally closer in.
// Turning slows in proportion when zoomed in closer than the start field of view.
// Limits: the field of view stays within the minimum and maximum; the view
// does not leave the picture vertically, nor sideways for a partial panorama.
class Camera {
 public:
  Camera(const Panorama& pano, const FovLimits& limits, int originalWidth, int originalHeight);

  void setWindowSize(int width, int height);
  void setRates(const FrameRates& rates) { rates_ = rates; }
  const FrameRates& rates() const { return rates_; }

  void mouseDown(int button, int x, int y);
  void mouseUp(int button, int x, int y);
  void mouseMove(int x, int y);
  void keyDown(int key);
  void keyUp(int key);

  // Advances one frame; true when the view moved.
  bool tick();
  // Whether held input will move the view on the next frames.
  bool moving() const;

  // Forgets held keys and an ongoing drag, as when the window loses the focus
  // and their releases will never arrive.
  void releaseAll();

  double yaw() const { return yaw_; }
  double pitch() const { return pitch_; }
  // The field of view in the limits' terms.
  double fov() const { return fov_; }
  // The frame to draw for the current window size.
  ViewSpec view() const;

 private:
  double verticalFov() const;
  double horizontalHalfFov() const;
  void clamp();
  bool zoomKeyDown(int direction) const;

  double panoHfov_;
  double panoVfov_;
  double panoPitch_;
  bool panoFull_;
  FovLimits limits_;
  double aspectTan_;  // original height / width
  FrameRates rates_;
  int windowWidth_;
  int windowHeight_;

  double yaw_ = 0;
  double pitch_ = 0;
  double fov_ = 0;

  bool dragging_ = false;
  int pressX_ = 0;
  int pressY_ = 0;
  int mouseX_ = 0;
  int mouseY_ = 0;

  // Frames each arrow key has been held: left, right, up, down.
  int held_[4] = {0, 0, 0, 0};
  // Keys down, by slot of kKeys in camera.cpp.
  bool down_[10] = {};
};

}  // namespace panoryn
