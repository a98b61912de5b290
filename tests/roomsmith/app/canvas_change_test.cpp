#include <gtest/gtest.h>

#include "app/CanvasChange.h"

using namespace ryn::roomsmith;

TEST(CanvasChange, ContentBoxTakesPointsAndFurniture) {
  uSetObj sketch;
  sketch.AddPoint(100.7, 200.2);
  sketch.AddPoint(900.9, 450.5);
  // Furniture at decoration (1200, 300) with scale 2 on a 1536-high canvas:
  // canvas (600, 1536 - 150); its low y gives the large canvas y.
  const ContentBox box = GetContentBounds(2048, 1536, sketch, {{1200, 300}}, 2.0f);
  EXPECT_EQ(box.minX, 100);
  EXPECT_EQ(box.minY, 200);
  EXPECT_EQ(box.maxX, 900);
  EXPECT_EQ(box.maxY, 1386);
  const CanvasSize least = ContentMinimum(box);
  EXPECT_EQ(least.width, 830);
  EXPECT_EQ(least.height, 1216);

  EXPECT_FALSE(box.empty);
}

TEST(CanvasChange, AnEmptyDrawingHasAnEmptyBoxThatMovesNothing) {
  const ContentBox empty = GetContentBounds(2048, 1536, uSetObj{}, {}, 1.0f);
  EXPECT_TRUE(empty.empty);
  const CanvasSize least = ContentMinimum(empty);
  EXPECT_EQ(least.width, 0);
  EXPECT_EQ(least.height, 0);
  const ContentOffset none = ContentShift(empty, 3000, 2000);
  EXPECT_EQ(none.dx, 0);
  EXPECT_EQ(none.dy, 0);
  // A zero drawing scale makes no infinite position: still nothing.
  EXPECT_TRUE(GetContentBounds(2048, 1536, uSetObj{}, {{5, 5}}, 0.0f).empty);
  // Decoration alone (a stair, a lamp group) is content.
  const ContentBox decoration = GetContentBounds(2048, 1536, uSetObj{}, {{100, 1000}, {300, 1200}}, 1.0f);
  EXPECT_FALSE(decoration.empty);
  EXPECT_EQ(decoration.minX, 100);
  EXPECT_EQ(decoration.minY, 336);
  EXPECT_EQ(decoration.maxY, 536);
}

TEST(CanvasChange, SizesCompareAtAHundredth) {
  const struct {
    float w, h;
    bool changed;
  } cases[] = {{2048.0f, 1536.0f, false}, {2048.004f, 1536.0f, false}, {2048.006f, 1536.0f, true},
               {2048.0f, 1535.99f, true},  {3000.0f, 1536.0f, true}};
  for (const auto& c : cases) EXPECT_EQ(CanvasSizeChanged(2048, 1536, c.w, c.h), c.changed) << c.w << " x " << c.h;
}

TEST(CanvasChange, ContentMovesToTheMiddleOfTheNewCanvas) {
  // Content from (100, 200) to (900, 700) on a new 1000 x 1000 canvas: its
  // box starts at (100, 250), so it moves by (0, 50).
  const ContentOffset o = ContentShift({100, 200, 900, 700}, 1000, 1000);
  EXPECT_EQ(o.dx, 0);
  EXPECT_EQ(o.dy, 50);
  // Odd room left over is truncated.
  const ContentOffset odd = ContentShift({0, 0, 10, 10}, 21, 22);
  EXPECT_EQ(odd.dx, 5);
  EXPECT_EQ(odd.dy, 6);
}
