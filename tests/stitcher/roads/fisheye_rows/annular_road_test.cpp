// A single annular picture driven through the program's windows, from the
// choice of optics to a saved panorama. The picture is made from the moon
// panorama as the "0-360" optic sees it (rim 44 degrees up, falling
// linearly to the nadir at the centre), so the saved strip can be held
// against the scene at the angles its trailer gives.
#include <cmath>

#include "core/project/OSStitchingProject.h"
#include "frmCrop.h"
#include "frmOSCircleSelection.h"
#include "frmOSStitchingSelection.h"
#include "frmSavePanorama.h"
#include "frmStitchingSelection.h"
#include "imagefiles/SmartImage.h"
#include "road_support.h"
#include "vcl/Bars.h"
#include "vcl/StdCtrls.h"

using namespace vcltest;
using namespace stitchertest;
using namespace ryn::stitcher;

namespace {

class AnnularRoad : public roads::Road {
 protected:
  AnnularRoad() : Road(10) {}
};

// On the way the user tries to cancel at the crop window and answers No.
TEST_F(AnnularRoad, SinglePictureFindsItsRingAndSavesTheSceneAtItsAngles) {
  const double cx = 300, cy = 296, radius = 285;
  const String ring = PathOf("ring.bmp");
  roads::WriteBmp(ring, rtest::AnnularPicture(rtest::MoonPanorama(), 600, 600, cx, cy, radius, 44, 132));
  StartAtOpticsSelection();

  Click(frmStitchingSelection->ButtonOneShot);
  ASSERT_TRUE(frmOSStitchingSelection->Visible());
  Shot(frmOSStitchingSelection);
  {
    MultiFileDialogs dialogs;
    dialogs.Choose({ring});
    // No resize offer for a single annular picture: it loads as it is.
    ExpectModal("frmLoadingImages", [this](TForm* form) {
      WaitUntil([&] { return Find<TProgressBar>(form, "ProgressBar")->Position() == 100; }, 20000);
      Shot(form);
    });
    Click(frmOSStitchingSelection->Button0360);
  }
  ASSERT_TRUE(frmOSCircleSelection->Visible());
  OSStitchingProject* project = frmOSCircleSelection->Project();
  ASSERT_NE(project, nullptr);
  EXPECT_EQ(project->GetOpticType(), 0);
  EXPECT_EQ(project->GetWidth(), 600);
  double dx = 0, dy = 0, dr = 0, angle = -1;
  ASSERT_TRUE(project->GetDonut(&dx, &dy, &dr, &angle));
  EXPECT_NEAR(dx, cx, 3);
  EXPECT_NEAR(dy, cy, 3);
  EXPECT_NEAR(dr, radius, 0.015 * radius);
  EXPECT_EQ(angle, 0);
  Pump(200);
  Shot(frmOSCircleSelection);

  ExpectRun();
  Click(frmOSCircleSelection->ButtonNext);
  ASSERT_TRUE(frmCrop->Visible()) << "the run delivered no panorama";
  ASSERT_EQ(frmCrop->Project(), project);
  EXPECT_EQ(frmCrop->ResultHFOV(), 360);
  EXPECT_EQ(frmCrop->ResultPitch(), -22);
  Shot(frmCrop);

  String asked;
  ShotModal("frmMessageBox", [&asked](TForm* form) {
    asked = Find<TLabel>(form, "LabelMessage")->Caption();
    Click(Find<TControl>(form, "ButtonNo"));
  });
  Click(frmCrop->ButtonCancel);
  EXPECT_EQ(asked, "Cancel stitching?");
  ASSERT_TRUE(frmCrop->Visible());

  const TCropRect crop = frmCrop->Crop();
  const double w = frmCrop->Result().Width(), h = frmCrop->Result().Height();
  const double vfov = frmCrop->ResultVFOV(), pitch = frmCrop->ResultPitch();
  Click(frmCrop->ButtonNext);
  ASSERT_TRUE(frmSavePanorama->Visible());
  Shot(frmSavePanorama);
  const String path = PathOf("annular.jpg");
  SavePanorama(path);
  ASSERT_TRUE(frmCrop->Visible());

  auto saved = roads::LoadSaved(path);
  ASSERT_TRUE(saved);
  const int cropW = crop.right - crop.left + 1, cropH = crop.bottom - crop.top + 1;
  EXPECT_EQ(saved->Width(), cropW);
  EXPECT_EQ(saved->Height(), cropH);
  ASSERT_TRUE(saved->HasSmartData());
  const double cropVfov = cropH * vfov / h;
  EXPECT_NEAR(saved->HorizontalFOV, cropW * 360 / w, 0.01);
  EXPECT_NEAR(saved->VerticalFOV, cropVfov, 0.01);
  EXPECT_NEAR(saved->Pitch, vfov / 2 + pitch - crop.top * vfov / h - cropVfov / 2, 0.01);

  // The ring's start angle of 0 puts the scene's longitude -180 at the left
  // edge: the saved strip lies on the scene without a turn or a lift, to
  // within half a degree of either.
  double bestTurn = 0, bestLift = 0, best = 1e9;
  for (double turn = -3; turn <= 3.01; turn += 0.25)
    for (double lift = -3; lift <= 3.01; lift += 0.25) {
      const double d = roads::DifferenceFromScene(*saved, rtest::MoonPanorama(), turn, lift);
      if (d < best) best = d, bestTurn = turn, bestLift = lift;
    }
  std::printf("annular: ring (%.1f, %.1f, %.1f); saved %dx%d, vfov %.2f, pitch %.2f; difference %.1f at turn %.2f, "
              "lift %.2f\n",
              dx, dy, dr, saved->Width(), saved->Height(), saved->VerticalFOV, saved->Pitch, best, bestTurn, bestLift);
  EXPECT_LT(best, 12.0);
  EXPECT_LE(std::abs(bestTurn), 0.5);
  EXPECT_LE(std::abs(bestLift), 0.5);
}

}  // namespace
