// The windows no road passes, each shown with real content for the review
// sheet: the splash of the start, the annular source window (which only a
// hidden Back button leads to) and the aligning window of fisheye shots with
// its tip.
#include "core/project/FEStitchingProject.h"
#include "core/project/OSStitchingProject.h"
#include "frmFEAligning.h"
#include "frmOSMain.h"
#include "frmSplash.h"
#include "stitcher/forms/stitcher_fixture.h"
#include "support/project_fixture.h"
#include "support/synthetic_shots.h"

using namespace vcltest;
using namespace stitchertest;
using namespace ryn::stitcher;

namespace {

class Tour : public StitcherWindows {
 protected:
  void Shot(TControl* window, const String& what = "") {
    Screenshot(window, "tour_" + window->Name() + (what.empty() ? "" : "-" + what));
  }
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

}  // namespace
