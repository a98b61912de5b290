/*
 * Checks the orientation tuner and the shift scorer on synthetic data. A lazily built trio of
 * pictures cut from one noise scene feeds three tuneOR_STCRyn tests: recovering a displaced middle
 * picture, running without a right picture, and honouring a cancel flag set before the call. A
 * progress recorder collects the percentages each call reports. The last test checks that the
 * batched compareShifted scores match compareRenders for every shift pair.
 */
#include "stitcherRyn.h"

#include "rectilinear_fixtures.h"
#include "tuning_renders.h"
#include "support/progress_recorder.h"
#include "support/synthetic_images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using Recorder = rtest::ProgressRecorder;

// Three neighbouring photographs of one textured scene, 40 degrees apart.
struct Trio {
  static constexpr int W = 240, H = 180;
  static constexpr double hfov = 60;
  rtest::Image scene = rtest::noiseImage(2000, 1000, 21, 3);
  // Only yaw differs between the three, so the true middle orientation is all zeros and the right
  // yaw is 40.
  RynOrientation truth[3] = {{-40, 0, 0}, {0, 0, 0}, {40, 0, 0}};
  rtest::Image pictures[3];
  Trio() {
    for (int i = 0; i < 3; ++i) pictures[i] = rtest::cutPicture(scene, W, H, hfov, truth[i]);
  }
};

const Trio& trio() {
  // Built once on first use and then shared, so the scene and its three cuts are not rebuilt for
  // each test.
  static const Trio t;
  return t;
}

TEST(RectilinearTune, BringsAMisplacedMiddlePictureBackIntoLine) {
  const Trio& t = trio();
  // The middle is off by 1 degree of yaw, -0.6 of pitch and 0.6 of roll, and the right is 1.5
  // degrees of yaw off, all inside the tolerances checked below.
  RynOrientation o[3] = {t.truth[0], {1.0, -0.6, 0.6}, {41.5, 0, 0}};
  // Kept copy, used below to prove the tuner leaves its input array unchanged.
  const RynOrientation given[3] = {o[0], o[1], o[2]};
  RynOrientation middle{};
  double rightYaw = 0;
  Recorder rec;
  tuneOR_STCRyn(t.pictures[0].data(), t.pictures[1].data(), t.pictures[2].data(), Trio::W, Trio::H,
                0.5, 0.5, Trio::hfov, o, &middle, &rightYaw, &Recorder::call, &rec, nullptr);
  EXPECT_NEAR(middle.yaw, 0, 0.5);
  EXPECT_NEAR(middle.pitch, 0, 0.3);
  EXPECT_NEAR(middle.roll, 0, 0.6);
  EXPECT_NEAR(rightYaw, 40, 0.5);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(o[i].yaw, given[i].yaw);
    EXPECT_EQ(o[i].pitch, given[i].pitch);
    EXPECT_EQ(o[i].roll, given[i].roll);
  }
  // One report per yaw step of every (roll, pitch): 13 x 13 x 13, ending at 100.
  EXPECT_EQ(rec.percents.size(), 13u * 13 * 13);
  // Percentages must never go down from one report to the next.
  EXPECT_TRUE(std::is_sorted(rec.percents.begin(), rec.percents.end()));
  EXPECT_EQ(rec.percents.back(), 100);
}

TEST(RectilinearTune, WithoutRightPictureTheRightYawIsTheFirstCandidate) {
  const Trio& t = trio();
  RynOrientation o[3] = {t.truth[0], {0.5, 0, 0}, {77, 0, 0}};
  RynOrientation middle{};
  double rightYaw = 0;
  tuneOR_STCRyn(t.pictures[0].data(), t.pictures[1].data(), nullptr, Trio::W, Trio::H, 0.5, 0.5,
                Trio::hfov, o, &middle, &rightYaw, nullptr, nullptr, nullptr);
  EXPECT_NEAR(middle.yaw, 0, 0.5);
  // With no right picture, the expected right yaw is the middle's given yaw of 0.5 minus 3.
  EXPECT_DOUBLE_EQ(rightYaw, 0.5 - 3.0);
}

TEST(RectilinearTune, CancelledBeforeAnyCandidateKeepsTheGivenOrientations) {
  const Trio& t = trio();
  RynOrientation o[3] = {t.truth[0], {1.0, -0.6, 0.6}, {41.5, 0, 0}};
  RynOrientation middle{};
  double rightYaw = 0;
  // The flag is already set when the call starts, so no candidate is scored and no progress is
  // reported.
  const unsigned char cancel = 1;
  Recorder rec;
  tuneOR_STCRyn(t.pictures[0].data(), t.pictures[1].data(), t.pictures[2].data(), Trio::W, Trio::H,
                0.5, 0.5, Trio::hfov, o, &middle, &rightYaw, &Recorder::call, &rec, &cancel);
  EXPECT_TRUE(rec.percents.empty());
  EXPECT_EQ(middle.yaw, 1.0);
  EXPECT_EQ(middle.pitch, -0.6);
  EXPECT_EQ(middle.roll, 0.6);
  EXPECT_EQ(rightYaw, 41.5);
}

// A render covering the box [x0, x1) x [y0, y1) of the preview with noise,
// some pixels left uncovered, and nothing elsewhere.
stitcherRyn::GreyRender NoiseRender(int x0, int y0, int x1, int y1, unsigned seed) {
  stitcherRyn::GreyRender r;
  r.covered.assign(stitcherRyn::kPreviewW * stitcherRyn::kPreviewH, 0);
  r.grey.assign(r.covered.size(), 0);
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> grey(0, 255), hole(0, 9);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      // hole yields 0 about one time in ten, leaving that pixel uncovered; grey is drawn only for
      // covered pixels.
      if (!hole(rng)) continue;
      r.covered[y * stitcherRyn::kPreviewW + x] = 1;
      r.grey[y * stitcherRyn::kPreviewW + x] = static_cast<uint8_t>(grey(rng));
    }
  // The box spans the whole rectangle, holes included.
  r.x0 = x0, r.y0 = y0, r.x1 = x1, r.y1 = y1;
  return r;
}

TEST(RectilinearTune, SharedShiftSumsScoreEveryPairAsItsOwnComparison) {
  // Windows in the middle and at the preview's left edge; shifts that clip
  // at the window, at the preview's edge and at the bounding boxes, and
  // pairs that share nothing.
  const struct {
    stitcherRyn::Window win;
    int ax0, bx0;
  } cases[] = {{{400, 170, 600, 330}, 410, 460}, {{0, 100, 190, 260}, 0, 30}};
  const std::vector<int> shiftsA = {-8, -3, 0, 1, 4, 8};
  // Shifts of -250 and 300 move b clear of the window, giving pairs with no overlap.
  const std::vector<int> shiftsB = {-250, -12, -5, 0, 2, 5, 9, 300};
  for (const auto& c : cases) {
    const auto a = NoiseRender(c.ax0, c.win.y0 + 3, c.ax0 + 150, c.win.y1 - 10, 1);
    const auto b = NoiseRender(c.bx0, c.win.y0, c.bx0 + 140, c.win.y1 - 2, 2);
    // Filled with -1 so that any entry compareShifted never writes fails the comparison.
    std::vector<double> shared(shiftsA.size() * shiftsB.size(), -1.0);
    stitcherRyn::ShiftSums sums;
    // Results are row-major: entry i * shiftsB.size() + j holds the score for shiftsA[i] against
    // shiftsB[j].
    stitcherRyn::compareShifted(a, shiftsA, b, shiftsB, c.win, sums, shared.data());
    for (size_t i = 0; i < shiftsA.size(); ++i)
      for (size_t j = 0; j < shiftsB.size(); ++j)
        EXPECT_EQ(shared[i * shiftsB.size() + j], stitcherRyn::compareRenders(a, shiftsA[i], b, shiftsB[j], c.win))
            << "window at " << c.win.x0 << ", shifts " << shiftsA[i] << " and " << shiftsB[j];
  }
}

}  // namespace
