// The fisheye circle window: its layout by shot count, the circle it finds
// or keeps, the shots it shows, what the selector and Reset store, and the
// ways out.
#include <cmath>

#include "circle_shots.h"
#include "core/project/FEStitchingProject.h"
#include "core/project/Settings.h"
#include "core/stitching/StitchingThread.h"
#include "frmFECircleSelection.h"
#include "core/project/ORStitchingProject.h"
#include "core/project/OSStitchingProject.h"
#include "frmOSCircleSelection.h"
#include "frmOneFEMain.h"
#include "frmSigmaCircleSelection.h"
#include "frmPointsSelection.h"
#include "frmStitchingProgress.h"
#include "frmStitchingSelection.h"
#include "frmTwoFEMain.h"
#include "stitcher_fixture.h"
#include "views/CircleSelector.h"

using namespace ryn::stitcher;
using namespace vcltest;
using namespace stitchertest;

namespace {

class FECircleWindowTest : public StitcherWindows {
 protected:
  void SetUp() override {
    StitcherWindows::SetUp();
    w = frmFECircleSelection;
    for (int i = 0; i < 3; ++i) SaveShot(MoonFisheye(120.0 * i), PathOf("shot" + IntToStr(i) + ".bmp"));
  }
  template <class P>
  P* Loaded(P* project) {
    for (int i = 0; i < project->GetShotCount(); ++i)
      EXPECT_EQ(project->SetImage("shot", PathOf("shot" + IntToStr(i) + ".bmp"), i), 0);
    return project;
  }
  TfrmFECircleSelection* w = nullptr;
  bool Framed(int shot) const { return w->PanelThumbBorder[shot]->Color() == kCurrentPictureBorder; }
  // Runs that start no thread: the progress window then answers false.
  void RefuseRuns() {
    frmStitchingProgress->ThreadFactory = [this](StitchingProject* p, int) -> StitchingThread* {
      runs.push_back(p);
      return nullptr;
    };
  }
  std::vector<StitchingProject*> runs;
};

// Detection and the window's defaults give the circle the shot was made with.
TEST_F(FECircleWindowTest, OneShotCoversTheStripAndFindsTheLensCircle) {
  auto* project = Loaded(new OneFEStitchingProject(false));
  w->Execute(project);
  EXPECT_EQ(w->Project(), project);
  EXPECT_EQ(w->PanelCircleSelectorBack->Top(), 0);
  EXPECT_EQ(w->PanelCircleSelectorBack->Height(), w->PanelBack->Height() - w->PanelBottom->Height());
  EXPECT_FALSE(w->LabelRaynox->Visible());
  double cx = 0, cy = 0, r = 0;
  ASSERT_TRUE(project->GetCircle(&cx, &cy, &r));
  EXPECT_NEAR(r, kShotCircle.radius, 0.01 * kShotCircle.radius);
  EXPECT_NEAR(cx, kShotCircle.centerX, 3);
  EXPECT_NEAR(cy, kShotCircle.centerY, 3);
  const SelectorCircle shown = w->Selector()->GetCircle();
  EXPECT_NEAR(shown.radius, r, 2);
  EXPECT_NEAR(shown.centerX, cx, 2);
  Screenshot(w, "one-shot");
}

TEST_F(FECircleWindowTest, StripWidthAndNoteFollowTheProject) {
  const struct {
    FEStitchingProject* project;
    int strip;
    bool note;
  } cases[] = {{Loaded(new TwoFEStitchingProject()), 118, false},
               {Loaded(new ThreeFEStitchingProject(false)), 182, false},
               {Loaded(new ThreeFEStitchingProject(true)), 182, true}};
  for (const auto& c : cases) {
    w->Execute(c.project);
    EXPECT_EQ(w->PanelThumbnails->Width(), c.strip);
    EXPECT_EQ(w->PanelThumbnails->Left(), (w->PanelTop->Width() - c.strip) / 2);
    EXPECT_EQ(w->PanelCircleSelectorBack->Top(), w->PanelTop->Height());
    EXPECT_EQ(w->LabelRaynox->Visible(), c.note);
    EXPECT_EQ(w->PanelThumbBorder[2]->Visible(), c.strip == 182);
    if (c.note) Screenshot(w, "three-converter");
  }
}

TEST_F(FECircleWindowTest, ThumbnailsAndArrowKeysPickTheShot) {
  auto* project = Loaded(new ThreeFEStitchingProject(false));
  w->Execute(project);
  double r0 = 0;
  project->GetCircle(nullptr, nullptr, &r0);
  EXPECT_EQ(w->ShownShot(), 0);
  EXPECT_TRUE(Framed(0));
  const TBitmap* thumb = w->ImageThumb[1]->Picture()->Bitmap();
  EXPECT_EQ(thumb->Width(), 50);
  EXPECT_EQ(thumb->Height(), 50 * 400 / 600);

  Key(w->PanelThumbnails, VK_LEFT);  // on the first: nothing
  EXPECT_EQ(w->ShownShot(), 0);
  Key(w->PanelThumbnails, VK_RIGHT);
  EXPECT_EQ(w->ShownShot(), 1);
  EXPECT_TRUE(Framed(1));
  EXPECT_FALSE(Framed(0));
  Key(w->PanelThumbnails, VK_RIGHT);
  Key(w->PanelThumbnails, VK_RIGHT);  // on the last: nothing
  EXPECT_EQ(w->ShownShot(), 2);
  Click(w->ImageThumb[0]);
  EXPECT_EQ(w->ShownShot(), 0);
  EXPECT_TRUE(w->PanelThumbnails->Focused());
  // Switching shots keeps the one circle and searches nothing again.
  double r = 0;
  project->GetCircle(nullptr, nullptr, &r);
  EXPECT_DOUBLE_EQ(r, r0);
  Key(w->PanelThumbnails, VK_RIGHT);
  Screenshot(w, "second-of-three");
}

// Coming back from a later window: the project's circle is shown as it is.
TEST_F(FECircleWindowTest, ExistingCircleIsShownWithoutSearching) {
  auto* project = Loaded(new TwoFEStitchingProject());
  project->SetCircle(250, 210, 120);
  w->Execute(project);
  double cx = 0, cy = 0, r = 0;
  project->GetCircle(&cx, &cy, &r);
  EXPECT_DOUBLE_EQ(r, 120);
  EXPECT_DOUBLE_EQ(cx, 250);
  const SelectorCircle shown = w->Selector()->GetCircle();
  EXPECT_NEAR(shown.radius, 120, 1.5);
  EXPECT_NEAR(shown.centerX, 250, 1.5);
  EXPECT_NEAR(shown.centerY, 210, 1.5);
}

TEST_F(FECircleWindowTest, SelectorChangesAndResetReachTheProject) {
  auto* project = Loaded(new TwoFEStitchingProject());
  w->Execute(project);
  double found = 0;
  project->GetCircle(nullptr, nullptr, &found);
  project->SetImageParameters(0, 10, 0, 0);
  // A move of the circle stores it, and a new circle forgets what hung on
  // the old one.
  Key(w->Selector()->KeyPanel(), VK_RIGHT, ssCtrl);
  double cx = 0, r = 0;
  project->GetCircle(&cx, nullptr, &r);
  EXPECT_NEAR(cx, w->Selector()->GetCircle().centerX, 1e-9);
  EXPECT_NEAR(r, found, 2);
  EXPECT_FALSE(project->GetImageParameters(0, nullptr));
  Key(w->Selector()->KeyPanel(), VK_UP, ssShift | ssCtrl);
  project->GetCircle(nullptr, nullptr, &r);
  EXPECT_GT(r, found + 5);

  Click(w->ButtonDetect);
  project->GetCircle(nullptr, nullptr, &r);
  EXPECT_DOUBLE_EQ(r, found);
  EXPECT_NEAR(w->Selector()->GetCircle().radius, found, 2);
}

TEST_F(FECircleWindowTest, NoToCancelKeepsEverythingAndYesDeletesTheProject) {
  // Cancel shows the optics selection, whose first showing would offer the
  // welcome tip on a timer: whether it opens before the test ends was a race.
  WriteSettingString(String(kStitcherSettingsKey) + "\\SHOWTIPS", "0", "FALSE");
  auto* project = Loaded(new TwoFEStitchingProject());
  w->Execute(project);
  CircleSelector_CS* selector = w->Selector();
  String asked;
  AnswerMessageBox("ButtonNo", &asked);
  Click(w->ButtonCancel);
  EXPECT_EQ(asked, "Cancel stitching?");
  EXPECT_TRUE(w->Visible());
  EXPECT_EQ(w->Project(), project);
  EXPECT_EQ(w->Selector(), selector);
  EXPECT_TRUE(project->HasCircle());

  frmStitchingSelection->Hide();
  AnswerMessageBox("ButtonYes");
  Click(w->Frame()->ButtonClose());
  EXPECT_FALSE(w->Visible());
  EXPECT_EQ(w->Project(), nullptr);
  EXPECT_EQ(w->Selector(), nullptr);
  EXPECT_TRUE(frmStitchingSelection->Visible());
}

TEST_F(FECircleWindowTest, BackHandsTheProjectToItsSourceWindow) {
  auto* project = Loaded(new OneFEStitchingProject(false));
  w->Execute(project);
  Click(w->ButtonBack);
  EXPECT_EQ(frmOneFEMain->Project(), project);
  EXPECT_FALSE(w->Visible());
  EXPECT_EQ(w->Project(), nullptr);
}

TEST_F(FECircleWindowTest, ContinueLeadsByShotCountAndMode) {
  RefuseRuns();
  // One shot: the field of view first; cancelling it stays here.
  auto* one = Loaded(new OneFEStitchingProject(false));
  w->Execute(one);
  ExpectModal("frmOneFEFOVSelection", mrCancel);
  Click(w->ButtonNext);
  EXPECT_TRUE(runs.empty());
  EXPECT_EQ(w->Project(), one);
  // OK starts the run; a run that does not go on keeps the window.
  ExpectModal("frmOneFEFOVSelection", mrOk);
  Click(w->ButtonNext);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0], one);
  EXPECT_EQ(w->Project(), one);
  EXPECT_TRUE(w->Visible());

  // Two shots by hand: the control points take the project over.
  auto* two = Loaded(new TwoFEStitchingProject());
  two->SetManualMode(true);
  w->Execute(two);
  ExpectModal("frmPointsSelectionProgress", [](TForm*) {});
  Click(w->ButtonNext);
  EXPECT_EQ(frmPointsSelection->Project(), two);
  EXPECT_EQ(w->Project(), nullptr);
  EXPECT_FALSE(w->Visible());
  EXPECT_EQ(runs.size(), 1u);

  // Automatic: straight to the run.
  auto* three = Loaded(new ThreeFEStitchingProject(false));
  w->Execute(three);
  Click(w->ButtonNext);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1], three);
  EXPECT_EQ(w->Project(), three);
}

// A project whose pictures are gone (or never came) still opens its circle
// window, without a circle, so that the user can go back or cancel.
TEST_F(StitcherWindows, CircleWindowsOpenForAProjectWithoutPictures) {
  auto* fe = new TwoFEStitchingProject();
  frmFECircleSelection->Execute(fe);
  EXPECT_TRUE(frmFECircleSelection->Visible());
  EXPECT_EQ(frmFECircleSelection->Selector(), nullptr);
  EXPECT_FALSE(fe->HasCircle());

  auto* os = new OSStitchingProject(0);
  frmOSCircleSelection->Execute(os);
  EXPECT_TRUE(frmOSCircleSelection->Visible());
  EXPECT_EQ(frmOSCircleSelection->Selector(), nullptr);
  EXPECT_FALSE(os->HasDonut());

  auto* sigma = new SigmaORStitchingProject(false);
  frmSigmaCircleSelection->Execute(sigma, false);
  EXPECT_TRUE(frmSigmaCircleSelection->Visible());
  EXPECT_EQ(frmSigmaCircleSelection->Strip(), nullptr);
  EXPECT_EQ(frmSigmaCircleSelection->Project(), sigma);
}

}  // namespace
