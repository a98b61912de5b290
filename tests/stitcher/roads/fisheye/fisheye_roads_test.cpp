// The circular fisheye roads end to end: shots cut from the moon panorama
// with a known lens and known turns go in through the picture dialog, the
// windows are clicked through as a user would, and the saved panorama is read
// back: its size, its trailer, what the run found against the truth, and its
// pixels against the panorama they came from.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/project/FEStitchingProject.h"
#include "fisheye_road_shots.h"
#include "fisheye_roads.h"
#include "frmPointsSelection.h"
#include "imagefiles/JpegCodec.h"
#include "imagefiles/SmartImage.h"
#include "stitcher/forms/stitcher_fixture.h"
#include "stitcherRyn.h"

using namespace ryn::stitcher;
using namespace ryn::imagefiles;

namespace {

using roads::Lens;
using roads::RoadOutcome;
using roads::RoadPlan;
using roads::ShotGeometry;

double Wrapped(double degrees) { return std::remainder(degrees, 360.0); }

// What a saved panorama holds, read back as a viewer would.
struct SavedPanorama {
  int width = 0, height = 0;
  bool hasTrailer = false;
  float hfov = 0, vfov = 0, pitch = 0;
  std::vector<unsigned char> grey;  // first byte of every pixel
};

SavedPanorama ReadBack(const String& path) {
  std::unique_ptr<TSmartImage_SIRyn> image;
  if (path.size() > 4 && path.substr(path.size() - 4) == ".bmp") image = std::make_unique<TSmartBMP_SIRyn>();
  else image = std::make_unique<TSmartJPG_SIRyn>();
  image->LoadFromFile(path);
  SavedPanorama s;
  s.width = image->Width();
  s.height = image->Height();
  s.hasTrailer = image->HasSmartData();
  s.hfov = image->HorizontalFOV;
  s.vfov = image->VerticalFOV;
  s.pitch = image->Pitch;
  s.grey.resize(static_cast<size_t>(s.width) * s.height);
  for (int y = 0; y < s.height; ++y) {
    const unsigned char* row = image->ScanLine(y);
    for (int x = 0; x < s.width; ++x) s.grey[static_cast<size_t>(y) * s.width + x] = row[x * 3];
  }
  return s;
}

// The saved picture against the panorama the shots were cut from, read
// through the crop the run delivered and the trailer's angles: the mean grey
// difference over the covered pixels at the turn that fits best, and that
// turn (degrees).
double DifferenceFromPanorama(const SavedPanorama& s, const RoadOutcome& run, double* turn) {
  const double degree = roads::kDegree;
  double best = 1e9;
  for (int shift = -180; shift < 180; ++shift) {
    double sum = 0;
    int covered = 0;
    for (int y = 2; y < s.height; y += 5)
      for (int x = 3; x < s.width; x += 5) {
        const unsigned char got = s.grey[static_cast<size_t>(y) * s.width + x];
        if (got < 4) continue;
        const double lon = -run.hfov / 2 + (run.crop.left + x + 0.5) * run.hfov / run.width + shift;
        const double lat = s.pitch + s.vfov / 2 - (y + 0.5) * s.vfov / s.height;
        unsigned char truth[3];
        rtest::SamplePanorama(rtest::MoonPanorama(), lon * degree, lat * degree, truth);
        sum += std::abs(got - truth[0]);
        ++covered;
      }
    if (covered > s.width * s.height / 100 && sum / covered < best) {
      best = sum / covered;
      *turn = shift;
    }
  }
  return best;
}

// The save window's promise: the crop's pixels, and its angles in the trailer.
void ExpectSavedCrop(const SavedPanorama& s, const RoadOutcome& run) {
  const int w = run.crop.right - run.crop.left + 1, h = run.crop.bottom - run.crop.top + 1;
  EXPECT_EQ(s.width, w);
  EXPECT_EQ(s.height, h);
  ASSERT_TRUE(s.hasTrailer);
  const double vfov = h * run.vfov / run.height;
  EXPECT_NEAR(s.hfov, w * run.hfov / run.width, 1e-3);
  EXPECT_NEAR(s.vfov, vfov, 1e-3);
  EXPECT_NEAR(s.pitch, run.vfov / 2 + run.pitch - run.crop.top * run.vfov / run.height - vfov / 2, 1e-3);
}

// The roads' shots are only as true as their maker: where the maker puts a
// direction of the panorama must be where the projection library looks for
// it, for both lens laws, turned or not.
TEST(RoadShots, MakerAndLibraryPutADirectionOnTheSamePixel) {
  const struct {
    Lens lens;
    double fov, yaw, pitch, roll;
  } cases[] = {{Lens::Fisheye, 190, 0, 0, 0}, {Lens::Fisheye, 185, 120, 3, -2},
               {Lens::ConverterLens, 170, 0, 0, 0}, {Lens::ConverterLens, 175, 240, -2, 1.5}};
  for (const auto& c : cases) {
    ShotGeometry g{900, 600, 451, 298, 290, c.lens, c.fov, c.yaw, c.pitch, c.roll};
    const double directions[3][2] = {{c.yaw + 30, 20}, {c.yaw - 70, -45}, {c.yaw + 5, 75}};
    for (const auto& direction : directions) {
      double x, y, library[2];
      roads::PanoramaToShot(g, direction[0], direction[1], &x, &y);
      (c.lens == Lens::Fisheye ? panoToPhotoPoints_STCRyn : panoToPhotoPointsFER_STCRyn)(
          g.cx, g.cy, g.radius, g.width, g.height, g.lensFov, g.yaw, g.pitch, g.roll, direction, 1, library, 0);
      EXPECT_NEAR(x, library[0], 0.01) << c.fov << " at " << direction[0] << ", " << direction[1];
      EXPECT_NEAR(y, library[1], 0.01) << c.fov << " at " << direction[0] << ", " << direction[1];
    }
  }
}

class FisheyeRoads : public stitchertest::StitcherWindows {
 protected:
  void SetUp() override {
    StitcherWindows::SetUp();
    ASSERT_GT(rtest::MoonPanorama().width, 0) << "tests/data/moon_panorama.jpg";
    // Real runs through the real libraries: give a busy machine time.
    vcltest::SetModalDeadline(240000);
  }

  // The shot as a JPEG file, the way a camera hands it over.
  String ShotFile(const String& name, const ShotGeometry& g) {
    const rtest::Image image = roads::Shot(rtest::MoonPanorama(), g);
    struct Rows : JpegRowSource {
      const rtest::Image* image = nullptr;
      const std::uint8_t* Row(int y) override { return image->at(0, y); }
    } rows;
    rows.image = &image;
    JpegStream stream;
    EXPECT_TRUE(EncodeJpeg(image.width, image.height, 95, rows, stream));
    const String path = PathOf(name);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (!f) return path;
    std::fwrite(stream.data.get(), 1, stream.size, f);
    std::fclose(f);
    return path;
  }

  static ShotGeometry Geometry(Lens lens, double fov, double yaw, double pitch, double roll) {
    ShotGeometry g;
    g.width = 900;
    g.height = 600;
    g.cx = 450;
    g.cy = 300;
    g.radius = 290;
    g.lens = lens;
    g.lensFov = fov;
    g.yaw = yaw;
    g.pitch = pitch;
    g.roll = roll;
    return g;
  }

  // Holds what the run found against the shots' truth.
  static void ExpectFound(StitchingProject* project, const std::vector<ShotGeometry>& truth) {
    auto* fe = dynamic_cast<FEStitchingProject*>(project);
    ASSERT_NE(fe, nullptr);
    double fov = 0;
    ASSERT_TRUE(fe->GetFisheyeFOV(&fov));
    EXPECT_NEAR(fov, truth[0].lensFov, 1.0);
    std::printf("lens %.2f of %.0f", fov, truth[0].lensFov);
    // The converter lens's law never reaches the rim of its circle, so the
    // circle found on the picture's edge is a little small and the row of
    // shots closes a little past a full turn; the panorama maps that closing
    // turn onto 360 degrees, and so do the yaws here.
    double turn = 360;
    auto* three = dynamic_cast<ThreeFEStitchingProject*>(project);
    if (three && three->IsRaynox()) {
      ASSERT_TRUE(three->GetLoopClosingYaw(&turn));
      std::printf(", closing at %.2f", turn);
      EXPECT_NEAR(turn, 360, 6.0);
    }
    for (size_t i = 1; i < truth.size(); ++i) {
      Orientation o{};
      ASSERT_TRUE(fe->GetImageParameters(static_cast<int>(i), &o));
      std::printf("; shot %zu (%.2f, %.2f, %.2f) of (%.1f, %.1f, %.1f)", i, o.yaw, o.pitch, o.roll, truth[i].yaw,
                  truth[i].pitch, truth[i].roll);
      EXPECT_NEAR(Wrapped(o.yaw * 360 / turn - truth[i].yaw), 0, 0.5) << "shot " << i;
      EXPECT_NEAR(o.pitch, truth[i].pitch, 0.5) << "shot " << i;
      EXPECT_NEAR(o.roll, truth[i].roll, 0.5) << "shot " << i;
    }
    std::printf("\n");
  }

  // The saved file against the panorama: the picture lines up with the
  // panorama at the turn expected of its kind (degrees: where its middle
  // column looks, from the first shot's axis), and differs from it by
  // little more than the compression.
  static void ExpectPanoramaShown(const SavedPanorama& saved, const RoadOutcome& run, double expectedTurn) {
    double turn = 0;
    const double difference = DifferenceFromPanorama(saved, run, &turn);
    std::printf("saved %dx%d: mean difference %.1f at a turn of %.0f\n", saved.width, saved.height, difference, turn);
    EXPECT_LT(difference, 8.0);
    EXPECT_NEAR(Wrapped(turn - expectedTurn), 0, 1.0);
  }
};

TEST_F(FisheyeRoads, TwoShotsAutomaticallyCroppedAndSavedAsJpeg) {
  const std::vector<ShotGeometry> truth = {Geometry(Lens::Fisheye, 190, 0, 0, 0),
                                           Geometry(Lens::Fisheye, 190, 180, 0, 0)};
  RoadPlan plan;
  plan.number = 1;
  // Chosen in any order, loaded in name order.
  plan.shots = {ShotFile("b_back.jpg", truth[1]), ShotFile("a_front.jpg", truth[0])};
  plan.saveAs = PathOf("two.jpg");
  plan.cropTopDrag = 24;
  const RoadOutcome run = roads::TwoFisheyeRoad(plan);
  ASSERT_TRUE(run.saved);
  // The user's drag took rows off the top of the crop the run proposed.
  EXPECT_GT(run.crop.top, 0);
  EXPECT_EQ(run.hfov, 360);
  const SavedPanorama saved = ReadBack(plan.saveAs);
  ExpectSavedCrop(saved, run);
  ExpectFound(run.project, truth);
  // Two shots: the first shot's axis in the middle.
  ExpectPanoramaShown(saved, run, 0);
}

TEST_F(FisheyeRoads, OneShotWithItsLensTypedInSavedAsBmp) {
  const ShotGeometry truth = Geometry(Lens::Fisheye, 190, 0, 0, 0);
  RoadPlan plan;
  plan.number = 2;
  plan.shots = {ShotFile("shot.jpg", truth)};
  plan.saveAs = PathOf("one.bmp");
  plan.typedFov = 190;
  const RoadOutcome run = roads::OneFisheyeRoad(plan);
  ASSERT_TRUE(run.saved);
  double fov = 0;
  ASSERT_TRUE(dynamic_cast<FEStitchingProject*>(run.project)->GetFisheyeFOV(&fov));
  EXPECT_EQ(fov, 190);
  // One shot covers what its lens sees and no more.
  EXPECT_EQ(run.hfov, 190);
  const SavedPanorama saved = ReadBack(plan.saveAs);
  ExpectSavedCrop(saved, run);
  ExpectPanoramaShown(saved, run, 0);
}

TEST_F(FisheyeRoads, ThreeShotsAutomaticallySavedAsJpeg) {
  const std::vector<ShotGeometry> truth = {Geometry(Lens::Fisheye, 185, 0, 0, 0),
                                           Geometry(Lens::Fisheye, 185, 120, 0.5, 0),
                                           Geometry(Lens::Fisheye, 185, 240, -0.5, 0)};
  RoadPlan plan;
  plan.number = 3;
  plan.shots = {ShotFile("a.jpg", truth[0]), ShotFile("b.jpg", truth[1]), ShotFile("c.jpg", truth[2])};
  plan.saveAs = PathOf("three.jpg");
  plan.findPitch = true;
  const RoadOutcome run = roads::ThreeFisheyeRoad(plan);
  ASSERT_TRUE(run.saved);
  EXPECT_EQ(run.hfov, 360);
  const SavedPanorama saved = ReadBack(plan.saveAs);
  ExpectSavedCrop(saved, run);
  ExpectFound(run.project, truth);
  // A row of shots starts at the first shot's axis.
  ExpectPanoramaShown(saved, run, 180);
}

// The converter lens is stitched by hand: on every seam the script clicks
// four features where they truly lie on both shots.
TEST_F(FisheyeRoads, ThreeConverterLensShotsFromControlPointsSavedAsJpeg) {
  const std::vector<ShotGeometry> truth = {Geometry(Lens::ConverterLens, 175, 0, 0, 0),
                                           Geometry(Lens::ConverterLens, 175, 120, 0.5, 0),
                                           Geometry(Lens::ConverterLens, 175, 240, -0.5, 0)};
  RoadPlan plan;
  plan.number = 4;
  plan.shots = {ShotFile("a.jpg", truth[0]), ShotFile("b.jpg", truth[1]), ShotFile("c.jpg", truth[2])};
  plan.saveAs = PathOf("converter.jpg");
  plan.findPitch = true;
  plan.placePoints = [&truth](int step) {
    // How the control points window unwraps its shots: the project's circle,
    // the converter law at its own field of view, no turn.
    auto* project = dynamic_cast<FEStitchingProject*>(frmPointsSelection->Project());
    ASSERT_NE(project, nullptr);
    ShotGeometry seen = truth[0];
    ASSERT_TRUE(project->GetCircle(&seen.cx, &seen.cy, &seen.radius));
    seen.lensFov = 170;
    seen.yaw = seen.pitch = seen.roll = 0;
    const int shots[2] = {step, (step + 1) % 3};
    const double seam = truth[step].yaw + 60;
    const double features[4][2] = {{-3, 30}, {2, 0}, {-1, -30}, {4, 15}};
    for (const auto& f : features) {
      for (int side = 0; side < 2; ++side) {
        double x, y, lon, lat;
        roads::PanoramaToShot(truth[shots[side]], seam + f[0], f[1], &x, &y);
        roads::ShotToUnturned(seen, x, y, &lon, &lat);
        const PointsView& v = frmPointsSelection->View(side);
        roads::ClickPointsView(side, static_cast<int>(std::lround((lon + 180) * v.panoWidth / 360 - v.x0)),
                               static_cast<int>(std::lround((90 - lat) * v.panoHeight / 180 - v.y0)));
      }
    }
  };
  const RoadOutcome run = roads::ConverterLensRoad(plan);
  ASSERT_TRUE(run.saved);
  EXPECT_EQ(run.hfov, 360);
  const SavedPanorama saved = ReadBack(plan.saveAs);
  ExpectSavedCrop(saved, run);
  ExpectFound(run.project, truth);
  // A row of shots starts at the first shot's axis.
  ExpectPanoramaShown(saved, run, 180);
}

}  // namespace
