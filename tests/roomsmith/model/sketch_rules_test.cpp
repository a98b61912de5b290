/*
 * Tests the rules behind the sketch canvas and its tools: grid spacing and colours, length labels
 * and marker sizes, screen-to-canvas mapping with snapping, zoom steps, scroll fractions, when a
 * mouse release completes an action, keeping moves on the canvas, and rescaling from a typed wall
 * length. Each test starts from a canvas reset by NewCanvas, which the expectations show to be
 * 2048 by 1536 units at scale 1.
 */
#include "model/SketchRules.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/DocumentValues.h"
#include "model/Helpers.h"
#include "model/NumberText.h"

namespace rs = ryn::roomsmith;

namespace {

rs::CanvasValues NewCanvas() {
  rs::CanvasValues c;
  c.Reset();
  return c;
}

}  // namespace

TEST(SketchCanvasRules, GridStepsAndColoursFollowUnitAndZoom) {
  // One step is 20 cm in canvas units at scale 1, as 0.5232... is the reciprocal of the 1.9112...
  // centimetres per canvas unit used below.
  EXPECT_DOUBLE_EQ(rs::GridStepUnits(1), 20 * 0.523222978080121);
  rs::CanvasValues c = NewCanvas();
  // A step of about 10.46 units fits about 195.7 times into 2048, and the count keeps the whole
  // 195.
  EXPECT_EQ(rs::GridLineCount(c.canvasWidth, rs::GridStepUnits(1)), 195);
  const struct {
    float zoom;
    int line;
    std::uint32_t colour;
  } cases[] = {{1.0f, 0, 0xB0B0B0}, {1.0f, 4, 0xB0B0B0}, {1.0f, 3, 0xDDDDDD},
               {0.5f, 8, 0xDDDDDD}, {0.5f, 1, 0xEEEEEE}, {1.25f, 2, 0xDDDDDD}};
  for (const auto& k : cases) {
    c.zoom = k.zoom;
    EXPECT_EQ(rs::GridLineColor(c, k.line), k.colour) << k.zoom << " line " << k.line;
  }
}

TEST(SketchCanvasRules, LabelsReadInTheUnitAndShrinkBelowZoomPointSeven) {
  // 3.25 m is 325 cm: 325 / 1.9112310465976332 canvas units at scale 1.
  const double units = 325 / 1.9112310465976332;
  // At scale 1 in metres the 325 cm wall reads 3.25 with the unit's name appended; the same length
  // drawn vertically at scale 2 in centimetres reads twice as long.
  EXPECT_EQ(rs::LengthLabelText(0, 0, units, 0, 1.0, 3), "3.25m.");
  EXPECT_EQ(rs::LengthLabelText(0, 0, 0, units, 2.0, 1), "650.00cm.");
  EXPECT_EQ(rs::LengthLabelFontSize(0.69), 6);
  EXPECT_EQ(rs::LengthLabelFontSize(0.7), 8);
  EXPECT_EQ(rs::PointMarkerHalfSize(1.25), 5);
  EXPECT_EQ(rs::PointMarkerHalfSize(0.64), 3);
  // The side becomes the next multiple of 8 strictly above it, so 1000 and 3000, already
  // multiples, still gain 8.
  EXPECT_EQ(rs::PictureSide(1001), 1008);
  EXPECT_EQ(rs::PictureSide(1000), 1008);
  EXPECT_EQ(rs::PictureSide(3000), 3008);
}

TEST(SketchCanvasRules, ScreenPositionsMapAndSnapOnlyOnTheCanvas) {
  rs::CanvasValues c = NewCanvas();
  c.zoom = 2;
  c.scrollX = 100;
  c.scrollY = -50;
  // With zoom 2 and scroll (100,-50), screen (50,150) maps to ((50+100)/2, (150-50)/2), which is
  // (75,50).
  const auto p = rs::ScreenToCanvas(c, 50, 150, false, 10);
  EXPECT_DOUBLE_EQ(p.x, 75);
  EXPECT_DOUBLE_EQ(p.y, 50);
  const auto snapped = rs::ScreenToCanvas(c, 58, 162, true, 10);  // (79, 56)
  EXPECT_DOUBLE_EQ(snapped.x, 80);
  EXPECT_DOUBLE_EQ(snapped.y, 60);
  const auto outside = rs::SnapToGrid(c, -3, 56, 10);
  EXPECT_DOUBLE_EQ(outside.x, -3);
  EXPECT_DOUBLE_EQ(outside.y, 56);
  // The inverse mapping gives 75 * 2 - 100 = 50.
  EXPECT_EQ(rs::CanvasToScreenX(c, 75), 50);
}

TEST(SketchToolRules, ZoomStopsAfterFourStepsEachWay) {
  float zoom = 1.0f;
  int steps = 0;
  while (const auto next = rs::ZoomInStep(zoom)) zoom = *next, ++steps;
  EXPECT_EQ(steps, 4);
  EXPECT_EQ(zoom, 1.25f * 1.25f * 1.25f * 1.25f);
  zoom = 1.0f;
  steps = 0;
  while (const auto next = rs::ZoomOutStep(zoom)) zoom = *next, ++steps;
  EXPECT_EQ(steps, 4);
  EXPECT_EQ(zoom, 0.8f * 0.8f * 0.8f * 0.8f);
  EXPECT_FALSE(rs::ZoomResetStep(1.0f));
  EXPECT_EQ(rs::ZoomResetStep(zoom), 1.0f);
}

TEST(SketchToolRules, ScrollingCentresSmallCanvasesAndNeverDividesByZero) {
  // A 2048 canvas in a 1000 view at fraction 0.5 scrolls by (2048 - 1000) / 2 = 524; at zoom
  // 0.4096 the canvas is about 839 wide, narrower than the view, so the scroll goes negative to
  // centre it, (839 - 1000) / 2 giving -80.
  EXPECT_EQ(rs::ScrollFor(1.0f, 2048, 1000, 0.5f), 524);
  EXPECT_EQ(rs::ScrollFor(0.4096f, 2048, 1000, 0.5f), -80);
  EXPECT_FLOAT_EQ(rs::FractionFor(524, 1.0f, 2048, 1000), 0.5f);
  // A canvas no wider than the view has no scroll range, so the fraction is 0.5 rather than a
  // division by zero, and scrolls past the end give 1.
  EXPECT_EQ(rs::FractionFor(0, 1.0f, 1000, 1000), 0.5f);
  EXPECT_EQ(rs::FractionFor(5000, 1.0f, 2048, 1000), 1.0f);
}

TEST(SketchToolRules, ReleasesCompleteByPressStateAndDistance) {
  using S = rs::PressState;
  const struct {
    S state;
    double d2;
    bool completes;
  } cases[] = {{S::Held, 2.9, false}, {S::Held, 3, true},  {S::Pressed, 15, false},
               {S::Pressed, 15.1, true}, {S::ReleasedWaiting, 0, true}, {S::None, 100, false}};
  // A held press completes from a squared distance of 3, a plain press only beyond 15, a waiting
  // release always, and no press never.
  for (const auto& c : cases) EXPECT_EQ(rs::ReleaseCompletes(c.state, c.d2), c.completes) << c.d2;
}

TEST(SketchToolRules, MoveAllKeepsEveryPointOnTheCanvas) {
  rs::uSetObj s;
  s.AddSegment(100.7, 200, 300, 400.9);
  const rs::CanvasValues c = NewCanvas();
  const rs::EdgeRoom room = rs::MeasureRoom(s, c);
  EXPECT_EQ(room.left, 100);
  EXPECT_EQ(room.top, 200);
  EXPECT_EQ(room.right, 2048 - 300);
  EXPECT_EQ(room.bottom, 1536 - 400);
  // The offset is limited by the room on each side: -500.5 stops at the 100 units to the left and
  // 2000 at the 1136 below.
  const auto offset = rs::ClampMoveAll(-500.5, 2000, room);
  EXPECT_EQ(offset.x, -100);
  EXPECT_EQ(offset.y, 1136);
  rs::uSetObj empty;
  EXPECT_EQ(rs::MeasureRoom(empty, c, {1, 2, 3, 4}).bottom, 4);

  const rs::uWall& w = *s.GetWall(0);
  EXPECT_TRUE(rs::WallMoveStaysOnCanvas(w, rs::DragOffset(120, 30, 20, 10), c));
  // This offset moves the wall 101 units left, taking its end at x 100.7 past 0.
  EXPECT_FALSE(rs::WallMoveStaysOnCanvas(w, rs::DragOffset(0, 0, 101, 0), c));  // an end would leave the canvas
}

TEST(SketchToolRules, WallScaleKeepsTheCanvasBetween1500And20000cm) {
  rs::CanvasValues c = NewCanvas();
  rs::uSetObj s;
  s.AddSegment(0, 0, 300, 0);
  const double g = rs::WallLengthShown(*s.GetWall(0), c.scale, 1);
  EXPECT_NEAR(g, 300 * 1.9112310465976332, 1e-9);
  // Twice as long: the canvas grows from 3914 x 2936 cm to twice that.
  const auto doubled = rs::ScaleFromWallLength(g, 2 * g, c);
  ASSERT_TRUE(doubled.newScale);
  EXPECT_FLOAT_EQ(*doubled.newScale, 2.0f);
  // Ten times: 39,143 cm wide, beyond 20,000: the error, and no new scale.
  const auto tooBig = rs::ScaleFromWallLength(g, 10 * g, c);
  EXPECT_TRUE(tooBig.canvasSizeError);
  EXPECT_FALSE(tooBig.newScale);
  // A tenth of the length would shrink the canvas below 1500 cm, which is also an error.
  EXPECT_TRUE(rs::ScaleFromWallLength(g, 0.1 * g, c).canvasSizeError);
  // A typed length of 0 gives neither a scale nor an error, and a current length of 0 reports no
  // size error.
  EXPECT_FALSE(rs::ScaleFromWallLength(g, 0, c).newScale || rs::ScaleFromWallLength(g, 0, c).canvasSizeError);
  EXPECT_FALSE(rs::ScaleFromWallLength(0, 5, c).canvasSizeError);
}

// The scale dialog offers the length the wall's label shows (its ends at
// whole units), and a length typed there is the length the label then shows:
// a wall labelled 20.00 is offered 20.00, and 15 typed labels it 15.00.
TEST(SketchToolRules, TheScaleDialogOffersTheLabelsLengthAndTheLabelShowsTheTypedOne) {
  rs::CanvasValues c = NewCanvas();
  c.scale = 2.5f;  // scaled once before
  const struct {
    double ax, ay, bx, by;
  } walls[] = {{10.9, 20.9, 430.1, 20.2}, {100.7, 100.2, 380.1, 390.9}, {55.5, 60.5, 56.4, 600.2}};
  for (const auto& wall : walls) {
    for (int unit : {1, 3}) {
      rs::uSetObj s;
      s.AddSegment(wall.ax, wall.ay, wall.bx, wall.by);
      const rs::uWall& w = *s.GetWall(0);
      const auto label = [&](double scale) {
        return rs::LengthLabelText(std::trunc(w.GetPointA()->GetX()), std::trunc(w.GetPointA()->GetY()),
                                   std::trunc(w.GetPointB()->GetX()), std::trunc(w.GetPointB()->GetY()), scale,
                                   unit);
      };
      const double offered = rs::WallLengthShown(w, c.scale, unit);
      const std::string name = rs::UnitAt(unit).name;
      // The offered length, rounded to hundredths as the editor rounds, must spell the same text
      // as the label drawn from the truncated end coordinates.
      EXPECT_EQ(rs::FixedNumber(rs::RoundToInt(static_cast<float>(offered * 100)) * 0.01, 2) + name, label(c.scale))
          << wall.ax << " unit " << unit;
      // At scale 2.5 the canvas spans about 9785 cm, and three quarters of that stays between 1500
      // and 20000 cm, so a new scale must come back.
      const double typed = std::round(offered * 0.75);
      const auto change = rs::ScaleFromWallLength(offered, typed, c);
      ASSERT_TRUE(change.newScale) << wall.ax << " unit " << unit;
      EXPECT_EQ(label(*change.newScale), rs::FixedNumber(typed, 2) + name)
          << wall.ax << " unit " << unit;
    }
  }
}
