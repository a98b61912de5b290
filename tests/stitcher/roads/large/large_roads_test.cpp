// The roads at the size a camera gives its pictures: shots of 2400 pixels
// and more cut from the moon panorama of tests/data with a known lens and
// known aims, written as a camera writes them, taken at 100 % in the resize
// window and driven through the windows to a saved panorama. The resize
// window says where such a size puts the automatic search at risk; the runs
// find what the shots were made with, and the saved file shows the scene.
#include <cmath>
#include <functional>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "core/project/CubicStitchingProject.h"
#include "core/project/FEStitchingProject.h"
#include "core/project/ORStitchingProject.h"
#include "fisheye_road_shots.h"
#include "fisheye_roads.h"
#include "frmCrop.h"
#include "frmCubicMain.h"
#include "frmLoadingImages.h"
#include "frmORMain.h"
#include "frmPointsSelection.h"
#include "frmSavePanorama.h"
#include "frmStitchingSelection.h"
#include "row_road.h"
#include "stitcherRyn.h"
#include "support/synthetic_shots.h"
#include "vcl/StdCtrls.h"
#include "views/ControlPoints.h"

using namespace vcltest;
using namespace stitchertest;
using namespace ryn::stitcher;
using namespace rowroads;

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180;

double Wrapped(double degrees) { return std::remainder(degrees, 360.0); }

// The picture as a camera hands it over: a JPEG of quality 95.
void WriteJpeg(const String& path, const rtest::Image& image) { ASSERT_TRUE(rtest::SaveJpeg(path, image, 95)) << path; }

// Cuts every shot at once: each is millions of samples of the panorama.
std::vector<String> CutShots(const std::vector<std::function<rtest::Image()>>& cutters,
                               const std::function<String(int)>& pathOf) {
  std::vector<String> files(cutters.size());
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < cutters.size(); ++i) {
    files[i] = pathOf(static_cast<int>(i));
    threads.emplace_back([&, i] { WriteJpeg(files[i], cutters[i]()); });
  }
  for (std::thread& t : threads) t.join();
  return files;
}

class LargeRoads : public RoadTest {
 protected:
  // The resize window at 100 %: the warning under the picture, when shown,
  // names the recommended preset.
  void TakeFullSize(TForm* form, bool searched, const std::string& recommended) {
    auto* combo = Find<TComboBox>(form, "ComboBoxResize");
    combo->SetItemIndex(0);
    combo->OnChange(combo);
    auto* warning = Find<TLabel>(form, "LabelSizeWarning");
    EXPECT_EQ(warning->Visible(), searched);
    if (searched) {
      EXPECT_NE(warning->Caption().find(recommended + " is recommended."), String::npos) << warning->Caption();
    }
    Shot(form, "frmResize_100");
  }

  // What the control points window shows of a picture pixel: the picture
  // unwrapped with a 60 degree lens and no turn, in a side's view.
  static TPoint InView(int side, double x, double y, int W, int H) {
    const double pixel[2] = {x, y};
    double seen[2];
    photoORToUnwrapPoints_STCRyn(W, H, 60, 0, 0, 0, pixel, 0, seen, 1);
    const PointsView& v = frmPointsSelection->View(side);
    const double column = (seen[0] / kDegree + 180) * v.panoWidth / 360 - v.x0;
    const double row = (90 - seen[1] / kDegree) * v.panoHeight / 180 - v.y0;
    return {static_cast<int>(std::lround(column)), static_cast<int>(std::lround(row))};
  }

  void FisheyeRoad(int shots, double lens);
};

// Eight 2400 x 1800 pictures of a 60 degree lens taken by hand round a full
// turn, each a few tenths of a degree off level. At 100 % the resize window
// recommends 50 %; the user keeps 100 %, chooses manual stitching and clicks
// four features where they show in every overlap. The run places the row
// from those points, with the lens its turn asks for, and the panorama is
// saved as a JPEG.
TEST_F(LargeRoads, RowOfEightAtFullSizeStitchesFromControlPoints) {
  SetRoad(21);
  constexpr int W = 2400, H = 1800;
  const double pitches[8] = {0.24, -0.36, 0.09, 0.45, -0.18, 0.0, -0.45, 0.3};
  const double rolls[8] = {-0.15, 0.21, 0.36, -0.3, 0.06, -0.24, 0.12, 0.3};
  std::vector<std::function<rtest::Image()>> cutters;
  for (int i = 0; i < 8; ++i)
    cutters.push_back(
        [=] { return rtest::RectilinearShot(rtest::MoonPanorama(), W, H, 60, 45.0 * i, pitches[i], rolls[i]); });
  const std::vector<String> files = CutShots(cutters, [this](int i) { return PathOf("row" + std::to_string(i) + ".jpg"); });

  StartProgram();
  {
    MultiFileDialogs dialogs;
    dialogs.Choose(files);
    ExpectModal("frmResize", [this](TForm* form) {
      TakeFullSize(form, true, "50% (1200 x 900 pixels)");
      Click(Find<TControl>(form, "ButtonOk"));
    });
    ExpectModal("frmLoadingImages", [](TForm*) {});
    Click(frmStitchingSelection->ButtonOneRow);
  }
  ASSERT_TRUE(frmORMain->Visible());
  ASSERT_EQ(frmORMain->Project()->GetWidth(), W);
  ContinueRow(true, false);
  ASSERT_TRUE(frmPointsSelection->Visible());
  ASSERT_EQ(frmPointsSelection->StepCount(), 8);

  const double features[4][2] = {{-6, 12}, {6, -12}, {-3, -5}, {4, 8}};  // from the seam, degrees
  for (int step = 0; step < 8; ++step) {
    SCOPED_TRACE("step " + std::to_string(step + 1));
    ASSERT_TRUE(WaitUntil([] { return !frmPointsSelection->View(1).Empty(); }, 60000));
    for (const auto& f : features) {
      for (int side = 0; side < 2; ++side) {
        const int picture = (step + side) % 8;
        const double world[2] = {45.0 * step + 22.5 + f[0] - (picture < step ? 360 : 0), f[1]};
        double pixel[2];
        unwrapORToPhotoPoints_STCRyn(60, 45.0 * picture, pitches[picture], rolls[picture], world, 1, W, H, pixel, 0);
        const TPoint p = InView(side, pixel[0], pixel[1], W, H);
        Click(side == 0 ? frmPointsSelection->ImageLeft : frmPointsSelection->ImageRight,
              PointsViewTarget(side, p.X, p.Y));
      }
    }
    ASSERT_EQ(PairCount(), 4);
    if (step == 0) Shot(frmPointsSelection, "frmPointsSelection");
    if (step < 7) {
      ExpectModal("frmPointsSelectionProgress", [](TForm*) {});
    } else {
      ExpectRun();
    }
    Click(frmPointsSelection->ButtonNext);
  }

  ASSERT_TRUE(frmCrop->Visible()) << "the run found no parameters";
  Pump(30);
  Shot(frmCrop, "frmCrop");
  ORStitchingProject* row = RowProject();
  ASSERT_NE(row, nullptr);
  double lens = 0, closing = 0;
  ASSERT_TRUE(row->GetLensHFOV(&lens));
  ASSERT_TRUE(row->GetLoopClosingYaw(&closing));
  std::printf("road of 8 at %d x %d from control points: lens %.2f of 60, closing at %.2f\n", W, H, lens, closing);
  EXPECT_NEAR(lens, 60, 1.0);
  EXPECT_NEAR(closing, 360, 4.0);
  EXPECT_DOUBLE_EQ(frmCrop->ResultHFOV(), 360);

  const TCropAngles angles = AnglesTheSaveWrites();
  SaveFromCrop(TfrmSavePanorama::sfJPEG, PathOf("row.jpg"));
  const SavedPanorama jpeg = ReadSavedPanorama(PathOf("row.jpg"));
  ASSERT_TRUE(jpeg.readable);
  EXPECT_FLOAT_EQ(jpeg.data.HorizontalFOV, static_cast<float>(angles.hfov));
  EXPECT_NEAR(jpeg.data.Pitch, 0, 1.0);
  // The row's turn closes a degree or two short of 360, and the panorama
  // spreads it over 360: its ends lie up to a degree off a single turn.
  double turn = 0;
  EXPECT_LT(DistanceToMoon(jpeg, &turn), 10.0) << "at the turn " << turn;
}

// The fisheye road at 4000 x 2667: at 100 % the resize window recommends
// 25 %; kept at 100 %, the automatic run finds the lens and the turns, and
// the panorama is saved as a JPEG.
void LargeRoads::FisheyeRoad(int shots, double lens) {
  SetRoad(20 + shots);
  std::vector<roads::ShotGeometry> truth;
  for (int i = 0; i < shots; ++i) {
    roads::ShotGeometry g;
    g.width = 4000;
    g.height = 2667;
    g.cx = 2000;
    g.cy = 1333.5;
    g.radius = 2667 / 2.0 - 10;
    g.lensFov = lens;
    g.yaw = 360.0 / shots * i;
    truth.push_back(g);
  }
  std::vector<std::function<rtest::Image()>> cutters;
  for (const roads::ShotGeometry& g : truth) cutters.push_back([g] { return roads::Shot(rtest::MoonPanorama(), g); });
  roads::RoadPlan plan;
  plan.number = 20 + shots;
  plan.shots = CutShots(cutters, [this](int i) { return PathOf("fisheye" + std::to_string(i) + ".jpg"); });
  plan.saveAs = PathOf("fisheye.jpg");
  plan.resizePreset = 0;
  bool looked = false;
  plan.onResize = [&](TForm* form) {
    looked = true;
    TakeFullSize(form, true, "25% (1000 x 667 pixels)");
  };
  const roads::RoadOutcome run = shots == 3 ? roads::ThreeFisheyeRoad(plan) : roads::TwoFisheyeRoad(plan);
  EXPECT_TRUE(looked);
  ASSERT_TRUE(run.saved) << "the run delivered no panorama";
  auto* fe = dynamic_cast<FEStitchingProject*>(run.project);
  ASSERT_NE(fe, nullptr);
  EXPECT_EQ(fe->GetWidth(), 4000);
  double fov = 0;
  ASSERT_TRUE(fe->GetFisheyeFOV(&fov));
  std::printf("road of %d fisheye shots at 4000 x 2667: lens %.2f of %.0f\n", shots, fov, lens);
  EXPECT_NEAR(fov, lens, 1.0);
  for (int i = 1; i < shots; ++i) {
    Orientation o{};
    ASSERT_TRUE(fe->GetImageParameters(i, &o));
    EXPECT_NEAR(Wrapped(o.yaw - truth[i].yaw), 0, 0.5) << "shot " << i;
    EXPECT_NEAR(o.pitch, 0, 0.5) << "shot " << i;
    EXPECT_NEAR(o.roll, 0, 0.5) << "shot " << i;
  }
  EXPECT_EQ(run.hfov, 360);
  const SavedPanorama jpeg = ReadSavedPanorama(plan.saveAs);
  ASSERT_TRUE(jpeg.readable);
  EXPECT_EQ(jpeg.width, run.crop.right - run.crop.left + 1);
  EXPECT_FLOAT_EQ(jpeg.data.HorizontalFOV, 360);
  double turn = 0;
  EXPECT_LT(DistanceToMoon(jpeg, &turn), 6.0) << "at the turn " << turn;
}

TEST_F(LargeRoads, ThreeFisheyeShotsAtFullSizeStitchAutomatically) { FisheyeRoad(3, 185); }

TEST_F(LargeRoads, TwoFisheyeShotsAtFullSizeStitchAutomatically) { FisheyeRoad(2, 195); }

// Six cube faces of 2400 pixels, 90 degrees each: cube faces are only
// unwrapped, so 100 % is no risk and the resize window says nothing; the
// panorama is saved as a JPEG.
TEST_F(LargeRoads, CubeFacesAtFullSizeStitchAndSave) {
  SetRoad(24);
  constexpr int kFace = 2400;
  const double yaw[6] = {0, 90, 180, 270, 0, 0};
  const double pitch[6] = {0, 0, 0, 0, 90, -90};
  std::vector<std::function<rtest::Image()>> cutters;
  for (int f = 0; f < 6; ++f)
    cutters.push_back([=] { return rtest::RectilinearShot(rtest::MoonPanorama(), kFace, kFace, 90, yaw[f], pitch[f], 0); });
  const std::vector<String> faces = CutShots(cutters, [this](int f) { return PathOf("face" + std::to_string(f) + ".jpg"); });

  StartProgram();
  {
    MultiFileDialogs dialogs;
    for (const String& face : faces) dialogs.Choose({face});
    ExpectModal("frmResize", [this](TForm* form) {
      TakeFullSize(form, false, "");
      Click(Find<TControl>(form, "ButtonOk"));
    });
    ExpectModal("frmLoadingImages", [](TForm*) {});
    Click(frmStitchingSelection->ButtonCubic);
  }
  ASSERT_TRUE(frmCubicMain->Visible());
  auto* cube = dynamic_cast<CubicStitchingProject*>(frmCubicMain->Project());
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(cube->GetWidth(), kFace);
  // Taken with a 90 degree lens: 18 mm on the 36 mm film.
  frmCubicMain->EditLens->SetText("18");
  Key(frmCubicMain->EditLens, VK_RETURN);
  ExpectRun();
  Click(frmCubicMain->ButtonNext);
  ASSERT_TRUE(frmCrop->Visible()) << "the run delivered no panorama";
  Pump(30);
  Shot(frmCrop, "frmCrop");
  EXPECT_DOUBLE_EQ(frmCrop->ResultHFOV(), 360);
  EXPECT_DOUBLE_EQ(frmCrop->ResultVFOV(), 180);

  SaveFromCrop(TfrmSavePanorama::sfJPEG, PathOf("cube.jpg"));
  const SavedPanorama jpeg = ReadSavedPanorama(PathOf("cube.jpg"));
  ASSERT_TRUE(jpeg.readable);
  EXPECT_EQ(jpeg.width, 2 * jpeg.height);
  EXPECT_FLOAT_EQ(jpeg.data.HorizontalFOV, 360);
  EXPECT_FLOAT_EQ(jpeg.data.VerticalFOV, 180);
  double turn = 0;
  EXPECT_LT(DistanceToMoon(jpeg, &turn), 6.0) << "at the turn " << turn;
}

}  // namespace
