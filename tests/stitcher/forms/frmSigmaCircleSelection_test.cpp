// The one-row fisheye circle window: the 98 % the project keeps, the picture
// picked in the strip, Reset, and the ways on.
#include "circle_shots.h"
#include "core/project/ORStitchingProject.h"
#include "core/project/Settings.h"
#include "core/stitching/StitchingThread.h"
#include "frmORMain.h"
#include "frmPointsSelection.h"
#include "frmSigmaCircleSelection.h"
#include "frmStitchingProgress.h"
#include "stitcher_fixture.h"
#include "core/project/MessageTexts.h"
#include "support/case_names.h"
#include "views/CircleSelector.h"

using namespace ryn::stitcher;
using namespace vcltest;
using namespace stitchertest;

namespace {

// A fisheye whose circle leaves the frame at the top and the bottom.
constexpr ShotCircle kWide{500, 330, 420};

class SigmaCircleWindowTest : public StitcherWindows {
 protected:
  void SetUp() override {
    StitcherWindows::SetUp();
    w = frmSigmaCircleSelection;
    for (int i = 0; i < 3; ++i)
      SaveShot(rtest::FisheyeShot(rtest::MoonPanorama(), 1000, 660, kWide.centerX, kWide.centerY, kWide.radius, 180,
                                  120.0 * i, 0, 0),
               PathOf(rtest::Numbered("p", i, ".bmp")));
  }
  SigmaORStitchingProject* Loaded() {
    auto* project = new SigmaORStitchingProject(false);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(project->SetImage(rtest::Numbered("p", i), PathOf(rtest::Numbered("p", i, ".bmp")), i), 0);
    return project;
  }
  double StoredRadius(SigmaORStitchingProject* project) const {
    double r = 0;
    project->GetCircle(nullptr, nullptr, &r);
    return r;
  }
  TfrmSigmaCircleSelection* w = nullptr;
};

TEST(SigmaRadius, ProjectKeeps98PercentOfTheShownRadius) {
  EXPECT_DOUBLE_EQ(SigmaStoredRadius(500), 490);
  EXPECT_DOUBLE_EQ(SigmaShownRadius(490), 500);
  EXPECT_DOUBLE_EQ(SigmaShownRadius(SigmaStoredRadius(321.5)), 321.5);
}

TEST_F(SigmaCircleWindowTest, StoredRadiusIsShownAsTheWholeAndAMoveStoresItBack) {
  auto* project = Loaded();
  project->SetCircle(480, 320, 490);
  w->Execute(project, false);
  // At a scale of one, 500 converts exactly.
  ASSERT_EQ(w->Selector()->ViewWidth(), 1000);
  EXPECT_DOUBLE_EQ(w->Selector()->GetCircle().radius, 500);
  EXPECT_EQ(w->Selector()->Shape()->Width(), 1000);
  Key(w->Selector()->KeyPanel(), VK_LEFT, ssCtrl);
  double cx = 0, r = 0;
  project->GetCircle(&cx, nullptr, &r);
  EXPECT_DOUBLE_EQ(cx, 470);
  EXPECT_DOUBLE_EQ(r, 490);
  Screenshot(w, "stored");
}

// Detection and the window's defaults: the user sees the lens circle, the
// project keeps 98 % of it.
TEST_F(SigmaCircleWindowTest, DetectedRadiusIsShownWholeAndStoredAt98Percent) {
  auto* project = Loaded();
  w->Execute(project, false);
  const SelectorCircle shown = w->Selector()->GetCircle();
  EXPECT_NEAR(shown.radius, kWide.radius, 0.01 * kWide.radius);
  EXPECT_NEAR(shown.centerX, kWide.centerX, 5);
  EXPECT_NEAR(shown.centerY, kWide.centerY, 5);
  std::unique_ptr<unsigned char[]> pixels(project->GetImageRGB(0, nullptr));
  const SelectorCircle found = DetectLensCircle(pixels.get(), 1000, 660, 300, true);
  EXPECT_DOUBLE_EQ(StoredRadius(project), SigmaStoredRadius(found.radius));
  EXPECT_DOUBLE_EQ(shown.radius, found.radius);

  // Reset after a change finds the same again.
  Key(w->Selector()->KeyPanel(), VK_UP, ssShift | ssCtrl);
  EXPECT_NEAR(StoredRadius(project), SigmaStoredRadius(found.radius + 10), 1e-9);
  Click(w->ButtonDetect);
  EXPECT_DOUBLE_EQ(StoredRadius(project), SigmaStoredRadius(found.radius));
  EXPECT_DOUBLE_EQ(w->Selector()->GetCircle().radius, found.radius);
}

TEST_F(SigmaCircleWindowTest, StripPicksThePictureAndNeverLeavesNoneSelected) {
  auto* project = Loaded();
  w->Execute(project, false);
  ORImageList* strip = w->Strip();
  ASSERT_EQ(strip->Count(), 3);
  EXPECT_EQ(w->ShownPicture(), 0);
  EXPECT_TRUE(strip->Item(0)->IsSelected());
  const double r = StoredRadius(project);
  Click(strip->Item(2)->Image());
  EXPECT_EQ(w->ShownPicture(), 2);
  EXPECT_DOUBLE_EQ(StoredRadius(project), r);
  // A click beside the thumbnails selects the shown one again.
  Click(strip->ViewPanel(), {strip->ViewPanel()->Width() - 3, 3});
  EXPECT_EQ(w->ShownPicture(), 2);
  EXPECT_TRUE(strip->Item(2)->IsSelected());
  EXPECT_EQ(strip->GetSelectedItems().size(), 1u);
  Screenshot(w, "third-picture");
}

TEST_F(SigmaCircleWindowTest, ContinueLeadsByModeAndBackToTheSourceWindow) {
  std::vector<StitchingProject*> runs;
  frmStitchingProgress->ThreadFactory = [&](StitchingProject* p, int) -> StitchingThread* {
    runs.push_back(p);
    return nullptr;
  };
  auto* automatic = Loaded();
  w->Execute(automatic, false);
  Click(w->ButtonNext);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(w->Project(), automatic);
  EXPECT_TRUE(w->Visible());

  auto* manual = Loaded();
  w->Execute(manual, true);
  ExpectModal("frmPointsSelectionProgress", [](TForm*) {});
  Click(w->ButtonNext);
  EXPECT_EQ(frmPointsSelection->Project(), manual);
  EXPECT_EQ(w->Project(), nullptr);
  EXPECT_FALSE(w->Visible());
  EXPECT_EQ(w->Strip(), nullptr);
  EXPECT_EQ(runs.size(), 1u);

  auto* back = Loaded();
  w->Execute(back, false);
  Click(w->ButtonBack);
  EXPECT_EQ(frmORMain->Project(), back);
  EXPECT_EQ(w->Project(), nullptr);
}

// Memory that runs out while the window opens: said there, in the program's
// words, and the window shows holding the project; picking a picture once
// memory is back shows it.
TEST_F(SigmaCircleWindowTest, PicturesRefusedTheirMemoryAreSaidAndTheWindowShowsHoldingTheProject) {
  auto* project = Loaded();
  String said;
  AnswerMessageBox("ButtonOK", &said);
  {
    RefusedPictures refused(64 * 1024);
    EXPECT_NO_THROW(w->Execute(project, false));
    EXPECT_GT(refused.Refused(), 0);
  }
  EXPECT_EQ(said, ryn::stitcher::LoadMessageText(50590));
  EXPECT_TRUE(w->Visible());
  EXPECT_EQ(w->Project(), project);
  Screenshot(w, "pictures-refused");
}

TEST_F(SigmaCircleWindowTest, NoToCancelKeepsTheWindow) {
  // Cancel shows the optics selection, whose first showing would offer the
  // welcome tip on a timer: whether it opens before the test ends was a race.
  WriteSettingString(String(kStitcherSettingsKey) + "\\SHOWTIPS", "0", "FALSE");
  auto* project = Loaded();
  w->Execute(project, false);
  AnswerMessageBox("ButtonNo");
  Click(w->ButtonCancel);
  EXPECT_TRUE(w->Visible());
  EXPECT_EQ(w->Project(), project);
  EXPECT_NE(w->Selector(), nullptr);
  AnswerMessageBox("ButtonYes");
  Click(w->ButtonCancel);
  EXPECT_FALSE(w->Visible());
  EXPECT_EQ(w->Project(), nullptr);
  EXPECT_EQ(w->Selector(), nullptr);
}

}  // namespace
