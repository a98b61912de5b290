#include <gtest/gtest.h>

#include <vector>

#include "decoration/GlfFont.h"
#include "decoration/PlanDrawing.h"

namespace ryn::roomsmith {
namespace {

TEST(WallLengthLabels, SitBesideTheirWallTurnedForVerticalWalls) {
  struct Case {
    float x1, y1, x2, y2;
    bool shown;
    float x, y, rotation;
    int edge;  // the text's edge on the point: +1 bottom, -1 top, 0 middle
  };
  const std::vector<Case> cases = {
      {100, 50, 200, 50, true, 130, 60, 0, 1},       // horizontal, rightwards: above
      {200, 50, 100, 50, true, 130, 40, 0, -1},      // horizontal, leftwards: below
      {100, 300, 100, 100, true, 110, 230, -90, 1},  // vertical, downwards
      {100, 100, 100, 300, true, 90, 170, 90, 1},    // vertical, upwards
      {100, 100, 200, 300, true, 130, 200, 0, 0},    // oblique
      {100, 100, 100, 100, false, 0, 0, 0, 0},       // no length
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
    EXPECT_EQ(label.edge, c.edge);
  }
}

// The text moves along its own y by how far its glyphs reach below (or
// above) their origin, and a third of a unit more: 2 plan units at the
// labels' scale of 6.
TEST(WallLengthLabels, TextShiftPutsTheEdgeOfTheGlyphsOnThePoint) {
  GlfFont font;
  auto glyph = [&](char c, float bottom, float top) {
    auto s = std::make_unique<GlfSymbol>();
    s->bottomY = bottom;
    s->topY = top;
    font.symbols[static_cast<unsigned char>(c)] = std::move(s);
  };
  glyph('1', -0.7f, 0.7f);
  glyph('m', -0.4f, 0.3f);
  glyph('.', -0.7f, -0.5f);
  WallLengthLabel label;
  label.text = "1.m?";  // '?' is not in the font
  label.edge = 1;
  EXPECT_FLOAT_EQ(LabelTextShift(label, font), 0.7f + 2.0f / 6);
  label.edge = -1;
  EXPECT_FLOAT_EQ(LabelTextShift(label, font), -0.7f - 2.0f / 6);
  label.edge = 0;
  EXPECT_FLOAT_EQ(LabelTextShift(label, font), 0);
  label.edge = 1;
  label.text = "??";
  EXPECT_FLOAT_EQ(LabelTextShift(label, font), 0) << "no glyph to measure";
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
