#include "kafre.h"
#include "kafre_overlap_aligner.h"

#include "support/synthetic_images.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using rtest::cutWrapped;

class OverlapMeasurement : public ::testing::Test {
 protected:
  rtest::Image scene = rtest::noiseImage(420, 140, 17, 3);
};

TEST_F(OverlapMeasurement, FindsWidthAndVerticalShiftOfAPairCutFromOnePicture) {
  struct Case {
    int mode;
    int shiftDown;  // picture 2 cut this many rows lower than picture 1
  };
  for (const Case& c : {Case{0, 3}, Case{1, 3}, Case{1, -5}, Case{2, 0}}) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " shift " << c.shiftDown);
    const rtest::Image p1 = cutWrapped(scene, 0, 15, 200, 100);
    const rtest::Image p2 = cutWrapped(scene, 140, 15 + c.shiftDown, 200, 100);
    int width = 0, y = 0;
    EXPECT_EQ(getOverlapParameters(c.mode, p1.data(), p2.data(), 200, 100, 10, 150, 92, 108,
                                   &width, &y),
              1);
    EXPECT_EQ(width, 60);
    // Picture 2 row r shows picture 1 row r + shiftDown: a shift of -shiftDown.
    EXPECT_EQ(y, 100 - c.shiftDown);
  }
}

TEST_F(OverlapMeasurement, ABandWithoutAnyValidStripStillChooses) {
  const rtest::Image p1 = cutWrapped(scene, 0, 0, 60, 40);
  const rtest::Image p2 = cutWrapped(scene, 30, 0, 60, 40);
  int width = 0, y = 0;
  // Margin 6: candidates 5..8 leave fewer than one row.
  getOverlapParameters(0, p1.data(), p2.data(), 60, 40, 10, 20, 5, 8, &width, &y);
  EXPECT_EQ(width, 20);
  EXPECT_EQ(y, -1);
  // No width to test at all: nothing is measured, and the outputs say so.
  width = y = 99;
  getOverlapParameters(0, p1.data(), p2.data(), 60, 40, 20, 10, 35, 45, &width, &y);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(y, -1);
}

TEST(OverlapAlignerSteps, FewerThanEightWidthsHaveNoPeakPosition) {
  EXPECT_TRUE(kafre::peakPositions({0, 0, 0, 1, 0, 0, 0}).empty());
  EXPECT_EQ(kafre::peakPositions({0, 0, 0, 1, 0, 0, 0, 0}), std::vector<int>({3}));
  // Positions 0..2 and the last four are never peaks.
  EXPECT_EQ(kafre::peakPositions({0, 0, 5, 0, 1, 0, 0, 0, 2, 0}), std::vector<int>({4}));
  EXPECT_TRUE(kafre::peakPositions({0, 0, 0, 1, 1, 0, 0, 0, 0}).empty());  // plateau
}

TEST(OverlapAlignerSteps, SmoothingIsAFiveTapGaussianNormalisedOverSix) {
  const std::vector<double> impulse = {0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
  const std::vector<double> s = kafre::smoothScores(impulse);
  const double sum = std::exp(-2.0) * 2 + std::exp(-0.5) * 2 + 1 + std::exp(-4.5);
  EXPECT_DOUBLE_EQ(s[4], 1 / sum);
  EXPECT_DOUBLE_EQ(s[3], std::exp(-0.5) / sum);
  EXPECT_DOUBLE_EQ(s[2], std::exp(-2.0) / sum);
  EXPECT_DOUBLE_EQ(s[6], std::exp(-2.0) / sum);
  // Positions n - 3 .. n - 1 keep their scores.
  const std::vector<double> tail = {0, 0, 0, 0, 0, 0, 0, 3, 4, 5};
  const std::vector<double> t = kafre::smoothScores(tail);
  EXPECT_EQ(t[7], 3);
  EXPECT_EQ(t[9], 5);
  EXPECT_GT(t[6], 0);
}

TEST(OverlapAlignerSteps, LastCandidateWithinToleranceWins) {
  struct Case {
    std::vector<double> scores;
    double tolerance;
    size_t chosen;
  };
  const Case cases[] = {
      {{0.5, 0.9, 0.7, 0.9}, 0.0, 3},    // exactly the best, the later one
      {{0.5, 0.9, 0.89, 0.7}, 0.0, 1},
      {{0.5, 0.9, 0.89, 0.7}, 0.02, 2},  // within 0.02: the wider overlap
      {{0.9, 0.85, 0.7}, 0.02, 0},
      {{-1, -1, -1}, 0.02, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kafre::chooseCandidate(c.scores, c.tolerance), c.chosen);
  }
}

TEST(StripCorrelation, TruncatesDeviationsAndReportsFlatStrips) {
  // Means 1.5 and 15: deviations trunc(-1.5, -0.5, 0.5, 1.5) = -1, 0, 0, 1
  // against -10, -5, 5, 10, so the score is 20 / sqrt(250 x 2).
  const unsigned char a[] = {0, 1, 2, 3};
  const unsigned char b[] = {5, 10, 20, 25};
  EXPECT_DOUBLE_EQ(kafre::truncatedCorrelation(a, 0, 0, b, 0, 0, 4, 4, 1), 20 / std::sqrt(500.0));
  const unsigned char flat[] = {7, 7, 7, 7};
  EXPECT_EQ(kafre::truncatedCorrelation(a, 0, 0, flat, 0, 0, 4, 4, 1), kafre::kFlatStrips);
}

class LensScore : public ::testing::Test {
 protected:
  // Four pictures 100 wide, 70 columns apart round a 280-column turn: every
  // neighbour pair overlaps by 30 columns, the last with the first too.
  void SetUp() override {
    for (int i = 0; i < 4; ++i) pictures.push_back(cutWrapped(scene, i * 70, 10, 100, 80));
    for (const auto& p : pictures) pointers.push_back(p.data());
  }
  rtest::Image scene = rtest::noiseImage(280, 100, 29, 3);
  std::vector<rtest::Image> pictures;
  std::vector<const unsigned char*> pointers;
};

TEST_F(LensScore, ClosedRingScoresEveryPairOpenRowOneFewer) {
  // hfov 90 over 100 columns: a 30-column overlap is 27 degrees.
  double score = 0, correction = 0;
  getLensScore(pointers.data(), 100, 80, 90.0, 1, 4, &score, &correction);
  EXPECT_GT(score, 0.85);  // edges near the picture borders differ
  EXPECT_NEAR(correction, 4 * 90.0 - 4 * 27.0, 1e-9);

  getLensScore(pointers.data(), 100, 80, 90.0, 0, 4, &score, &correction);
  EXPECT_GT(score, 0.85);  // edges near the picture borders differ
  EXPECT_NEAR(correction, 4 * 90.0 - 3 * 27.0, 1e-9);
}

TEST_F(LensScore, ClosingPairIsTheLastWithTheFirst) {
  // A fourth picture from elsewhere breaks pairs 2-3 and 3-0; with it only
  // the open row's third pair drops, the ring loses two.
  pictures[3] = rtest::noiseImage(100, 80, 99, 3);
  pointers[3] = pictures[3].data();
  double open = 0, ring = 0, correction = 0;
  getLensScore(pointers.data(), 100, 80, 90.0, 0, 4, &open, &correction);
  getLensScore(pointers.data(), 100, 80, 90.0, 1, 4, &ring, &correction);
  EXPECT_LT(open, 0.8);
  EXPECT_GT(open, 0.6);
  EXPECT_LT(ring, open);
}

TEST(LensScoreEdges, NegativeMeanIsReportedAsZero) {
  // One column wide: the only overlap width is 0, which no strip has, so
  // every pair scores -1.
  const rtest::Image a = rtest::noiseImage(1, 40, 1), b = rtest::noiseImage(1, 40, 2);
  const unsigned char* pics[] = {a.data(), b.data()};
  double score = 5, correction = 0;
  getLensScore(pics, 1, 40, 30.0, 0, 2, &score, &correction);
  EXPECT_EQ(score, 0.0);
  EXPECT_EQ(correction, 60.0);
}

TEST(LensScoreEdges, NoPairToScoreGivesZeroNotNaN) {
  const rtest::Image a = rtest::noiseImage(50, 40, 1);
  const unsigned char* pics[] = {a.data()};
  double score = 5, correction = 0;
  getLensScore(pics, 50, 40, 30.0, 0, 1, &score, &correction);
  EXPECT_EQ(score, 0.0);
  EXPECT_EQ(correction, 30.0);
}

}  // namespace
