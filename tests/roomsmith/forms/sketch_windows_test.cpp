// The sketch toolbar and the scale dialog driving sketch mode.
#include <gtest/gtest.h>

#include <cmath>

#include "../CommaLocale.h"
#include "forms/frmSetScale.h"
#include "forms/frmToolbarSketch.h"
#include "roomsmith/sketch/sketch_host.h"
#include "support/temp_folder.h"

using namespace sketchtest;

namespace {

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
      {"abc", false, false},  // not a number: the accepted length stays 0
      {"300", false, true},   // 1536 units would be 46 km: beyond 20000 cm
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
      EXPECT_NEAR(sketch->Canvas().Scale(), before * 2, 0.01);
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

// A user whose desktop writes decimal commas: the dialog shows its length
// with a point and reads what is typed with either separator; taking the
// shown length as it is changes nothing.
TEST_F(SketchWindowsTest, ScaleDialogReadsLengthsAsTypedInACommaLocale) {
  RTEST_IN_COMMA_LOCALE(locale);
  Model().AddSegment(100, 200, 200, 200);
  sketch->Redraw();
  const struct {
    const char* shown;
    const char* typed;  // nothing: Ok on the shown length
    double factor;
  } cases[] = {{"1.91", "3,82", 2}, {"3.82", nullptr, 1}, {"3.82", " 4.78 ", 1.25}, {"4.78", nullptr, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed ? c.typed : "as shown");
    const float before = sketch->Canvas().Scale();
    ExpectModal("frmSetScale", [&](TForm* f) {
      auto* dialog = static_cast<TfrmSetScale*>(f);
      EXPECT_EQ(dialog->Input->Text(), c.shown);
      if (c.typed) dialog->Input->SetText(c.typed);
      if (c.factor == 2) Screenshot(dialog, "set-scale-comma-locale");
      Click(dialog->BtnOk);
    });
    sketch->Tool = toolWallScale;
    ClickAt(150, 203);
    EXPECT_NEAR(sketch->Canvas().Scale(), before * c.factor, 0.01);
  }
  EXPECT_EQ(sizeErrors, 0);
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
  // Snapping is on (the toolbar's start state): the corner lands on the grid.
  EXPECT_NE(Model().FindPointNear(600, 80, kPointReuseDistance), nullptr);
}

// The guide picture the dialog names is read, faded toward white and drawn
// under the plan; a file that cannot be read changes nothing.
TEST_F(SketchWindowsTest, GuidePictureIsLoadedFadedAndShown) {
  rtest::TempFolder folder;
  TBitmap red(64, 48, pf24bit);
  red.Canvas()->Brush()->SetColor(clRed);
  red.Canvas()->FillRect(TRect{0, 0, 64, 48});
  red.SaveToFile(folder / "guide.bmp");
  String file = folder / "missing.bmp";
  toolbar->ShowImageGuideDialog = [&](String& name, float& fade) {
    name = file;
    fade = 0.5f;
    return true;
  };
  Click(toolbar->BtnImageGuideMenu);
  EXPECT_FALSE(sketch->Canvas().GuideOn);
  file = folder / "guide.bmp";
  Click(toolbar->BtnImageGuideMenu);
  ASSERT_TRUE(sketch->Canvas().GuideOn);
  // The canvas is 1024 x 768 units from the origin: the picture fills it.
  const TColor shown = sketch->Canvas().Presented()->Canvas()->Pixels(400, 295);  // between grid lines
  EXPECT_EQ(GetRValue(shown), 255);
  EXPECT_NEAR(GetGValue(shown), 128, 2);
  EXPECT_NEAR(GetBValue(shown), 128, 2);
  Screenshot(form, "guide-picture");
}

}  // namespace
