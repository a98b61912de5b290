// Fisheye runs through the real libraries, on shots cut out of a real
// panorama with known lens and orientations.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/project/FEStitchingProject.h"
#include "core/stitching/FEStitchingThreads.h"
#include "core/stitching/LibraryTable.h"
#include "core/stitching/StitchingThreadFactory.h"
#include "support/project_fixture.h"
#include "support/synthetic_shots.h"
#include "thread_runner.h"

using namespace ryn::stitcher;

namespace {

using rtest::Image;

// Shot size and lens circle for every shot here: the circle of radius 290 around (450, 300) stays
// inside the 900 by 600 frame, since 450 + 290 = 740 and 300 + 290 = 590.
constexpr int kW = 900, kH = 600;
constexpr double kCx = 450, kCy = 300, kRadius = 290;

// Mean absolute difference over the pixels both pictures cover.
double MeanDifference(const unsigned char* a, const unsigned char* b, const unsigned char* mask, size_t pixels,
                      int* covered) {
  double sum = 0;
  *covered = 0;
  for (size_t i = 0; i < pixels; ++i) {
    if (!mask[i]) continue;
    ++*covered;
    // Only the first byte of each three-byte pixel is compared, while the mask holds one byte per
    // pixel.
    sum += std::abs(a[i * 3] - b[i * 3]);
  }
  // With nothing covered the result is 1e9, so a check for a small difference fails instead of
  // dividing by zero.
  return *covered ? sum / *covered : 1e9;
}

class FEEndToEnd : public rtest::ProjectTest {
 protected:
  // A missing or unreadable data file fails every test up front, and the message names the file.
  void SetUp() override { ASSERT_GT(rtest::MoonPanorama().width, 0) << "tests/data/moon_panorama.jpg"; }
};

TEST_F(FEEndToEnd, SyntheticShotUnwrapsBackIntoItsPanorama) {
  // The shot maker must agree with the library's fisheye model, or every
  // other run here measures the maker rather than the thread.
  const Image& pano = rtest::MoonPanorama();
  // Lens 190 and orientation (30, 5, 3) are passed unchanged to the unwrap below, so the unwrap
  // should undo exactly what the shot maker did.
  const Image shot = rtest::FisheyeShot(pano, kW, kH, kCx, kCy, kRadius, 190, 30, 5, 3);
  const int Wp = pano.width, Hp = pano.height;
  std::vector<unsigned char> out(size_t(Wp) * Hp * 3), mask(size_t(Wp) * Hp);
  // The buffers are sized from the panorama, so w and h go in as that size.
  int w = Wp, h = Hp;
  ASSERT_TRUE(unwrapFE_STCRyn(shot.data(), kCx, kCy, kRadius, kW, kH, 190, 30, 5, 3, out.data(), &w, &h, mask.data(), 0,
                              nullptr, nullptr, nullptr));
  int covered = 0;
  const double difference = MeanDifference(out.data(), pano.data(), mask.data(), mask.size(), &covered);
  // At least a third of the panorama must be covered, and the first channel must differ by under 6
  // levels on average.
  EXPECT_GT(covered, Wp * Hp / 3);
  EXPECT_LT(difference, 6.0);
}

TEST_F(FEEndToEnd, TwoShotsOfAKnownPanoramaStitchWithTheirLensAndYaw) {
  const Image& pano = rtest::MoonPanorama();
  // The front shot looks straight ahead; the back shot is turned half round with a small tilt and
  // twist.
  const double trueFov = 190, trueYaw = 180, truePitch = 1.0, trueRoll = -2.0;
  TwoFEStitchingProject project;
  const std::string a = Picture("front", rtest::FisheyeShot(pano, kW, kH, kCx, kCy, kRadius, trueFov, 0, 0, 0));
  const std::string b =
      Picture("back", rtest::FisheyeShot(pano, kW, kH, kCx, kCy, kRadius, trueFov, trueYaw, truePitch, trueRoll));
  ASSERT_EQ(project.SetImage(a, a, 0), 0);
  ASSERT_EQ(project.SetImage(b, b, 1), 0);

  // The time is only printed, never checked.
  const auto start = std::chrono::steady_clock::now();
  const rtest::RunOutcome run = rtest::RunThread(CreateStitchingThread(&project, StitchStepCreate));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  double cx = 0, cy = 0, r = 0, fov = 0;
  Orientation found{};
  // The run stores its findings in the project. Only the lens and the second shot's yaw are
  // checked, within a degree each; the circle, pitch and roll are only printed.
  ASSERT_TRUE(project.GetCircle(&cx, &cy, &r));
  ASSERT_TRUE(project.GetFisheyeFOV(&fov));
  ASSERT_TRUE(project.GetImageParameters(1, &found));
  std::printf(
      "two shots %dx%d: %.2f s; circle (%.1f, %.1f, %.1f) of (%.0f, %.0f, %.0f); fov %.2f of %.0f; "
      "second shot (%.2f, %.2f, %.2f) of (%.0f, %.0f, %.0f)\n",
      kW, kH, seconds, cx, cy, r, kCx, kCy, kRadius, fov, trueFov, found.yaw, found.pitch, found.roll, trueYaw,
      truePitch, trueRoll);
  EXPECT_NEAR(fov, trueFov, 1.0);
  EXPECT_NEAR(found.yaw, trueYaw, 1.0);

  EXPECT_EQ(run.finishes, 1);
  EXPECT_FALSE(run.cancelled);
  ASSERT_TRUE(run.hadResult);
  // Two shots are expected to give the whole sphere, 360 by 180 degrees.
  EXPECT_EQ(run.hfov, 360);
  EXPECT_EQ(run.vfov, 180);
  EXPECT_TRUE(project.HasCrop());
}

TEST_F(FEEndToEnd, OneShotGivesTheWindowOfItsLens) {
  const Image& pano = rtest::MoonPanorama();
  OneFEStitchingProject project(false);
  const std::string a = Picture("shot", rtest::FisheyeShot(pano, kW, kH, kCx, kCy, kRadius, 180, 0, 0, 0));
  ASSERT_EQ(project.SetImage(a, a, 0), 0);
  // The circle and lens are set here rather than found by the run.
  project.SetCircle(kCx, kCy, kRadius);
  project.SetFisheyeFOV(180);
  const rtest::RunOutcome run = rtest::RunThread(CreateStitchingThread(&project, StitchStepCreate));
  ASSERT_TRUE(run.hadResult);
  int Wp = 0, Hp = 0;
  // Passing no source and no output asks only for the full panorama size. A 180-degree lens then
  // gives half that width and the full height.
  unwrapFE_STCRyn(nullptr, kCx, kCy, kRadius, kW, kH, 180, 0, 0, 0, nullptr, &Wp, &Hp, nullptr, 0, nullptr, nullptr,
                  nullptr);
  EXPECT_EQ(run.width, Wp / 2);
  EXPECT_EQ(run.height, Hp);
  EXPECT_EQ(run.hfov, 180);
  // Every covered pixel shows the panorama at its own direction: the result
  // is the panorama's window centred straight ahead.
  const int x0 = (Wp - run.width) / 2, y0 = (Hp - run.height) / 2;
  double sum = 0;
  int covered = 0;
  for (int y = 0; y < run.height; ++y)
    for (int x = 0; x < run.width; ++x) {
      const unsigned char got = run.result[(size_t(y) * run.width + x) * 3];
      // A zero first byte counts as uncovered.
      if (!got) continue;
      unsigned char expected[3];
      // Longitude runs from -pi at the left edge to pi at the right, and latitude from pi/2 at the
      // top to -pi/2 at the bottom. The column at Wp/2 therefore samples longitude 0.
      rtest::SamplePanorama(pano, 2 * 3.14159265358979 * (x0 + x) / Wp - 3.14159265358979,
                            3.14159265358979 / 2 - 3.14159265358979 * (y0 + y) / Hp, expected);
      sum += std::abs(got - expected[0]);
      ++covered;
    }
  EXPECT_GT(covered, run.width * run.height / 2);
  EXPECT_LT(sum / covered, 6.0);
}

TEST_F(FEEndToEnd, CancelStopsTheRealUnwrapAtItsNextRow) {
  // The window thread writes the terminate byte while the library polls it,
  // outside any synchronized call: under the thread sanitizer this is the
  // access that must be race-free.
  OneFEStitchingProject project(false);
  const std::string a =
      Picture("shot", rtest::FisheyeShot(rtest::MoonPanorama(), kW, kH, kCx, kCy, kRadius, 180, 0, 0, 0));
  ASSERT_EQ(project.SetImage(a, a, 0), 0);
  project.SetCircle(kCx, kCy, kRadius);
  project.SetFisheyeFOV(180);
  int lastShown = 0;
  // The progress callback keeps the last percentage shown. The test expects the run to end
  // cancelled once that percentage is above zero.
  const rtest::RunOutcome run = rtest::RunThread(
      CreateStitchingThread(&project, StitchStepCreate),
      [&](StitchingThread*, const std::string&, int percent) { lastShown = percent; }, std::chrono::milliseconds(-1),
      std::chrono::seconds(600), [&] { return lastShown > 0; });
  EXPECT_EQ(run.finishes, 1);
  EXPECT_TRUE(run.cancelled);
  EXPECT_FALSE(run.hadResult);
  EXPECT_TRUE(run.freed);
  // The cancel must land before the run reaches 70 percent.
  EXPECT_LT(lastShown, 70);
  // A cancelled run leaves no crop in the project.
  EXPECT_FALSE(project.HasCrop());
}

}  // namespace
