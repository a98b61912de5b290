#include "viewer/camera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using panoryn::Camera;
using panoryn::FovLimits;
using panoryn::Panorama;

constexpr double kPi = 3.14159265358979323846;

// The horizontal field of view of a 640 x 480 window whose vertical one is v.
double H(double v) { return 2 * std::atan(std::tan(v / 2 * kPi / 180) * 640 / 480) * 180 / kPi; }

Panorama extent(double hfov, double vfov, double pitch, bool full) {
  Panorama p;
  p.width = 8;
  p.height = 4;
  p.hfov = hfov;
  p.vfov = vfov;
  p.pitch = pitch;
  p.full = full;
  return p;
}

// The limits the preview window derives from a picture's vertical field of view.
FovLimits limitsFor(double vfov) {
  FovLimits l;
  l.maximum = H(std::min(vfov - 2, 110.0));
  l.start = std::min(H(90), l.maximum);
  l.minimum = H(5);
  l.unit = H(1);
  return l;
}

// How far the yaw went, across the wrap of a full turn.
double turned(double from, double to) { return std::remainder(to - from, 360.0); }

void frames(Camera& c, int n) {
  for (int k = 0; k < n; ++k) c.tick();
}

TEST(ViewerCamera, StartsLookingAtThePicturesMiddleWithTheStartFieldOfView) {
  Camera full(extent(360, 180, 0, true), limitsFor(180), 640, 480);
  EXPECT_EQ(full.yaw(), 0);
  EXPECT_EQ(full.pitch(), 0);
  EXPECT_DOUBLE_EQ(full.fov(), H(90));
  EXPECT_NEAR(full.view().vfov, 90, 1e-9);

  // A 40-degree strip cannot start at H(90): it starts at its maximum H(38),
  // and looks at the strip's own middle.
  Camera strip(extent(360, 40, -12, true), limitsFor(40), 640, 480);
  EXPECT_DOUBLE_EQ(strip.fov(), H(38));
  EXPECT_NEAR(strip.view().vfov, 38, 1e-9);
  EXPECT_DOUBLE_EQ(strip.pitch(), -12);
}

TEST(ViewerCamera, ZoomKeysStopAtTheFieldOfViewLimits) {
  for (int in : {panoryn::kKeyShift, panoryn::kKeyAdd, panoryn::kKeyPlus}) {
    Camera c(extent(360, 180, 0, true), limitsFor(180), 640, 480);
    c.keyDown(in);
    c.tick();
    // One frame at the start field of view zooms by exactly one unit.
    EXPECT_NEAR(c.fov(), H(90) - H(1), 1e-9) << in;
    frames(c, 400);
    EXPECT_DOUBLE_EQ(c.fov(), H(5)) << in;
    c.keyUp(in);
    EXPECT_FALSE(c.tick());
  }
  for (int out : {panoryn::kKeyControl, panoryn::kKeySubtract, panoryn::kKeyMinus}) {
    // A picture taller than 112 degrees is capped at H(110).
    Camera c(extent(360, 150, 0, true), limitsFor(150), 640, 480);
    c.keyDown(out);
    frames(c, 400);
    EXPECT_DOUBLE_EQ(c.fov(), H(110)) << out;
  }
}

TEST(ViewerCamera, PitchStaysWithinThePicture) {
  // A strip from -30 to +10 degrees; the view is 38 degrees high at most.
  Camera c(extent(360, 40, -10, true), limitsFor(40), 640, 480);
  c.keyDown(panoryn::kKeyUp);
  frames(c, 200);
  EXPECT_NEAR(c.pitch() + c.view().vfov / 2, 10, 1e-9);
  c.keyUp(panoryn::kKeyUp);
  c.keyDown(panoryn::kKeyDown);
  frames(c, 200);
  EXPECT_NEAR(c.pitch() - c.view().vfov / 2, -30, 1e-9);

  // A full sphere lets the view's edge reach the pole, not beyond.
  Camera sphere(extent(360, 180, 0, true), limitsFor(180), 640, 480);
  sphere.keyDown(panoryn::kKeyUp);
  frames(sphere, 200);
  EXPECT_NEAR(sphere.pitch(), 90 - sphere.view().vfov / 2, 1e-9);
}

TEST(ViewerCamera, YawWrapsOnAFullPanoramaAndStopsAtAPartialOnesEdges) {
  Camera full(extent(360, 180, 0, true), limitsFor(180), 640, 480);
  full.keyDown(panoryn::kKeyRight);
  frames(full, 100);  // far more than half a turn
  EXPECT_GE(full.yaw(), -180);
  EXPECT_LT(full.yaw(), 180);

  // 200 degrees wide, seen through a 640 x 480 window of H(90) across.
  Camera partial(extent(200, 100, 0, false), limitsFor(100), 640, 480);
  partial.keyDown(panoryn::kKeyRight);
  frames(partial, 200);
  EXPECT_NEAR(partial.yaw() + H(90) / 2, 100, 1e-9);
  partial.keyUp(panoryn::kKeyRight);
  partial.keyDown(panoryn::kKeyLeft);
  frames(partial, 200);
  EXPECT_NEAR(partial.yaw() - H(90) / 2, -100, 1e-9);

  // Narrower than the view: it stays centred.
  Camera narrow(extent(60, 100, 0, false), limitsFor(100), 640, 480);
  narrow.keyDown(panoryn::kKeyRight);
  frames(narrow, 10);
  EXPECT_EQ(narrow.yaw(), 0);
}

TEST(ViewerCamera, HeldDragTurnsByItsDistanceFromThePressUpToTheDragRate) {
  struct Case {
    int dx, dy;
    double yawPerFrame, pitchPerFrame;
  } cases[] = {
      {0, 0, 0, 0},     {160, 0, 3, 0},    {320, 0, 6, 0},   {900, 0, 6, 0},
      {-80, 0, -1.5, 0}, {0, 120, 0, -3},  {0, -480, 0, 6},  {160, -60, 3, 1.5},
  };
  for (const Case& k : cases) {
    Camera c(extent(360, 180, 0, true), limitsFor(180), 640, 480);
    c.mouseDown(1, 320, 240);
    c.mouseMove(320 + k.dx, 240 + k.dy);
    c.tick();
    c.tick();
    EXPECT_NEAR(c.yaw(), 2 * k.yawPerFrame, 1e-9) << k.dx << "," << k.dy;
    EXPECT_NEAR(c.pitch(), 2 * k.pitchPerFrame, 1e-9) << k.dx << "," << k.dy;
    const double yaw = c.yaw();
    c.mouseUp(1, 320 + k.dx, 240 + k.dy);
    EXPECT_FALSE(c.tick());
    EXPECT_EQ(c.yaw(), yaw);
  }
}

TEST(ViewerCamera, OnlyTheLeftButtonDrags) {
  Camera c(extent(360, 180, 0, true), limitsFor(180), 640, 480);
  c.mouseDown(2, 320, 240);
  c.mouseMove(600, 240);
  EXPECT_FALSE(c.moving());
  EXPECT_FALSE(c.tick());
  EXPECT_EQ(c.yaw(), 0);
}

TEST(ViewerCamera, HeldArrowKeyStartsAtThePlayRateAndGathersSpeed) {
  Camera c(extent(360, 180, 0, true), limitsFor(180), 640, 480);
  c.keyDown(panoryn::kKeyRight);
  double last = 0;
  const double steps[] = {0.2, 0.4, 0.6};
  for (double step : steps) {
    c.tick();
    EXPECT_NEAR(turned(last, c.yaw()), step, 1e-9);
    last = c.yaw();
  }
  frames(c, 40);
  last = c.yaw();
  c.tick();
  EXPECT_NEAR(turned(last, c.yaw()), 6, 1e-9);  // capped at the drag rate
  // Repeated key-downs of a held key do not restart it.
  c.keyDown(panoryn::kKeyRight);
  last = c.yaw();
  c.tick();
  EXPECT_NEAR(turned(last, c.yaw()), 6, 1e-9);
  // Released and pressed again, it starts slowly.
  c.keyUp(panoryn::kKeyRight);
  c.keyDown(panoryn::kKeyRight);
  last = c.yaw();
  c.tick();
  EXPECT_NEAR(turned(last, c.yaw()), 0.2, 1e-9);
}

TEST(ViewerCamera, ZoomedInTheViewTurnsSlower) {
  Camera c(extent(360, 180, 0, true), limitsFor(180), 640, 480);
  c.keyDown(panoryn::kKeyShift);
  while (c.fov() > H(90) / 2) c.tick();
  c.keyUp(panoryn::kKeyShift);
  const double share = c.fov() / H(90);
  c.mouseDown(1, 320, 240);
  c.mouseMove(640, 240);
  c.tick();
  EXPECT_NEAR(c.yaw(), 6 * share, 1e-9);
}

TEST(ViewerCamera, ReleasingEverythingStopsTheView) {
  Camera c(extent(360, 180, 0, true), limitsFor(180), 640, 480);
  c.keyDown(panoryn::kKeyLeft);
  c.keyDown(panoryn::kKeyControl);
  c.mouseDown(1, 0, 0);
  c.mouseMove(50, 50);
  EXPECT_TRUE(c.moving());
  c.releaseAll();
  EXPECT_FALSE(c.moving());
  EXPECT_FALSE(c.tick());
}

TEST(ViewerCamera, WindowShapeSetsTheHorizontalExtentNotTheVertical) {
  Camera c(extent(360, 180, 0, true), limitsFor(180), 640, 480);
  c.setWindowSize(1000, 300);
  EXPECT_EQ(c.view().width, 1000);
  EXPECT_EQ(c.view().height, 300);
  EXPECT_NEAR(c.view().vfov, 90, 1e-9);
}

}  // namespace
