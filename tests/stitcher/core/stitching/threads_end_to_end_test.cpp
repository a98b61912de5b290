// Row, three-shot, annular and cube runs through the real libraries, on
// pictures cut out of a real panorama with known lens and orientations.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/project/CubicStitchingProject.h"
#include "core/project/FEStitchingProject.h"
#include "core/project/ORStitchingProject.h"
#include "core/project/OSStitchingProject.h"
#include "core/stitching/StitchingThread.h"
#include "core/stitching/StitchingThreadFactory.h"
#include "stitcherRyn.h"
#include "support/project_fixture.h"
#include "support/synthetic_shots.h"
#include "thread_runner.h"

using namespace ryn::stitcher;

namespace {

using rtest::Image;

constexpr double kPi = 3.14159265358979323846;

// How far a stitched result is from the panorama it was cut from: the mean
// difference of its covered pixels against the panorama at the directions
// its angles give them, at the best of 360 turns (a run places its first
// picture where it likes). Also gives that turn in degrees.
double DifferenceFromTruth(const rtest::RunOutcome& run, const Image& pano, double* turn) {
  double best = 1e9;
  for (int shift = 0; shift < 360; ++shift) {
    double sum = 0;
    int covered = 0;
    for (int y = 2; y < run.height; y += 7)
      for (int x = 3; x < run.width; x += 7) {
        const unsigned char got = run.result[(static_cast<size_t>(y) * run.width + x) * 3];
        if (!got) continue;
        unsigned char truth[3];
        const double lon = (x + 0.5) * run.hfov / run.width - 180 + shift;
        const double lat = run.pitch + run.vfov / 2 - (y + 0.5) * run.vfov / run.height;
        rtest::SamplePanorama(pano, lon * kPi / 180, lat * kPi / 180, truth);
        sum += std::abs(got - truth[0]);
        ++covered;
      }
    if (covered && sum / covered < best) {
      best = sum / covered;
      *turn = shift;
    }
  }
  return best;
}

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Prints every picture's yaw, pitch and roll of a row shot at even steps
// and gives how far the worst yaw is from its step after the first picture.
double WorstYawStepError(ORStitchingProject& project, int pictures, double step) {
  Orientation first{};
  project.GetImageParameters(0, &first);
  double worst = 0;
  for (int i = 0; i < pictures; ++i) {
    Orientation o{};
    EXPECT_TRUE(project.GetImageParameters(i, &o)) << "picture " << i;
    std::printf(" %.2f/%.2f/%.2f", o.yaw, o.pitch, o.roll);
    worst = std::max(worst, std::abs(o.yaw - first.yaw - step * i));
  }
  return worst;
}

class EndToEnd : public rtest::ProjectTest {
 protected:
  void SetUp() override { ASSERT_GT(pano_.width, 0) << "tests/data/moon_panorama.jpg"; }
  const Image& pano_ = rtest::MoonPanorama();
};

TEST_F(EndToEnd, RowOfEightOrdinaryPicturesFindsLensAndYaws) {
  const double trueFov = 65;
  StandardORStitchingProject project;
  for (int i = 0; i < 8; ++i) {
    const std::string path =
        Picture("row" + std::to_string(i), rtest::RectilinearShot(pano_, 400, 300, trueFov, 45.0 * i, 0, 0));
    ASSERT_EQ(project.SetImage(path, path, i), 0);
  }
  project.SetFullPanorama(true);
  const auto start = std::chrono::steady_clock::now();
  const rtest::RunOutcome run = rtest::RunThread(CreateStitchingThread(&project, StitchStepCreate));
  const double seconds = Seconds(start);

  double fov = 0, closing = 0;
  ASSERT_TRUE(project.GetLensHFOV(&fov));
  ASSERT_TRUE(project.GetLoopClosingYaw(&closing));
  std::printf("row of 8 ordinary 400x300: %.2f s; lens %.2f of %.0f; closing yaw %.2f of 360; yaws", seconds, fov,
              trueFov, closing);
  const double worst = WorstYawStepError(project, 8, 45.0);
  ASSERT_TRUE(run.hadResult);
  double turn = 0;
  const double difference = DifferenceFromTruth(run, pano_, &turn);
  std::printf("; result %dx%d, vfov %.2f, pitch %.2f, mean difference %.1f\n", run.width, run.height, run.vfov,
              run.pitch, difference);
  EXPECT_NEAR(fov, trueFov, 2.0);
  EXPECT_LT(worst, 2.0);
  EXPECT_NEAR(closing, 360, 3.0);
  EXPECT_EQ(run.hfov, 360);
  EXPECT_LT(difference, 20.0);
}

// Full turns shot by hand: every picture a little pitched and rolled
// against the others. The pairs alone settle on a narrow lens whose chain
// falls short of the turn; the pitch search, which the settings recommend
// for shots taken without a tripod, is what brings such a row round.
class HandHeldRow : public EndToEnd {
 protected:
  static constexpr double kTrueFov = 60;
  static constexpr double kPitches[8] = {0, 1, -0.5, 0.5, -1, 0.75, -0.25, 0.5};
  static constexpr double kRolls[8] = {0, -0.5, 1, 0.5, -1, 0.25, 0.75, -0.5};

  // 8 pictures of a 60° lens, 45° apart.
  void Shoot(StandardORStitchingProject& project, double firstYaw, double tilt, double rolled = 1) {
    for (int i = 0; i < 8; ++i) {
      const std::string path =
          Picture("hand" + std::to_string(i), rtest::RectilinearShot(pano_, 400, 300, kTrueFov, firstYaw + 45.0 * i,
                                                                     tilt * kPitches[i], rolled * kRolls[i]));
      ASSERT_EQ(project.SetImage(path, path, i), 0);
    }
    project.SetFullPanorama(true);
  }
};

TEST_F(HandHeldRow, OfFourFisheyePicturesClosesItsTurnWithTheLensOfTheShots) {
  const double trueFov = 150;
  SigmaORStitchingProject project(false);
  for (int i = 0; i < 4; ++i) {
    const Image shot = rtest::FisheyeShot(pano_, 600, 600, 300, 300, 290, trueFov, 90.0 * i, kPitches[i], kRolls[i]);
    const std::string path = Picture("fe" + std::to_string(i), shot);
    ASSERT_EQ(project.SetImage(path, path, i), 0);
  }
  project.SetFullPanorama(true);
  project.SetCircle(300, 300, 290);
  project.SetFindPitch(true);
  const rtest::RunOutcome run = rtest::RunThread(CreateStitchingThread(&project, StitchStepCreate));

  double fov = 0, closing = 0;
  ASSERT_TRUE(project.GetLensHFOV(&fov));
  ASSERT_TRUE(project.GetLoopClosingYaw(&closing));
  std::printf("row of 4 fisheye shot by hand 600x600: lens %.2f of %.0f; closing yaw %.2f of 360; yaws", fov, trueFov,
              closing);
  const double worst = WorstYawStepError(project, 4, 90.0);
  std::printf("\n");
  ASSERT_TRUE(run.hadResult);
  EXPECT_NEAR(fov, trueFov, 2.0);
  EXPECT_LT(worst, 2.0);
  // Four pairs, each within two of the search's quarter-degree yaw steps.
  EXPECT_NEAR(closing, 360, 2.0);
  EXPECT_EQ(run.hfov, 360);
}

TEST_F(HandHeldRow, ClosesItsTurnWithTheLensOfTheShots) {
  StandardORStitchingProject project;
  Shoot(project, 45, 1);
  project.SetFindPitch(true);
  const auto start = std::chrono::steady_clock::now();
  const rtest::RunOutcome run = rtest::RunThread(CreateStitchingThread(&project, StitchStepCreate));
  const double seconds = Seconds(start);

  double fov = 0, closing = 0;
  ASSERT_TRUE(project.GetLensHFOV(&fov));
  ASSERT_TRUE(project.GetLoopClosingYaw(&closing));
  std::printf("row of 8 shot by hand 400x300: %.2f s; lens %.2f of %.0f; closing yaw %.2f of 360; yaws", seconds, fov,
              kTrueFov, closing);
  const double worst = WorstYawStepError(project, 8, 45.0);
  std::printf("\n");
  ASSERT_TRUE(run.hadResult);
  EXPECT_NEAR(fov, kTrueFov, 2.0);
  // Fine tuning moves each yaw by whole grid steps after the search.
  EXPECT_LE(worst, 2.0);
  // Eight pairs, each within two of the search's half-degree yaw steps.
  EXPECT_NEAR(closing, 360, 8.0);
  EXPECT_EQ(run.hfov, 360);
}

// Tilted twice as much, the shots fool the lens scan as well: no lens the
// run knows closes the turn, so nothing is delivered and the user is asked
// for control points instead. The matches and the lens go with the
// parameters, so that a second run starts afresh.
TEST_F(HandHeldRow, ThatNoKnownLensClosesEndsWithoutParameters) {
  StandardORStitchingProject project;
  Shoot(project, 90, 2);
  const rtest::RunOutcome run = rtest::RunThread(CreateStitchingThread(&project, StitchStepCreate));
  EXPECT_EQ(run.finishes, 1);
  EXPECT_FALSE(run.cancelled);
  EXPECT_FALSE(run.hadResult);
  EXPECT_FALSE(project.HasAllMatches());
  EXPECT_FALSE(project.HasLensHFOV());
  EXPECT_FALSE(project.HasAllImageParameters());
  EXPECT_FALSE(project.GetLoopClosingYaw(nullptr));
}

// "Find Pitch values" reaches the search. The shots are pitched only (up to
// 1.3 degrees either way, alternately up and down), the lens is forced to
// theirs and the roll search is off, so the pitch is all there is to find.
// Ticked, picture 1 gets the pitch it was shot with and the row's ups and
// downs are found from picture to picture (the search's half-degree grid
// and its chain wander a little further along the row); left off, the row
// is searched level and no search of the run frees the pitch behind the
// user's back. Fine tuning is off so that the search's own answer shows,
// and the searched row is taken as a partial one for the same reason: a
// full turn's pitches are fitted again to close it, and where its pictures
// meet elsewhere than its matches say (here the matching pairs pictures 4
// and 5 on false matches, 6 degrees off), it is searched again from there.
TEST_F(HandHeldRow, FindsThePitchOfItsShotsOnlyWhenAsked) {
  constexpr double kTilt = 1.3;
  for (const bool findPitch : {true, false}) {
    SCOPED_TRACE(findPitch ? "pitch searched" : "pitch left off");
    StandardORStitchingProject project;
    Shoot(project, 45, kTilt, 0);
    project.SetFullPanorama(!findPitch);
    project.SetForceLens(true, project.HFOVToFocalLength(kTrueFov));
    project.SetFindRoll(false);
    project.SetApplyFineTuning(false);
    project.SetFindPitch(findPitch);
    const rtest::RunOutcome run = rtest::RunThread(CreateStitchingThread(&project, 0));
    EXPECT_FALSE(run.cancelled);
    ASSERT_TRUE(project.HasAllImageParameters());
    std::printf("row of 8 pitched by up to %.1f, pitch %s: pitches", kTilt, findPitch ? "searched" : "left off");
    std::vector<double> found(8);
    for (int i = 0; i < 8; ++i) {
      Orientation o{};
      project.GetImageParameters(i, &o);
      found[i] = o.pitch;
      std::printf(" %.2f (shot %.2f)", o.pitch, kTilt * kPitches[i]);
    }
    std::printf("\n");
    if (!findPitch) {
      for (int i = 0; i < 8; ++i) EXPECT_EQ(found[i], 0) << "picture " << i;
      continue;
    }
    EXPECT_NEAR(found[1] - found[0], kTilt * (kPitches[1] - kPitches[0]), 0.5);
    int followed = 0;
    for (int i = 1; i < 8; ++i) {
      const double shotStep = kPitches[i] - kPitches[i - 1], foundStep = found[i] - found[i - 1];
      followed += (shotStep > 0 && foundStep > 0) || (shotStep < 0 && foundStep < 0);
    }
    EXPECT_GE(followed, 6) << "of 7 steps from picture to picture";
  }
}

TEST_F(EndToEnd, RowOfFourFisheyePicturesFindsLensAndYaws) {
  const double trueFov = 150;
  SigmaORStitchingProject project(false);
  for (int i = 0; i < 4; ++i) {
    const std::string path =
        Picture("fe" + std::to_string(i), rtest::FisheyeShot(pano_, 600, 600, 300, 300, 290, trueFov, 90.0 * i, 0, 0));
    ASSERT_EQ(project.SetImage(path, path, i), 0);
  }
  project.SetFullPanorama(true);
  // The circle as the user confirms it in the circle window: detection of
  // a circle that may leave the frame is not what this run measures.
  project.SetCircle(300, 300, 290);
  const auto start = std::chrono::steady_clock::now();
  const rtest::RunOutcome run = rtest::RunThread(CreateStitchingThread(&project, StitchStepCreate));
  const double seconds = Seconds(start);

  double fov = 0, closing = 0, cx = 0, cy = 0, r = 0;
  project.GetCircle(&cx, &cy, &r);
  ASSERT_TRUE(project.GetLensHFOV(&fov));
  ASSERT_TRUE(project.GetLoopClosingYaw(&closing));
  std::printf(
      "row of 4 fisheye 600x600: %.2f s; circle (%.1f, %.1f, %.1f) of (300, 300, 290); lens %.2f of %.0f; "
      "closing yaw %.2f of 360; yaws",
      seconds, cx, cy, r, fov, trueFov, closing);
  const double worst = WorstYawStepError(project, 4, 90.0);
  ASSERT_TRUE(run.hadResult);
  double turn = 0;
  const double difference = DifferenceFromTruth(run, pano_, &turn);
  std::printf("; result %dx%d, vfov %.2f, pitch %.2f, mean difference %.1f\n", run.width, run.height, run.vfov,
              run.pitch, difference);
  EXPECT_NEAR(fov, trueFov, 2.0);
  EXPECT_LT(worst, 2.0);
  EXPECT_NEAR(closing, 360, 3.0);
  EXPECT_LT(difference, 20.0);
}

TEST_F(EndToEnd, ThreeFisheyeShotsFindLensAndYaws) {
  const double trueFov = 190;
  ThreeFEStitchingProject project(false);
  const double yaws[3] = {0, 120, 240};
  for (int i = 0; i < 3; ++i) {
    const std::string path =
        Picture("shot" + std::to_string(i), rtest::FisheyeShot(pano_, 900, 600, 450, 300, 290, trueFov, yaws[i], 0, 0));
    ASSERT_EQ(project.SetImage(path, path, i), 0);
  }
  const auto start = std::chrono::steady_clock::now();
  const rtest::RunOutcome run = rtest::RunThread(CreateStitchingThread(&project, StitchStepCreate));
  const double seconds = Seconds(start);

  double fov = 0, cx, cy, r;
  ASSERT_TRUE(project.GetCircle(&cx, &cy, &r));
  ASSERT_TRUE(project.GetFisheyeFOV(&fov));
  Orientation o[3]{};
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(project.GetImageParameters(i, &o[i]));
  ASSERT_TRUE(run.hadResult);
  double turn = 0;
  const double difference = DifferenceFromTruth(run, pano_, &turn);
  std::printf(
      "three fisheye 900x600: %.2f s; circle (%.1f, %.1f, %.1f) of (450, 300, 290); fov %.2f of %.0f; "
      "yaws %.2f, %.2f (pitch %.2f, %.2f, roll %.2f, %.2f) of 120, 240; result %dx%d, mean difference %.1f\n",
      seconds, cx, cy, r, fov, trueFov, o[1].yaw, o[2].yaw, o[1].pitch, o[2].pitch, o[1].roll, o[2].roll, run.width,
      run.height, difference);
  EXPECT_NEAR(fov, trueFov, 2.0);
  EXPECT_NEAR(o[1].yaw, 120, 1.5);
  EXPECT_NEAR(o[2].yaw, 240, 1.5);
  EXPECT_EQ(run.hfov, 360);
  EXPECT_LT(difference, 20.0);
}

TEST_F(EndToEnd, AnnularPictureUnwrapsIntoItsBandOfThePanorama) {
  // Optic 0: the rim looks 44° up, the centre 88° down (132° over the radius).
  const double cx = 400, cy = 400, radius = 380;
  OSStitchingProject project(0);
  const std::string path = Picture("ring", rtest::AnnularPicture(pano_, 800, 800, cx, cy, radius, 44, 132));
  ASSERT_EQ(project.SetImage(path, path, 0), 0);
  const auto start = std::chrono::steady_clock::now();
  const rtest::RunOutcome run = rtest::RunThread(CreateStitchingThread(&project, StitchStepCreate));
  const double seconds = Seconds(start);

  double d[4];
  ASSERT_TRUE(project.GetDonut(&d[0], &d[1], &d[2], &d[3]));
  ASSERT_TRUE(run.hadResult);
  double turn = 0;
  const double difference = DifferenceFromTruth(run, pano_, &turn);
  std::printf(
      "annular 800x800: %.2f s; ring (%.1f, %.1f, %.1f) of (%.0f, %.0f, %.0f); strip %dx%d, vfov %.1f, "
      "pitch %.1f; mean difference %.1f at a turn of %.0f\n",
      seconds, d[0], d[1], d[2], cx, cy, radius, run.width, run.height, run.vfov, run.pitch, difference, turn);
  EXPECT_NEAR(d[0], cx, 3);
  EXPECT_NEAR(d[1], cy, 3);
  EXPECT_NEAR(d[2], radius, 6);
  EXPECT_EQ(run.hfov, 360);
  EXPECT_EQ(run.pitch, -22.0);
  EXPECT_LT(difference, 20.0);
  EXPECT_TRUE(project.HasCrop());
}

TEST_F(EndToEnd, SixCubeFacesProjectBackIntoThePanorama) {
  CubicStitchingProject project;
  int size = 0;
  getCubicFace_STCRyn(pano_.data(), pano_.width, pano_.height, 360, 180, 0, 0, nullptr, &size, 0, 0, 0);
  ASSERT_GT(size, 0);
  for (int face = 0; face < 6; ++face) {
    Image image(size, size);
    getCubicFace_STCRyn(pano_.data(), pano_.width, pano_.height, 360, 180, 0, face, image.data(), &size, 0, 0, 0);
    const std::string path = Picture("face" + std::to_string(face), image);
    ASSERT_EQ(project.SetImage(path, path, face), 0);
  }
  project.SetFocalLength(18);  // 90° faces
  const auto start = std::chrono::steady_clock::now();
  const rtest::RunOutcome run = rtest::RunThread(CreateStitchingThread(&project, StitchStepCreate));
  const double seconds = Seconds(start);
  ASSERT_TRUE(run.hadResult);
  double turn = 0;
  const double difference = DifferenceFromTruth(run, pano_, &turn);
  std::printf("six cube faces %dx%d: %.2f s; panorama %dx%d; mean difference %.1f at a turn of %.0f\n", size, size,
              seconds, run.width, run.height, difference, turn);
  EXPECT_EQ(run.vfov, 180);
  EXPECT_LT(difference, 10.0);
  EXPECT_NEAR(turn, 0, 1);
}

}  // namespace
