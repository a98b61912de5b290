// Windows shown with real content for the review sheet. First those no road
// passes: the splash of the start, the annular source window (which only a
// hidden Back button leads to) and the aligning window of fisheye shots with
// its tip. Then one look at every other window a road of another folder
// passes, so that the sheet shows each window even where such a road does
// not run or stops early.
#include "core/project/CubicStitchingProject.h"
#include "core/project/FEStitchingProject.h"
#include "core/project/ORStitchingProject.h"
#include "core/project/OSStitchingProject.h"
#include "frmCubicMain.h"
#include "frmFECircleSelection.h"
#include "frmFEAligning.h"
#include "frmFEStitchingSelection.h"
#include "frmHFEStitchingSelection.h"
#include "frmOSMain.h"
#include "frmOneFEFOVSelection.h"
#include "frmOneFEMain.h"
#include "frmPointsSelection.h"
#include "frmRaynoxFEStitchingSelection.h"
#include "frmSplash.h"
#include "frmStandardORAligning.h"
#include "frmThreeFEMain.h"
#include "frmTwoFEMain.h"
#include "stitcher/forms/stitcher_fixture.h"
#include "support/project_fixture.h"
#include "support/synthetic_shots.h"
#include "vcl/Bars.h"

using namespace vcltest;
using namespace stitchertest;
using namespace ryn::stitcher;

namespace {

class Tour : public StitcherWindows {
 protected:
  void Shot(TControl* window, const String& what = "") {
    Screenshot(window, "tour_" + window->Name() + (what.empty() ? "" : "-" + what));
  }
  // Opens the window the way its opener does and takes its picture. It
  // stays open: hiding some of them would bring the optics selection back.
  void ShowAndShoot(TForm* window, const std::function<void()>& open) {
    open();
    ASSERT_TRUE(WaitUntil([window] { return window->Visible(); })) << window->Name();
    Pump(50);
    Shot(window);
  }
  // Fisheye shots of the moon, 120 degrees apart.
  template <class Project>
  Project* Fisheyes(Project* project, int shots) {
    for (int shot = 0; shot < shots; ++shot) {
      const std::string path = PathOf("fisheye" + IntToStr(shot) + ".bmp");
      rtest::WriteBmp(path, rtest::FisheyeShot(rtest::MoonPanorama(), 480, 360, 240, 180, 170, 185, 120.0 * shot, 0, 0));
      EXPECT_EQ(project->SetImage(path, path, shot), 0);
    }
    project->SetCircle(240, 180, 170);
    return project;
  }
  // A row of ordinary pictures 45 degrees apart, placed as a run would.
  StandardORStitchingProject* PlacedRow() { return PlacedMoonRow("row", 240, 180); }
};

TEST_F(Tour, SplashWithItsUpdateNumber) {
  frmSplash = new TfrmSplash(Application);
  frmSplash->LabelUpdate->SetCaption("Update: 2");
  frmSplash->LabelUpdate->Show();
  ASSERT_TRUE(ShowAndWait(frmSplash));
  Shot(frmSplash);
  delete frmSplash;
  frmSplash = nullptr;
}

TEST_F(Tour, AnnularSourceWindowWithItsPicture) {
  const std::string path = PathOf("ring.bmp");
  rtest::WriteBmp(path, rtest::AnnularPicture(rtest::MoonPanorama(), 500, 500, 250, 250, 240, 44, 132));
  auto* project = new OSStitchingProject(0);
  ASSERT_EQ(project->SetImage(path, path, 0), 0);
  frmOSMain->Execute(project);
  ASSERT_TRUE(WaitUntil([] { return frmOSMain->Visible(); }));
  EXPECT_EQ(frmOSMain->Project(), project);
  Pump(50);
  Shot(frmOSMain);
}

TEST_F(Tour, FisheyeAligningWindowWithItsTip) {
  auto* project = new TwoFEStitchingProject();
  for (int shot = 0; shot < 2; ++shot) {
    const std::string path = PathOf("fe" + IntToStr(shot) + ".bmp");
    rtest::WriteBmp(path, rtest::FisheyeShot(rtest::MoonPanorama(), 480, 360, 240, 180, 170, 185, 180.0 * shot, 0, 0));
    ASSERT_EQ(project->SetImage(path, path, shot), 0);
  }
  project->SetCircle(240, 180, 170);
  project->SetFisheyeFOV(185);
  project->SetImageParameters(1, 180, 0, 0);
  ExpectModal("frmHelpTip", [this](TForm* tip) {
    Shot(tip, "aligning");
    Click(Find<TControl>(tip, "ButtonOK"));
  });
  frmFEAligning->Execute(project);
  ASSERT_TRUE(WaitUntil([] { return frmFEAligning->Visible() && PendingScripts() == 0; }));
  Pump(50);
  Shot(frmFEAligning);
}

TEST_F(Tour, FisheyeFamilyWindows) {
  ShowAndShoot(frmFEStitchingSelection, [] { frmFEStitchingSelection->Execute(); });
  ShowAndShoot(frmHFEStitchingSelection, [] { frmHFEStitchingSelection->Execute(); });
  ShowAndShoot(frmRaynoxFEStitchingSelection, [] { frmRaynoxFEStitchingSelection->Execute(); });
}

TEST_F(Tour, FisheyeSourceWindowsWithTheirShots) {
  ShowAndShoot(frmOneFEMain, [this] { frmOneFEMain->Execute(Fisheyes(new OneFEStitchingProject(false), 1)); });
  ShowAndShoot(frmTwoFEMain, [this] { frmTwoFEMain->Execute(Fisheyes(new TwoFEStitchingProject(), 2)); });
  ShowAndShoot(frmThreeFEMain, [this] { frmThreeFEMain->Execute(Fisheyes(new ThreeFEStitchingProject(false), 3)); });
}

TEST_F(Tour, FisheyeCircleAndFieldOfViewWindows) {
  ShowAndShoot(frmFECircleSelection,
               [this] { frmFECircleSelection->Execute(Fisheyes(new TwoFEStitchingProject(), 2)); });
  std::unique_ptr<OneFEStitchingProject> one(Fisheyes(new OneFEStitchingProject(false), 1));
  ExpectModal("frmOneFEFOVSelection", [this](TForm* form) {
    Pump(50);
    Shot(form);
    Click(Find<TControl>(form, "ButtonOK"));
  });
  EXPECT_TRUE(frmOneFEFOVSelection->Execute(one.get()));
}

TEST_F(Tour, ControlPointsWindowWithItsFirstPair) {
  ExpectModal("frmPointsSelectionProgress", [this](TForm* form) {
    // Seen under way, unless the views are ready first.
    auto* bar = Find<TProgressBar>(form, "ProgressBar");
    WaitUntil([&] { return bar->Position() > 0 || form->ModalResult() != mrNone; });
    Shot(form);
  });
  ShowAndShoot(frmPointsSelection, [this] { frmPointsSelection->Execute(PlacedRow(), true); });
}

TEST_F(Tour, RowAligningWindowWithItsChain) {
  ExpectModal("frmHelpTip", mrOk);
  ShowAndShoot(frmStandardORAligning, [this] { frmStandardORAligning->Execute(PlacedRow()); });
}

TEST_F(Tour, CubeFaceWindowWithItsSixFaces) {
  auto* project = new CubicStitchingProject();
  const double yaw[6] = {0, 90, 180, 270, 0, 0}, pitch[6] = {0, 0, 0, 0, 90, -90};
  for (int face = 0; face < 6; ++face) {
    const std::string path = PathOf("face" + IntToStr(face) + ".bmp");
    rtest::WriteBmp(path, rtest::RectilinearShot(rtest::MoonPanorama(), 200, 200, 90, yaw[face], pitch[face], 0));
    ASSERT_EQ(project->SetImage(path, path, face), 0);
  }
  ShowAndShoot(frmCubicMain, [project] { frmCubicMain->Execute(project); });
}

}  // namespace
