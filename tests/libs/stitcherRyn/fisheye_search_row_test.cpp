#include "stitcherRyn.h"

#include "fisheye_search_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using ftest::Points;

// A row of shots turned one way; pair i holds points of the overlap of
// pictures i and i + 1 (picture 0 again for the closing pair of a full circle).
struct FisheyeRow {
  ftest::Lens lens;
  bool converter;
  double fov;
  bool full360;
  std::vector<RynOrientation> o;
  std::vector<Points> first, second;
  std::vector<RynPicturePairPoints> pairs;

  FisheyeRow(bool conv, double lensFov, std::vector<RynOrientation> orientations, bool full,
      int perPair = 20)
      : converter(conv), fov(lensFov), full360(full), o(std::move(orientations)) {
    const int n = static_cast<int>(o.size());
    const int pairCount = full360 ? n : n - 1;
    first.resize(pairCount);
    second.resize(pairCount);
    for (int i = 0; i < pairCount; ++i) {
      const RynOrientation& a = o[i];
      const RynOrientation& b = o[(i + 1) % n];
      const double bYaw = i + 1 == n ? b.yaw + 360 : b.yaw;
      double mid = (a.yaw + bYaw) / 2;
      while (mid > 180) mid -= 360;
      const Points dirs = ftest::sharedDirections(lens, converter, fov, a, b, mid - 20, mid + 20,
                                                  -55, 55, perPair);
      first[i] = ftest::photoPoints(lens, converter, fov, a, dirs);
      second[i] = ftest::photoPoints(lens, converter, fov, b, dirs);
    }
    for (int i = 0; i < pairCount; ++i) {
      pairs.push_back({first[i].data(), ftest::count(first[i]), second[i].data(),
                       ftest::count(second[i])});
    }
  }

  int size() const { return static_cast<int>(o.size()); }

  double search(bool forceLens, double lensFov, bool findPitch, bool findRoll, double* fovOut,
                std::vector<RynOrientation>& out, double* closingYaw,
                ftest::ProgressLog* log = nullptr, const unsigned char* cancel = nullptr) const {
    out.assign(o.size(), RynOrientation{-99, -99, -99});
    return (converter ? getBestParametersFEROneSense_STCRyn : getBestParametersFEOneSense_STCRyn)(
        lens.cx, lens.cy, lens.r, lens.width, lens.height, pairs.data(), size(), full360, fovOut,
        out.data(), forceLens, lensFov, findPitch, findRoll, closingYaw,
        log ? &ftest::ProgressLog::call : nullptr, log, cancel);
  }
};

void expectRow(const std::vector<RynOrientation>& got, const std::vector<RynOrientation>& want,
               double tol) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].yaw, want[i].yaw, tol) << "picture " << i;
    EXPECT_NEAR(got[i].pitch, want[i].pitch, tol) << "picture " << i;
    EXPECT_NEAR(got[i].roll, want[i].roll, tol) << "picture " << i;
  }
}

TEST(FisheyeRowSearch, OpenRowRoundTrip) {
  const FisheyeRow row(false, 176.5, {{0, 0, 0}, {70, 0, 0}, {142.5, 0, 0}, {211.25, 0, 0}}, false);
  for (const auto& p : row.pairs) ASSERT_GE(p.count, 15);
  double fov = 0, closing = 0;
  std::vector<RynOrientation> out;
  const double score = row.search(false, 0, false, false, &fov, out, &closing);
  // Every value lies on the search's grid, so it is found exactly.
  EXPECT_NEAR(fov, 176.5, 1e-9);
  expectRow(out, row.o, 1e-9);
  EXPECT_NEAR(closing, 211.25, 1e-9);  // an open row reports its last yaw
  EXPECT_LT(score, 1e-20);
}

TEST(FisheyeRowSearch, FullCircleRoundTripWithPitchAndRollDrift) {
  // Each picture's pitch and roll lie within the window around the one
  // before: from -0.75 to +1 degree of it on the quarter-degree grid.
  const FisheyeRow row(false, 183.75,
                {{0, 0, 0}, {72, 0.5, -0.25}, {144.5, 0.75, 0.5}, {216, 0.25, 0.25},
                 {288.25, -0.5, 0}},
                true, 15);
  for (const auto& p : row.pairs) ASSERT_GE(p.count, 10);
  double fov = 0, closing = 0;
  std::vector<RynOrientation> out;
  row.search(true, 183.75, true, true, &fov, out, &closing);
  EXPECT_NEAR(fov, 183.75, 1e-9);
  expectRow(out, row.o, 1e-9);
  // Picture 0 met again one turn on; yaws are not reduced to one turn.
  EXPECT_NEAR(closing, 360, 1e-9);
}

TEST(FisheyeRowSearch, ForcedLensReportsZeroThenHundred) {
  const FisheyeRow row(false, 180, {{0, 0, 0}, {90, 0, 0}, {180, 0, 0}, {270, 0, 0}}, true, 10);
  double fov = 0, closing = 0;
  std::vector<RynOrientation> out;
  ftest::ProgressLog log;
  row.search(true, 180, false, false, &fov, out, &closing, &log);
  EXPECT_EQ(log.percents, (std::vector<int>{0, 100}));
  EXPECT_NEAR(closing, 360, 1e-9);
}

TEST(FisheyeRowSearch, FreeLensScansTwoHundredFortyFieldsOfView) {
  const FisheyeRow row(false, 180, {{0, 0, 0}, {90, 0, 0}}, false, 6);
  double fov = 0, closing = 0;
  std::vector<RynOrientation> out;
  ftest::ProgressLog log;
  row.search(false, 0, false, false, &fov, out, &closing, &log);
  // 130 to 189.75 degrees in quarter degrees, reported up to 95, then 100.
  ASSERT_EQ(log.percents.size(), 241u);
  EXPECT_EQ(log.percents.front(), 0);
  EXPECT_GE(log.percents[239], 94);
  EXPECT_LE(log.percents[239], 95);
  EXPECT_EQ(log.percents.back(), 100);
  // A row of two has one pair: nothing dropped, picture 0 left level.
  EXPECT_EQ(out[0].roll, 0.0);
}

TEST(FisheyeRowSearch, LevellingTiltsAnOpenRowThatDriftsUp) {
  // The second picture sits higher than the first; the next-to-last
  // picture's pitch over its yaw sets picture 0's roll, and the chain is
  // searched again from there.
  const FisheyeRow row(false, 180, {{0, 0, 0}, {80, 1, 0}, {160, 1, 0}}, false, 15);
  double fov = 0, closing = 0;
  std::vector<RynOrientation> out;
  row.search(true, 180, true, false, &fov, out, &closing);
  // -atan2(pitch, yaw) of picture 1 (both in radians, so their ratio counts).
  EXPECT_NEAR(out[0].roll, -std::atan2(1.0, 80.0) * 57.29577951308232, 1e-9);
}

TEST(FisheyeRowSearch, CancelBeforeTheCallWritesNothing) {
  const FisheyeRow row(false, 180, {{0, 0, 0}, {90, 0, 0}, {180, 0, 0}}, false, 6);
  double fov = -5, closing = -5;
  std::vector<RynOrientation> out;
  ftest::ProgressLog log;
  const unsigned char cancel = 1;
  EXPECT_EQ(row.search(false, 0, true, true, &fov, out, &closing, &log, &cancel), 10000.0);
  EXPECT_EQ(fov, -5);
  EXPECT_EQ(closing, -5);
  EXPECT_EQ(out[1].yaw, -99);
  EXPECT_TRUE(log.percents.empty());
}

TEST(FisheyeRowSearch, PairsOfMoreThanFiftyPointsAndRowsWithoutPairs) {
  // The work lists grow with the pairs instead of holding 50 rays.
  const FisheyeRow row(false, 180, {{0, 0, 0}, {75, 0, 0}, {150, 0, 0}}, false, 80);
  ASSERT_GT(row.pairs[0].count, 50);
  double fov = 0, closing = 0;
  std::vector<RynOrientation> out;
  row.search(true, 180, false, false, &fov, out, &closing);
  EXPECT_NEAR(out[2].yaw, 150, 1e-9);
  // A single picture that does not close a circle has no pair to search.
  fov = closing = -5;
  RynOrientation one{-1, -1, -1};
  EXPECT_EQ(getBestParametersFEOneSense_STCRyn(row.lens.cx, row.lens.cy, row.lens.r, 0, 0,
                                               row.pairs.data(), 1, false, &fov, &one, false, 0,
                                               false, false, &closing, nullptr, nullptr, nullptr),
            10000.0);
  EXPECT_EQ(fov, -5);
  EXPECT_EQ(one.yaw, -1);
}

TEST(ConverterRowSearch, ThreeShotCircleRoundTrip) {
  const FisheyeRow row(true, 181.5, {{0, 0, 0}, {118.375, 0, 0}, {240.125, 0, 0}}, true);
  for (const auto& p : row.pairs) ASSERT_GE(p.count, 15);
  double fov = 0, closing = 0;
  std::vector<RynOrientation> out;
  row.search(false, 0, false, false, &fov, out, &closing);
  // The inverse table turns radii into angles to about 1e-5 radians, far
  // inside the eighth of a degree the search steps in.
  EXPECT_NEAR(fov, 181.5, 0.125);
  expectRow(out, row.o, 0.125);
  EXPECT_NEAR(closing, 360, 0.125);
}

TEST(ConverterRowSearch, ForcedLensReportsBothPasses) {
  const FisheyeRow row(true, 180, {{0, 0, 0}, {120, 0, 0}, {240, 0, 0}}, true, 8);
  double fov = 0, closing = 0;
  std::vector<RynOrientation> out;
  ftest::ProgressLog log;
  row.search(true, 180, false, false, &fov, out, &closing, &log);
  // Pass 1: 0. Pass 2: one report per roll index of the two normal pairs
  // (50, then 50 + 50/3), then one per yaw index of the closing window
  // (83 + 16 (k - first) / (last - first)), then 100.
  ASSERT_GE(log.percents.size(), 6u);
  EXPECT_EQ(log.percents[0], 0);
  EXPECT_EQ(log.percents[1], 50);
  EXPECT_EQ(log.percents[2], 66);
  const size_t closingReports = log.percents.size() - 4;
  EXPECT_EQ(closingReports, 321u);  // 100 to 140 degrees in eighths, both ends
  EXPECT_EQ(log.percents[3], 83);
  EXPECT_EQ(log.percents[log.percents.size() - 2], 99);
  for (size_t i = 4; i + 1 < log.percents.size(); ++i) EXPECT_GE(log.percents[i], log.percents[i - 1]);
  EXPECT_EQ(log.percents.back(), 100);
}

}  // namespace
