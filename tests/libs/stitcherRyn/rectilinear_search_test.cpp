#include "stitcherRyn.h"

#include "rectilinear_fixtures.h"
#include "support/progress_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

using rtest::kPiD;

using Recorder = rtest::ProgressRecorder;

// A row of pictures with known orientations and the matched points of each
// neighbouring pair; for a full row the closing pair links the last picture
// with the first met again after a full turn.
struct Row {
  int W = 640, H = 480;
  double hfov;
  std::vector<RynOrientation> truth;
  std::vector<rtest::PairPoints> points;
  std::vector<RynPicturePairPoints> pairs;

  Row(double fov, std::vector<RynOrientation> orientations, bool full360)
      : hfov(fov), truth(std::move(orientations)) {
    const int n = static_cast<int>(truth.size());
    const int pairsN = full360 ? n : n - 1;
    for (int i = 0; i < pairsN; ++i) {
      RynOrientation next = truth[(i + 1) % n];
      if (i + 1 == n) next.yaw += 360;
      points.push_back(rtest::makePairPoints(W, H, hfov, truth[i], next));
    }
    link();
  }
  void link() {
    pairs.clear();
    for (const auto& pp : points)
      pairs.push_back({pp.first.data(), pp.count(), pp.second.data(), pp.count()});
  }

  struct Result {
    double score, fov, closingYaw;
    std::vector<RynOrientation> orientations;
  };
  Result search(bool full360, bool findPitch, bool findRoll, bool forceLens = false,
                double lens = 0, Recorder* rec = nullptr, const unsigned char* cancel = nullptr) {
    const int n = static_cast<int>(truth.size());
    Result r{};
    r.orientations.assign(n + 1, RynOrientation{-999, -999, -999});
    r.score = getBestParametersOR_STCRyn(W, H, pairs.data(), n, full360, &r.fov,
                                         r.orientations.data(), forceLens, lens, findPitch,
                                         findRoll, &r.closingYaw, rec ? &Recorder::call : nullptr,
                                         rec, cancel);
    return r;
  }
};

std::vector<RynOrientation> openRowOrientations() {
  // Picture 0 at the origin and the last picture level again, so that the
  // levelling leaves the chain as it is.
  const double pitches[8] = {0, 1, 2, 1.5, 0.5, -1, -0.5, 0};
  std::vector<RynOrientation> o;
  for (int i = 0; i < 8; ++i) o.push_back({40.0 * i, pitches[i], 0});
  return o;
}

TEST(RectilinearSearch, RecoversAnOpenRowOfEight) {
  Row row(50, openRowOrientations(), false);
  const Row::Result r = row.search(false, true, false);
  EXPECT_NEAR(r.fov, 50, 0.25);
  for (int i = 0; i < 8; ++i) {
    EXPECT_NEAR(r.orientations[i].yaw, row.truth[i].yaw, 0.5) << i;
    EXPECT_NEAR(r.orientations[i].pitch, row.truth[i].pitch, 0.25) << i;
    EXPECT_NEAR(r.orientations[i].roll, 0, 0.25) << i;
  }
  EXPECT_DOUBLE_EQ(r.closingYaw, r.orientations[7].yaw);
  EXPECT_EQ(r.orientations[8].yaw, -999) << "only n entries are written";
  EXPECT_LT(r.score, 1e-3);
}

TEST(RectilinearSearch, RecoversAClosedRowAndItsClosingYaw) {
  std::vector<RynOrientation> o;
  const double pitches[8] = {0, 0.5, 1, 0.5, 0, -0.5, -1, -0.5};
  for (int i = 0; i < 8; ++i) o.push_back({45.0 * i, pitches[i], 0});
  Row row(60, o, true);
  Recorder rec;
  const Row::Result r = row.search(true, true, false, false, 0, &rec);
  EXPECT_NEAR(r.fov, 60, 0.25);
  for (int i = 0; i < 8; ++i) {
    EXPECT_NEAR(r.orientations[i].yaw, 45.0 * i, 0.5) << i;
    EXPECT_NEAR(r.orientations[i].pitch, pitches[i], 0.25) << i;
  }
  EXPECT_NEAR(r.closingYaw, 360, 0.5);
  ASSERT_FALSE(rec.percents.empty());
  EXPECT_EQ(rec.percents.front(), 0);
  EXPECT_EQ(rec.percents.back(), 100);
  EXPECT_TRUE(std::is_sorted(rec.percents.begin(), rec.percents.end()));
}

TEST(RectilinearSearch, WorstPairsDoNotPullTheLens) {
  // Five of eight pairs carry nonsense matches; the lens must still come
  // from the three that agree.
  std::vector<RynOrientation> o;
  for (int i = 0; i < 9; ++i) o.push_back({35.0 * i, 0, 0});
  Row row(45, o, false);
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> x(0, 640), y(0, 480);
  for (int i : {0, 2, 3, 5, 7}) {
    for (double& v : row.points[i].second) v = (&v - row.points[i].second.data()) % 2 ? y(rng) : x(rng);
  }
  row.link();
  const Row::Result r = row.search(false, false, false);
  EXPECT_NEAR(r.fov, 45, 0.25);
  for (int i : {1, 4, 6}) {
    EXPECT_NEAR(r.orientations[i + 1].yaw - r.orientations[i].yaw, 35, 0.5) << i;
  }
}

struct FlagCase {
  bool findPitch, findRoll;
  double pitch1, roll1;          // truth of the middle picture
  double wantPitch, wantRoll;    // what the search reports for it
};

class RectilinearSearchFlags : public ::testing::TestWithParam<FlagCase> {};

TEST_P(RectilinearSearchFlags, OnlySearchedAnglesMoveAwayFromThePredecessor) {
  const FlagCase c = GetParam();
  // The last picture is level with the first, so the levelling changes nothing.
  Row row(60, {{0, 0, 0}, {40, c.pitch1, c.roll1}, {80, 0, 0}}, false);
  const Row::Result r = row.search(false, c.findPitch, c.findRoll, true, 60);
  EXPECT_NEAR(r.orientations[1].yaw, 40, 0.5);
  EXPECT_NEAR(r.orientations[1].pitch, c.wantPitch, 0.25);
  EXPECT_NEAR(r.orientations[1].roll, c.wantRoll, 0.25);
  EXPECT_NEAR(r.orientations[2].yaw, 80, 0.5);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, RectilinearSearchFlags,
    ::testing::Values(FlagCase{true, false, 2.5, 0, 2.5, 0},
                      // The pitch window ends three degrees from the predecessor.
                      FlagCase{true, false, 4.5, 0, 3.0, 0},
                      FlagCase{false, false, 2.0, 0, 0.0, 0},
                      FlagCase{false, true, 0, 2.0, 0.0, 2.0}));

TEST(RectilinearSearch, OpenRowIsTurnedUntilItsLastPictureIsLevel) {
  Row row(60, {{0, 0, 0}, {40, 2, 0}}, false);
  const Row::Result r = row.search(false, true, false, true, 60);
  // Picture 0 takes the roll that brings the rising row down to level.
  EXPECT_NEAR(r.orientations[0].roll, -std::atan2(2.0, 40.0) * 180 / kPiD, 0.3);
  EXPECT_NEAR(r.orientations[1].pitch, 0, 0.25);
  // Unsearched, the roll of picture 1 is the grid value next to picture 0's.
  EXPECT_NEAR(r.orientations[1].roll, r.orientations[0].roll, 0.125);
  EXPECT_NEAR(r.orientations[1].roll / 0.25, std::round(r.orientations[1].roll / 0.25), 1e-9);
}

TEST(RectilinearSearch, ForcedLensEvaluatesOneFieldOfView) {
  Row row(50, openRowOrientations(), false);
  Recorder rec;
  const Row::Result r = row.search(false, true, false, true, 52.3, &rec);
  EXPECT_DOUBLE_EQ(r.fov, 52.3);
  EXPECT_EQ(rec.percents, (std::vector<int>{0, 100}));
}

TEST(RectilinearSearch, CancelledSearchStillWritesEveryOutput) {
  Row row(50, openRowOrientations(), false);
  const unsigned char cancel = 1;
  Recorder rec;
  const Row::Result r = row.search(false, true, false, false, 0, &rec, &cancel);
  EXPECT_EQ(rec.percents, std::vector<int>{100});
  EXPECT_DOUBLE_EQ(r.fov, 25);
  for (int i = 0; i < 8; ++i) EXPECT_NE(r.orientations[i].yaw, -999) << i;
}

// ---- loop closing ----

TEST(RectilinearRotateToLink, LevelListStaysLevel) {
  const RynOrientation list[3] = {{0, 0, 0}, {60, 0, 0}, {120, 0, 0}};
  RynOrientation out{9, 9, 9};
  rotateToLink_STCRyn(list, 3, &out);
  EXPECT_NEAR(out.yaw, 0, 1e-12);
  EXPECT_NEAR(out.pitch, 0, 1e-9);
  EXPECT_NEAR(out.roll, 0, 1e-9);
}

// Latitude (degrees) of the centre of the last picture after the whole row
// is turned rigidly so that its first picture takes the orientation `first`.
double levelledLastPitch(const RynOrientation& last, const RynOrientation& first) {
  const double centre[2] = {0.5, 0.5};
  double lonLat[2];
  photoORToUnwrapPoints_STCRyn(1, 1, 90, last.yaw, last.pitch, last.roll, centre, 0, lonLat, 1);
  // The world direction as a camera ray of a unit picture with a focal length of 0.5.
  const double w1 = -std::sin(lonLat[0]) * std::cos(lonLat[1]);
  const double u = std::sin(lonLat[1]);
  const double w2 = std::cos(lonLat[0]) * std::cos(lonLat[1]);
  const double px[2] = {0.5 - 0.5 * w1 / w2, 0.5 - 0.5 * u / w2};
  double turned[2];
  photoORToUnwrapPoints_STCRyn(1, 1, 90, first.yaw, first.pitch, first.roll, px, 0, turned, 1);
  return turned[1] * 180 / kPiD;
}

TEST(RectilinearRotateToLink, RisingRowEndsLevelWithItsFirstPicture) {
  const RynOrientation list[4] = {{0, 0, 0}, {30, 0.5, 0}, {60, 1.0, 0}, {90, 1.5, 0}};
  RynOrientation out{};
  rotateToLink_STCRyn(list, 4, &out);
  EXPECT_EQ(out.yaw, 0);
  EXPECT_GT(std::fabs(out.roll) + std::fabs(out.pitch), 0.3);
  EXPECT_NEAR(levelledLastPitch(list[3], out), out.pitch, 0.15);
}

}  // namespace
