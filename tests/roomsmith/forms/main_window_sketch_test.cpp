// Sketch mode plugged into the main window as the program does it: the
// work area, its sliders, the mode switch and the toolbar's own window.
#include <gtest/gtest.h>

#include <sstream>

#include "EditorFixture.h"
#include "forms/SketchController.h"
#include "forms/frmToolbarSketch.h"

using namespace vcltest;
using namespace ryn::roomsmith;

namespace {

class EditorSketch : public rtest::Editor {
 protected:
  // The windows with the real sketch mode, not shown yet.
  void MakeSketch() {
    MakeWindows(false);
    auto c = std::make_unique<SketchModeController>(frmMain);
    controller = c.get();
    frmMain->SetSketchController(std::move(c));
  }
  void Start() {
    MakeSketch();
    ShowMain();
  }
  TControl* View() { return controller->Sketch().Canvas().View(); }
  SketchModeController* controller = nullptr;
};

TEST_F(EditorSketch, FirstShowDrawsOnTheWorkAreaWithTheToolbarBeside) {
  Start();
  ASSERT_EQ(frmMain->GetMode(), emSketch);
  EXPECT_TRUE(controller->Sketch().Active());
  EXPECT_TRUE(controller->Toolbar()->Visible());
  // The new document's canvas, scrolled to its middle by the sliders.
  uSketchMode& s = controller->Sketch();
  EXPECT_EQ(s.CanvasWidth(), 2048);
  EXPECT_FLOAT_EQ(s.Scroll().x, 0.5f);
  const int area = frmMain->WorkingArea->ClientWidth();
  EXPECT_NEAR(s.Canvas().Values().scrollX, (2048 - area) / 2, 2);

  // Two rooms drawn with the polywall tool, as a user clicks them.
  Click(controller->Toolbar()->BtnToGrid);  // snapping off: the clicks land as placed
  for (TPoint p : {TPoint{200, 150}, {600, 150}, {600, 450}, {200, 450}, {202, 152}}) Click(View(), p);
  Click(View(), {400, 152});
  Click(View(), {400, 448});
  Click(controller->Toolbar()->BtnViewAllCotes);
  s.DetectRooms();
  EXPECT_EQ(s.Rooms().rooms.size(), 2u);
  Hover(View(), {500, 300});
  Screenshot(frmMain, "sketch-mode");
  Screenshot(controller->Toolbar(), "sketch-toolbar");
}

TEST_F(EditorSketch, LeavingTheModeHidesTheToolbarAndReleasesTheWorkArea) {
  Start();
  frmMain->SetMode(emDecoration);
  EXPECT_FALSE(controller->Sketch().Active());
  EXPECT_FALSE(controller->Toolbar()->Visible());
  EXPECT_FALSE(frmMain->WorkingArea->OnMouseDown);
  frmMain->SetMode(emSketch);
  EXPECT_TRUE(controller->Toolbar()->Visible());
  // Slider moves reach the sketch while its mode is on.
  frmMain->HorizontalSlider->SetPosition(0.25f);
  EXPECT_FLOAT_EQ(controller->Sketch().Scroll().x, 0.25f);
}

TEST_F(EditorSketch, TheToolbarHiddenByItsButtonComesBackThroughTheMainWindow) {
  Start();
  Click(controller->Toolbar()->ImageButtonHide);
  EXPECT_FALSE(controller->Toolbar()->Visible());
  EXPECT_EQ(frmMain->ImageButtonToolbarUnhide->GetState(), BSSelected);
  Click(frmMain->ImageButtonToolbarUnhide);
  EXPECT_TRUE(controller->Toolbar()->Visible());
  // Hidden again, it comes back with the next entry into sketch mode too.
  Click(controller->Toolbar()->ImageButtonHide);
  frmMain->SetMode(emDecoration);
  frmMain->SetMode(emSketch);
  EXPECT_TRUE(controller->Toolbar()->Visible());
}

// A point picked by a quick click with the move tool is a pointer into the
// sketch: whatever frees that point before the operation ends (the delete
// tool, a new document) must leave no pick behind for the next drag.
TEST_F(EditorSketch, APointPickedByAQuickClickIsForgottenWhenThePointGoes) {
  struct Case {
    const char* name;
    bool newDocument;  // else the point is deleted with the delete tool
  };
  for (const Case c : {Case{"tool change and delete", false}, Case{"new document", true}}) {
    SCOPED_TRACE(c.name);
    Start();
    uSketchMode& s = controller->Sketch();
    TfrmToolbarSketch* tools = controller->Toolbar();
    const auto drawRoom = [&] {
      Click(tools->BtnCreateWall2);
      for (TPoint p : {TPoint{200, 150}, {600, 150}, {600, 450}, {200, 450}, {202, 152}}) Click(View(), p);
    };
    const auto pointUnder = [&](TPoint p) {
      const PointF at = s.Canvas().ScreenToCanvas(p.X, p.Y);
      return s.Model().FindPointNear(at.x, at.y, kPointReuseDistance);
    };
    if (tools->BtnToGrid->GetState() == BSSelected) Click(tools->BtnToGrid);
    drawRoom();
    ASSERT_EQ(s.Model().GetWallCount(), 4);
    const TPoint corner{600, 450};
    ASSERT_NE(pointUnder(corner), nullptr);

    Click(tools->BtnMove);
    Click(View(), corner);
    ASSERT_EQ(s.Press(), PressState::ReleasedWaiting) << "the quick click waits for its second click";
    if (c.newDocument) {
      Click(frmMain->ImageButtonNew);
      ASSERT_EQ(s.Model().GetPointCount(), 0);
      drawRoom();
    } else {
      Click(tools->BtnDelete);
      // However many clicks it takes the user, the point goes.
      for (int i = 0; i < 2 && pointUnder(corner); ++i) Click(View(), corner);
      ASSERT_EQ(pointUnder(corner), nullptr);
    }
    const int walls = s.Model().GetWallCount();

    // The top wall dragged down by 60 pixels with the move tool.
    Click(tools->BtnMove);
    Hover(View(), {400, 150});
    Press(View(), {400, 150});
    for (int y = 160; y <= 210; y += 10) MoveTo(View(), {400, y});
    Release(View(), {400, 210});
    EXPECT_EQ(s.Phase(), phaseIdle);
    EXPECT_EQ(s.Model().GetWallCount(), walls);
    EXPECT_NE(pointUnder({200, 210}), nullptr) << "the wall's ends moved with it";
    EXPECT_EQ(pointUnder({200, 150}), nullptr);
    Screenshot(frmMain, c.newDocument ? "sketch-move-after-new" : "sketch-move-after-delete");
    TearDown();
    SetUp();
  }
}

// The main window and the sketch tools were laid out for Arial and Tahoma:
// in the faces the class library draws those with, every caption fits.
TEST_F(EditorSketch, EveryCaptionOfTheMainWindowAndTheToolsFits) {
  Start();
  for (TWinControl* w : {static_cast<TWinControl*>(frmMain), static_cast<TWinControl*>(controller->Toolbar())}) {
    std::string listed;
    for (const rtest::CutCaption& c : rtest::CutCaptions(w)) {
      std::ostringstream line;
      line << "\n  " << c;
      listed += line.str();
    }
    EXPECT_TRUE(listed.empty()) << w->Name() << listed;
  }
  Screenshot(frmMain, "captions");
}

// Collapsed, the toolbar opens whole again when the mode is entered and when
// the main window's "Toolbar" button brings it back.
TEST_F(EditorSketch, TheToolbarComesBackUncollapsed) {
  Start();
  TfrmToolbarSketch* toolbar = controller->Toolbar();
  const int whole = toolbar->Height();
  // Collapsed but showing, the "Toolbar" button opens it whole.
  Click(toolbar->ImageButtonCollapse);
  ASSERT_EQ(frmMain->ImageButtonToolbarUnhide->GetState(), BSNormal);
  Click(frmMain->ImageButtonToolbarUnhide);
  EXPECT_EQ(toolbar->Height(), whole);
  EXPECT_FALSE(toolbar->PanelCollapsed->Visible());
  EXPECT_EQ(frmMain->ImageButtonToolbarUnhide->GetState(), BSDisabled);
  Click(toolbar->ImageButtonCollapse);
  ASSERT_EQ(toolbar->Height(), TfrmToolbarSketch::kCollapsedHeight);
  frmMain->SetMode(emDecoration);
  frmMain->SetMode(emSketch);
  EXPECT_EQ(toolbar->Height(), whole);
  EXPECT_TRUE(toolbar->ImageButtonHide->Visible());
  Click(toolbar->ImageButtonCollapse);
  Click(toolbar->ImageButtonHideCollapsed);
  Click(frmMain->ImageButtonToolbarUnhide);
  EXPECT_TRUE(toolbar->Visible());
  EXPECT_EQ(toolbar->Height(), whole);
  EXPECT_FALSE(toolbar->PanelCollapsed->Visible());
}

// The preferences' place is where the toolbar stands after they are loaded,
// and where it was moved is what they save.
TEST_F(EditorSketch, TheToolbarStandsWhereThePreferencesKeepIt) {
  MakeSketch();
  ToolWindowPlaces places;
  places.sketchToolbarX = 600;
  places.sketchToolbarY = 210;
  std::vector<std::string> order;
  frmMain->LoadSettings = [&] { order.push_back("load"); };
  frmMain->SaveSettings = [&] {
    order.push_back("save " + std::to_string(places.sketchToolbarX) + "," + std::to_string(places.sketchToolbarY));
  };
  KeepSketchToolbarPlace(frmMain, places, controller->Toolbar());
  ShowMain();
  EXPECT_EQ(controller->Toolbar()->Left(), 600);
  EXPECT_EQ(controller->Toolbar()->Top(), 210);
  controller->Toolbar()->SetBounds(333, 144, controller->Toolbar()->Width(), controller->Toolbar()->Height());
  frmMain->SaveSettings();
  EXPECT_EQ(order, (std::vector<std::string>{"load", "save 333,144"}));
  Screenshot(controller->Toolbar(), "sketch-toolbar-placed");
}

// A place kept from a larger screen would leave the toolbar out of reach
// for good: it comes back with its caption bar on this screen.
TEST_F(EditorSketch, AToolbarPlaceFromALargerScreenComesBackOntoThisOne) {
  MakeSketch();
  ToolWindowPlaces places;
  places.sketchToolbarX = 2400;
  places.sketchToolbarY = 1700;
  KeepSketchToolbarPlace(frmMain, places, controller->Toolbar());
  ShowMain();
  const TRect area = Screen->WorkAreaRect();
  TForm* toolbar = controller->Toolbar();
  EXPECT_LE(toolbar->Left() + 48, area.Right);
  EXPECT_LE(toolbar->Top() + 48, area.Bottom);
  EXPECT_GE(toolbar->Top(), area.Top);
  EXPECT_TRUE(toolbar->Visible());
  Screenshot(frmMain, "sketch-toolbar-back-on-screen");
}

}  // namespace
