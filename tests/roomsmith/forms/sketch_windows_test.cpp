// The sketch toolbar and the scale dialog driving sketch mode.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <vector>

#include "../CommaLocale.h"
#include "forms/frmSetScale.h"
#include "forms/frmSketchImageGuide.h"
#include "forms/frmToolbarSketch.h"
#include "picture/PictureFiles.h"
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

// "Import background image" opens the guide dialog; the picture it names is
// read, faded toward white by its opacity and drawn under the plan, and its
// show/hide switch takes the picture off the canvas and puts it back. A
// file that cannot be read changes nothing.
TEST_F(SketchWindowsTest, GuideDialogLoadsFadesShowsAndHidesThePicture) {
  rtest::TempFolder folder;
  std::vector<std::uint8_t> red(64 * 48 * 3, 0);
  for (std::size_t i = 0; i < red.size(); i += 3) red[i] = 255;
  const String good = folder / "guide.jpg";
  ASSERT_TRUE(ryn::roomsmith::WriteJpegFile(good, red.data(), 64, 48, 0.05f));
  { std::ofstream(folder / "broken.jpg") << "no picture"; }
  frmSketchImageGuide = new TfrmSketchImageGuide(Application);
  TfrmSketchImageGuide* dialog = frmSketchImageGuide;
  // Between grid lines, inside the 1024 x 768 canvas the picture fills.
  const auto shown = [&] { return sketch->Canvas().Presented()->Canvas()->Pixels(400, 295); };
  const auto open = [&](std::function<void()> inside) {
    ExpectModal("frmSketchImageGuide", [&](TForm*) {
      inside();
      Click(dialog->ButtonOk);
    });
    Click(toolbar->BtnImageGuideMenu);
    ASSERT_EQ(PendingScripts(), 0) << "the button shows the dialog";
  };

  open([&] {
    ExpectOpenDialog(folder / "broken.jpg");
    // The user is told why, and nothing is shown.
    ExpectMessageBox(IDOK, [](const String& text, const String&, int) {
      EXPECT_EQ(text, "The picture \"broken.jpg\" cannot be read: not a valid picture.");
    });
    Click(dialog->ButtonLoadImage);
  });
  EXPECT_EQ(shown(), clWhite) << "nothing to show yet";

  open([&] {
    ExpectOpenDialog(good, [](TOpenDialog& d) { EXPECT_EQ(d.Title(), "Select file for sketch background image"); });
    Click(dialog->ButtonLoadImage);
    dialog->OpacitySlider->SetPosition(1.0f);  // faded halfway to white
    Screenshot(dialog, "image-guide");
  });
  ASSERT_TRUE(sketch->Canvas().GuideOn);
  EXPECT_GE(GetRValue(shown()), 250);
  EXPECT_NEAR(GetGValue(shown()), 128, 6);
  EXPECT_NEAR(GetBValue(shown()), 128, 6);
  Screenshot(form, "guide-picture");

  open([&] { Click(dialog->ButtonShowHideImage); });
  EXPECT_FALSE(sketch->Canvas().GuideOn);
  EXPECT_EQ(shown(), clWhite) << "hidden";

  open([&] {
    Click(dialog->ButtonShowHideImage);
    dialog->OpacitySlider->SetPosition(0.0f);  // 90 % white
  });
  EXPECT_TRUE(sketch->Canvas().GuideOn);
  EXPECT_NEAR(GetGValue(shown()), 230, 6) << "shown again, faded by the new opacity from the file's own colours";

  delete frmSketchImageGuide;
  frmSketchImageGuide = nullptr;
}

}  // namespace
