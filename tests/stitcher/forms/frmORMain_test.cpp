// The one-row source window: the strip and the big view, removing and
// sorting, the colour panel that shifts the selected pictures together, the
// close question and the roads on from Continue, for rows short and long.
#include "frmORMain.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "core/project/ORStitchingProject.h"
#include "core/project/Settings.h"
#include "core/stitching/StitchingThread.h"
#include "frmCrop.h"
#include "frmHelp.h"
#include "frmLoadingImages.h"
#include "frmORStitchingSettings.h"
#include "frmPointsSelection.h"
#include "frmResize.h"
#include "frmSigmaCircleSelection.h"
#include "frmStitchingProgress.h"
#include "frmStitchingSelection.h"
#include "stitcher_fixture.h"
#include "support/case_names.h"
#include "support/project_fixture.h"
#include "support/synthetic_shots.h"

using namespace ryn::stitcher;

using namespace vcltest;
using namespace stitchertest;

namespace {

// Brightness is parameter 1 and the first slider.
constexpr int kBrightness = 1;

TEST(ColorSlider, PositionShowsWhereTheSelectionLiesInItsRoom) {
  const struct {
    double lowest, headroom;
    int position;
  } cases[] = {
      {0.3, 0.4, 42},   // brightness 0.3 and 0.6: 0.3 · 100 / 0.7, truncated
      {0.5, 0.5, 50},   // one neutral picture
      {0.0, 0.5, 0},    // the lowest already at 0
      {0.5, 0.0, 100},  // the highest already at 1
      {0.0, 0.0, 50},   // one picture at 0 and another at 1: the middle
  };
  for (const auto& c : cases)
    EXPECT_EQ(ColorSliderPosition(c.lowest, c.headroom), c.position) << c.lowest << " " << c.headroom;
}

TEST(ColorSlider, ShiftMovesEverySelectedValueByOneAmount) {
  const struct {
    int position;
    double before, after;
  } cases[] = {{100, 0.3, 0.7}, {100, 0.6, 1.0}, {0, 0.3, 0.0}, {0, 0.6, 0.3}, {50, 0.3, 0.35}};
  for (const auto& c : cases)
    EXPECT_NEAR(ShiftedColorParameter(c.position, 0.3, 0.4, c.before), c.after, 1e-12)
        << c.position << " from " << c.before;
  // With no room at all the values stay wherever the slider goes.
  for (int position : {0, 50, 100}) {
    EXPECT_DOUBLE_EQ(ShiftedColorParameter(position, 0.0, 0.0, 0.0), 0.0);
    EXPECT_DOUBLE_EQ(ShiftedColorParameter(position, 0.0, 0.0, 1.0), 1.0);
  }
}

// A one-row project whose deletion the test can see.
template <class Base>
class WatchedProject : public Base {
 public:
  template <class... A>
  explicit WatchedProject(bool* deleted, A... a) : Base(a...), deleted_(deleted) {}
  ~WatchedProject() override { *deleted_ = true; }

 private:
  bool* deleted_;
};

// A run that reports the matches of every overlap and a result, as a
// successful run of a row does, without the libraries.
class RowRun : public StitchingThread {
 public:
  explicit RowRun(int steps, ORStitchingProject* project) : StitchingThread(steps), project_(project) {}

 protected:
  void RunStages() override {
    const MatchPoint points[3] = {{10, 10}, {20, 12}, {30, 14}};
    for (int n = 0; n < project_->GetImageCount(); ++n) project_->SetMatches(n, points, 3, points, 3);
    AllocateResult(96, 48);
    resultHFOV_ = 360;
    resultVFOV_ = 90;
  }

 private:
  ORStitchingProject* project_;
};

class ORWindowTest : public StitcherWindows {
 protected:
  // Pictures of one size, told apart by their shades, named as given.
  template <class P = StandardORStitchingProject, class... A>
  P* Row(const std::vector<String>& names, int width = 48, int height = 32, A... a) {
    auto* project = new P(a...);
    Fill(project, names, width, height);
    return project;
  }
  void Fill(ORStitchingProject* project, const std::vector<String>& names, int width = 48, int height = 32) {
    for (size_t i = 0; i < names.size(); ++i) {
      rtest::Image img(width, height);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          unsigned char* p = img.at(x, y);
          p[0] = static_cast<unsigned char>(30 + 7 * i + x);
          p[1] = static_cast<unsigned char>(90 + 3 * y);
          p[2] = static_cast<unsigned char>(200 - 11 * (i % 16));
        }
      const String path = PathOf("file" + IntToStr(static_cast<int>(i)) + ".bmp");
      rtest::WriteBmp(path, img);
      ASSERT_EQ(project->SetImage(names[i], path, static_cast<int>(i)), 0);
    }
  }
  static std::vector<String> Names(int count) {
    std::vector<String> names;
    for (int i = 0; i < count; ++i) names.push_back(rtest::Numbered("p", 1000 + i, ".jpg").erase(1, 1));
    return names;
  }
  static ORImageList* Strip() { return frmORMain->Strip(); }
  static ORStitchingProject* Project() { return static_cast<ORStitchingProject*>(frmORMain->Project()); }
  // Exactly these thumbnails selected, as Ctrl-clicks leave them.
  static void Select(std::initializer_list<int> positions) {
    Strip()->ChangeSelection(nullptr, false, false, true, true);
    for (int i : positions) Strip()->ChangeSelection(Strip()->Item(i), false, true, true, false);
  }
  static std::string Order() {
    std::string s;
    for (int i = 0; i < Project()->GetImageCount(); ++i) s += Project()->GetImageName(i).substr(0, 1);
    return s;
  }
  // Lets the slider go at position, by the arrow key as a user would.
  static void MoveSlider(int slider, int position) {
    frmORMain->Sliders[slider]->SetPosition(position);
    WORD key = VK_RIGHT;
    frmORMain->Sliders[slider]->OnKeyUp(frmORMain->Sliders[slider], key, {});
  }
  static double Brightness(int picture) { return Project()->GetColorParameter(picture, kBrightness); }
  // The first pixel of the view bitmap and of the picture as the project
  // delivers it now.
  static std::vector<unsigned char> ViewCorner() {
    TBitmap* bitmap = frmORMain->ImageView->Picture()->Bitmap();
    if (bitmap->Width() == 0) return {};
    return {bitmap->ScanLine(0), bitmap->ScanLine(0) + 3};
  }
  static std::vector<unsigned char> PictureCorner(int picture) {
    const rtest::Bytes pixels = rtest::ImageOf(*Project(), picture);
    return {pixels.begin(), pixels.begin() + 3};
  }
  static TColor CaptionColour(TImageButtonRyn* button) { return frmORMain->CaptionOf(button)->Font()->Color(); }
};

TEST_F(ORWindowTest, OpensWithNothingSelectedAndShowsTheClickedPictureLarge) {
  frmORMain->Execute(Row({"a.jpg", "b.jpg", "c.jpg"}));
  ASSERT_TRUE(ShowAndWait(frmORMain));
  EXPECT_EQ(frmORMain->Frame()->GetCaptionRyn(), "  Kelvora Stitcher");
  ASSERT_EQ(Strip()->Count(), 3);
  EXPECT_EQ(Strip()->ThumbWidth(), 130);
  EXPECT_EQ(Strip()->ThumbHeight(), 86);
  EXPECT_FALSE(frmORMain->ColorPanelShown());
  EXPECT_TRUE(frmORMain->PanelNormal->Visible());
  EXPECT_EQ(frmORMain->ButtonRemoveImage->State(), BSDisabled);
  EXPECT_EQ(CaptionColour(frmORMain->ButtonRemoveImage), static_cast<TColor>(10521980));
  EXPECT_EQ(frmORMain->ImageView->Picture()->Bitmap()->Width(), 0);
  EXPECT_EQ(frmORMain->LabelName->Caption(), "");

  Click(Strip()->Item(1)->Image());
  EXPECT_EQ(frmORMain->ButtonRemoveImage->State(), BSNormal);
  EXPECT_EQ(CaptionColour(frmORMain->ButtonRemoveImage), clWhite);
  EXPECT_EQ(frmORMain->LabelName->Caption(), "b.jpg");
  // Smaller than the view: shown at its own size, as the project delivers it.
  EXPECT_EQ(frmORMain->ImageView->Picture()->Bitmap()->Width(), 48);
  EXPECT_EQ(frmORMain->ImageView->Picture()->Bitmap()->Height(), 32);
  EXPECT_EQ(ViewCorner(), PictureCorner(1));
  Screenshot(frmORMain, "second-picture-selected");

  // A press beside the thumbnails clears the selection and the view.
  Click(Strip()->ViewPanel(), {Strip()->ViewPanel()->Width() - 5, 5});
  EXPECT_EQ(frmORMain->ButtonRemoveImage->State(), BSDisabled);
  EXPECT_EQ(frmORMain->ImageView->Picture()->Bitmap()->Width(), 0);
  EXPECT_EQ(frmORMain->LabelName->Caption(), "");
}

TEST_F(ORWindowTest, APictureLargerThanTheViewIsFittedIntoIt) {
  frmORMain->Execute(Row({"wide.jpg", "other.jpg"}, 1600, 400));
  ASSERT_TRUE(ShowAndWait(frmORMain));
  Click(Strip()->Item(0)->Image());
  TBitmap* bitmap = frmORMain->ImageView->Picture()->Bitmap();
  const int w = frmORMain->ImageView->Width();
  ASSERT_LT(w, 1600);
  EXPECT_EQ(bitmap->Width(), w);
  EXPECT_EQ(bitmap->Height(), 400 * w / 1600);
  Screenshot(frmORMain, "wide-picture-fitted");
  // The view follows a smaller window.
  frmORMain->Frame()->Restore();
  frmORMain->SetBounds(0, 0, 820, 600);
  Pump(20);
  EXPECT_EQ(frmORMain->ImageView->Picture()->Bitmap()->Width(), frmORMain->ImageView->Width());
  EXPECT_LT(frmORMain->ImageView->Width(), w);
}

TEST_F(ORWindowTest, ContinueWithOnePictureAsksForTwo) {
  frmORMain->Execute(Row({"only.jpg"}));
  String shown;
  AnswerMessageBox("ButtonOK", &shown);
  // No full-or-partial window is scripted: the harness would fail one.
  Click(frmORMain->ButtonNext);
  EXPECT_EQ(shown, "At least two source images needed to perfom One Row Stitching");
  EXPECT_TRUE(frmORMain->Visible());
  EXPECT_NE(frmORMain->Project(), nullptr);
}

TEST_F(ORWindowTest, RemovingEveryPictureIsRefusedAndRemovingSomeReachesTheProject) {
  frmORMain->Execute(Row({"a.jpg", "b.jpg", "c.jpg"}));
  ASSERT_TRUE(ShowAndWait(frmORMain));
  Select({0, 1, 2});
  String shown;
  AnswerMessageBox("ButtonOK", &shown);
  Click(frmORMain->ButtonRemoveImage);
  EXPECT_EQ(shown, "Sorry, you can't remove all source images");
  EXPECT_EQ(Strip()->Count(), 3);
  EXPECT_EQ(Order(), "abc");

  Select({0, 2});
  Click(frmORMain->ButtonRemoveImage);
  EXPECT_EQ(Order(), "b");
  EXPECT_EQ(Strip()->Count(), 1);
  // Nothing is selected any more: the button and the view say so.
  EXPECT_EQ(frmORMain->ButtonRemoveImage->State(), BSDisabled);
  EXPECT_EQ(frmORMain->ImageView->Picture()->Bitmap()->Width(), 0);
}

TEST_F(ORWindowTest, InvertOrderSortsDescendingUntilTheWindowOpensAgain) {
  auto* project = Row({"b.jpg", "A.jpg", "c.jpg"});
  frmORMain->Execute(project);
  EXPECT_TRUE(frmORMain->SortAscending());
  Click(frmORMain->ButtonChangeSort);
  EXPECT_EQ(Order(), "cbA");
  Click(frmORMain->ButtonSort);
  EXPECT_EQ(Order(), "cbA");
  EXPECT_FALSE(frmORMain->SortAscending());
  // Going back to the window starts ascending again, the order kept.
  frmORMain->Execute(project);
  EXPECT_TRUE(frmORMain->SortAscending());
  EXPECT_EQ(Order(), "cbA");
  Click(frmORMain->ButtonSort);
  EXPECT_EQ(Order(), "Abc");
}

TEST_F(ORWindowTest, TurningAndMirroringShowInTheView) {
  frmORMain->Execute(Row({"a.jpg", "b.jpg"}));
  ASSERT_TRUE(ShowAndWait(frmORMain));
  Click(Strip()->Item(0)->Image());
  Click(frmORMain->ButtonRotate);
  EXPECT_EQ(Project()->GetWidth(), 32);
  EXPECT_EQ(frmORMain->ImageView->Picture()->Bitmap()->Width(), 32);
  EXPECT_EQ(frmORMain->ImageView->Picture()->Bitmap()->Height(), 48);
  EXPECT_EQ(ViewCorner(), PictureCorner(0));
  Click(frmORMain->ButtonInvertX);
  EXPECT_TRUE(Project()->GetFlipHorizontal());
  EXPECT_EQ(ViewCorner(), PictureCorner(0));
}

TEST_F(ORWindowTest, BrightnessSliderShiftsTheSelectedPicturesTogether) {
  auto* project = Row({"a.jpg", "b.jpg", "c.jpg"});
  project->SetColorParameter(0, kBrightness, 0.3);
  project->SetColorParameter(1, kBrightness, 0.6);
  project->SetColorParameter(2, kBrightness, 0.45);
  frmORMain->Execute(project);
  ASSERT_TRUE(ShowAndWait(frmORMain));
  Click(frmORMain->ButtonAdjustColors);
  EXPECT_TRUE(frmORMain->ColorPanelShown());
  EXPECT_FALSE(frmORMain->PanelNormal->Visible());
  EXPECT_FALSE(frmORMain->Sliders[0]->Enabled());
  EXPECT_EQ(frmORMain->Sliders[0]->Position(), 50);

  Select({0, 1});
  EXPECT_TRUE(frmORMain->Sliders[0]->Enabled());
  EXPECT_EQ(frmORMain->Sliders[0]->Position(), 42);
  EXPECT_EQ(frmORMain->ButtonReset->State(), BSNormal);
  const std::vector<unsigned char> thumbBefore = [] {
    TBitmap* b = Strip()->Item(1)->Image()->Picture()->Bitmap();
    return std::vector<unsigned char>(b->ScanLine(0), b->ScanLine(0) + 3);
  }();

  MoveSlider(0, 100);
  EXPECT_NEAR(Brightness(0), 0.7, 1e-9);
  EXPECT_NEAR(Brightness(1), 1.0, 1e-9);
  EXPECT_DOUBLE_EQ(Brightness(2), 0.45);
  // The thumbnails and the view show the new colours.
  TBitmap* thumb = Strip()->Item(1)->Image()->Picture()->Bitmap();
  EXPECT_NE(std::vector<unsigned char>(thumb->ScanLine(0), thumb->ScanLine(0) + 3), thumbBefore);
  EXPECT_EQ(ViewCorner(), PictureCorner(0));
  Screenshot(frmORMain, "colour-panel-brighter");

  // The next move starts from the values the selection had.
  MoveSlider(0, 0);
  EXPECT_NEAR(Brightness(0), 0.0, 1e-9);
  EXPECT_NEAR(Brightness(1), 0.3, 1e-9);
  MoveSlider(0, 42);
  EXPECT_NEAR(Brightness(0), 0.294, 1e-9);
  EXPECT_NEAR(Brightness(1), 0.594, 1e-9);
}

TEST_F(ORWindowTest, ASelectionSpanningTheWholeRangeRestsTheSliderInTheMiddle) {
  auto* project = Row({"a.jpg", "b.jpg"});
  project->SetColorParameter(0, 3, 0.0);
  project->SetColorParameter(1, 3, 1.0);
  frmORMain->Execute(project);
  Click(frmORMain->ButtonAdjustColors);
  Select({0, 1});
  // Gamma is the fourth slider.
  EXPECT_EQ(frmORMain->Sliders[3]->Position(), 50);
  MoveSlider(3, 80);
  EXPECT_DOUBLE_EQ(Project()->GetColorParameter(0, 3), 0.0);
  EXPECT_DOUBLE_EQ(Project()->GetColorParameter(1, 3), 1.0);
}

TEST_F(ORWindowTest, ColourCancelRestoresEveryPictureAndContinueKeepsTheChanges) {
  auto* project = Row({"a.jpg", "b.jpg", "c.jpg"});
  project->SetColorParameter(2, 0, 0.2);
  frmORMain->Execute(project);
  ASSERT_TRUE(ShowAndWait(frmORMain));
  Click(frmORMain->ButtonAdjustColors);
  EXPECT_FALSE(Strip()->IsDragEnabled());
  Select({0});
  MoveSlider(0, 90);
  Select({1, 2});
  MoveSlider(1, 10);  // contrast
  MoveSlider(2, 70);  // saturation
  ASSERT_NE(Brightness(0), 0.5);
  ASSERT_NE(Project()->GetColorParameter(2, 0), 0.2);

  Click(frmORMain->ButtonCancelColor);
  EXPECT_FALSE(frmORMain->ColorPanelShown());
  EXPECT_TRUE(Strip()->IsDragEnabled());
  EXPECT_DOUBLE_EQ(Brightness(0), 0.5);
  EXPECT_DOUBLE_EQ(Project()->GetColorParameter(1, 0), 0.5);
  EXPECT_DOUBLE_EQ(Project()->GetColorParameter(2, 0), 0.2);
  EXPECT_DOUBLE_EQ(Project()->GetColorParameter(2, 2), 0.5);
  // The first selected picture is shown as restored.
  EXPECT_EQ(ViewCorner(), PictureCorner(1));

  Click(frmORMain->ButtonAdjustColors);
  MoveSlider(0, 80);
  const double kept = Brightness(1);
  Click(frmORMain->ButtonNextColor);
  EXPECT_FALSE(frmORMain->ColorPanelShown());
  EXPECT_TRUE(Strip()->IsDragEnabled());
  EXPECT_DOUBLE_EQ(Brightness(1), kept);
  EXPECT_NE(kept, 0.5);
}

TEST_F(ORWindowTest, ResetNeutralisesTheSelectionButTheNextMoveStartsFromBefore) {
  auto* project = Row({"a.jpg", "b.jpg"});
  project->SetColorParameter(0, kBrightness, 0.3);
  project->SetColorParameter(0, 4, 0.8);  // a red offset, which Reset leaves alone
  project->SetColorParameter(1, kBrightness, 0.6);
  frmORMain->Execute(project);
  Click(frmORMain->ButtonAdjustColors);
  Select({0});
  Click(frmORMain->ButtonReset);
  EXPECT_DOUBLE_EQ(Brightness(0), 0.5);
  EXPECT_DOUBLE_EQ(Project()->GetColorParameter(0, 4), 0.8);
  EXPECT_DOUBLE_EQ(Brightness(1), 0.6);
  for (auto* slider : frmORMain->Sliders) EXPECT_EQ(slider->Position(), 50);
  // m was 0.3 and m′ 0.7 before the reset: 50 means 0.3 + 0.5 − 0.3.
  MoveSlider(0, 50);
  EXPECT_NEAR(Brightness(0), 0.5, 1e-9);
  MoveSlider(0, 0);
  EXPECT_NEAR(Brightness(0), 0.0, 1e-9);
}

TEST_F(ORWindowTest, CancelStitchingAsksAndYesDeletesTheProject) {
  // Leaving the window shows the optics selection, whose first showing would
  // offer the welcome tip on a timer: whether it opens before the test ends
  // was a race.
  WriteSettingString(String(kStitcherSettingsKey) + "\\SHOWTIPS", "0", "FALSE");
  bool deleted = false;
  auto* project = new WatchedProject<StandardORStitchingProject>(&deleted);
  Fill(project, {"a.jpg", "b.jpg"});
  frmStitchingSelection->Hide();
  frmORMain->Execute(project);
  String asked;
  AnswerMessageBox("ButtonNo", &asked);
  Click(frmORMain->ButtonCancel);
  EXPECT_EQ(asked, "Cancel stitching?");
  EXPECT_TRUE(frmORMain->Visible());
  EXPECT_FALSE(deleted);
  EXPECT_NE(Strip(), nullptr);

  AnswerMessageBox("ButtonYes");
  Click(frmORMain->ButtonCancel);
  EXPECT_TRUE(deleted);
  EXPECT_FALSE(frmORMain->Visible());
  EXPECT_EQ(frmORMain->Project(), nullptr);
  EXPECT_EQ(Strip(), nullptr);
  EXPECT_TRUE(frmStitchingSelection->Visible());
}

TEST_F(ORWindowTest, ClosingTheChoicesWithoutAnswerKeepsTheWindow) {
  auto* project = Row({"a.jpg", "b.jpg"});
  frmORMain->Execute(project);
  ExpectModal("frmORStitchingSettings", [](TForm* form) { form->Close(); });
  Click(frmORMain->ButtonNext);
  EXPECT_FALSE(project->IsFull360());
  ExpectModal("frmORStitchingSettings", [](TForm* form) { Click(Find<TControl>(form, "ButtonFull")); });
  ExpectModal("frmStitchingModeSelection", [](TForm* form) { form->Close(); });
  Click(frmORMain->ButtonNext);
  EXPECT_TRUE(project->IsFull360());
  EXPECT_EQ(frmORMain->Project(), project);
  EXPECT_TRUE(frmORMain->Visible());
  EXPECT_NE(Strip(), nullptr);
}

TEST_F(ORWindowTest, SettingsAndHelpServeTheRow) {
  auto* project = Row<SigmaORStitchingProject>({"a.jpg", "b.jpg"}, 48, 32, false);
  frmORMain->Execute(project);
  ASSERT_TRUE(ShowAndWait(frmORMain));
  ExpectModal("frmAdvancedStitchingSettings", [](TForm* form) {
    // The settings of a fisheye row are in degrees.
    EXPECT_NE(Find<TLabel>(form, "LabelLastLens")->Caption().find("degrees"), String::npos);
    Click(Find<TControl>(form, "ButtonCancel"));
  });
  Click(frmORMain->ButtonSettings);
  EXPECT_EQ(frmORMain->Project(), project);
  Click(frmORMain->ButtonHelp);
  EXPECT_TRUE(frmHelp->Visible());
  EXPECT_NE(frmHelp->WebBrowser->LocationURL().find(HelpTopicPage(11)), String::npos);
}

// Where Continue leads, by lens and by the user's choice.
TEST_F(ORWindowTest, ContinueLeadsOnByLensAndChoice) {
  // Leaving a page shows the optics selection, whose first showing would
  // offer the welcome tip.
  WriteSettingString(String(kStitcherSettingsKey) + "\\SHOWTIPS", "0", "FALSE");
  enum Kind { Standard, Fisheye, FullFrame };
  enum Next { Points, Circle, Crop };
  const struct {
    Kind kind;
    const char* mode;
    Next next;
  } cases[] = {
      {Standard, "ButtonManual", Points},    {Standard, "ButtonAutomatic", Crop},
      {Fisheye, "ButtonManual", Circle},     {Fisheye, "ButtonAutomatic", Circle},
      {FullFrame, "ButtonManual", Points},   {FullFrame, "ButtonAutomatic", Crop},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind == Standard ? "standard " : c.kind == Fisheye ? "fisheye " : "full frame ") +
                 c.mode);
    ORStitchingProject* project = c.kind == Standard ? static_cast<ORStitchingProject*>(Row({"a.jpg", "b.jpg"}))
                                                     : Row<SigmaORStitchingProject>({"a.jpg", "b.jpg"}, 48, 32,
                                                                                    c.kind == FullFrame);
    frmORMain->Execute(project);
    std::vector<int> runs;
    frmStitchingProgress->ThreadFactory = [&runs](StitchingProject* p, int steps) -> StitchingThread* {
      runs.push_back(steps);
      return new RowRun(steps, static_cast<ORStitchingProject*>(p));
    };
    ExpectModal("frmORStitchingSettings", [](TForm* form) { Click(Find<TControl>(form, "ButtonPartial")); });
    ExpectModal("frmStitchingModeSelection", [&c](TForm* form) { Click(Find<TControl>(form, c.mode)); });
    if (c.next == Crop) ExpectModal("frmStitchingProgress", [](TForm*) {});
    if (c.next == Points) ExpectModal("frmPointsSelectionProgress", [](TForm*) {});
    Click(frmORMain->ButtonNext);

    EXPECT_FALSE(frmORMain->Visible());
    EXPECT_EQ(frmORMain->Project(), nullptr);
    EXPECT_EQ(Strip(), nullptr);
    EXPECT_FALSE(project->IsFull360());
    EXPECT_EQ(project->IsManualMode(), String(c.mode) == "ButtonManual");
    EXPECT_EQ(frmPointsSelection->Project() == project, c.next == Points);
    EXPECT_EQ(frmSigmaCircleSelection->Project() == project, c.next == Circle);
    EXPECT_EQ(frmCrop->Project() == project, c.next == Crop);
    EXPECT_EQ(runs.size(), c.next == Crop ? 1u : 0u);
    // The next page lets go of the project for the next case.
    for (TForm* page : {static_cast<TForm*>(frmPointsSelection), static_cast<TForm*>(frmSigmaCircleSelection),
                        static_cast<TForm*>(frmCrop)})
      if (page->Visible()) {
        AnswerMessageBox("ButtonYes");
        page->Close();
      }
  }
}

TEST_F(ORWindowTest, AnAutomaticRunThatFailsKeepsTheWindowAsItWas) {
  auto* project = Row({"a.jpg", "b.jpg"});
  frmORMain->Execute(project);
  frmStitchingProgress->ThreadFactory = [](StitchingProject*, int) -> StitchingThread* { return nullptr; };
  ExpectModal("frmORStitchingSettings", [](TForm* form) { Click(Find<TControl>(form, "ButtonFull")); });
  ExpectModal("frmStitchingModeSelection", [](TForm* form) { Click(Find<TControl>(form, "ButtonAutomatic")); });
  Click(frmORMain->ButtonNext);
  EXPECT_TRUE(frmORMain->Visible());
  EXPECT_EQ(frmORMain->Project(), project);
  ASSERT_NE(Strip(), nullptr);
  EXPECT_EQ(Strip()->Count(), 2);
}

// A run whose memory runs out, or that finds too little before it starts
// (another program took it after the load), says so in the program's words
// and names the largest size the row's pictures would hold at now, counting
// what its pictures hold. Never the allocator's own name for the failure.
// The user is then back at the resize window with the same files, and Ok
// there loads them at the size chosen into a new row; Cancel there ends at
// the optics selection, as it always does.
TEST_F(ORWindowTest, ARunShortOfMemoryGoesBackToTheResizeWindowWithTheFilesKept) {
  WriteSettingString(String(kStitcherSettingsKey) + "\\SHOWTIPS", "0", "FALSE");
  // A row of two 48 x 32 pictures holds 13824 bytes with its view; its whole
  // road takes 33 bytes a pixel: room for 24 x 16 is 12672 bytes.
  const std::uint64_t held = 13824;
  const std::uint64_t room = kRoomForTheRun - held + 12672;
  const struct {
    const char* name;
    std::uint64_t memory;
    bool runs;
    const char* said;
    bool chooseNamedSize;  // Ok at 24 x 16 in the resize window, else Cancel
  } cases[] = {
      {"the run ran out", room, true,
       "Not enough memory to hold all the source images at 48 x 32 pixels: the largest size they fit in memory at "
       "is 24 x 16 pixels.",
       true},
      {"too little before the run", 1000, false, "Not enough memory to load the pictures at this size.", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Shots that are files of their own, as the picture dialog chose them.
    const std::vector<String> files = {PathOf("file0.bmp"), PathOf("file1.bmp")};
    auto* project = Row(files);
    frmORMain->Execute(project);
    std::uint64_t memory = c.memory;
    SetMemoryForPicturesReading([&memory] { return memory; });
    int runs = 0;
    frmStitchingProgress->ThreadFactory = [&runs](StitchingProject*, int steps) -> StitchingThread* {
      ++runs;
      struct OutOfMemoryRun : StitchingThread {
        explicit OutOfMemoryRun(int s) : StitchingThread(s) {}
        void RunStages() override { throw std::bad_alloc(); }
      };
      return new OutOfMemoryRun(steps);
    };
    String said, resizedFile;
    ExpectModal("frmORStitchingSettings", [](TForm* form) { Click(Find<TControl>(form, "ButtonFull")); });
    ExpectModal("frmStitchingModeSelection", [](TForm* form) { Click(Find<TControl>(form, "ButtonAutomatic")); });
    if (c.runs) ExpectModal("frmStitchingProgress", [](TForm*) {});
    ExpectModal("frmMessageBox", [&](TForm* box) {
      said = Find<TLabel>(box, "LabelMessage")->Caption();
      // Over the middle of the window Continue was pressed in, where the
      // progress window stands too.
      const TRect page = frmORMain->BoundsRect(), shown = box->BoundsRect();
      EXPECT_NEAR(shown.Left + shown.Width() / 2, page.Left + page.Width() / 2, 1) << shown.Left << "," << shown.Top;
      EXPECT_NEAR(shown.Top + shown.Height() / 2, page.Top + page.Height() / 2, 1) << shown.Left << "," << shown.Top;
      Screenshot(box, "run-out-of-memory");
      // What the row's pictures hold comes back once they are given up.
      memory += held;
      Click(Find<TControl>(box, "ButtonOK"));
    });
    ExpectModal("frmResize", [&](TForm* form) {
      Screenshot(form, "run-out-of-memory-resize");
      if (!c.chooseNamedSize) {
        Click(Find<TControl>(form, "ButtonCancel"));
        return;
      }
      auto* width = Find<TEdit>(form, "EditWidth");
      width->SetText("24");
      Key(width, VK_RETURN);
      EXPECT_EQ(Find<TEdit>(form, "EditHeight")->Text(), "16");
      Click(Find<TControl>(form, "ButtonOk"));
    });
    if (c.chooseNamedSize) ExpectModal("frmLoadingImages", [](TForm*) {});
    Click(frmORMain->ButtonNext);
    EXPECT_TRUE(WaitUntil([] { return PendingScripts() == 0; }, 20000));
    SetMemoryForPicturesReading({});
    EXPECT_EQ(runs, c.runs ? 1 : 0);
    EXPECT_EQ(said, c.said);
    if (c.chooseNamedSize) {
      ASSERT_TRUE(WaitUntil([] { return frmORMain->Visible(); }));
      ASSERT_NE(Project(), nullptr);
      EXPECT_EQ(Project()->GetImageCount(), 2);
      EXPECT_EQ(Project()->GetImageName(0), files[0]);
      EXPECT_EQ(Project()->GetImageName(1), files[1]);
      EXPECT_EQ(Project()->GetSourceWidth(), 24);
      EXPECT_EQ(Project()->GetSourceHeight(), 16);
      Screenshot(frmORMain, "run-out-of-memory-reloaded");
      AnswerMessageBox("ButtonYes");
      frmORMain->Close();
    } else {
      EXPECT_FALSE(frmORMain->Visible());
      EXPECT_EQ(frmORMain->Project(), nullptr);
      EXPECT_TRUE(frmStitchingSelection->Visible());
      frmStitchingSelection->Hide();
    }
  }
}

// Rows longer than any fixed number of pictures keep every picture's colours.
TEST_F(ORWindowTest, ARowOf120PicturesIsColourCorrectedAndRestoredWhole) {
  auto* project = Row(Names(120), 16, 12);
  for (int i = 0; i < 120; ++i) project->SetColorParameter(i, kBrightness, 0.4 + (i % 3) * 0.1);
  frmORMain->Execute(project);
  ASSERT_TRUE(ShowAndWait(frmORMain));
  ASSERT_EQ(Strip()->Count(), 120);
  EXPECT_TRUE(Strip()->ScrollBar()->Visible());
  Click(frmORMain->ButtonAdjustColors);
  Select({0, 101, 119});  // brightness 0.4, 0.6 and 0.6
  EXPECT_EQ(frmORMain->Sliders[0]->Position(), 50);
  MoveSlider(0, 100);
  EXPECT_NEAR(Brightness(0), 0.8, 1e-9);
  EXPECT_NEAR(Brightness(101), 1.0, 1e-9);
  EXPECT_NEAR(Brightness(119), 1.0, 1e-9);
  EXPECT_NEAR(Brightness(100), 0.5, 1e-9);
  Strip()->ScrollIntoView(Strip()->Item(119));
  Screenshot(frmORMain, "end-of-a-long-row");

  Click(frmORMain->ButtonCancelColor);
  for (int i : {0, 101, 119}) EXPECT_NEAR(Brightness(i), 0.4 + (i % 3) * 0.1, 1e-9) << i;
}

TEST_F(ORWindowTest, AddedPicturesJoinTheEndAndTheFolderIsRemembered) {
  const struct {
    int kind;  // 0 standard, 1 fisheye, 2 full-frame fisheye
    const char* setting;
  } cases[] = {{0, "StandardORInitialDir"}, {1, "SigmaInitialDir"}, {2, "SigmaRectangularInitialDir"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    ORStitchingProject* project = c.kind == 0 ? static_cast<ORStitchingProject*>(new StandardORStitchingProject())
                                              : new SigmaORStitchingProject(c.kind == 2);
    // Loaded as the optics selection loads a row.
    TStringList first;
    for (const char* name : {"a.bmp", "b.bmp"}) {
      rtest::WriteBmp(PathOf(name), rtest::Image(48, 32, 3, 60));
      first.Add(PathOf(name));
    }
    ExpectModal("frmLoadingImages", [](TForm*) {});
    ASSERT_TRUE(frmLoadingImages->Execute(project, &first, 0, 0));
    frmORMain->Execute(project);

    rtest::WriteBmp(PathOf("z.bmp"), rtest::Image(48, 32, 3, 200));
    rtest::WriteBmp(PathOf("y.bmp"), rtest::Image(48, 32, 3, 100));
    MultiFileDialogs dialogs;
    dialogs.Choose({PathOf("z.bmp"), PathOf("y.bmp")});
    ExpectModal("frmLoadingImages", [](TForm*) {});
    Click(frmORMain->ButtonAddImage);
    ASSERT_EQ(Strip()->Count(), 4);
    EXPECT_EQ(project->GetImageCount(), 4);
    // Loaded in name order, after the others.
    EXPECT_EQ(project->GetImageName(2), PathOf("y.bmp"));
    EXPECT_EQ(project->GetImageName(3), PathOf("z.bmp"));
    EXPECT_EQ(Strip()->Item(3)->GetImageId(), project->GetImageId(3));
    EXPECT_EQ(ReadSettingString(kStitcherSettingsKey, c.setting, ""), Folder());
    EXPECT_TRUE(frmORMain->OpenPictureDialog->Options() & ofAllowMultiSelect);
  }
}

// The whole road of a row: twelve shots round the moon panorama chosen in
// the picture dialog, loaded, shown here, and handed to a stitching run.
TEST_F(ORWindowTest, ARowOfTwelveShotsGoesFromThePictureDialogToTheStitchingRun) {
  WriteSettingString(String(kStitcherSettingsKey) + "\\SHOWTIPS", "0", "FALSE");
  frmStitchingSelection->Show();
  Pump(60);
  std::vector<String> files;
  for (int i = 0; i < 12; ++i) {
    const String path = PathOf("moon" + IntToStr(10 + i) + ".bmp");
    rtest::WriteBmp(path, rtest::RectilinearShot(rtest::MoonPanorama(), 120, 90, 50, i * 30.0, 0, 0));
    files.push_back(path);
  }
  // Chosen in any order.
  std::reverse(files.begin(), files.end());
  MultiFileDialogs dialogs;
  dialogs.Choose(files);
  ExpectModal("frmResize", [](TForm* form) { Click(Find<TControl>(form, "ButtonOk")); });
  ExpectModal("frmLoadingImages", [](TForm*) {});
  Click(frmStitchingSelection->ButtonOneRow);

  ASSERT_TRUE(frmORMain->Visible());
  ASSERT_NE(Strip(), nullptr);
  ASSERT_EQ(Strip()->Count(), 12);
  auto* project = Project();
  for (int i = 0; i < 12; ++i) EXPECT_EQ(Strip()->Item(i)->GetName(), PathOf("moon" + IntToStr(10 + i) + ".bmp"));
  Click(Strip()->Item(0)->Image());
  Screenshot(frmORMain, "twelve-shots");

  StitchingProject* ran = nullptr;
  int steps = -1;
  frmStitchingProgress->ThreadFactory = [&](StitchingProject* p, int s) -> StitchingThread* {
    ran = p;
    steps = s;
    return new RowRun(s, static_cast<ORStitchingProject*>(p));
  };
  ExpectModal("frmORStitchingSettings", [](TForm* form) { Click(Find<TControl>(form, "ButtonFull")); });
  ExpectModal("frmStitchingModeSelection", [](TForm* form) { Click(Find<TControl>(form, "ButtonAutomatic")); });
  ExpectModal("frmStitchingProgress", [](TForm*) {});
  Click(frmORMain->ButtonNext);

  EXPECT_EQ(ran, project);
  EXPECT_EQ(steps, StitchStepCreate);
  EXPECT_TRUE(project->IsFull360());
  EXPECT_FALSE(project->IsManualMode());
  EXPECT_EQ(project->GetImageCount(), 12);
  EXPECT_FALSE(frmORMain->Visible());
  EXPECT_EQ(frmORMain->Project(), nullptr);
  EXPECT_TRUE(frmCrop->Visible());
  EXPECT_EQ(frmCrop->Project(), project);
}

}  // namespace
