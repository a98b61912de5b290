// The fisheye and annular source windows: the level a shot opens at, zooming
// and dragging, colour sliders, rotation, missing shots, the inverted order
// of three shots, and the way out.
#include "core/project/FEStitchingProject.h"
#include "core/project/OSStitchingProject.h"
#include "imagefiles/FileManager.h"
#include "frmFECircleSelection.h"
#include "frmHelpTip.h"
#include "frmOSMain.h"
#include "frmOneFEMain.h"
#include "frmStitchingModeSelection.h"
#include "frmStitchingSelection.h"
#include "frmThreeFEMain.h"
#include "frmTwoFEMain.h"
#include "stitcher_fixture.h"

using namespace ryn::stitcher;

using namespace vcltest;
using namespace stitchertest;

namespace {

// Joins the name to the test data folder with a forward slash, whatever the platform.
String DataFile(const String& name) { return String(TESTS_DATA_DIR) + "/" + name; }

// Registers each file as both arguments of SetImage at indexes 0, 1, 2… in list order, and expects
// 0 from every call. A failing file is reported by name, but the project is still returned with
// the files that did load.
template <class P>
P* LoadedProject(P* project, std::initializer_list<String> files) {
  int i = 0;
  for (const String& file : files) EXPECT_EQ(project->SetImage(file, file, i++), 0) << file;
  return project;
}

// Opens window with project in a window sized so that its first view is
// exactly width x height.
void OpenWithView(TShotViewsForm* window, StitchingProject* project, int width, int height) {
  // Execute runs twice because the first run only measures the view. The gap between the wanted
  // size and the measured size is added to the window's size, and that frame is stored before the
  // second Execute. For example, a view measuring 580 x 390 for a wanted 600 x 400 grows the
  // window by 20 and 10.
  frmStitchingSelection->StoreWizardBounds(window->Frame());
  window->Hide();
  // Fisheye windows take the TFisheyeSourceForm path. Any other window is cast to TfrmOSMain, so
  // the helper must only be given one of those two kinds.
  auto* execute = dynamic_cast<TFisheyeSourceForm*>(window);
  if (execute) execute->Execute(project);
  else dynamic_cast<TfrmOSMain*>(window)->Execute(project);
  // The same view image is measured after the first run and checked after the second.
  TImage* image = window->Images[0];
  const int dw = width - image->Width(), dh = height - image->Height();
  window->SetBounds(window->Left(), window->Top(), window->Width() + dw, window->Height() + dh);
  frmStitchingSelection->StoreWizardBounds(window->Frame());
  if (execute) execute->Execute(project);
  else dynamic_cast<TfrmOSMain*>(window)->Execute(project);
  // A failed ASSERT here only leaves this helper; the calling test goes on running.
  ASSERT_EQ(image->Width(), width);
  ASSERT_EQ(image->Height(), height);
}

}  // namespace

class SourceWindowsTest : public StitcherWindows {
 protected:
  // Every test starts with the default screen cursor, so the cursor checks begin from a known
  // state.
  void SetUp() override {
    StitcherWindows::SetUp();
    Screen->SetCursor(crDefault);
  }
};

TEST_F(SourceWindowsTest, LargeShotOpensAtTheFittingLevelAndPansAfterZoomingIn) {
  WriteBmp(PathOf("big.bmp"), 4000, 3000);
  auto* project = LoadedProject(new OneFEStitchingProject(false), {PathOf("big.bmp")});
  OpenWithView(frmOneFEMain, project, 600, 400);
  auto& view = frmOneFEMain->View(0);
  // Halving 4000 x 3000 gives 500 x 375 at level -3, which fits 600 x 400. Level -2 gives 1000 x
  // 750, which does not fit, so -3 is the opening level.
  EXPECT_EQ(view.Level(), -3);
  EXPECT_EQ(view.ReducedWidth(), 500);
  EXPECT_EQ(view.ReducedHeight(), 375);
  // The whole picture fits at this level, so there is nothing to pan and the cursor stays default.
  EXPECT_EQ(frmOneFEMain->Images[0]->Cursor(), crDefault);
  EXPECT_EQ(frmOneFEMain->ButtonZoomIn->State(), BSNormal);

  Click(frmOneFEMain->ButtonZoomIn);
  EXPECT_EQ(view.Level(), -2);
  EXPECT_EQ(view.ReducedWidth(), 1000);
  EXPECT_EQ(view.ReducedHeight(), 750);
  // At 1000 x 750 the picture is larger than the view, so the move cursor appears and the shown
  // bitmap is cut to the view's 600 width.
  EXPECT_EQ(frmOneFEMain->Images[0]->Cursor(), crSizeAll);
  EXPECT_EQ(frmOneFEMain->Images[0]->Picture()->Bitmap()->Width(), 600);

  // A drag moves the picture with the mouse and stops at its edges.
  const int x0 = view.OffsetX(), y0 = view.OffsetY();
  // Pressing at (300, 200) and moving to (250, 180) shifts the offset by -50 and -20.
  Press(frmOneFEMain->Images[0], {300, 200});
  MoveTo(frmOneFEMain->Images[0], {250, 180});
  EXPECT_EQ(view.OffsetX(), x0 - 50);
  EXPECT_EQ(view.OffsetY(), y0 - 20);
  // A move far past the corner clamps the offset so the picture's edge meets the view's edge: 600
  // - 1000 = -400 and 400 - 750 = -350.
  MoveTo(frmOneFEMain->Images[0], {-2000, -2000});
  Release(frmOneFEMain->Images[0], {-2000, -2000});
  EXPECT_EQ(view.OffsetX(), 600 - 1000);
  EXPECT_EQ(view.OffsetY(), 400 - 750);
  EXPECT_FALSE(view.Dragging());

  // Two more steps reach level 0, full size, and zooming in goes no further.
  Click(frmOneFEMain->ButtonZoomIn);
  Click(frmOneFEMain->ButtonZoomIn);
  EXPECT_EQ(view.Level(), 0);
  EXPECT_EQ(frmOneFEMain->ButtonZoomIn->State(), BSDisabled);
}

// A shot below the 50-pixel floor is shown at full size, and zooming out is
// not offered.
TEST_F(SourceWindowsTest, TinyShotIsShownAtFullSize) {
  WriteBmp(PathOf("tiny.bmp"), 40, 30);
  auto* project = LoadedProject(new OneFEStitchingProject(false), {PathOf("tiny.bmp")});
  OpenWithView(frmOneFEMain, project, 600, 400);
  EXPECT_EQ(frmOneFEMain->View(0).Level(), 0);
  EXPECT_EQ(frmOneFEMain->ButtonZoomOut->State(), BSDisabled);
  EXPECT_EQ(frmOneFEMain->ButtonZoomIn->State(), BSDisabled);
  // At level 0 the bitmap keeps the shot's own 40-pixel width inside the 600-wide view.
  EXPECT_EQ(frmOneFEMain->Images[0]->Picture()->Bitmap()->Width(), 40);
}

TEST_F(SourceWindowsTest, OneFisheyeWithARealShotRotatesAndCorrectsColours) {
  auto* project = LoadedProject(new OneFEStitchingProject(false), {DataFile("field_fisheye_1.jpg")});
  // Executed without OpenWithView, so the window opens at whatever size it already has.
  frmOneFEMain->Execute(project);
  Screenshot(frmOneFEMain, "one-fisheye");
  EXPECT_EQ(frmOneFEMain->View(0).PictureWidth(), 400);

  // After the rotation the picture measures 320 wide and 400 high.
  Click(frmOneFEMain->ButtonRotate);
  EXPECT_EQ(frmOneFEMain->View(0).PictureWidth(), 320);
  EXPECT_EQ(frmOneFEMain->View(0).PictureHeight(), 400);

  // The slider acts when released; only the arrow keys count from the keyboard.
  auto* brightness = frmOneFEMain->Sliders[0];
  EXPECT_EQ(frmOneFEMain->ButtonReset->State(), BSDisabled);
  // Neither the position set alone nor the VK_UP sent through Key changes the parameter. The
  // VK_RIGHT handed straight to OnKeyUp takes position 80 as 0.8, in hundredths.
  brightness->SetPosition(80);
  Key(brightness, VK_UP);
  EXPECT_DOUBLE_EQ(project->GetColorParameter(0, 1), 0.5);
  brightness->SetPosition(80);
  WORD key = VK_RIGHT;
  brightness->OnKeyUp(brightness, key, {});
  EXPECT_DOUBLE_EQ(project->GetColorParameter(0, 1), 0.8);
  // Reset is enabled once any colour parameter is off 0.5.
  EXPECT_EQ(frmOneFEMain->ButtonReset->State(), BSNormal);
  Screenshot(frmOneFEMain, "one-fisheye-brighter");

  Click(frmOneFEMain->ButtonReset);
  // Reset puts all four colour parameters of shot 0 back to 0.5 and the slider back to 50.
  for (int index = 0; index < 4; ++index) EXPECT_DOUBLE_EQ(project->GetColorParameter(0, index), 0.5);
  EXPECT_EQ(brightness->Position(), 50);
  EXPECT_EQ(frmOneFEMain->ButtonReset->State(), BSDisabled);
}

TEST_F(SourceWindowsTest, TwoShotContinueWithOneShotAsksForBoth) {
  auto* project = LoadedProject(new TwoFEStitchingProject(), {DataFile("field_fisheye_1.jpg")});
  frmTwoFEMain->Execute(project);
  Screenshot(frmTwoFEMain, "two-fisheye-one-missing");
  String shown;
  // The answer is registered before the click so the modal message box is closed and its text kept
  // in shown.
  AnswerMessageBox("ButtonOK", &shown);
  Click(frmTwoFEMain->ButtonNext);
  EXPECT_EQ(shown, "You must select two source images to perfom the stitching");
  EXPECT_TRUE(frmTwoFEMain->Visible());
  EXPECT_EQ(frmTwoFEMain->Project(), project);
}

TEST_F(SourceWindowsTest, TwoShotsPickCurrentByClickAndShareTheLevelOnResize) {
  auto* project = LoadedProject(new TwoFEStitchingProject(),
                                {DataFile("field_fisheye_1.jpg"), DataFile("field_fisheye_2.jpg")});
  frmTwoFEMain->Execute(project);
  EXPECT_EQ(frmTwoFEMain->CurrentShot(), 0);
  // The current shot's border has colour 4233727; the other borders are black.
  EXPECT_EQ(frmTwoFEMain->Borders[0]->Color(), static_cast<TColor>(4233727));
  Click(frmTwoFEMain->Images[1]);
  EXPECT_EQ(frmTwoFEMain->CurrentShot(), 1);
  EXPECT_EQ(frmTwoFEMain->Borders[0]->Color(), clBlack);
  EXPECT_EQ(frmTwoFEMain->Borders[1]->Color(), static_cast<TColor>(4233727));
  // Zooming out acts only on the current shot, view 1, and leaves view 0 at level 0.
  Click(frmTwoFEMain->ButtonZoomOut);
  EXPECT_EQ(frmTwoFEMain->View(1).Level(), -1);
  EXPECT_EQ(frmTwoFEMain->View(0).Level(), 0);
  Screenshot(frmTwoFEMain, "two-fisheye");

  // Pump(50) lets the resize be processed. Afterwards both views share level -1 and the two
  // borders do not overlap.
  frmTwoFEMain->SetBounds(frmTwoFEMain->Left(), frmTwoFEMain->Top(), 900, 640);
  Pump(50);
  EXPECT_EQ(frmTwoFEMain->View(0).Level(), -1);
  EXPECT_EQ(frmTwoFEMain->View(1).Level(), -1);
  EXPECT_LT(frmTwoFEMain->Borders[0]->Left() + frmTwoFEMain->Borders[0]->Width(),
            frmTwoFEMain->Borders[1]->Left());
}

// Closing the mode choice without a choice keeps the window; a choice hands
// the project to the circle window with its mode.
TEST_F(SourceWindowsTest, TwoShotsGoOnOnlyWithAModeChosen) {
  auto* project = LoadedProject(new TwoFEStitchingProject(),
                                {DataFile("field_fisheye_1.jpg"), DataFile("field_fisheye_2.jpg")});
  frmTwoFEMain->Execute(project);
  // The modal answer is registered before Next. With mrCancel, no project reaches the circle
  // window.
  ExpectModal("frmStitchingModeSelection", mrCancel);
  Click(frmTwoFEMain->ButtonNext);
  EXPECT_TRUE(frmTwoFEMain->Visible());
  EXPECT_EQ(frmTwoFEMain->Project(), project);
  EXPECT_EQ(frmFECircleSelection->Project(), nullptr);

  // Pressing ButtonManual inside the mode window sets manual mode. The project moves on, and the
  // source window hides and lets go of it.
  ExpectModal("frmStitchingModeSelection", [](TForm* form) { Click(Find<TControl>(form, "ButtonManual")); });
  Click(frmTwoFEMain->ButtonNext);
  EXPECT_EQ(frmFECircleSelection->Project(), project);
  EXPECT_TRUE(project->IsManualMode());
  EXPECT_FALSE(frmTwoFEMain->Visible());
  EXPECT_EQ(frmTwoFEMain->Project(), nullptr);
}

// The converter lens is stitched by hand without asking.
TEST_F(SourceWindowsTest, ThreeConverterShotsGoOnWithoutTheModeChoice) {
  // The true flag gives the converter project. No modal answer is registered here, so Next must go
  // on without showing the mode choice.
  auto* project = LoadedProject(new ThreeFEStitchingProject(true),
                                {DataFile("field_fisheye_1.jpg"), DataFile("field_fisheye_2.jpg"),
                                 DataFile("field_fisheye_3.jpg")});
  frmThreeFEMain->Execute(project);
  Click(frmThreeFEMain->ButtonNext);
  EXPECT_EQ(frmFECircleSelection->Project(), project);
}

// A one-shot project needs no mode: Continue hands it to the circle window.
TEST_F(SourceWindowsTest, OneShotContinueHandsTheProjectToTheCircleWindow) {
  auto* project = LoadedProject(new OneFEStitchingProject(false), {DataFile("field_fisheye_1.jpg")});
  frmOneFEMain->Execute(project);
  Click(frmOneFEMain->ButtonNext);
  EXPECT_EQ(frmFECircleSelection->Project(), project);
  EXPECT_EQ(frmOneFEMain->Project(), nullptr);
  EXPECT_FALSE(frmOneFEMain->Visible());
  // After the hand-off the view no longer holds a picture.
  EXPECT_FALSE(frmOneFEMain->View(0).HasPicture());
}

TEST_F(SourceWindowsTest, InvertingThreeShotsKeepsTheSamePictureCurrent) {
  auto* project = LoadedProject(new ThreeFEStitchingProject(false),
                                {DataFile("field_fisheye_1.jpg"), DataFile("field_fisheye_2.jpg"),
                                 DataFile("field_fisheye_3.jpg")});
  frmThreeFEMain->Execute(project);
  Screenshot(frmThreeFEMain, "three-fisheye");
  // The zoom acts on view 0, the current shot. Its level is noted so it can be checked after the
  // inversion.
  Click(frmThreeFEMain->ButtonZoomOut);
  const int level = frmThreeFEMain->View(0).Level();
  auto firstPixels = GrabBitmap(frmThreeFEMain->Images[0]);

  Click(frmThreeFEMain->ButtonInvertOrder);
  // After the inversion the third slot is current. It keeps the level and the highlight colour the
  // first shot had.
  EXPECT_EQ(frmThreeFEMain->CurrentShot(), 2);
  EXPECT_EQ(frmThreeFEMain->View(2).Level(), level);
  EXPECT_EQ(frmThreeFEMain->Borders[2]->Color(), static_cast<TColor>(4233727));
  // The first shot's picture now shows in the third view, the third's in the first.
  std::unique_ptr<unsigned char[]> now(project->GetImageRGB(2, nullptr));
  // The reference project is the test's own: no window takes it.
  std::unique_ptr<ThreeFEStitchingProject> reference(
      LoadedProject(new ThreeFEStitchingProject(false), {DataFile("field_fisheye_1.jpg")}));
  std::unique_ptr<unsigned char[]> before(reference->GetImageRGB(0, nullptr));
  // The comparison covers 400 x 320 pixels at 3 bytes each.
  EXPECT_EQ(std::memcmp(now.get(), before.get(), 400 * 320 * 3), 0);
  Screenshot(frmThreeFEMain, "three-fisheye-inverted");
}

TEST_F(SourceWindowsTest, CancelAsksAndYesDeletesTheProjectAndShowsTheOpticsSelection) {
  // The selection window's first show brings its start tip a moment later,
  // inside this test or after it depending on the machine's load: this user
  // has switched that tip off.
  ryn::imagefiles::FileManager().WriteRegistryString(TipSettingsKey(), "0", "FALSE");
  auto* project = LoadedProject(new OneFEStitchingProject(false), {DataFile("field_fisheye_1.jpg")});
  frmOneFEMain->Execute(project);
  // No leaves the window open with its project. Yes hides the window, drops the project, shows the
  // optics selection and clears the view's picture.
  AnswerMessageBox("ButtonNo");
  Click(frmOneFEMain->ButtonCancel);
  EXPECT_TRUE(frmOneFEMain->Visible());
  EXPECT_EQ(frmOneFEMain->Project(), project);
  AnswerMessageBox("ButtonYes");
  Click(frmOneFEMain->ButtonCancel);
  EXPECT_FALSE(frmOneFEMain->Visible());
  EXPECT_EQ(frmOneFEMain->Project(), nullptr);
  EXPECT_TRUE(frmStitchingSelection->Visible());
  EXPECT_FALSE(frmOneFEMain->View(0).HasPicture());
}

TEST_F(SourceWindowsTest, AnnularWindowShowsItsShotAndReportsAnUnreadablePicture) {
  // Only one annular file is registered, at index 0.
  auto* project = LoadedProject(new OSStitchingProject(2), {DataFile("field_annular.jpg")});
  frmOSMain->Execute(project);
  // The annular window has no rotate button.
  EXPECT_EQ(frmOSMain->ButtonRotate, nullptr);
  EXPECT_TRUE(frmOSMain->View(0).HasPicture());
  Screenshot(frmOSMain, "annular");

  const String broken = PathOf("broken.jpg");
  // Writes a file that is no picture. The dialog stub then offers it as the only choice for Load.
  std::FILE* f = std::fopen(broken.c_str(), "wb");
  std::fputs("not a picture", f);
  std::fclose(f);
  MultiFileDialogs dialogs;
  dialogs.Choose({broken});
  String shown;
  AnswerMessageBox("ButtonOK", &shown);
  Click(frmOSMain->ButtonLoad);
  // The error names the full path in quotes. The picture already shown stays in the view.
  EXPECT_EQ(shown, "Error loading image \"" + broken + "\": not a valid picture");
  EXPECT_TRUE(frmOSMain->View(0).HasPicture());
}
