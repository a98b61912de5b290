#include <gtest/gtest.h>

#include <vector>

#include "decoration/PlanDrawing.h"

namespace ryn::roomsmith {
namespace {

TEST(WallLengthLabels, SitBesideTheirWallTurnedForVerticalWalls) {
  struct Case {
    float x1, y1, x2, y2;
    bool shown;
    float x, y, rotation;
  };
  const std::vector<Case> cases = {
      {100, 50, 200, 50, true, 130, 60, 0},       // horizontal, rightwards
      {200, 50, 100, 50, true, 130, 40, 0},       // horizontal, leftwards
      {100, 300, 100, 100, true, 110, 230, -90},  // vertical, downwards
      {100, 100, 100, 300, true, 90, 170, 90},    // vertical, upwards
      {100, 100, 200, 300, true, 130, 200, 0},    // oblique
      {100, 100, 100, 100, false, 0, 0, 0},       // no length
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2);
    uWall2D wall;
    wall.x1 = c.x1, wall.y1 = c.y1, wall.x2 = c.x2, wall.y2 = c.y2;
    const WallLengthLabel label = MakeWallLengthLabel(wall, 0.01f, "m.");
    EXPECT_EQ(label.shown, c.shown);
    if (!c.shown) continue;
    EXPECT_FLOAT_EQ(label.x, c.x);
    EXPECT_FLOAT_EQ(label.y, c.y);
    EXPECT_FLOAT_EQ(label.rotation, c.rotation);
  }
}

TEST(WallLengthLabels, TextIsTheLengthInTheUnitToHundredths) {
  uWall2D wall;
  wall.x2 = 100;  // 191.12 cm
  EXPECT_EQ(MakeWallLengthLabel(wall, 0.01f, "m.").text, "1.91m.");
  EXPECT_EQ(MakeWallLengthLabel(wall, 1.0f, "cm.").text, "191.12cm.");
  EXPECT_EQ(MakeWallLengthLabel(wall, 1 / 2.54f, "in.").text, "75.25in.");
}

TEST(PlanView, PlanPointsLandOnWorkAreaPixelsFromTheTop) {
  PlanView view;
  view.height = 600;
  view.zoom = 2;
  view.offsetX = 10;
  view.offsetY = -5;
  const PlanPoint p = PlanToPixel(view, {100, 50});
  EXPECT_FLOAT_EQ(p.x, 220);
  EXPECT_FLOAT_EQ(p.y, 600 - 90);
}

}  // namespace
}  // namespace ryn::roomsmith
