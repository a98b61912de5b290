#include "stitcherRyn.h"

#include "rectilinear_fixtures.h"
#include "support/progress_recorder.h"
#include "support/synthetic_images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using Recorder = rtest::ProgressRecorder;

// Three neighbouring photographs of one textured scene, 40 degrees apart.
struct Trio {
  static constexpr int W = 240, H = 180;
  static constexpr double hfov = 60;
  rtest::Image scene = rtest::noiseImage(2000, 1000, 21, 3);
  RynOrientation truth[3] = {{-40, 0, 0}, {0, 0, 0}, {40, 0, 0}};
  rtest::Image pictures[3];
  Trio() {
    for (int i = 0; i < 3; ++i) pictures[i] = rtest::cutPicture(scene, W, H, hfov, truth[i]);
  }
};

const Trio& trio() {
  static const Trio t;
  return t;
}

TEST(RectilinearTune, BringsAMisplacedMiddlePictureBackIntoLine) {
  const Trio& t = trio();
  RynOrientation o[3] = {t.truth[0], {1.0, -0.6, 0.6}, {41.5, 0, 0}};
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
  EXPECT_DOUBLE_EQ(rightYaw, 0.5 - 3.0);
}

TEST(RectilinearTune, CancelledBeforeAnyCandidateKeepsTheGivenOrientations) {
  const Trio& t = trio();
  RynOrientation o[3] = {t.truth[0], {1.0, -0.6, 0.6}, {41.5, 0, 0}};
  RynOrientation middle{};
  double rightYaw = 0;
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

}  // namespace
