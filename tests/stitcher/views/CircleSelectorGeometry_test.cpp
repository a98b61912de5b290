// The circle selector's arithmetic: source to view, the mark's end, the
// lower bound of a right-button drag and the circle a failed search gives.
#include <gtest/gtest.h>

#include <vector>

#include "views/CircleSelector.h"

using namespace ryn::stitcher;

TEST(CircleSelectorGeometry, SourceToViewRoundsHalfUpOnTheWidthRatio) {
  const struct {
    double value;
    int view, source, expected;
  } cases[] = {{400, 800, 1600, 200}, {101, 800, 1600, 51}, {100.9, 800, 1600, 50}, {300, 400, 1600, 75},
               {0, 800, 1600, 0},     {333, 1000, 1000, 333}};
  for (const auto& c : cases) EXPECT_EQ(SourceToView(c.value, c.view, c.source), c.expected) << c.value;
}

TEST(CircleSelectorGeometry, MarkEndLiesOnTheRimTowardThePoint) {
  double x = -1, y = -1;
  ASSERT_TRUE(MarkEndToward(100, 100, 103, 96, 50, x, y));  // a 3-4-5 direction
  EXPECT_NEAR(x, 130, 1e-4);
  EXPECT_NEAR(y, 60, 1e-4);
  // A point beyond the rim is pulled back onto it.
  ASSERT_TRUE(MarkEndToward(100, 100, 100, 400, 50, x, y));
  EXPECT_NEAR(x, 100, 1e-4);
  EXPECT_NEAR(y, 150, 1e-4);
  // The centre gives no direction: the end stays as it was.
  x = 7, y = 8;
  EXPECT_FALSE(MarkEndToward(100, 100, 100, 100, 50, x, y));
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 8);
}

TEST(CircleSelectorGeometry, DraggedDiameterNeverFallsBelowTwo) {
  EXPECT_EQ(DraggedDiameter(100, -20), 120);
  EXPECT_EQ(DraggedDiameter(100, 30), 70);
  EXPECT_EQ(DraggedDiameter(100, 98), 2);
  EXPECT_EQ(DraggedDiameter(100, 100), 2);
  EXPECT_EQ(DraggedDiameter(100, 500), 2);
}

TEST(CircleSelectorGeometry, UnsearchablePictureGivesTheCentredCircle) {
  // Too small for the library to search: it writes nothing.
  std::vector<unsigned char> tiny(10 * 6 * 3, 128);
  const SelectorCircle c = DetectLensCircle(tiny.data(), 10, 6, 300, false);
  EXPECT_DOUBLE_EQ(c.centerX, 5);
  EXPECT_DOUBLE_EQ(c.centerY, 3);
  EXPECT_DOUBLE_EQ(c.radius, 3);
}
