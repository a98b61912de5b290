// Runs from control points through the real libraries, at every size the
// resize window offers for a photographer's pictures: the points are those
// the control points window hands over when the user clicks each feature
// where it truly shows, so whatever the run finds can be held against the
// lens and the aims the shots were taken with.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/project/FEStitchingProject.h"
#include "core/project/ORStitchingProject.h"
#include "core/stitching/StitchingThreadFactory.h"
#include "stitcherRyn.h"
#include "support/project_fixture.h"
#include "thread_runner.h"

using namespace ryn::stitcher;

// Named, as the files of this program are compiled in batches.
namespace controlpoints {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180;
// The resize window's presets.
constexpr double kPresets[4] = {1.0, 0.75, 0.5, 0.25};

double Wrapped(double degrees) { return std::remainder(degrees, 360.0); }

// A view position of the control points window: its zoomed panorama has
// `columns` columns round the turn, and a click lands on one of them.
double OnViewGrid(double degrees, int columns) {
  const double step = 360.0 / columns;
  return std::round(degrees / step) * step;
}

class ControlPointsAtEverySize : public rtest::ProjectTest {
 protected:
  // Grey pictures: the searches read only the points, and the panorama
  // stage, which reads the pixels, is the same for any run with parameters.
  std::string FlatPicture(int width, int height) {
    return Picture("flat" + std::to_string(width), rtest::Image(width, height, 3, 90));
  }
};

// Eight pictures of a 60 degree lens taken by hand round a full turn, each
// a few tenths of a degree off level; four features clicked in every
// overlap. The pitch search is off, as the settings leave it, so the row is
// placed level and its pairs alone favour a lens of a few degrees more,
// whose turn the run closes; fine tuning is off, as it compares the
// pictures' pixels, which these are not.
TEST_F(ControlPointsAtEverySize, RowOfEightFindsItsLensAndClosesItsTurn) {
  const double pitches[8] = {0.24, -0.36, 0.09, 0.45, -0.18, 0.0, -0.45, 0.3};
  const double rolls[8] = {-0.15, 0.21, 0.36, -0.3, 0.06, -0.24, 0.12, 0.3};
  const double features[4][2] = {{-6, 12}, {6, -12}, {-3, -5}, {4, 8}};  // from the seam, degrees
  for (const double factor : kPresets) {
    const int W = static_cast<int>(2400 * factor + 0.5), H = static_cast<int>(1800 * factor + 0.5);
    SCOPED_TRACE(std::to_string(W) + " x " + std::to_string(H));
    StandardORStitchingProject project;
    const std::string flat = FlatPicture(W, H);
    for (int i = 0; i < 8; ++i) ASSERT_EQ(project.SetImage(flat, flat, i), 0);
    project.SetFullPanorama(true);
    project.SetApplyFineTuning(false);

    // The window shows each picture unwrapped with a 60 degree lens and no
    // turn, 8000 columns round the zoomed panorama.
    project.ClearMatches();
    for (int step = 0; step < 8; ++step) {
      std::vector<MatchPoint> sides[2];
      for (const auto& f : features) {
        for (int side = 0; side < 2; ++side) {
          const int picture = (step + side) % 8;
          // The feature, as seen from this picture's aim (the first picture
          // is met again a whole turn on).
          const double world[2] = {45.0 * step + 22.5 + f[0] - (picture < step ? 360 : 0), f[1]};
          double pixel[2], seen[2];
          unwrapORToPhotoPoints_STCRyn(60, 45.0 * picture, pitches[picture], rolls[picture], world, 1, W, H, pixel, 0);
          photoORToUnwrapPoints_STCRyn(W, H, 60, 0, 0, 0, pixel, 0, seen, 1);
          const double clicked[2] = {OnViewGrid(seen[0] / kDegree, 8000), OnViewGrid(seen[1] / kDegree, 8000)};
          unwrapORToPhotoPoints_STCRyn(60, 0, 0, 0, clicked, 1, W, H, pixel, 0);
          sides[side].push_back({pixel[0], pixel[1]});
        }
      }
      project.SetMatches(step, sides[0].data(), 4, sides[1].data(), 4);
    }
    project.SetMatchesPlacedByHand();
    const rtest::RunOutcome run = rtest::RunThread(CreateStitchingThread(&project, 0));

    EXPECT_FALSE(run.cancelled);
    ASSERT_TRUE(project.HasAllImageParameters());
    double lens = 0, closing = 0;
    ASSERT_TRUE(project.GetLensHFOV(&lens));
    ASSERT_TRUE(project.GetLoopClosingYaw(&closing));
    std::printf("control points on 8 pictures of %d x %d: lens %.2f of 60, turn closing at %.2f\n", W, H, lens,
                closing);
    EXPECT_NEAR(lens, 60, 1.0);
    EXPECT_NEAR(closing, 360, 4.0);
    for (int i = 0; i < 8; ++i) {
      Orientation o{};
      ASSERT_TRUE(project.GetImageParameters(i, &o));
      EXPECT_NEAR(o.yaw * 360 / closing, 45.0 * i, 1.0) << "picture " << i;
    }
  }
}

// Three 185 degree shots 120 degrees apart and two 195 degree shots back to
// back, 4000 x 2667 as the camera gives them and at the recommended quarter:
// four features clicked on every seam, on views unwrapped as the window
// unwraps them (a 185 degree lens, no turn, 4000 columns round the zoomed
// panorama).
TEST_F(ControlPointsAtEverySize, FisheyeShotsFindTheirLensAndTurns) {
  struct Case {
    int shots;
    double lens;
    double factor;
  };
  const Case cases[] = {{3, 185, 1.0}, {3, 185, 0.25}, {2, 195, 1.0}, {2, 195, 0.25}};
  const double pitches[3] = {0, 0.5, -0.5};
  const double features[4][2] = {{-6, 30}, {5, -20}, {-2, 0}, {8, 45}};  // from the seam, degrees
  for (const Case& c : cases) {
    const int W = static_cast<int>(4000 * c.factor + 0.5), H = static_cast<int>(2667 * c.factor + 0.5);
    const double R = (2667 / 2.0 - 10) * c.factor, cx = W / 2.0, cy = H / 2.0;
    SCOPED_TRACE(std::to_string(c.shots) + " shots of " + std::to_string(W) + " x " + std::to_string(H));
    std::unique_ptr<FEStitchingProject> project;
    if (c.shots == 3) project = std::make_unique<ThreeFEStitchingProject>(false);
    else project = std::make_unique<TwoFEStitchingProject>();
    const std::string flat = FlatPicture(W, H);
    for (int i = 0; i < c.shots; ++i) ASSERT_EQ(project->SetImage(flat, flat, i), 0);
    project->SetCircle(cx, cy, R);
    const double aim = 360.0 / c.shots;
    auto pitch = [&](int shot) { return c.shots == 3 ? pitches[shot] : 0.0; };

    std::vector<MatchPoint> lists[6];
    for (int step = 0; step < c.shots; ++step) {
      const double seam = aim * step + (c.shots == 3 ? 60 : 90);
      for (const auto& f : features) {
        for (int side = 0; side < 2; ++side) {
          const int shot = (step + side) % c.shots;
          // Two shots overlap by 15 degrees only: their features lie closer.
          const double world[2] = {seam + f[0] * (c.shots == 3 ? 1 : 0.5), f[1]};
          double pixel[2];
          panoToPhotoPoints_STCRyn(cx, cy, R, W, H, c.lens, aim * shot, pitch(shot), 0, world, 1, pixel, 0);
          // Where the window shows that pixel: the equidistant law of a 185
          // degree lens, read backwards.
          const double dx = pixel[0] - cx, dy = pixel[1] - cy;
          const double theta = std::hypot(dx, dy) / R * 92.5 * kDegree, alpha = std::atan2(-dy, dx);
          const double u = std::sin(theta) * std::cos(alpha), v = std::sin(theta) * std::sin(alpha);
          const double clicked[2] = {OnViewGrid(std::atan2(u, std::cos(theta)) / kDegree, 4000),
                                     OnViewGrid(std::asin(v) / kDegree, 4000)};
          panoToPhotoPoints_STCRyn(cx, cy, R, W, H, 185, 0, 0, 0, clicked, 1, pixel, 0);
          lists[2 * step + side].push_back({pixel[0], pixel[1]});
        }
      }
    }
    if (c.shots == 3)
      static_cast<ThreeFEStitchingProject*>(project.get())
          ->SetControlPoints(lists[0].data(), 4, lists[1].data(), 4, lists[2].data(), 4, lists[3].data(), 4,
                             lists[4].data(), 4, lists[5].data(), 4);
    else
      static_cast<TwoFEStitchingProject*>(project.get())
          ->SetControlPoints(lists[0].data(), 4, lists[1].data(), 4, lists[2].data(), 4, lists[3].data(), 4);
    const rtest::RunOutcome run = rtest::RunThread(CreateStitchingThread(project.get(), 0));

    EXPECT_FALSE(run.cancelled);
    ASSERT_TRUE(project->HasAllImageParameters());
    double fov = 0;
    ASSERT_TRUE(project->GetFisheyeFOV(&fov));
    EXPECT_NEAR(fov, c.lens, 1.0);
    for (int i = 0; i < c.shots; ++i) {
      Orientation o{};
      ASSERT_TRUE(project->GetImageParameters(i, &o));
      EXPECT_NEAR(Wrapped(o.yaw - aim * i), 0, 0.5) << "shot " << i;
      EXPECT_NEAR(o.pitch, pitch(i), 0.5) << "shot " << i;
      EXPECT_NEAR(o.roll, 0, 0.5) << "shot " << i;
    }
  }
}

}  // namespace controlpoints
