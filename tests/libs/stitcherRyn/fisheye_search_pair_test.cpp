/*
 * Tests the two-fisheye parameter search and the pieces it is built from. yawErrors is matched
 * against its portable version and a plain loop, and the range helpers are checked for how many
 * values they yield and where they end. TwoShots projects shared directions from two overlaps into
 * both pictures and feeds them to getBestParameters2FE_STCRyn. The tests then check the recovered
 * field of view and orientation, progress reports, cancelling, tie order and short lists. A last
 * test scores matched and shuffled pairs with the one-sense score.
 */
#include "stitcherRyn.h"

#include "fisheye_search.h"
#include "fisheye_search_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using ftest::Points;

TEST(FisheyeSearchYawLoop, SumsEveryYawExactlyAsAPlainLoop) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-1, 1);
  const size_t n = 37;
  stitcherRyn::Rays cand, ref;
  // The extra entries let the sums start at candidate 3 and reference 8 and still run n points on
  // each side.
  cand.resize(n + 3);
  ref.resize(n + 8);
  for (size_t i = 0; i < cand.size(); ++i) cand.x[i] = u(rng), cand.y[i] = u(rng), cand.z[i] = u(rng);
  for (size_t i = 0; i < ref.size(); ++i) ref.x[i] = u(rng), ref.y[i] = u(rng), ref.z[i] = u(rng);
  // Short and long lists of yaws take different paths through the loop.
  for (int count : {1, 3, 5, 8, 13, 40}) {
    std::vector<stitcherRyn::SinCos> yaws;
    for (int k = 0; k < count; ++k) yaws.push_back(stitcherRyn::sinCosOf(0.1 * k - 0.4));
    std::vector<double> errors(yaws.size()), portable(yaws.size());
    // Candidates 3..n+3 against references 8..n+8, after a running start.
    stitcherRyn::yawErrors(cand, 3, n + 3, ref, 8, yaws.data(), count, 0.625, errors.data());
    stitcherRyn::yawErrorsPortable(cand, 3, n + 3, ref, 8, yaws.data(), count, 0.625,
                                   portable.data());
    // Compared exactly, not within a tolerance, against the portable version here and against a
    // plain loop below.
    EXPECT_EQ(errors, portable) << count;
    for (int k = 0; k < count; ++k) {
      double sum = 0.625;
      for (size_t i = 3; i < n + 3; ++i) {
        // Each yaw turns the candidate about the y axis: x and z rotate, y stays.
        const double x = cand.x[i] * yaws[k].c + cand.z[i] * yaws[k].s;
        const double z = cand.z[i] * yaws[k].c - cand.x[i] * yaws[k].s;
        // Reference index i + 5 keeps the offset between the starts 3 and 8.
        sum += stitcherRyn::pairError(x, cand.y[i], z, ref.x[i + 5], ref.y[i + 5], ref.z[i + 5]);
      }
      ASSERT_EQ(errors[k], sum) << count << " yaws, yaw " << k;
    }
  }
}

struct RangeCase {
  double first, bound, step;
  bool fov;  // walked while below the bound, else counted with both ends
  int count;
  double last;  // degrees
};

TEST(FisheyeSearchRanges, ValueCountsOfTheSearchedRanges) {
  using stitcherRyn::rangeInRadians;
  const RangeCase cases[] = {
      {175, 200, 0.25, true, 100, 199.75},  // the 101st sum lies just above 200
      {110, 190, 1, true, 81, 190},         // the 81st sum lies just below 190
      {160, 200, 0.5, true, 81, 200},
      {175, 185, 0.1, true, 101, 185},
      {185.5, 185.6, 1, true, 1, 185.5},  // a forced lens
      {160, 200, 0.5, false, 81, 200},
      {-3, 3, 0.5, false, 13, 3},
      {-5, 5, 0.5, false, 21, 5},
      {0, 0.1, 1, false, 1, 0},
      {20, 150, 1, false, 131, 150},
      {-10, 10, 1, false, 21, 10},
      {-6, 6, 1, false, 13, 6},
      // three shots
      {-6, 6, 0.5, false, 25, 6},
      {-4, 4, 0.25, false, 33, 4},
  };
  for (const RangeCase& c : cases) {
    // Degrees go in and radians come out; the values are converted back below with 180/pi =
    // 57.2957795.
    const RynSearchRange r = rangeInRadians(c.first, c.bound, c.step);
    // Field-of-view ranges go through fovValues, angle ranges through angleRangeByAddition.
    std::vector<double> values = c.fov ? stitcherRyn::fovValues(r)
                                       : stitcherRyn::angleRangeByAddition(r).value;
    ASSERT_EQ(static_cast<int>(values.size()), c.count) << c.first << " to " << c.bound;
    EXPECT_NEAR(values.front() * 57.29577951308232, c.first, 1e-9);
    EXPECT_NEAR(values.back() * 57.29577951308232, c.last, 1e-9) << c.first << " to " << c.bound;
  }
  // The row searches take the bound itself, but the rounded sums pass 190
  // just before it.
  const auto row = stitcherRyn::fovValues(rangeInRadians(130, 190, 0.25), true);
  // Counting both ends would give (190-130)/0.25 + 1 = 241 values; the row search gives 240,
  // ending at 189.75.
  EXPECT_EQ(row.size(), 240u);
  EXPECT_NEAR(row.back() * 57.29577951308232, 189.75, 1e-9);
  // 175 to 185 in steps of 0.125 is 80 steps, and the bound itself is kept, giving 81 values.
  EXPECT_EQ(stitcherRyn::fovValues(rangeInRadians(175, 185, 0.125), true).size(), 81u);
  // A range shorter than one step yields only its first value.
  EXPECT_EQ(stitcherRyn::fovValues(rangeInRadians(183, 183.125, 0.25), true).size(), 1u);
}

// Two fisheye shots back to back; sets A and B in the overlaps on either side.
struct TwoShots {
  ftest::Lens lens;
  double fov;
  RynOrientation second;
  Points a1, a2, b1, b2;

  TwoShots(double lensFov, RynOrientation o, int perSet = 25) : fov(lensFov), second(o) {
    const RynOrientation first{0, 0, 0};
    // Set A draws its directions from the ranges 70..110 and -60..60, and set B from -110..-70 and
    // -60..60.
    const Points a = ftest::sharedDirections(lens, false, fov, first, second, 70, 110, -60, 60, perSet);
    const Points b = ftest::sharedDirections(lens, false, fov, first, second, -110, -70, -60, 60, perSet);
    a1 = ftest::photoPoints(lens, false, fov, first, a);
    a2 = ftest::photoPoints(lens, false, fov, second, a);
    b1 = ftest::photoPoints(lens, false, fov, first, b);
    b2 = ftest::photoPoints(lens, false, fov, second, b);
  }

  double search(bool forceLens, double lensFov, bool findPitch, bool findRoll, double* fovOut,
                RynOrientation* out, ftest::ProgressLog* log = nullptr,
                const unsigned char* cancel = nullptr) const {
    // Set A goes in as picture 1 then picture 2, set B as picture 2 then picture 1; a progress
    // callback is passed only when a log is given.
    return getBestParameters2FE_STCRyn(lens.cx, lens.cy, lens.r, lens.width, lens.height,
                                       a1.data(), ftest::count(a1), a2.data(), ftest::count(a2),
                                       b2.data(), ftest::count(b2), b1.data(), ftest::count(b1),
                                       forceLens, lensFov, findPitch, findRoll, fovOut, out,
                                       log ? &ftest::ProgressLog::call : nullptr, log, cancel);
  }
};

struct TripCase {
  const char* name;
  double fov;
  RynOrientation second;
  bool findPitch, findRoll;
  double tolerance;  // 0 for values on the search grid
};

class TwoFisheyeRoundTrip : public ::testing::TestWithParam<TripCase> {};

TEST_P(TwoFisheyeRoundTrip, RecoversFieldOfViewAndOrientation) {
  const TripCase c = GetParam();
  const TwoShots shots(c.fov, c.second);
  ASSERT_GE(ftest::count(shots.a1), 20);
  ASSERT_GE(ftest::count(shots.b1), 20);
  double fov = 0;
  RynOrientation o{};
  const double score = shots.search(false, 0, c.findPitch, c.findRoll, &fov, &o);
  const double eps = 1e-9;
  // Off-grid cases allow a quarter degree on the field of view and half a degree on the angles;
  // grid cases must match to 1e-9.
  EXPECT_NEAR(fov, c.fov, c.tolerance ? 0.25 : eps);
  EXPECT_NEAR(o.yaw, c.second.yaw, c.tolerance ? 0.5 : eps);
  // A pitch or roll that is not searched must come back as 0.
  EXPECT_NEAR(o.pitch, c.findPitch ? c.second.pitch : 0, c.tolerance ? 0.5 : eps);
  EXPECT_NEAR(o.roll, c.findRoll ? c.second.roll : 0, c.tolerance ? 0.5 : eps);
  if (c.tolerance == 0) {
    EXPECT_LT(score, 1e-20);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shots, TwoFisheyeRoundTrip,
    ::testing::Values(TripCase{"onGridPitchAndRoll", 186.5, {178.5, 1.5, -2}, true, true, 0},
                      TripCase{"onGridYawOnly", 184.25, {182, 0, 0}, false, false, 0},
                      TripCase{"offGrid", 189.1, {177.3, -1.2, 3.7}, true, true, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TwoFisheyeSearch, WithoutPitchAndRollSearchTheyComeOutExactlyZero) {
  const TwoShots shots(185, {180, 2, 3});
  double fov = 0;
  RynOrientation o{-1, -1, -1};
  shots.search(false, 0, false, false, &fov, &o);
  // The shots carry pitch 2 and roll 3 and o starts at -1, yet both come out exactly zero when
  // they are not searched.
  EXPECT_EQ(o.pitch, 0.0);
  EXPECT_EQ(o.roll, 0.0);
}

TEST(TwoFisheyeSearch, ForcedLensSearchesOnlyItAndReportsZeroThenHundred) {
  const TwoShots shots(185, {180, 0, 0});
  double fov = 0;
  RynOrientation o{};
  ftest::ProgressLog log;
  shots.search(true, 183.3, false, false, &fov, &o, &log);
  // 183.3 is not on the 0.25 grid, yet the forced value is returned as given.
  EXPECT_NEAR(fov, 183.3, 1e-9);
  EXPECT_EQ(log.percents, (std::vector<int>{0, 100}));
}

TEST(TwoFisheyeSearch, FreeLensReportsOncePerFieldOfViewThenHundred) {
  const TwoShots shots(185, {180, 0, 0}, 6);
  double fov = 0;
  RynOrientation o{};
  ftest::ProgressLog log;
  shots.search(false, 0, false, false, &fov, &o, &log);
  ASSERT_EQ(log.percents.size(), 101u);  // 100 fields of view, then the closing 100
  EXPECT_EQ(log.percents.front(), 0);
  for (size_t i = 1; i < 100; ++i) {
    EXPECT_GE(log.percents[i], log.percents[i - 1]);
    // Report i lies within one percent of i, and the reports never fall.
    EXPECT_NEAR(log.percents[i], static_cast<int>(i), 1);
  }
  EXPECT_EQ(log.percents.back(), 100);
}

TEST(TwoFisheyeSearch, CancelBeforeTheCallKeepsTheStartScore) {
  const TwoShots shots(185, {180, 0, 0}, 10);
  double fov = 2;
  RynOrientation o{1, 1, 1};
  ftest::ProgressLog log;
  const unsigned char cancel = 1;
  const double score = shots.search(false, 0, true, true, &fov, &o, &log, &cancel);
  const double n = ftest::count(shots.a1) + ftest::count(shots.b1);
  // Cancelled before the call, the score stays at the start value 4n^2, with n counting the points
  // of sets A and B, and only the closing 100 is reported.
  EXPECT_EQ(score, 4 * n * n);
  EXPECT_EQ(log.percents, std::vector<int>{100});
}

TEST(TwoFisheyeSearch, OfEqualScoresTheFirstInLoopOrderWins) {
  // Points at the circle centre are the lens axis for every field of view and
  // every roll: the rolls tie, and the first stays. The score divides the
  // error by the field of view squared, so the widest field wins.
  const ftest::Lens lens;
  const double centre[2] = {lens.cx, lens.cy};
  double fov = 0;
  RynOrientation o{};
  // One centre point in set A, none in set B, and a zero picture size.
  getBestParameters2FE_STCRyn(lens.cx, lens.cy, lens.r, 0, 0, centre, 1, centre, 1, nullptr, 0,
                              nullptr, 0, false, 0, false, true, &fov, &o, nullptr, nullptr,
                              nullptr);
  // 199.75 is the last value of the 175-to-200 range stepped by 0.25, and -5 is the roll the test
  // expects as the first one tried.
  EXPECT_NEAR(fov, 199.75, 1e-9);
  EXPECT_NEAR(o.roll, -5, 1e-9);
}

TEST(TwoFisheyeSearch, ShortSecondPictureListsAreNotReadPastTheirEnd) {
  // The search pairs countA + countB points; lists of picture 2 that are
  // shorter than that are padded, not overrun.
  const TwoShots shots(185, {180, 0, 0}, 8);
  const ftest::Lens& lens = shots.lens;
  std::vector<double> shortA2(shots.a2.begin(), shots.a2.begin() + 4);
  double fov = 0;
  RynOrientation o{};
  // shortA2 holds 4 doubles passed with a count of 2, fewer than picture 1's count; set B of
  // picture 2 is null with count 0.
  const double score = getBestParameters2FE_STCRyn(
      lens.cx, lens.cy, lens.r, 0, 0, shots.a1.data(), ftest::count(shots.a1), shortA2.data(), 2,
      nullptr, 0, shots.b1.data(), ftest::count(shots.b1), true, 185, false, false, &fov, &o,
      nullptr, nullptr, nullptr);
  EXPECT_GT(score, 0);
}

TEST(FisheyeOneSenseScore, MatchedPairsScoreFarBelowMismatchedOnes) {
  const ftest::Lens lens;
  const RynOrientation first{0, 0, 0}, second{62, 3, -2};
  const double fov = 170;
  const Points dirs = ftest::sharedDirections(lens, false, fov, first, second, 20, 45, -50, 50, 20);
  ASSERT_GE(ftest::count(dirs), 15);
  const Points p1 = ftest::photoPoints(lens, false, fov, first, dirs);
  Points p2 = ftest::photoPoints(lens, false, fov, second, dirs);
  const double matched = getScoreTwoFEOneSense_STCRyn(lens.cx, lens.cy, lens.r, 0, 0, 0, p1.data(),
                                                      ftest::count(p1), p2.data(), 0);
  EXPECT_LT(matched, 1e-20);  // every parameter lies on the score's grid
  // Swapping entries of picture 2 breaks some correspondences, which must raise the score above
  // 1e-5.
  std::swap(p2[0], p2[8]);
  std::swap(p2[1], p2[9]);
  const double mismatched = getScoreTwoFEOneSense_STCRyn(lens.cx, lens.cy, lens.r, 0, 0, 0,
                                                         p1.data(), ftest::count(p1), p2.data(), 0);
  EXPECT_GT(mismatched, 1e-5);
}

}  // namespace
