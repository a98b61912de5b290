/*
 * Turns mouse drags, arrow keys and zoom keys into a panorama view's yaw, pitch and horizontal
 * field of view. The input calls only record state; tick, run once per frame, applies it, scaling
 * every turn by how far the view is zoomed in. clamp fits the view inside the panorama after each
 * change. moving tells whether a tick would change anything, and view packs the result with a
 * vertical field derived from the aspect.
 */
#include "viewer/camera.h"

#include <algorithm>
#include <cmath>

namespace panoryn {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;
constexpr double kRadToDeg = 180.0 / kPi;

// Slots 0-3 are the arrows (left, right, up, down), then zoom in, zoom out.
constexpr int kKeys[10] = {kKeyLeft, kKeyRight, kKeyUp,   kKeyDown,     kKeyShift,
                           kKeyAdd,  kKeyPlus,  kKeyControl, kKeySubtract, kKeyMinus};

// The key's slot in down_, or -1 for keys the camera ignores; slots 4–6 zoom in and 7–9 zoom out,
// as zoomKeyDown reads them.
int slotOf(int key) {
  for (int s = 0; s < 10; ++s) {
    if (kKeys[s] == key) return s;
  }
  return -1;
}

double clampUnit(double v) { return std::clamp(v, -1.0, 1.0); }

}  // namespace

// A full panorama counts as 360 degrees wide whatever its hfov says. aspectTan_ is the original
// height over width (0.75 when either is not positive) and turns the horizontal fov_ into a
// vertical one.
Camera::Camera(const Panorama& pano, const FovLimits& limits, int originalWidth, int originalHeight)
    : panoHfov_(pano.full ? 360.0 : pano.hfov),
      panoVfov_(pano.vfov),
      panoPitch_(pano.pitch),
      panoFull_(pano.full),
      limits_(limits),
      aspectTan_(originalWidth > 0 && originalHeight > 0 ? static_cast<double>(originalHeight) / originalWidth
                                                         : 0.75),
      windowWidth_(originalWidth > 0 ? originalWidth : 640),
      windowHeight_(originalHeight > 0 ? originalHeight : 480) {
  fov_ = limits.start;
  pitch_ = pano.pitch;
  clamp();
}

void Camera::setWindowSize(int width, int height) {
  // Non-positive sizes are ignored, which keeps the divisions in tick and horizontalHalfFov off
  // zero; a new size re-clamps because the horizontal room changes.
  if (width <= 0 || height <= 0) return;
  windowWidth_ = width;
  windowHeight_ = height;
  clamp();
}

void Camera::mouseDown(int button, int x, int y) {
  // Only the first button drags, and the press point becomes the anchor that drag speed is
  // measured from.
  if (button != 1) return;
  dragging_ = true;
  pressX_ = mouseX_ = x;
  pressY_ = mouseY_ = y;
}

void Camera::mouseUp(int button, int x, int y) {
  if (button != 1) return;
  dragging_ = false;
  mouseX_ = x;
  mouseY_ = y;
}

void Camera::mouseMove(int x, int y) {
  mouseX_ = x;
  mouseY_ = y;
}

void Camera::keyDown(int key) {
  const int s = slotOf(key);
  if (s >= 0) down_[s] = true;
}

void Camera::keyUp(int key) {
  const int s = slotOf(key);
  if (s < 0) return;
  down_[s] = false;
  // Releasing an arrow resets its hold count, so the next press starts again from the play rate.
  if (s < 4) held_[s] = 0;
}

void Camera::releaseAll() {
  dragging_ = false;
  std::fill(std::begin(down_), std::end(down_), false);
  std::fill(std::begin(held_), std::end(held_), 0);
}

bool Camera::zoomKeyDown(int direction) const {
  const int first = direction > 0 ? 4 : 7;
  return down_[first] || down_[first + 1] || down_[first + 2];
}

bool Camera::moving() const {
  if (dragging_ && (mouseX_ != pressX_ || mouseY_ != pressY_)) return true;
  for (int s = 0; s < 4; ++s) {
    if (down_[s]) return true;
  }
  // Zoom keys held in both directions cancel out, as in tick, so they do not count as moving.
  return zoomKeyDown(1) != zoomKeyDown(-1);
}

bool Camera::tick() {
  const double oldYaw = yaw_;
  const double oldPitch = pitch_;
  const double oldFov = fov_;
  // Turning slows with zoom: with start 90 and fov_ 45 every rate is halved, and a view wider than
  // start stays at 1.
  const double slow = limits_.start > 0 ? std::min(1.0, fov_ / limits_.start) : 1.0;

  if (dragging_) {
    // Speed follows the pointer's offset from the press point over half the window, capped at ±1:
    // 200 px right in an 800 px window gives 0.5 × dragH × slow per tick.
    yaw_ += rates_.dragH * clampUnit((mouseX_ - pressX_) / (windowWidth_ / 2.0)) * slow;
    pitch_ -= rates_.dragV * clampUnit((mouseY_ - pressY_) / (windowHeight_ / 2.0)) * slow;
  }

  // A key's speed: the play rate times the frames it has been held, at most
  // the drag rate; without a play rate it moves at the drag rate at once.
  auto keySpeed = [](int frames, double play, double most) {
    return play > 0 ? std::min(play * frames, most) : most;
  };
  for (int s = 0; s < 4; ++s) {
    if (!down_[s]) continue;
    ++held_[s];
    const bool across = s < 2;
    const double speed =
        keySpeed(held_[s], across ? rates_.playH : rates_.playV, across ? rates_.dragH : rates_.dragV) * slow;
    switch (s) {
      case 0: yaw_ -= speed; break;
      case 1: yaw_ += speed; break;
      case 2: pitch_ += speed; break;
      default: pitch_ -= speed; break;
    }
  }

  const bool zoomIn = zoomKeyDown(1);
  const bool zoomOut = zoomKeyDown(-1);
  if (zoomIn != zoomOut && limits_.start > 0) {
    // The step is proportional to fov_, so each tick changes it by the same fraction: unit 2 and
    // start 90 step 2 at fov 90 and 1 at fov 45.
    const double step = limits_.unit * fov_ / limits_.start;
    fov_ += zoomIn ? -step : step;
  }

  clamp();
  // False when clamp held everything back, even with a key down.
  return yaw_ != oldYaw || pitch_ != oldPitch || fov_ != oldFov;
}

double Camera::verticalFov() const {
  // Scales the tangent of the half angle by aspectTan_: fov_ 90 with 0.75 gives 2·atan(0.75),
  // about 73.7 degrees.
  return 2 * std::atan(std::tan(fov_ / 2 * kDegToRad) * aspectTan_) * kRadToDeg;
}

double Camera::horizontalHalfFov() const {
  // Uses the window's own aspect: 73.7 degrees vertical in an 800×600 window gives 45.
  return std::atan(std::tan(verticalFov() / 2 * kDegToRad) * windowWidth_ / windowHeight_) * kRadToDeg;
}

void Camera::clamp() {
  const double most = limits_.maximum;
  const double least = std::min(limits_.minimum, most);
  fov_ = std::clamp(fov_, least, most);

  const double halfV = verticalFov() / 2;
  const double top = std::min(90.0, panoPitch_ + panoVfov_ / 2);
  const double bottom = std::max(-90.0, panoPitch_ - panoVfov_ / 2);
  // Pitch keeps the vertical view inside the panorama's band; a band narrower than the view
  // centres it, so a ±30 band with halfV 36.9 gives pitch 0.
  if (top - halfV >= bottom + halfV) {
    pitch_ = std::clamp(pitch_, bottom + halfV, top - halfV);
  } else {
    pitch_ = (top + bottom) / 2;
  }

  if (panoFull_) {
    // Wraps yaw into [-180, 180): 190 gives floor(370/360) = 1 and becomes -170.
    yaw_ -= 360.0 * std::floor((yaw_ + 180.0) / 360.0);
  } else {
    const double room = panoHfov_ / 2 - horizontalHalfFov();
    // A partial panorama leaves yaw room on each side: hfov 180 with a half view of 45 allows ±45,
    // and a view wider than the panorama is centred.
    yaw_ = room >= 0 ? std::clamp(yaw_, -room, room) : 0.0;
  }
}

ViewSpec Camera::view() const {
  ViewSpec v;
  v.width = windowWidth_;
  v.height = windowHeight_;
  v.yaw = yaw_;
  v.pitch = pitch_;
  v.vfov = verticalFov();
  return v;
}

}  // namespace panoryn
