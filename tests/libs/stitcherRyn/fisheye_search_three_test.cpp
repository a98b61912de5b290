/*
 * Checks the three-picture searches, for both the fisheye and the converter lens, against points
 * made with the exact projection. ThreeShots builds a known lens and three yaws; the constructor
 * projects one shared direction grid into each neighbouring pair, and search passes the six lists
 * to getBestParameters3FE_STCRyn or getBestParameters3FER_STCRyn. Picture 1 is fixed at yaw, pitch
 * and roll zero, so only pictures 2 and 3 are found. The tests compare the found lens and
 * orientations with those used to make the points, within the search's step sizes, and they check
 * the progress reports and the behaviour when cancelled.
 */
#include "stitcherRyn.h"

#include "fisheye_search_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using ftest::Points;

// Three shots around the vertical axis; each set lies in the overlap of its
// two pictures: set 1 pictures 1-2, set 2 pictures 2-3, set 3 pictures 3-1.
struct ThreeShots {
  ftest::Lens lens;
  bool converter;
  double fov;
  RynOrientation o[3];
  Points set[3][2];

  // Picture 1 is always level at yaw zero, so the caller gives only o2 and o3; perSet caps the
  // number of points in each set.
  ThreeShots(bool conv, double lensFov, RynOrientation o2, RynOrientation o3, int perSet = 20)
      : converter(conv), fov(lensFov), o{{0, 0, 0}, o2, o3} {
    for (int s = 0; s < 3; ++s) {
      const RynOrientation& a = o[s];
      const RynOrientation& b = o[(s + 1) % 3];
      // The third set joins picture 3 to picture 1 across the wrap, so the plain average points
      // away from their overlap and 180 turns it back. For yaws 0, 121 and 239 the centres come
      // out as 60.5, 180 and 119.5 + 180 = 299.5, which wraps to -60.5.
      double mid = (a.yaw + b.yaw) / 2 + (s == 2 ? 180 : 0);
      if (mid > 180) mid -= 360;
      // Longitude runs 25 degrees either side of the centre and latitude from -60 to 60, and only
      // directions well inside both circles are kept.
      const Points dirs = ftest::sharedDirections(lens, converter, fov, a, b, mid - 25, mid + 25,
                                                  -60, 60, perSet);
      set[s][0] = ftest::photoPoints(lens, converter, fov, a, dirs);
      set[s][1] = ftest::photoPoints(lens, converter, fov, b, dirs);
    }
  }

  // The two lists of a set are indexed alike: point k of set[s][0] and point k of set[s][1] show
  // the same direction.
  void search(bool forceLens, double lensFov, bool findPitch, bool findRoll, double* fovOut,
              RynOrientation* o2, RynOrientation* o3, ftest::ProgressLog* log = nullptr,
              const unsigned char* cancel = nullptr) const {
    (converter ? getBestParameters3FER_STCRyn : getBestParameters3FE_STCRyn)(
        lens.cx, lens.cy, lens.r, lens.width, lens.height, set[0][0].data(),
        ftest::count(set[0][0]), set[0][1].data(), ftest::count(set[0][1]), set[1][0].data(),
        ftest::count(set[1][0]), set[1][1].data(), ftest::count(set[1][1]), set[2][0].data(),
        ftest::count(set[2][0]), set[2][1].data(), ftest::count(set[2][1]), forceLens, lensFov,
        findPitch, findRoll, fovOut, o2, o3, log ? &ftest::ProgressLog::call : nullptr, log,
        cancel);
  }
};

void expectOrientation(const RynOrientation& got, const RynOrientation& want, double yawTol,
                       double angleTol) {
  EXPECT_NEAR(got.yaw, want.yaw, yawTol);
  EXPECT_NEAR(got.pitch, want.pitch, angleTol);
  EXPECT_NEAR(got.roll, want.roll, angleTol);
}

TEST(ThreeFisheyeSearch, RoundTripRecoversLensAndBothOrientations) {
  const ThreeShots shots(false, 187.5, {121, 1, -1.5}, {239, -0.5, 2});
  // The 15-point minimum makes sure that each overlap really held enough grid directions for the
  // search to work with.
  for (const auto& s : shots.set) ASSERT_GE(ftest::count(s[0]), 15);
  double fov = 0;
  RynOrientation o2{}, o3{};
  shots.search(false, 0, true, true, &fov, &o2, &o3);
  // Within the fine pass's steps: 1 degree of field of view and yaw, half a
  // degree of pitch and roll.
  EXPECT_NEAR(fov, 187.5, 1.0);
  expectOrientation(o2, shots.o[1], 1.0, 0.5);
  expectOrientation(o3, shots.o[2], 1.0, 0.5);
}

TEST(ThreeFisheyeSearch, ForcedLensWithoutPitchAndRollFindsTheYawsAlone) {
  const ThreeShots shots(false, 185, {118, 0, 0}, {243, 0, 0});
  double fov = 0;
  RynOrientation o2{}, o3{};
  ftest::ProgressLog log;
  shots.search(true, 185, false, false, &fov, &o2, &o3, &log);
  EXPECT_NEAR(fov, 185, 1e-9);
  // A pitch and roll tolerance of 0 means that, with findPitch and findRoll off, both must come
  // back as exactly the 0 they were made with.
  expectOrientation(o2, shots.o[1], 1e-9, 0);
  expectOrientation(o3, shots.o[2], 1e-9, 0);
  // One coarse field of view, then one roll step of the fine pass.
  EXPECT_EQ(log.percents, (std::vector<int>{0, 25}));
}

TEST(ThreeFisheyeSearch, ProgressOfAForcedLensStaysBelowHundred) {
  const ThreeShots shots(false, 185, {120, 0, 0}, {240, 0, 0}, 8);
  double fov = 0;
  RynOrientation o2{}, o3{};
  ftest::ProgressLog log;
  // Roll is searched but pitch is not, and the forced lens skips the field-of-view scan.
  shots.search(true, 185, false, true, &fov, &o2, &o3, &log);
  // 0 after the coarse pass, then 25 + 75 j / 25 after each of the 25 rolls of picture 2.
  ASSERT_EQ(log.percents.size(), 26u);
  EXPECT_EQ(log.percents[0], 0);
  // 75 j / 25 is exactly 3 j, and the tolerance of 1 allows for integer rounding of the
  // percentage.
  for (int j = 0; j < 25; ++j) EXPECT_NEAR(log.percents[1 + j], 25 + 3 * j, 1) << j;
  EXPECT_LT(log.percents.back(), 100);
}

TEST(ThreeFisheyeSearch, CancelBeforeTheCallOnlyConvertsTheOutputs) {
  const ThreeShots shots(false, 185, {120, 0, 0}, {240, 0, 0}, 8);
  double fov = 1;
  RynOrientation o2{1, 2, 3}, o3{4, 5, 6};
  ftest::ProgressLog log;
  const unsigned char cancel = 1;
  shots.search(false, 0, true, true, &fov, &o2, &o3, &log, &cancel);
  EXPECT_TRUE(log.percents.empty());
  // With cancel already set, the outputs are only multiplied by degrees per radian: fov 1 becomes
  // about 57.3 and o3's roll of 6 becomes 6 times that.
  EXPECT_EQ(fov, 57.29577951308232);
  EXPECT_EQ(o3.roll, 6 * 57.29577951308232);
}

TEST(ThreeFisheyeSearch, ASetWhoseListsDifferInLengthIsReadOnlyAsFarAsBoth) {
  const ThreeShots shots(false, 185, {120, 0, 0}, {240, 0, 0}, 10);
  const ftest::Lens& lens = shots.lens;
  // The first six doubles are the first three points, so set 1's second list holds 3 points while
  // its first list holds more.
  const std::vector<double> shortList(shots.set[0][1].begin(), shots.set[0][1].begin() + 6);
  double fov = 0;
  RynOrientation o2{}, o3{};
  getBestParameters3FE_STCRyn(lens.cx, lens.cy, lens.r, 0, 0, shots.set[0][0].data(),
                              ftest::count(shots.set[0][0]), shortList.data(), 3,
                              shots.set[1][0].data(), ftest::count(shots.set[1][0]),
                              shots.set[1][1].data(), ftest::count(shots.set[1][1]),
                              shots.set[2][0].data(), ftest::count(shots.set[2][0]),
                              shots.set[2][1].data(), ftest::count(shots.set[2][1]), true, 185,
                              false, false, &fov, &o2, &o3, nullptr, nullptr, nullptr);
  EXPECT_NEAR(o2.yaw, 120, 1e-9);
  EXPECT_NEAR(o3.yaw, 240, 1e-9);
}

TEST(ThreeConverterSearch, RoundTripWithForcedLens) {
  const ThreeShots shots(true, 182, {120.5, 0.5, -1}, {241.2, -1, 0.75});
  for (const auto& s : shots.set) ASSERT_GE(ftest::count(s[0]), 15);
  double fov = 0;
  RynOrientation o2{}, o3{};
  shots.search(true, 182, true, true, &fov, &o2, &o3);
  EXPECT_NEAR(fov, 182, 1e-9);
  expectOrientation(o2, shots.o[1], 1.0, 0.5);
  expectOrientation(o3, shots.o[2], 1.0, 0.5);
}

TEST(ThreeConverterSearch, YawsAreSoughtOnlyInTheirWindows) {
  // Picture 2 really lies at 100 degrees, outside its 110 to 130 degree
  // window; the fine pass widens that by 2 degrees at most.
  const ThreeShots shots(true, 182, {100, 0, 0}, {235, 0, 0}, 12);
  double fov = 0;
  RynOrientation o2{}, o3{};
  shots.search(true, 182, false, false, &fov, &o2, &o3);
  // Each bound is its window widened by 2 degrees, the upper bounds ending one tenth below that;
  // the true yaw of 100 lies outside, so the search cannot reach it.
  EXPECT_GE(o2.yaw, 108 - 1e-9);
  EXPECT_LE(o2.yaw, 131.9 + 1e-9);
  EXPECT_GE(o3.yaw, 228 - 1e-9);
  EXPECT_LE(o3.yaw, 251.9 + 1e-9);
}

}  // namespace
