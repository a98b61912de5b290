#include "kafre.h"
#include "kafre_frame.h"
#include "kafre_matching.h"

#include "support/synthetic_images.h"
#include "support/textured_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using rtest::cutWrapped;

// The caller's four arrays with room past the 100 entries, so that a write
// beyond them shows.
struct Pairs {
  static constexpr int kRoom = 120;
  static constexpr int kUnwritten = -77777;
  std::vector<int> x1 = std::vector<int>(kRoom, kUnwritten), x2 = x1, y1 = x1, y2 = x1;
  int count = -1;

  bool untouchedPast(int n) const {
    for (const auto* v : {&x1, &x2, &y1, &y2}) {
      for (int i = n; i < kRoom; ++i) {
        if ((*v)[i] != kUnwritten) return false;
      }
    }
    return true;
  }
};

TEST(MatchingTolerances, EveryPresetWritesItsPair) {
  const rtest::Image grey(60, 40, 4, 128);
  Pairs p;
  matches(grey.data(), grey.data(), 60, 40, 1, p.x1.data(), p.x2.data(), p.y1.data(), p.y2.data(), &p.count);
  EXPECT_EQ(kafre::matchTolerances().angle, 0.15);
  EXPECT_EQ(kafre::matchTolerances().length, 0.05);
  matchesOneSense(0, grey.data(), grey.data(), 60, 40, 1, p.x1.data(), p.x2.data(), p.y1.data(),
                  p.y2.data(), &p.count);
  EXPECT_EQ(kafre::matchTolerances().angle, 0.1);
  EXPECT_EQ(kafre::matchTolerances().length, 0.05);
  matchesOneSense(1, grey.data(), grey.data(), 60, 40, 1, p.x1.data(), p.x2.data(), p.y1.data(),
                  p.y2.data(), &p.count);
  EXPECT_EQ(kafre::matchTolerances().angle, 0.03);
  EXPECT_EQ(kafre::matchTolerances().length, 0.03);
}

TEST(OffsetEstimate, FindsTheOverlapInEitherSense) {
  const rtest::Image scene = rtest::texturedScene(700, 120, 3);
  // Picture 2 continues picture 1 to the right with 90 of 300 columns shared.
  const rtest::Image p1 = cutWrapped(scene, 0, 0, 300, 120, false);
  const rtest::Image p2 = cutWrapped(scene, 210, 0, 300, 120, false);
  std::vector<unsigned char> g1(300 * 120), g2(300 * 120);
  for (int i = 0; i < 300 * 120; ++i) {
    g1[i] = p1.pixels[i * 3 + 1];
    g2[i] = p2.pixels[i * 3 + 1];
  }
  kafre::OffsetEstimator estimator(1, false, g1.data(), g2.data(), 300, 120);
  EXPECT_EQ(estimator.firstWidth(), 48);
  EXPECT_EQ(estimator.lastWidth(), 150);
  EXPECT_DOUBLE_EQ(estimator.estimateOffset(1), 30.0);
  // The other way round the right edge of picture 2 meets the left of picture 1.
  kafre::OffsetEstimator swapped(1, false, g2.data(), g1.data(), 300, 120);
  EXPECT_DOUBLE_EQ(swapped.estimateOffset(0), 30.0);
}

TEST(FeatureDetection, BandsNarrowerOrShorterThanFiveHaveNoFeatures) {
  const rtest::Image noise = rtest::noiseImage(40, 40, 5, 0, 1);
  EXPECT_TRUE(kafre::cornerFeatures(noise.data(), 40, 0, 0, 4, 40).empty());
  EXPECT_TRUE(kafre::cornerFeatures(noise.data(), 40, 0, 0, 40, 4).empty());
  // Five by five leaves exactly one position with a full window.
  const rtest::Image flat(40, 40, 1, 9);
  const auto one = kafre::cornerFeatures(flat.data(), 40, 10, 10, 5, 5);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].bandX, 2);
  EXPECT_EQ(one[0].bandY, 2);
}

// Corner responses read word for word: every window term weighted and
// truncated on the spot, 25 of them per pixel.
std::vector<kafre::RawFeature> literalCornerFeatures(const unsigned char* g, int stride, int x0,
                                                     int y0, int bw, int bh) {
  auto at = [&](int x, int y) { return static_cast<int>(g[(y0 + y) * stride + x0 + x]); };
  std::vector<int> V(bw * bh, 0), U(bw * bh, 0);
  for (int y = 1; y < bh - 1; ++y) {
    for (int x = 1; x < bw - 1; ++x) {
      auto row = [&](int yy) { return at(x - 1, yy) + 2 * at(x, yy) + at(x + 1, yy); };
      auto col = [&](int xx) { return at(xx, y - 1) + 2 * at(xx, y) + at(xx, y + 1); };
      const int d1 = row(y) - row(y - 1), d2 = row(y) - row(y + 1);
      const int e1 = col(x) - col(x - 1), e2 = col(x) - col(x + 1);
      V[y * bw + x] = static_cast<int>(std::sqrt(static_cast<double>(d1 * d1 + d2 * d2)));
      U[y * bw + x] = static_cast<int>(std::sqrt(static_cast<double>(e1 * e1 + e2 * e2)));
    }
  }
  std::vector<int64_t> R(bw * bh, 0);
  for (int y = 2; y < bh - 2; ++y) {
    for (int x = 2; x < bw - 2; ++x) {
      long long sxx = 0, syy = 0, sxy = 0;
      for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
          const double w = std::exp(static_cast<double>(-(dx * dx + dy * dy) / 2)) / (2 * M_PI);
          const double v = V[(y + dy) * bw + x + dx], u = U[(y + dy) * bw + x + dx];
          sxx += static_cast<int>(w * v * v);
          syy += static_cast<int>(w * u * u);
          sxy += static_cast<int>(w * v * u);
        }
      }
      const double a = sxx, b = syy, c = sxy;
      R[y * bw + x] = static_cast<int64_t>(a * b - c * c - 0.03f * ((a + b) * (a + b)));
    }
  }
  std::vector<kafre::RawFeature> out;
  for (int y = 2; y < bh - 2; ++y) {
    for (int x = 2; x < bw - 2; ++x) {
      bool peak = R[y * bw + x] >= 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) peak = peak && R[(y + dy) * bw + x + dx] <= R[y * bw + x];
      if (peak) out.push_back({x, y, R[y * bw + x]});
    }
  }
  return out;
}

TEST(FeatureDetection, ResponsesMatchTheLiteralReading) {
  const rtest::Image scene = rtest::texturedScene(160, 120, 4);
  std::vector<unsigned char> grey(160 * 120);
  for (int i = 0; i < 160 * 120; ++i) grey[i] = scene.pixels[i * 3 + 1];
  const auto got = kafre::cornerFeatures(grey.data(), 160, 30, 10, 90, 100);
  const auto expected = literalCornerFeatures(grey.data(), 160, 30, 10, 90, 100);
  ASSERT_EQ(got.size(), expected.size());
  ASSERT_GT(got.size(), 50u);
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].bandX, expected[i].bandX);
    EXPECT_EQ(got[i].bandY, expected[i].bandY);
    EXPECT_EQ(got[i].response, expected[i].response);
  }
}

TEST(FeatureDetection, FindsTheCornersOfASquare) {
  rtest::Image img(60, 60, 1, 30);
  for (int y = 20; y < 40; ++y) {
    for (int x = 20; x < 40; ++x) *img.at(x, y) = 220;
  }
  auto features = kafre::cornerFeatures(img.data(), 60, 0, 0, 60, 60);
  std::sort(features.begin(), features.end(),
            [](const auto& a, const auto& b) { return a.response > b.response; });
  ASSERT_GE(features.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    const int x = features[i].bandX, y = features[i].bandY;
    EXPECT_TRUE(std::abs(x - 20) <= 1 || std::abs(x - 39) <= 1) << x << "," << y;
    EXPECT_TRUE(std::abs(y - 20) <= 1 || std::abs(y - 39) <= 1) << x << "," << y;
  }
}

TEST(FeatureDetection, EqualResponsesPutTheLaterFeatureFirst) {
  // A flat picture: every position is a feature of response 0.
  kafre::MatchSettings settings(2);
  settings.width = 100;
  settings.height = 60;
  settings.overlapEstimate = 50;
  settings.bandWidth = 50;
  const rtest::Image flat(100, 60, 1, 50);
  kafre::MatchImage image(settings, flat.data());
  kafre::detectFeatures(image, 0);
  ASSERT_FALSE(image.left.empty());
  // Band rows 3..56 (5 % off each end), columns 0..49: the last position with
  // a full window is column 47, band row 51.
  EXPECT_EQ(image.left[0]->x, 47);
  EXPECT_EQ(image.left[0]->y, 3 + 51);
  // Suppression radius 5: the next kept feature is six columns to the left.
  EXPECT_EQ(image.left[1]->x, 41);
  EXPECT_EQ(image.left[1]->y, 54);
  EXPECT_EQ(image.left.size(), 72u);  // 8 columns x 9 rows, under the cap of 200
}

TEST(RegionFilter, PointInPolygonCountsCrossings) {
  const kafre::PolygonCorner square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  struct Case {
    int x, y;
    bool inside;
  };
  for (const Case& c : {Case{5, 5, true}, Case{0, 5, false}, Case{10, 5, true}, Case{11, 5, false},
                        Case{5, 0, false}, Case{5, 10, true}, Case{-1, 5, false}}) {
    EXPECT_EQ(kafre::insidePolygon(c.x, c.y, square, 4), c.inside) << c.x << "," << c.y;
  }
}

TEST(RegionFilter, KeepsTheOverlapAndTheWideningTowardsTopAndBottom) {
  // 400 x 200, band 12 % (a = 48), overlap 5 % (b = 20): rows 75..124 keep
  // columns 0..19 of the left band; row 0 keeps columns 10..47.
  struct Case {
    int x, y;
    bool right, inside;
  };
  for (const Case& c : {Case{10, 100, false, true}, Case{30, 100, false, false},
                        Case{30, 2, false, true}, Case{5, 2, false, false},
                        Case{390, 100, true, true}, Case{370, 100, true, false},
                        Case{370, 197, true, true}}) {
    EXPECT_EQ(kafre::insideRegion(c.x, c.y, 400, 200, c.right, 12, 5), c.inside)
        << c.x << "," << c.y;
  }
}

// Holds one pair, (x1, y1) in one picture and (x2, y2) in the other, to a
// known displacement (dx, dy) from the first to the second, and tells whether
// it is met within one pixel. Two pixels are allowed: where the true partner
// of a feature cannot be a feature itself (it lies in a band's outer rows or
// columns, or outside the region a filter keeps), the jittered correlation,
// which shifts both windows by up to a pixel, accepts the nearest one.
bool withinOnePixel(int x1, int y1, int x2, int y2, int dx, int dy) {
  const int error = std::max(std::abs(x2 - x1 - dx), std::abs(y2 - y1 - dy));
  EXPECT_LE(error, 2) << "(" << x1 << "," << y1 << ") (" << x2 << "," << y2 << ")";
  return error <= 1;
}

class ShiftedPair : public ::testing::Test {
 protected:
  rtest::Image scene = rtest::texturedScene(760, 260, 41);
};

// Picture 2 continues picture 1 to the right, shifted down by `down` rows.
TEST_F(ShiftedPair, OneSensePairsHaveTheKnownDisplacement) {
  struct Case {
    int mode, overlap, down;
  };
  for (const Case& c : {Case{0, 100, 3}, Case{0, 130, -4}, Case{1, 150, 2}, Case{1, 150, 0}}) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " overlap " << c.overlap << " down "
                                    << c.down);
    const int w = 300, h = 200;
    const rtest::Image p1 = cutWrapped(scene, 0, 20, w, h, true);
    const rtest::Image p2 = cutWrapped(scene, w - c.overlap, 20 + c.down, w, h, true);
    Pairs p;
    EXPECT_EQ(matchesOneSense(c.mode, p1.data(), p2.data(), w, h, 1, p.x1.data(), p.x2.data(),
                              p.y1.data(), p.y2.data(), &p.count),
              1);
    EXPECT_GE(p.count, 8);
    int exact = 0;
    for (int i = 0; i < p.count; ++i) {
      // (x1, y1) in picture 2's left band, (x2, y2) in picture 1's right band.
      EXPECT_LT(p.x1[i], c.overlap);
      exact += withinOnePixel(p.x1[i], p.y1[i], p.x2[i], p.y2[i], w - c.overlap, c.down);
    }
    EXPECT_GE(exact, p.count * 9 / 10);
  }
}

TEST_F(ShiftedPair, BothEndsOfAFullTurnMatch) {
  // Picture 1 covers columns 0..399, picture 2 columns 380..779 of a 760
  // column turn: 20 columns shared at either end.
  const int w = 400, h = 200, down = 3;
  const rtest::Image p1 = cutWrapped(scene, 0, 20, w, h, true);
  const rtest::Image p2 = cutWrapped(scene, 380, 20 + down, w, h, true);
  Pairs p;
  EXPECT_EQ(matches(p1.data(), p2.data(), w, h, 1, p.x1.data(), p.x2.data(), p.y1.data(),
                    p.y2.data(), &p.count),
            1);
  int leftEnd = 0, rightEnd = 0, exact = 0;
  for (int i = 0; i < p.count; ++i) {
    // (x1, y1) always in picture 1.
    const bool left = p.x1[i] < w / 2;
    (left ? leftEnd : rightEnd) += 1;
    exact += withinOnePixel(p.x1[i], p.y1[i], p.x2[i], p.y2[i], left ? 380 : -380, -down);
  }
  EXPECT_GE(leftEnd, 3);
  EXPECT_GE(rightEnd, 3);
  EXPECT_GE(exact, p.count * 3 / 4);
}

TEST_F(ShiftedPair, OneEndOnlyGivesThatEndsPairs) {
  // Picture 2 starts 380 columns on but its right end shows a bare wall.
  // (Corners of unrelated scenes can correlate by chance; a bare wall has none.)
  const int w = 400, h = 200;
  const rtest::Image other(760, 260, 3, 140);
  rtest::Image p1 = cutWrapped(scene, 0, 20, w, h, true);
  rtest::Image p2 = cutWrapped(scene, 380, 20, w, h, true);
  const rtest::Image p2End = cutWrapped(other, 0, 20, w, h, true);
  for (int y = 0; y < h; ++y) {
    for (int x = w / 2; x < w; ++x) std::copy(p2End.at(x, y), p2End.at(x, y) + 4, p2.at(x, y));
  }
  Pairs p;
  matches(p1.data(), p2.data(), w, h, 1, p.x1.data(), p.x2.data(), p.y1.data(), p.y2.data(), &p.count);
  EXPECT_GE(p.count, 3);
  int exact = 0;
  for (int i = 0; i < p.count; ++i) {
    EXPECT_GE(p.x1[i], w / 2) << i;
    exact += withinOnePixel(p.x1[i], p.y1[i], p.x2[i], p.y2[i], -380, 0);
  }
  EXPECT_GE(exact, p.count * 3 / 4);
}

TEST(MatchingWithoutOverlap, ReportsNoPairs) {
  const rtest::Image a = rtest::noiseImage(300, 200, 1, 0, 4);
  const rtest::Image b = rtest::noiseImage(300, 200, 2, 0, 4);
  Pairs p;
  EXPECT_EQ(matches(a.data(), b.data(), 300, 200, 1, p.x1.data(), p.x2.data(), p.y1.data(),
                    p.y2.data(), &p.count),
            1);
  EXPECT_EQ(p.count, 0);
  EXPECT_TRUE(p.untouchedPast(0));
  Pairs q;
  EXPECT_EQ(matchesSigma(a.data(), b.data(), a.data(), b.data(), 300, 200, 300, 200, 1,
                         q.x1.data(), q.x2.data(), q.y1.data(), q.y2.data(), &q.count, 90.0),
            0);
  EXPECT_EQ(q.count, 0);
}

TEST(MatchingSigma, FindsPairsWithinTheMeasuredOverlap) {
  const rtest::Image scene = rtest::texturedScene(700, 260, 8);
  const int w = 300, h = 200;
  const rtest::Image p1 = cutWrapped(scene, 0, 20, w, h, true);
  const rtest::Image p2 = cutWrapped(scene, 180, 22, w, h, true);
  Pairs p;
  EXPECT_EQ(matchesSigma(p1.data(), p2.data(), p1.data(), p2.data(), w, h, w, h, 1, p.x1.data(),
                         p.x2.data(), p.y1.data(), p.y2.data(), &p.count, 0.0),
            1);
  EXPECT_GE(p.count, 8);
  int exact = 0;
  for (int i = 0; i < p.count; ++i) exact += withinOnePixel(p.x1[i], p.y1[i], p.x2[i], p.y2[i], 180, 2);
  EXPECT_GE(exact, p.count * 9 / 10);
}

TEST(MatchingCap, MoreThanAHundredPairsStopAtIndex99) {
  // A corner-rich pair with half its width shared yields well over 100 pairs.
  const rtest::Image scene = rtest::texturedScene(1300, 560, 12, 9000);
  const int w = 800, h = 500;
  const rtest::Image p1 = cutWrapped(scene, 0, 30, w, h, false);
  const rtest::Image p2 = cutWrapped(scene, 400, 30, w, h, false);
  std::vector<unsigned char> g1(w * h), g2(w * h);
  for (int i = 0; i < w * h; ++i) {
    g1[i] = p1.pixels[i * 3 + 1];
    g2[i] = p2.pixels[i * 3 + 1];
  }

  kafre::OffsetEstimator estimator(3, false, g1.data(), g2.data(), w, h);
  kafre::MatchSettings settings(2);
  settings.picture1 = g1.data();
  settings.picture2 = g2.data();
  settings.width = w;
  settings.height = h;
  settings.direction = 1;
  settings.overlapEstimate = estimator.estimateOffset(1);
  kafre::MatchSearch search(settings);
  search.run();
  ASSERT_GT(search.pairs().size(), 100u);

  Pairs p;
  matchesOneSense(1, g1.data(), g2.data(), w, h, 0, p.x1.data(), p.x2.data(), p.y1.data(),
                  p.y2.data(), &p.count);
  EXPECT_EQ(p.count, 100);
  EXPECT_TRUE(p.untouchedPast(100));
  // The first hundred in search order: the first-stage pairs, best first.
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(p.x1[i], search.pairs()[i].first->x);
    EXPECT_EQ(p.y2[i], search.pairs()[i].second->y);
  }
}

TEST(MatchingOneRow, UniformGreyGivesFourPairsOnTheOverlapDiagonal) {
  // A flat aligner measures its widest overlap, 225 of 250 cylinder columns,
  // which a 60 degree lens shows at rectilinear column 221.44: 88.575 %.
  const rtest::Image grey(500, 500, 4, 128);
  const rtest::Image alignerGrey(250, 250, 4, 128);
  Pairs p;
  EXPECT_EQ(matchesOneRow(grey.data(), grey.data(), alignerGrey.data(), alignerGrey.data(), 500,
                          500, 250, 250, 1, p.x1.data(), p.x2.data(), p.y1.data(), p.y2.data(),
                          &p.count, 60.0),
            1);
  ASSERT_EQ(p.count, 4);
  EXPECT_EQ(std::vector<int>(p.x1.begin(), p.x1.begin() + 4), std::vector<int>({5, 113, 221, 329}));
  EXPECT_EQ(std::vector<int>(p.x2.begin(), p.x2.begin() + 4), std::vector<int>({62, 170, 278, 386}));
  EXPECT_EQ(std::vector<int>(p.y1.begin(), p.y1.begin() + 4), std::vector<int>({5, 127, 249, 371}));
  EXPECT_EQ(p.y1, p.y2);
  EXPECT_TRUE(p.untouchedPast(4));
}

TEST(MatchingOneRow, LensesWithoutARectilinearPictureStillGiveFourPairs) {
  // At 180 degrees and beyond the mapped column lies anywhere (400 degrees:
  // some 10^18 columns on; 0 degrees: not a number). The overlap is taken
  // between none and the whole picture before the band and the fill-up use it.
  const rtest::Image grey(200, 150, 4, 90);
  const rtest::Image alignerGrey(120, 120, 4, 90);
  struct Case {
    double hfov;
    std::vector<int> x1, x2;
  };
  const Case cases[] = {
      {400, {5, 52, 100, 147}, {5, 52, 100, 147}},    // the whole width
      {200, {5, 2, 0, -2}, {205, 202, 200, 198}},    // mapped left of the picture: none
      {0, {5, 2, 0, -2}, {205, 202, 200, 198}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hfov);
    Pairs p;
    EXPECT_EQ(matchesOneRow(grey.data(), grey.data(), alignerGrey.data(), alignerGrey.data(), 200,
                            150, 120, 120, 1, p.x1.data(), p.x2.data(), p.y1.data(), p.y2.data(),
                            &p.count, c.hfov),
              1);
    ASSERT_EQ(p.count, 4);
    EXPECT_EQ(std::vector<int>(p.x1.begin(), p.x1.begin() + 4), c.x1);
    EXPECT_EQ(std::vector<int>(p.x2.begin(), p.x2.begin() + 4), c.x2);
    EXPECT_TRUE(p.untouchedPast(4));
  }
}

TEST(MatchingOneRow, FewPairsAreRepeatedCyclicallyUpToFour) {
  struct Case {
    int count;
    std::vector<int> x1;
  };
  for (const Case& c : {Case{1, {7, 7, 7, 7}}, Case{2, {7, 8, 7, 8}}, Case{3, {7, 8, 9, 7}},
                        Case{5, {7, 8, 9, 10, 11}}}) {
    Pairs p;
    for (int i = 0; i < c.count; ++i) {
      p.x1[i] = 7 + i;
      p.x2[i] = 107 + i;
      p.y1[i] = p.y2[i] = 20 + i;
    }
    p.count = c.count;
    kafre::fillUpToFour(300, 200, 40, {p.x1.data(), p.x2.data(), p.y1.data(), p.y2.data(), &p.count});
    EXPECT_EQ(p.count, std::max(4, c.count));
    EXPECT_EQ(std::vector<int>(p.x1.begin(), p.x1.begin() + p.count), c.x1);
    for (int i = 0; i < p.count; ++i) EXPECT_EQ(p.x2[i], p.x1[i] + 100);
  }
}

TEST(MatchingOneRow, CylinderColumnsMapToRectilinearColumns) {
  // The centre stays; towards the edges the rectilinear picture stretches.
  EXPECT_NEAR(kafre::cylinderToRectColumn(124.5, 125, 250, 250, M_PI / 3), 124.5, 1e-9);
  EXPECT_NEAR(kafre::cylinderToRectColumn(225, 125, 250, 250, M_PI / 3), 221.4386824747, 1e-6);
  const double left = kafre::cylinderToRectColumn(24, 125, 250, 250, M_PI / 3);
  EXPECT_NEAR(left, 249 - 221.4386824747, 1e-6);
}

}  // namespace
