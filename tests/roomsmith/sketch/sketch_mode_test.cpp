// Sketch mode driven as a user drives it: mouse events through the window
// harness on a work area.
#include <gtest/gtest.h>

#include <cmath>

#include "model/SketchRules.h"
#include "roomsmith/sketch/sketch_host.h"

using namespace sketchtest;

namespace {

TEST_F(SketchModeTest, PolywallChainsSegmentsUntilOneEndsOnAPoint) {
  sketch->Tool = toolPolywall;
  ClickAt(100, 100);  // first click: the chain starts here
  ClickAt(300, 100);
  ClickAt(300, 300);
  EXPECT_EQ(Model().GetWallCount(), 2);
  EXPECT_EQ(sketch->Phase(), phasePolywall) << "the chain goes on in empty space";
  ClickAt(103, 102);  // within 8 of the first point: the chain closes and stops
  EXPECT_EQ(Model().GetWallCount(), 3);
  EXPECT_EQ(Model().GetPointCount(), 3);
  EXPECT_EQ(sketch->Phase(), phaseIdle);
  EXPECT_TRUE(Model().CheckConsistency());
  sketch->DetectRooms();
  EXPECT_EQ(sketch->Rooms().rooms.size(), 1u);
}

TEST_F(SketchModeTest, PolywallEndingOnAWallSplitsItAndStops) {
  Model().AddSegment(400, 100, 400, 400);
  sketch->Tool = toolPolywall;
  ClickAt(200, 250);
  ClickAt(405, 250);  // within 10 of the wall: the end snaps onto it
  EXPECT_EQ(sketch->Phase(), phaseIdle);
  EXPECT_EQ(Model().GetWallCount(), 3);
  EXPECT_NE(PointAt(400, 250), nullptr);
}

TEST_F(SketchModeTest, MoveToolMovesAPointByDragAndByClickMoveClick) {
  for (const bool drag : {true, false}) {
    SCOPED_TRACE(drag ? "drag" : "click-move-click");
    Model().Clear();
    Model().AddSegment(100, 100, 300, 100);
    sketch->Redraw();
    sketch->Tool = toolMove;
    if (drag) {
      Drag({100, 100}, {150, 220});
    } else {
      ClickAt(100, 100);
      EXPECT_EQ(sketch->Press(), PressState::ReleasedWaiting);
      Hover(View(), {150, 220});
      ClickAt(150, 220);
    }
    EXPECT_NE(PointAt(150, 220), nullptr);
    EXPECT_EQ(PointAt(100, 100), nullptr);
    EXPECT_EQ(Model().GetWallCount(), 1);
    EXPECT_EQ(sketch->Phase(), phaseIdle);
  }
}

// Under the mouse, the point within 8 and the wall within 10 both show: the
// point's hover marker, and the wall in its hover colour with its ends marked.
TEST_F(SketchModeTest, HoverShowsThePointAndTheWallUnderTheMouse) {
  Model().AddPoint(150, 150);
  Model().AddSegment(100, 160, 400, 160);
  sketch->Redraw();
  Hover(View(), {152, 155});
  TBitmap* shown = sketch->Canvas().Picture();
  const auto at = [&](int x, int y) { return shown->Canvas()->Pixels(x, y); };
  EXPECT_EQ(at(145, 150), MarkerOutline(kindHover)) << "the point";
  EXPECT_EQ(at(350, 160), LineColor(kindHover)) << "the wall";
  EXPECT_EQ(at(100, 160), MarkerFill(kindNormal)) << "the wall's end";
  Screenshot(form, "hover-point-and-wall");
}

TEST_F(SketchModeTest, RightButtonDuringAPointDragPutsThePointBack) {
  Model().AddSegment(100, 100, 300, 100);
  sketch->Tool = toolMove;
  Hover(View(), {300, 100});
  Press(View(), {300, 100});
  MoveTo(View(), {350, 200});
  EXPECT_NE(PointAt(350, 200), nullptr) << "the point follows the drag";
  Press(View(), {350, 200}, mbRight);
  Release(View(), {350, 200}, mbRight);
  Release(View(), {350, 200});
  EXPECT_NE(PointAt(300, 100), nullptr);
  EXPECT_EQ(PointAt(350, 200), nullptr);
  EXPECT_EQ(sketch->Phase(), phaseIdle);
}

TEST_F(SketchModeTest, WallDraggedSoAnEndWouldLeaveTheCanvasStays) {
  Model().AddSegment(20, 100, 120, 100);
  sketch->Tool = toolMove;
  Drag({70, 100}, {40, 100});  // the left end would land at -10
  EXPECT_NE(PointAt(20, 100), nullptr);
  EXPECT_NE(PointAt(120, 100), nullptr);
  Drag({70, 100}, {90, 160});  // on the canvas: both ends move
  EXPECT_NE(PointAt(40, 160), nullptr);
  EXPECT_NE(PointAt(140, 160), nullptr);
  EXPECT_EQ(Model().GetWallCount(), 1);
}

TEST_F(SketchModeTest, PressOutsideTheCanvasDoesNothing) {
  // A zoomed-out small canvas in the middle of the work area.
  sketch->Canvas().Values().canvasWidth = 600;
  sketch->Canvas().Values().canvasHeight = 400;
  sketch->Canvas().Values().zoom = 0.5f;
  sketch->OnHorizontalScroll(0.5f);
  sketch->OnVerticalScroll(0.5f);
  ASSERT_EQ(sketch->Canvas().Values().scrollX, -250);
  sketch->Tool = toolPolywall;
  ClickAt(40, 40);
  EXPECT_EQ(sketch->Phase(), phaseIdle);
  EXPECT_EQ(sketch->Press(), PressState::None);
  ClickAt(300, 250);  // on the canvas
  EXPECT_EQ(sketch->Phase(), phasePolywall);
}

TEST_F(SketchModeTest, OneClickToolsEditWhatTheyHit) {
  const struct {
    const char* name;
    int tool;
    TPoint at;
    int points, walls;
  } cases[] = {
      {"delete the only wall", toolDelete, {200, 104}, 0, 0},
      {"delete an end point", toolDelete, {102, 100}, 2, 1},
      {"divide at the projection", toolDivide, {200, 106}, 4, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Model().Clear();
    Model().AddSegment(100, 100, 300, 100);
    if (c.walls != 0) Model().AddSegment(300, 100, 300, 250);
    sketch->Redraw();
    sketch->Tool = c.tool;
    ClickAt(c.at.X, c.at.Y);
    EXPECT_EQ(Model().GetPointCount(), c.points);
    EXPECT_EQ(Model().GetWallCount(), c.walls);
    EXPECT_EQ(sketch->Phase(), phaseIdle);
    EXPECT_EQ(sketch->Press(), PressState::None);
  }
  // The divide tool puts the new point on the wall, not where the pointer was.
  EXPECT_NE(Model().FindPointNear(200, 100, 0.5), nullptr);
  // A click on nothing changes nothing.
  ClickAt(500, 400);
  EXPECT_EQ(Model().GetWallCount(), 3);
}

TEST_F(SketchModeTest, ExtrudeDragsAWallIntoThreeAndBisectCutsACorner) {
  Model().AddSegment(100, 300, 300, 300);
  sketch->Tool = toolExtrude;
  Drag({200, 300}, {200, 150});
  EXPECT_EQ(Model().GetWallCount(), 3);
  EXPECT_NE(PointAt(100, 150), nullptr);
  EXPECT_NE(PointAt(300, 150), nullptr);

  Model().Clear();
  Model().AddSegment(100, 100, 300, 100);
  Model().AddSegment(100, 100, 100, 300);
  sketch->Tool = toolBisect;
  Drag({60, 200}, {200, 60});  // across the corner at (100, 100)
  EXPECT_EQ(Model().GetWallCount(), 3);
  EXPECT_EQ(PointAt(100, 100), nullptr);
  EXPECT_TRUE(Model().CheckConsistency());
}

TEST_F(SketchModeTest, MoveAllStopsAtTheCanvasEdge) {
  Model().AddSegment(100, 100, 300, 100);
  sketch->Tool = toolMoveAll;
  Drag({200, 200}, {20, 230});  // 180 left, but only 100 of room
  EXPECT_NE(PointAt(0, 130), nullptr);
  EXPECT_NE(PointAt(200, 130), nullptr);
}

TEST_F(SketchModeTest, HoldingCtrlSnapsToTheGridWithSnappingOff) {
  const double s = GridStepUnits(3);
  sketch->OnMouseMove(nullptr, ssCtrl, 103, 98);
  sketch->OnMouseMove(nullptr, ssCtrl, 104, 99);
  const PointF at = sketch->CurrentPosition();
  EXPECT_NEAR(std::fmod(at.x, s), 0, 1e-3);
  EXPECT_NEAR(std::fmod(at.y, s), 0, 1e-3);
  sketch->OnMouseMove(nullptr, {}, 104, 99);
  sketch->OnMouseMove(nullptr, {}, 103, 98);
  EXPECT_EQ(sketch->CurrentPosition().x, 103);
}

TEST_F(SketchModeTest, EdgeScrollingMovesTheSliderTowardTheEdge) {
  TPoint pointer{10, 300};
  float slider = -1;
  sketch->PointerPosition = [&] { return pointer; };
  sketch->SetHorizontalSliderQuiet = [&](float v) { return slider = v; };
  sketch->Scroll() = SketchScroll{0.5f, 0.5f};
  sketch->OnHorizontalScroll(0.5f);
  sketch->OnAutoScrollTimer(nullptr);
  EXPECT_FLOAT_EQ(sketch->Scroll().x, 0.4f);
  EXPECT_FLOAT_EQ(slider, 0.4f);
  EXPECT_EQ(sketch->Canvas().Values().scrollX, ScrollFor(1, sketch->CanvasWidth(), kAreaWidth, 0.4f));
  EXPECT_FLOAT_EQ(sketch->Scroll().y, 0.5f) << "the pointer is not near the top or bottom";
  pointer = {kAreaWidth + 20, 300};  // outside the work area: nothing
  sketch->OnAutoScrollTimer(nullptr);
  EXPECT_FLOAT_EQ(sketch->Scroll().x, 0.4f);
}

TEST_F(SketchModeTest, ResizeToTheCanvasSizeKeepsAFiniteScroll) {
  sketch->Canvas().Values().canvasWidth = kAreaWidth;
  sketch->Canvas().Values().canvasHeight = kAreaHeight;
  sketch->OnResize(nullptr);
  EXPECT_FLOAT_EQ(sketch->Scroll().x, 0.5f);
  EXPECT_FLOAT_EQ(sketch->Scroll().y, 0.5f);
  EXPECT_EQ(sketch->Canvas().Values().scrollX, 0);
}

// The canvas's wall-length labels: centred while both ends are on the
// picture, at the first end otherwise, smaller type below zoom 0.7.
TEST_F(SketchModeTest, LengthLabelsSitInTheMiddleOrAtTheFirstEnd) {
  uDrawing& c = sketch->Canvas();
  const TColor background = RGB(0xFF, 0xF2, 0xDF);
  const auto labelNear = [&](int x, int y) {
    int found = 0;
    for (int dy = -8; dy <= 8; ++dy)
      for (int dx = -8; dx <= 8; ++dx) found += c.Picture()->Canvas()->Pixels(x + dx, y + dy) == background;
    return found > 10;
  };
  c.RestoreStatic();
  c.DrawLengthLabel(100, 100, 300, 100, true);
  EXPECT_TRUE(labelNear(200, 100));
  EXPECT_FALSE(labelNear(100, 100));
  c.RestoreStatic();
  c.DrawLengthLabel(500, 400, 700, 700, true);  // the second end lies below the picture
  EXPECT_TRUE(labelNear(508, 406));
  EXPECT_FALSE(labelNear(600, 550));
  for (const auto& [zoom, size] : {std::pair{0.69f, 6}, std::pair{0.8f, 8}, std::pair{1.0f, 8}}) {
    c.Values().zoom = zoom;
    c.DrawLengthLabel(10, 10, 300, 10, true);
    EXPECT_EQ(c.Picture()->Canvas()->Font()->Size(), size) << zoom;
  }
}

// A window restored and maximised again gives the work area its size back:
// the sketch stands where it stood, to the pixel, and the fractions a save
// writes are the user's, not a pixel off after two truncations.
TEST_F(SketchModeTest, AResizeAndItsWayBackLeaveTheScrollAsItWas) {
  struct Case {
    float fraction;
    int width, height;  // the smaller size on the way
  };
  for (const Case c : {Case{0.5f, 640, 410}, Case{0.5f, 777, 555}, Case{0.3f, 523, 389}, Case{0.77f, 611, 433},
                       Case{0.5f, 790, 598}}) {
    SCOPED_TRACE(testing::Message() << c.fraction << " via " << c.width << " x " << c.height);
    form->SetBounds(120, 60, kAreaWidth, kAreaHeight);
    Pump();
    sketch->OnHorizontalScroll(c.fraction);
    sketch->OnVerticalScroll(c.fraction);
    const CanvasValues before = sketch->Canvas().Values();
    form->SetBounds(120, 60, c.width, c.height);
    Pump();
    ASSERT_EQ(work->ClientWidth(), c.width);
    // On the way the scroll in pixels is kept, as ever.
    EXPECT_EQ(sketch->Canvas().Values().scrollX, before.scrollX);
    EXPECT_EQ(sketch->Canvas().Values().scrollY, before.scrollY);
    form->SetBounds(120, 60, kAreaWidth, kAreaHeight);
    Pump();
    ASSERT_EQ(work->ClientWidth(), kAreaWidth);
    EXPECT_EQ(sketch->Canvas().Values().scrollX, before.scrollX);
    EXPECT_EQ(sketch->Canvas().Values().scrollY, before.scrollY);
    EXPECT_EQ(sketch->Scroll().x, c.fraction);
    EXPECT_EQ(sketch->Scroll().y, c.fraction);
  }
}

}  // namespace
