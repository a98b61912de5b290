// The screen rectangles the shadow passes are held to: never smaller than
// what the GL draws, cut at the near plane as the GL cuts.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "scene/ScreenBounds.h"

namespace ryn::roomsmith {
namespace {

// A camera at the origin looking down -z: a 90-degree frustum, near 1,
// far 100, column-major as the GL keeps it; viewport 200 x 100 at (10, 20).
constexpr std::array<double, 16> kClip{1, 0, 0, 0, 0, 2, 0, 0, 0, 0, -101.0 / 99, -1, 0, 0, -200.0 / 99, 0};
constexpr std::array<int, 4> kViewport{10, 20, 200, 100};

TEST(ScreenBounds, ABoxInFrontCoversItsCornersWithTwoPixelsToSpare) {
  ScreenBounds b(kClip, kViewport);
  // x from -1 to 1 at depth 4: x/w from -0.25 to 0.25; y 0..0.5: 0..0.25.
  b.AddBox({-1, 0, -4}, {1, 0.5f, -4});
  // x: 10 + (±0.25 + 1) * 100 = 85..135; y: 20 + (0 + 1) * 50 .. (1.25) * 50 = 70..82.5.
  EXPECT_EQ(b.Rect(), (PixelRect{83, 68, 137, 85}));
}

TEST(ScreenBounds, WhatCrossesTheNearPlaneKeepsOnlyItsPartInFront) {
  struct Case {
    const char* what;
    std::array<Vec4, 4> quad;
    PixelRect expected;
  };
  const Case cases[] = {
      // From depth 0.5 (behind the near plane) to 2 along x = 1: the cut at
      // depth 1 lands at the right edge (y up to 82.3), the far end at x/w
      // 0.5 (pixel 160).
      {"crossing", {{{1, 0, -0.5f, 1}, {1, 0, -2, 1}, {1, 0.123f, -2, 1}, {1, 0.123f, -0.5f, 1}}}, {158, 68, 210, 85}},
      {"wholly behind the eye", {{{-1, -1, 3, 1}, {1, -1, 3, 1}, {1, 1, 3, 1}, {-1, 1, 3, 1}}}, {}},
      // Towards infinity straight ahead: it ends in the middle of the view.
      {"reaching infinity", {{{0, 0, -2, 1}, {0, 0, -1, 0}, {2, 0, -1, 0}, {2, 0, -2, 1}}}, {108, 68, 210, 72}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScreenBounds b(kClip, kViewport);
    b.AddPolygon(c.quad.data(), c.quad.size());
    EXPECT_EQ(b.Rect(), c.expected);
  }
}

TEST(ScreenBounds, RectanglesMeetOnlyWhereBothAre) {
  EXPECT_EQ(IntersectRects({0, 0, 10, 10}, {5, -3, 20, 4}), (PixelRect{5, 0, 10, 4}));
  EXPECT_TRUE(IntersectRects({0, 0, 10, 10}, {10, 0, 20, 10}).Empty());
  EXPECT_TRUE(IntersectRects({0, 0, 10, 10}, {}).Empty());
}

TEST(Box, ASegmentMeetsItOnlyWhereItPassesThroughOrNearIt) {
  Box3 box;
  box.Grow(0, 0, 0);
  box.Grow(10, 10, 10);
  struct Case {
    const char* what;
    Vec3 a, b;
    bool meets;
  };
  for (const Case& c : {Case{"through", {-5, 5, 5}, {15, 5, 5}, true}, Case{"ending inside", {5, 5, -20}, {5, 5, 5}, true},
                        Case{"wholly inside", {2, 2, 2}, {3, 3, 3}, true}, Case{"beside", {-5, 12, 5}, {15, 12, 5}, false},
                        Case{"stopping short", {5, 5, -20}, {5, 5, -1}, false},
                        Case{"within the margin", {-5, 10.005f, 5}, {15, 10.005f, 5}, true},
                        Case{"past a corner", {-5, 5, 15}, {5, 15, 15}, false}}) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(box.MeetsSegment(c.a, c.b, 0.01f), c.meets);
  }
  EXPECT_FALSE(Box3{}.MeetsSegment({0, 0, 0}, {1, 1, 1}, 1)) << "an empty box";
}

}  // namespace
}  // namespace ryn::roomsmith
