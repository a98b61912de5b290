/*
 * Exercises the viewer's C-style entry points: creating and deleting viewers through opaque
 * handles, the rate setters and input events, process-wide settings that later viewers pick up,
 * the drawing report, and the exact set of symbols the shared library exports. panoryn::asViewer
 * turns a handle back into its Viewer and Camera, and yields null for a handle it does not know.
 * The fixture resets the process settings before and after each test, so no setting leaks between
 * tests.
 */
#include "viewer/panoRyn.h"
#include "viewer/panoRyn_exports.h"
#include "viewer/viewer.h"

#include "support/elf_symbols.h"
#include "position_panorama.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>

namespace {

constexpr double kApiPi = 3.14159265358979323846;
// The horizontal field of view of a 640 x 480 window whose vertical one is v, as a float for the
// API; v = 90 gives 2 atan(4/3), about 106.26 degrees.
float ApiH(double v) {
  return static_cast<float>(2 * std::atan(std::tan(v / 2 * kApiPi / 180) * 640 / 480) * 180 / kApiPi);
}

// Defaults describe a valid full sphere of 512 x 256 pixels; each test changes only what it
// checks. Height comes before width, as in new_ImmersivePanoramaViewer's arguments.
struct Args {
  int height = 256;
  int width = 512;
  int partial = 0;
  float hfov = 360, vfov = 180, pitch = 0;
  float start = ApiH(90), minimum = ApiH(5), maximum = ApiH(110), unit = ApiH(1);
  const unsigned char* pixels = nullptr;
};

void* create(const Args& a, void* window = nullptr) {
  unsigned char block[256];
  return new_ImmersivePanoramaViewer(0, 0, a.height, a.width, a.partial, a.hfov, a.vfov, a.pitch, a.start,
                                     a.minimum, a.maximum, a.unit, a.pixels, 1, window, block);
}

// Each test starts from the library's defaults.
class ViewerLibrary : public ::testing::Test {
 protected:
  void SetUp() override { clearStatesForProcess(); }
  void TearDown() override { clearStatesForProcess(); }
};

TEST_F(ViewerLibrary, CallerMayFreeThePixelsRightAfterCreation) {
  const auto pic = vtest::positionPanorama(512, 256, vtest::Axis::Column);
  auto copy = std::make_unique<unsigned char[]>(pic.bgr.size());
  std::copy(pic.bgr.begin(), pic.bgr.end(), copy.get());
  Args a;
  a.pixels = copy.get();
  void* handle = create(a);
  ASSERT_NE(handle, nullptr);
  copy.reset();  // an address sanitizer build catches any later read of it

  panoryn::Viewer* v = panoryn::asViewer(handle);
  ASSERT_NE(v, nullptr);
  int fw = 0;
  int fh = 0;
  // Odd frame sizes centre pixel (320, 240) on the view axis; at yaw 0 it shows column 255.5, the
  // middle of the 512-pixel picture.
  const std::uint32_t* frame = v->renderFrame(641, 481, fw, fh);
  ASSERT_EQ(fw, 641);
  ASSERT_EQ(fh, 481);
  EXPECT_NEAR(vtest::decodePosition(frame[240 * 641 + 320], 512), 255.5, 0.75);
  delete_ImmersivePanoramaViewer(handle);
}

TEST_F(ViewerLibrary, RefusesWhatItCannotShowWithANullHandle) {
  // All-black pixels suffice because only the argument checks matter here; the size matches the
  // default Args.
  unsigned char pixel[3 * 512 * 256] = {};
  struct Case {
    const char* what;
    void (*change)(Args&);
  } cases[] = {
      {"no pixels", [](Args& a) { a.pixels = nullptr; }},
      {"zero width", [](Args& a) { a.width = 0; }},
      {"negative height", [](Args& a) { a.height = -4; }},
      {"absurd width", [](Args& a) { a.width = 1 << 24; }},
      {"no vertical extent", [](Args& a) { a.vfov = 0; }},
      {"taller than a sphere", [](Args& a) { a.vfov = 190; }},
      {"partial without width", [](Args& a) { a.partial = 1; a.hfov = 0; }},
      {"maximum of nothing", [](Args& a) { a.maximum = ApiH(-1); }},
      {"maximum beyond a half turn", [](Args& a) { a.maximum = 180; }},
      {"zero minimum", [](Args& a) { a.minimum = 0; }},
      {"not a number", [](Args& a) { a.pitch = std::numeric_limits<float>::quiet_NaN(); }},
      {"pitch beyond the pole", [](Args& a) { a.pitch = 1000; }},
      {"a sliver of a degree wide", [](Args& a) { a.partial = 1; a.hfov = 1e-4f; }},
      {"a sliver of a degree high", [](Args& a) { a.vfov = 1e-4f; }},
  };
  for (const Case& c : cases) {
    Args a;
    a.pixels = pixel;
    c.change(a);
    // Each case starts from valid Args with exactly one change, and the unchanged Args accepted
    // below show the change alone causes the refusal.
    EXPECT_EQ(create(a), nullptr) << c.what;
  }
  Args ok;
  ok.pixels = pixel;
  void* handle = create(ok);
  EXPECT_NE(handle, nullptr);
  delete_ImmersivePanoramaViewer(handle);
}

TEST_F(ViewerLibrary, NullAndForeignHandlesAreIgnored) {
  int notAViewer = 0;
  // A pointer to an int stands for a handle from elsewhere; no entry point may write through it,
  // as the check after the loop confirms.
  for (void* h : {static_cast<void*>(nullptr), static_cast<void*>(&notAViewer)}) {
    setFrameRate(h, 40);
    setMaxDegreesPerFrameInDragH(h, 6);
    setDegreesPerFrameInPlayV(h, 0.2f);
    EOnMouseDown(h, 1, 1, 1);
    EOnMouseMove(h, 2, 2);
    EOnMouseUp(h, 1, 2, 2);
    EOnKeyDown(h, 37);
    EOnKeyUp(h, 37);
    delete_ImmersivePanoramaViewer(h);
  }
  EXPECT_EQ(notAViewer, 0);
  // A deleted viewer's handle is foreign from then on.
  unsigned char pixel[3 * 512 * 256] = {};
  Args a;
  a.pixels = pixel;
  void* handle = create(a);
  delete_ImmersivePanoramaViewer(handle);
  // Deletion makes the handle unknown, so the second delete below is ignored.
  EXPECT_EQ(panoryn::asViewer(handle), nullptr);
  delete_ImmersivePanoramaViewer(handle);
}

TEST_F(ViewerLibrary, RateSettersSteerTheInput) {
  unsigned char pixel[3 * 512 * 256] = {};
  Args a;
  a.pixels = pixel;
  void* handle = create(a);
  // The move below is 320 pixels right and 240 up from the press, enough to reach the full drag
  // rate on both axes, so one frame turns by exactly these caps.
  setMaxDegreesPerFrameInDragH(handle, 3.0f);
  setMaxDegreesPerFrameInDragV(handle, 1.5f);
  setDegreesPerFrameInPlayH(handle, 0.5f);
  panoryn::Camera& cam = panoryn::asViewer(handle)->camera();
  EOnMouseDown(handle, 1, 320, 240);
  EOnMouseMove(handle, 640, 0);
  cam.tick();
  EXPECT_NEAR(cam.yaw(), 3.0, 1e-6);
  EXPECT_NEAR(cam.pitch(), 1.5, 1e-6);
  EOnMouseUp(handle, 1, 640, 0);
  // The first frame of a held key moves at the play rate, taking the yaw from 3 to 2.5.
  EOnKeyDown(handle, panoryn::kKeyLeft);
  cam.tick();
  EXPECT_NEAR(cam.yaw(), 2.5, 1e-6);
  EOnKeyUp(handle, panoryn::kKeyLeft);
  EXPECT_FALSE(cam.moving());
  delete_ImmersivePanoramaViewer(handle);
}

TEST_F(ViewerLibrary, ProcessSettingsApplyToViewersCreatedAfterThem) {
  unsigned char pixel[3 * 512 * 256] = {};
  Args a;
  a.pixels = pixel;
  a.start = 90;

  // The fields of view are those of a window of the original size: a wide one
  // makes the same horizontal field of view a lower one.
  setOriginalViewerSize(800, 400);
  void* wide = create(a);
  // A horizontal start of 90 degrees in an 800 x 400 window gives tan(vfov/2) = tan 45 x 400 / 800
  // = 0.5.
  EXPECT_NEAR(panoryn::asViewer(wide)->camera().view().vfov, 2 * std::atan(0.5) * 180 / kApiPi, 1e-4);

  setMaxWindowSize(320, 200);
  void* capped = create(a);
  int fw = 0;
  int fh = 0;
  // The height is the tighter limit here, 200 / 480 against 320 / 640, so the width becomes 640 x
  // 200 / 480, about 266.7, truncated to 266.
  panoryn::asViewer(capped)->renderFrame(640, 480, fw, fh);
  EXPECT_EQ(fw, 266);  // scaled by 200 / 480, keeping the shape
  EXPECT_EQ(fh, 200);
  panoryn::asViewer(wide)->renderFrame(640, 480, fw, fh);
  EXPECT_EQ(fw, 640);  // created before the limit

  clearStatesForProcess();
  void* plain = create(a);
  // After clearing, fields of view are those of a 640 x 480 window, tan 45 x 480 / 640 = 0.75, and
  // no window size is capped.
  EXPECT_NEAR(panoryn::asViewer(plain)->camera().view().vfov, 2 * std::atan(0.75) * 180 / kApiPi, 1e-4);
  panoryn::asViewer(plain)->renderFrame(2000, 1500, fw, fh);
  EXPECT_EQ(fw, 2000);
  for (void* h : {wide, capped, plain}) delete_ImmersivePanoramaViewer(h);
}

TEST_F(ViewerLibrary, ReportsFullSpeedDrawingForAnyWindow) {
  int window = 0;
  // Any non-null window is reported as drawable at full speed; a null one is not.
  EXPECT_NE(isD3DAvailable(&window), 0);
  EXPECT_EQ(isD3DAvailable(nullptr), 0);
}

TEST(ViewerLibraryExports, SharedLibraryExportsExactlyItsFunctions) {
  std::set<std::string> expected;
  for (const PanoRynExport& e : kPanoRynExports) expected.insert(e.name);
  // The table lists 16 functions; the built library must export exactly these names, and each must
  // resolve through dlsym.
  EXPECT_EQ(expected.size(), 16u);
  EXPECT_EQ(rtest::exportedSymbols(PANORYN_SO), expected);

  void* lib = dlopen(PANORYN_SO, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  for (const PanoRynExport& e : kPanoRynExports) EXPECT_NE(dlsym(lib, e.name), nullptr) << e.name;
  dlclose(lib);
}

}  // namespace
