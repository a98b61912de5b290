/*
 * Implements the viewer behind the C handles. A process-wide state holds the settings that each
 * new viewer copies at creation, and the set of live viewers that every entry point checks before
 * it touches a handle. Each input or settings call goes to the camera first and then tells the
 * window binding, if there is one, so the frame clock can start or change its pace. Creation
 * checks the picture and limits, copies the pixels, binds the window and registers the viewer
 * last; deletion unregisters the viewer before freeing it.
 */
#include "viewer/viewer.h"

#include "viewer/panoRyn.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <set>

namespace panoryn {
namespace {

// The largest picture side: fixed-point columns (side x 256) must stay far
// inside 32 bits.
constexpr int kMaxSide = 1 << 20;
// Upper bound, in 1/256 pixel, for both the across and down sizes checked when a viewer is
// created.
constexpr double kMaxFixed = 1 << 29;
constexpr int kDefaultOriginalWidth = 640;
constexpr int kDefaultOriginalHeight = 480;

// Read only when a viewer is created, so later changes never reach live viewers; live holds every
// handle returned and not yet deleted.
struct ProcessState {
  int maxWidth = 0;
  int maxHeight = 0;
  int originalWidth = kDefaultOriginalWidth;
  int originalHeight = kDefaultOriginalHeight;
  std::set<Viewer*> live;
};

// A function-local static, built on its first call.
ProcessState& state() {
  static ProcessState s;
  return s;
}

bool finite(float v) { return std::isfinite(v); }

}  // namespace

Viewer::Viewer(Panorama pano, const FovLimits& limits, int originalWidth, int originalHeight, int maxWidth,
               int maxHeight)
    : pano_(std::move(pano)),
      camera_(pano_, limits, originalWidth, originalHeight),
      maxWidth_(maxWidth),
      maxHeight_(maxHeight) {}

Viewer::~Viewer() = default;

// The window side divides 1000 by this rate, so it is never zero: 0 becomes 1 and 500 becomes 200.
void Viewer::setFrameRate(int fps) {
  frameRate_ = std::clamp(fps, 1, 200);
  changed();
}

void Viewer::setRates(const FrameRates& rates) {
  camera_.setRates(rates);
  changed();
}

void Viewer::mouseDown(int button, int x, int y) {
  camera_.mouseDown(button, x, y);
  changed();
}

void Viewer::mouseUp(int button, int x, int y) {
  camera_.mouseUp(button, x, y);
  changed();
}

void Viewer::mouseMove(int x, int y) {
  camera_.mouseMove(x, y);
  changed();
}

void Viewer::keyDown(int key) {
  camera_.keyDown(key);
  changed();
}

void Viewer::keyUp(int key) {
  camera_.keyUp(key);
  changed();
}

void Viewer::releaseAll() {
  camera_.releaseAll();
  changed();
}

// The binding is null when the viewer was created without a window; input then only updates the
// camera.
void Viewer::changed() {
  if (binding_) binding_->inputChanged();
}

// The camera gets the window size first so that view() uses the current aspect. A limit of 0 means
// no limit on that side. With a 1600 x 900 window and limits 800 x 0, scale is 0.5 and the frame
// is 800 x 450, to be scaled up by the window. The returned buffer is reused and stays valid until
// the next call.
const std::uint32_t* Viewer::renderFrame(int windowWidth, int windowHeight, int& frameWidth, int& frameHeight) {
  frameWidth = frameHeight = 0;
  if (windowWidth <= 0 || windowHeight <= 0) return nullptr;
  camera_.setWindowSize(windowWidth, windowHeight);
  double scale = 1.0;
  if (maxWidth_ > 0 && windowWidth > maxWidth_) scale = std::min(scale, static_cast<double>(maxWidth_) / windowWidth);
  if (maxHeight_ > 0 && windowHeight > maxHeight_) {
    scale = std::min(scale, static_cast<double>(maxHeight_) / windowHeight);
  }
  ViewSpec view = camera_.view();
  view.width = std::max(1, static_cast<int>(windowWidth * scale));
  view.height = std::max(1, static_cast<int>(windowHeight * scale));
  frame_.resize(static_cast<std::size_t>(view.width) * view.height);
  renderer_.render(pano_, view, frame_.data(), view.width);
  frameWidth = view.width;
  frameHeight = view.height;
  return frame_.data();
}

// The set is checked before any dereference, so a deleted or foreign pointer yields null.
Viewer* asViewer(void* handle) {
  auto* v = static_cast<Viewer*>(handle);
  return v != nullptr && state().live.count(v) != 0 ? v : nullptr;
}

}  // namespace panoryn

using panoryn::asViewer;

namespace {
// Rejects NaN, infinities and negative degrees, leaving the rates unchanged; otherwise it changes
// one field of a copy of the current rates through `set`.
template <typename Set>
void changeRates(void* handle, float degrees, Set set) {
  panoryn::Viewer* v = asViewer(handle);
  if (v == nullptr || !std::isfinite(degrees) || degrees < 0) return;
  panoryn::FrameRates r = v->camera().rates();
  set(r, degrees);
  v->setRates(r);
}
}  // namespace

extern "C" {

void* new_ImmersivePanoramaViewer(int /*reserved1*/, int /*reserved2*/, int height, int width, int partial,
                                  float hfov, float vfov, float pitch, float startFov, float minFov,
                                  float maxFov, float unitFov, const unsigned char* pixels, int /*mode*/,
                                  void* window, void* /*block*/) {
  using namespace panoryn;
  // Sides above 2^20 are refused so that side x 256 stays inside 32 bits.
  if (pixels == nullptr || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return nullptr;
  if (!finite(hfov) || !finite(vfov) || !finite(pitch) || !finite(startFov) || !finite(minFov) ||
      !finite(maxFov) || !finite(unitFov)) {
    return nullptr;
  }
  const bool full = partial == 0;
  // hfov is checked only for a partial panorama; a full one spans 360 whatever hfov says.
  if (vfov <= 0 || vfov > 180 || (!full && (hfov <= 0 || hfov > 360)) || std::fabs(pitch) > 90) return nullptr;
  // Panorama positions are 1/256 pixel in 32 bits: a half turn at the
  // picture's scale must stay well inside them.
  const double across = 180.0 * 256 * width / (full ? 360.0 : hfov);
  const double down = 270.0 * 256 * height / vfov;
  if (across > kMaxFixed || down > kMaxFixed) return nullptr;
  // A perspective view needs a field of view strictly between 0 and 180.
  if (maxFov <= 0 || maxFov >= 180 || minFov <= 0 || startFov <= 0) return nullptr;

  ProcessState& s = state();
  try {
    Panorama pano = Panorama::fromBgr(pixels, width, height, hfov, vfov, pitch, full);
    FovLimits limits;
    limits.start = startFov;
    limits.minimum = minFov;
    limits.maximum = maxFov;
    // A negative unit becomes 0.
    limits.unit = std::max(0.0f, unitFov);
    // The original and largest window sizes are copied from the process state now.
    auto viewer = std::make_unique<Viewer>(std::move(pano), limits, s.originalWidth, s.originalHeight,
                                           s.maxWidth, s.maxHeight);
    viewer->attach(bindToWindow(*viewer, window));
    // Last, so that a viewer lost to a failed allocation is never left in the set.
    s.live.insert(viewer.get());
    return viewer.release();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void delete_ImmersivePanoramaViewer(void* handle) {
  panoryn::Viewer* v = asViewer(handle);
  if (v == nullptr) return;
  // Unregistered first, so the handle is refused from this point on.
  panoryn::state().live.erase(v);
  delete v;
}

void setFrameRate(void* handle, int framesPerSecond) {
  if (panoryn::Viewer* v = asViewer(handle)) v->setFrameRate(framesPerSecond);
}

void setMaxDegreesPerFrameInDragH(void* handle, float degrees) {
  changeRates(handle, degrees, [](panoryn::FrameRates& r, float d) { r.dragH = d; });
}
void setMaxDegreesPerFrameInDragV(void* handle, float degrees) {
  changeRates(handle, degrees, [](panoryn::FrameRates& r, float d) { r.dragV = d; });
}
void setDegreesPerFrameInPlayH(void* handle, float degrees) {
  changeRates(handle, degrees, [](panoryn::FrameRates& r, float d) { r.playH = d; });
}
void setDegreesPerFrameInPlayV(void* handle, float degrees) {
  changeRates(handle, degrees, [](panoryn::FrameRates& r, float d) { r.playV = d; });
}

void EOnMouseDown(void* handle, int button, int x, int y) {
  if (panoryn::Viewer* v = asViewer(handle)) v->mouseDown(button, x, y);
}
void EOnMouseUp(void* handle, int button, int x, int y) {
  if (panoryn::Viewer* v = asViewer(handle)) v->mouseUp(button, x, y);
}
void EOnMouseMove(void* handle, int x, int y) {
  if (panoryn::Viewer* v = asViewer(handle)) v->mouseMove(x, y);
}
void EOnKeyDown(void* handle, int virtualKey) {
  if (panoryn::Viewer* v = asViewer(handle)) v->keyDown(virtualKey);
}
void EOnKeyUp(void* handle, int virtualKey) {
  if (panoryn::Viewer* v = asViewer(handle)) v->keyUp(virtualKey);
}

// Live viewers and the live set are left as they are.
void clearStatesForProcess(void) {
  panoryn::ProcessState& s = panoryn::state();
  s.maxWidth = 0;
  s.maxHeight = 0;
  s.originalWidth = panoryn::kDefaultOriginalWidth;
  s.originalHeight = panoryn::kDefaultOriginalHeight;
}

void setMaxWindowSize(int width, int height) {
  panoryn::ProcessState& s = panoryn::state();
  // A negative size becomes 0, meaning no limit on that side.
  s.maxWidth = std::max(0, width);
  s.maxHeight = std::max(0, height);
}

void setOriginalViewerSize(int width, int height) {
  // A zero or negative size is ignored and the previous one kept.
  if (width <= 0 || height <= 0) return;
  panoryn::ProcessState& s = panoryn::state();
  s.originalWidth = width;
  s.originalHeight = height;
}

// Depends only on whether a window was given.
int isD3DAvailable(void* window) { return window != nullptr ? 1 : 0; }

}  // extern "C"
