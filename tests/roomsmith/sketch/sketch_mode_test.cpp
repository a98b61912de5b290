// Sketch mode driven as a user drives it: mouse events through the window
// harness on a work area, the sketch toolbar and the scale dialog.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#if __has_include("support/Harness.h")
#include "support/Harness.h"
#else
#include "testing/Harness.h"
#endif

#include "controls/KeyPanel.h"
#include "forms/frmSetScale.h"
#include "forms/frmToolbarSketch.h"
#include "model/SketchRules.h"
#include "sketch/SketchMode.h"

using namespace vcltest;
using namespace ryn::roomsmith;

namespace {

constexpr int kAreaWidth = 800, kAreaHeight = 600;

// A bare form with a work area, sketch mode on it scrolled to the canvas
// origin at zoom 1: work-area pixels are canvas units.
struct SketchModeTest : ::testing::Test {
  TForm* form = nullptr;
  TKeyPanel* work = nullptr;
  std::unique_ptr<uSketchMode> sketch;

  void SetUp() override {
    form = new TForm(Application);
    form->SetName("frmSketchHost");
    form->SetBorderStyle(bsNone);
    form->SetBounds(120, 60, kAreaWidth, kAreaHeight);
    work = new TKeyPanel(form);
    work->SetName("WorkingArea");
    work->SetParent(form);
    work->SetAlign(alClient);
    work->SetBevelOuter(bvNone);
    form->AfterConstruction();
    ASSERT_TRUE(ShowAndWait(form));
    sketch = std::make_unique<uSketchMode>(work);
    sketch->Scroll() = SketchScroll{0, 0};
    sketch->Canvas().UnitIndex = 3;
    sketch->SnapButton = false;
    ASSERT_TRUE(sketch->Activate());
    Pump();
  }
  void TearDown() override { sketch.reset(); }

  TControl* View() { return sketch->Canvas().View(); }
  uSetObj& Model() { return sketch->Model(); }
  void ClickAt(int x, int y, TMouseButton b = mbLeft) { Click(View(), {x, y}, b); }
  void Drag(TPoint from, TPoint to) {
    Hover(View(), from);
    Press(View(), from);
    MoveTo(View(), {(from.X + to.X) / 2, (from.Y + to.Y) / 2});
    MoveTo(View(), to);
    Release(View(), to);
  }
  const uPoint* PointAt(double x, double y) { return Model().FindPointNear(x, y, 1); }
};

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
      {"delete an end point", toolDelete, {302, 100}, 2, 1},
      {"divide at the projection", toolDivide, {200, 106}, 4, 3},
      {"delete in empty space", toolDelete, {200, 300}, 3, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Model().Clear();
    Model().AddSegment(100, 100, 300, 100);
    Model().AddSegment(300, 100, 300, 250);
    if (c.tool == toolDelete && c.walls == 0) Model().DeleteWall(Model().FindWallNear(300, 170, 10));
    sketch->Redraw();
    sketch->Tool = c.tool;
    ClickAt(c.at.X, c.at.Y);
    EXPECT_EQ(Model().GetPointCount(), c.points);
    EXPECT_EQ(Model().GetWallCount(), c.walls);
    EXPECT_EQ(sketch->Phase(), phaseIdle);
    EXPECT_EQ(sketch->Press(), PressState::None);
  }
  // The divide tool puts the new point on the wall, not where the pointer was.
  Model().Clear();
  Model().AddSegment(100, 100, 300, 100);
  sketch->Tool = toolDivide;
  ClickAt(200, 106);
  EXPECT_NE(Model().FindPointNear(200, 100, 0.5), nullptr);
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
  EXPECT_EQ(sketch->Canvas().Values().scrollX, ScrollFor(1, 2048, kAreaWidth, 0.4f));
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
  c.RestoreStatic();
  c.DrawLengthLabel(100, 100, 300, 100, true);
  EXPECT_EQ(c.Picture()->Canvas()->Pixels(200, 100), background);
  c.RestoreStatic();
  c.DrawLengthLabel(500, 400, 1500, 400, true);  // the second end is off the picture
  EXPECT_EQ(c.Picture()->Canvas()->Pixels(502, 402), background);
  EXPECT_NE(c.Picture()->Canvas()->Pixels(1000, 402), background);
  const auto labelHeight = [&](float zoom) {
    c.Values().zoom = zoom;
    c.RestoreStatic();
    c.DrawLengthLabel(10, 10, 300, 10, true);
    int rows = 0;
    for (int y = 0; y < 40; ++y) rows += c.Picture()->Canvas()->Pixels(static_cast<int>(155 * zoom), y) == background;
    return rows;
  };
  EXPECT_LT(labelHeight(0.6f), labelHeight(0.7f));
}

// --- the toolbar and the scale dialog ------------------------------------

struct SketchWindowsTest : SketchModeTest {
  TfrmToolbarSketch* toolbar = nullptr;
  TfrmSetScale* scale = nullptr;
  int sizeErrors = 0;
  void SetUp() override {
    SketchModeTest::SetUp();
    toolbar = new TfrmToolbarSketch(Application);
    toolbar->SetSketchMode(sketch.get());
    toolbar->SetLeft(form->Left() + form->Width() + 10);
    scale = new TfrmSetScale(Application);
    ConnectScaleDialog(*sketch, *scale);
    sketch->ShowCanvasSizeError = [this] { ++sizeErrors; };
    ASSERT_TRUE(ShowAndWait(toolbar));
  }
};

TEST_F(SketchWindowsTest, ToolButtonsChooseOneToolAtATime) {
  EXPECT_EQ(toolbar->GetTool(), toolPolywall);
  EXPECT_EQ(toolbar->BtnCreateWall2->GetState(), BSSelected);
  Click(toolbar->BtnMove);
  EXPECT_EQ(sketch->Tool, toolMove);
  for (int i = 0; i < kSketchToolCount; ++i)
    EXPECT_EQ(toolbar->ToolButton(i)->GetState(), i == toolMove ? BSSelected : BSNormal) << i;
  EXPECT_EQ(toolbar->BtnMove->Hint(), "Move point or line");
  EXPECT_EQ(toolbar->BtnBiselate->Hint(), "Bisect");
  Screenshot(toolbar, "toolbar");
}

TEST_F(SketchWindowsTest, ZoomButtonsStopAtTheirLimitsAndGoBackToSelect) {
  for (int i = 0; i < 6; ++i) Click(toolbar->BtnZoomPlus);
  EXPECT_FLOAT_EQ(sketch->Canvas().Zoom(), 1.25f * 1.25f * 1.25f * 1.25f);
  EXPECT_EQ(toolbar->GetTool(), toolSelect);
  EXPECT_EQ(toolbar->BtnSelect->GetState(), BSSelected);
  Click(toolbar->BtnZoomCheck);
  EXPECT_EQ(sketch->Canvas().Zoom(), 1.0f);
  for (int i = 0; i < 6; ++i) Click(toolbar->BtnZoomMinus);
  EXPECT_FLOAT_EQ(sketch->Canvas().Zoom(), 0.8f * 0.8f * 0.8f * 0.8f);
}

TEST_F(SketchWindowsTest, SwitchesToggleGridSnappingAndLengths) {
  EXPECT_TRUE(sketch->SnapButton) << "snapping is on at start";
  Click(toolbar->BtnToGrid);
  EXPECT_FALSE(sketch->SnapButton);
  EXPECT_EQ(toolbar->BtnToGrid->GetState(), BSNormal);
  Click(toolbar->BtnShowGrid);
  EXPECT_FALSE(sketch->Canvas().Values().showGrid);
  EXPECT_EQ(toolbar->BtnShowGrid->GetState(), BSNormal);
  Click(toolbar->BtnViewAllCotes);
  EXPECT_TRUE(sketch->Canvas().Values().showLengths);
  EXPECT_EQ(toolbar->BtnViewAllCotes->GetState(), BSSelected);
}

TEST_F(SketchWindowsTest, CollapseShowsOnlyTheCaptionBarAndHideTellsTheMainWindow) {
  const int expanded = toolbar->Height();
  Click(toolbar->ImageButtonCollapse);
  EXPECT_EQ(toolbar->Height(), TfrmToolbarSketch::kCollapsedHeight);
  EXPECT_TRUE(toolbar->PanelCollapsed->Visible());
  Screenshot(toolbar, "toolbar-collapsed");
  Click(toolbar->ImageButtonUncollapse);
  EXPECT_EQ(toolbar->Height(), expanded);
  bool told = false;
  toolbar->OnToolbarHidden = [&] { told = true; };
  Click(toolbar->ImageButtonHide);
  EXPECT_TRUE(told);
  EXPECT_FALSE(toolbar->Visible());
}

TEST_F(SketchWindowsTest, ScaleDialogRescalesOrReportsACanvasOutOfRange) {
  // A wall of 100 units is 1.91 m at scale 1; the canvas is 2048 x 1536 units.
  Model().AddSegment(100, 200, 200, 200);
  sketch->Redraw();
  const struct {
    const char* typed;
    bool changes, error;
  } cases[] = {
      {"300", false, true},   // 1536 units would be 46 km: beyond 20000 cm
      {"abc", false, false},  // not a number: the accepted length stays 0
      {"3.82", true, false},  // twice the length: the scale doubles
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const float before = sketch->Canvas().Scale();
    const int errorsBefore = sizeErrors;
    ExpectModal("frmSetScale", [&](TForm* f) {
      auto* dialog = static_cast<TfrmSetScale*>(f);
      EXPECT_EQ(dialog->Input->Text(), FormatLength(std::round(before * 191.12310465976332) / 100));
      EXPECT_EQ(dialog->LabelMetricUnit->Caption(), "m.");
      dialog->Input->SetText(c.typed);
      Screenshot(dialog, "set-scale");
      Click(dialog->BtnOk);
    });
    sketch->Tool = toolWallScale;
    ClickAt(150, 203);
    EXPECT_EQ(sizeErrors - errorsBefore, c.error ? 1 : 0);
    if (c.changes)
      EXPECT_NEAR(sketch->Canvas().Scale(), before * 2, 1e-3);
    else
      EXPECT_EQ(sketch->Canvas().Scale(), before);
  }
}

TEST_F(SketchWindowsTest, ScaleEditKeepsOnlyPositiveNumbersToHundredths) {
  const struct {
    const char* typed;
    const char* shown;
  } cases[] = {{"3.256", "3.26"}, {"abc", "3.26"}, {"-2", "-2"}, {"0", "0"}, {"4,5", "4.5"}};
  for (const auto& c : cases) {
    scale->Input->SetText(c.typed);
    scale->InputExit(nullptr);
    EXPECT_EQ(scale->Input->Text(), c.shown) << c.typed;
  }
  EXPECT_DOUBLE_EQ(scale->AcceptedLength(), 4.5);
}

// Two rooms with their lengths shown, the toolbar beside them: for review.
TEST_F(SketchWindowsTest, SketchModeWithADrawnPlan) {
  sketch->Tool = toolPolywall;
  for (TPoint p : {TPoint{120, 120}, {520, 120}, {520, 420}, {120, 420}, {122, 122}}) ClickAt(p.X, p.Y);
  sketch->Tool = toolPolywall;
  ClickAt(320, 122);
  ClickAt(320, 418);
  Click(toolbar->BtnViewAllCotes);
  sketch->DetectRooms();
  EXPECT_EQ(sketch->Rooms().rooms.size(), 2u);
  Hover(View(), {330, 260});
  Screenshot(form, "plan");
  sketch->Tool = toolMove;
  Hover(View(), {520, 120});
  Press(View(), {520, 120});
  MoveTo(View(), {600, 80});
  Screenshot(form, "plan-dragging-a-corner");
  Release(View(), {600, 80});
  EXPECT_NE(PointAt(600, 80), nullptr);
}

}  // namespace
