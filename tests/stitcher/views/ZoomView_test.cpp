// The zoom rules of the source windows' picture views: the level a shot
// opens at, the 50-pixel floor, zooming out and clamped panning.
#include "views/ZoomView.h"

#include <gtest/gtest.h>

using namespace ryn::views;

TEST(ZoomLevels, OpeningLevelIsTheFirstThatFitsOneDirection) {
  const struct {
    int controlWidth, controlHeight, width, height, level;
  } cases[] = {
      {600, 400, 4000, 3000, -3},  // 500 x 375 fits both
      {600, 400, 600, 3000, 0},    // as wide as the control: fits across already
      {600, 400, 1300, 390, 0},    // low enough already
      {600, 400, 1300, 900, -2},   // 650 x 450 fits neither, 325 x 225 fits
      {600, 400, 30, 20, 0},       // smaller than the control
      {0, 0, 4000, 3000, -12},     // a control not laid out yet ends the search at nothing left
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FittingLevel(c.controlWidth, c.controlHeight, c.width, c.height), c.level)
        << c.width << " x " << c.height << " in " << c.controlWidth << " x " << c.controlHeight;
  }
}

// A level never makes a reduced side smaller than 50 pixels, and a shot
// already below that at full size is shown at level 0 rather than refused or
// searched for ever.
TEST(ZoomLevels, UsableLevelKeepsTheFloorAndStopsAtFullSize) {
  const struct {
    int level, width, height, usable;
  } cases[] = {
      {-2, 4000, 3000, -2},
      {-7, 4000, 3000, -5},  // -6 would give 62 x 46
      {2, 4000, 3000, 0},    // above full size
      {-1, 120, 100, -1},    // 60 x 50 is allowed
      {-1, 90, 90, 0},       // 45 x 45 is not
      {-3, 30, 20, 0},       // tiny shot: full size
      {0, 10, 400, 0},
      {-40, 4000, 3000, -5}, // far below any sensible level
      {-2, 0, 0, 0},         // no picture at all
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UsableLevel(c.level, c.width, c.height), c.usable) << c.level << " for " << c.width << " x " << c.height;
  }
}

TEST(ZoomLevels, ZoomOutOnlyWhileTheNextLevelKeepsTheFloor) {
  EXPECT_TRUE(CanZoomOut(0, 120, 100));
  EXPECT_FALSE(CanZoomOut(-1, 120, 100));
  EXPECT_FALSE(CanZoomOut(0, 90, 90));
  EXPECT_TRUE(CanZoomOut(-3, 4000, 3000));
  EXPECT_FALSE(CanZoomOut(-5, 4000, 3000));
  EXPECT_FALSE(CanZoomOut(0, 30, 20));
}

TEST(ZoomPanning, OffsetStaysInsideThePictureAndSmallPicturesStayPut) {
  const struct {
    int offset, delta, bitmap, reduced, control, result;
  } cases[] = {
      {0, -100, 600, 1000, 600, -100},
      {-350, -100, 600, 1000, 600, -400},  // the right edge stops it
      {-10, 50, 600, 1000, 600, 0},        // the left edge stops it
      {-200, 30, 400, 750, 400, -170},
      {0, -20, 500, 500, 600, 0},          // narrower than the control
      {0, -20, 600, 600, 600, 0},          // exactly as wide: nothing to pan
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PannedOffset(c.offset, c.delta, c.bitmap, c.reduced, c.control), c.result)
        << c.offset << " + " << c.delta << ", reduced " << c.reduced;
  }
}

TEST(ZoomPanning, CursorShowsTheDirectionsThePictureCanMove) {
  EXPECT_EQ(PanCursor(600, 400, 1000, 750), crSizeAll);
  EXPECT_EQ(PanCursor(600, 400, 1000, 400), crSizeWE);
  EXPECT_EQ(PanCursor(600, 400, 500, 750), crSizeNS);
  EXPECT_EQ(PanCursor(500, 375, 500, 375), crDefault);
}
