/*
 * Checks the library's seam correction on 4-byte pixels whose first byte is coverage (255 covered,
 * 0 empty) and whose other three bytes are colour. The literal namespace gives a slow reference:
 * find a seam in the middle row, search a gamma that matches the neighbour there, and blend the
 * gamma-corrected copies by wrapped distance to their marked seam columns. The tests compare the
 * library's bytes with that reference for two layers and for a ring of three. They also check the
 * reported progress steps and the return of 2 when a cancel value is set, with the outputs the
 * stop leaves.
 */
#include "kafre.h"
#include "kafre_seam.h"

#include "support/synthetic_images.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

using Layer = std::vector<unsigned char>;

// The seam correction read word for word: full gamma-corrected copies per
// tested gamma, corrected copies marked with coverage 1, and a scan of the
// whole row for the nearest mark at every pixel. Slow, so only for small
// layers; the library must give the same bytes.
namespace literal {

// Pixels are row-major with four bytes each; the size_t cast keeps y * w from being computed in
// int.
unsigned char* px(Layer& l, int w, int x, int y) { return &l[(static_cast<size_t>(y) * w + x) * 4]; }
const unsigned char* px(const Layer& l, int w, int x, int y) {
  return &l[(static_cast<size_t>(y) * w + x) * 4];
}

// Scans row h / 2 from column `from` for the first column both layers cover with 255, then runs on
// until their coverage bytes differ; x1 is the column before that. Example: coverage 0..35 and
// 52..63 against 28..55 gives 28..35 from 0 and 52..55 from 36. Returns false if nothing is shared
// or the run reaches the right edge, so callers preset x0 = 0 and x1 = -1.
bool findSeam(const Layer& p, const Layer& q, int w, int h, int from, int& x0, int& x1) {
  const int y = h / 2;
  int x = from;
  while (x < w && !(px(p, w, x, y)[0] == 255 && px(q, w, x, y)[0] == 255)) ++x;
  if (x >= w) return false;
  x0 = x;
  for (++x; x < w; ++x) {
    if (px(p, w, x, y)[0] != px(q, w, x, y)[0]) {
      x1 = x - 1;
      return true;
    }
  }
  return false;
}

// Byte 0 is copied untouched; channels 1..3 go through the power curve and are truncated, not
// rounded.
Layer withGamma(const Layer& p, double gamma) {
  Layer out = p;
  for (size_t i = 0; i < out.size(); i += 4) {
    for (int c = 1; c < 4; ++c) {
      out[i + c] = static_cast<unsigned char>(
          static_cast<int>(255.0 * std::pow(p[i + c] * 0.00392156862745098, gamma)));
    }
  }
  return out;
}

// Tries gammas from 0.1 up in steps of 0.05 and scores each by 255 minus the mean absolute
// difference of the integer channel averages. Rows run from h * 10 / 100 to h - h * 10 / 100,
// capped at h - 1: rows 2..18 for h = 20, all of 0..4 for h = 5. The strict comparison keeps the
// earliest gamma among equal scores.
double gammaSearch(const Layer& p, const Layer& q, int w, int h, int x0, int x1) {
  double best = -1, bestGamma = -1;
  for (double g = 0.1; g <= 3.0; g += 0.05) {
    const Layer pg = withGamma(p, g);
    long long sum = 0, n = 0;
    for (int y = h * 10 / 100; y <= std::min(h - h * 10 / 100, h - 1); ++y) {
      for (int x = x0; x <= x1; ++x) {
        const unsigned char* a = px(pg, w, x, y);
        const unsigned char* b = px(q, w, x, y);
        sum += std::abs((a[1] + a[2] + a[3]) / 3 - (b[1] + b[2] + b[3]) / 3);
        ++n;
      }
    }
    // The window is empty only when x1 < x0 (or h is 0), and then no gamma is chosen.
    if (n == 0) return -1;
    const double likeness = 255.0 - static_cast<double>(sum) / static_cast<double>(n);
    if (likeness > best) {
      best = likeness;
      bestGamma = g;
    }
  }
  return bestGamma;
}

// Either p itself, when there is no seam or no gamma, or the whole layer gamma-corrected, with
// coverage byte 1 written into the seam columns of every row as the mark the blend looks for.
Layer correctedCopy(const Layer& p, const Layer& q, int w, int h, bool found, int x0, int x1) {
  if (!found) return p;
  const double g = gammaSearch(p, q, w, h, x0, x1);
  if (g < 0) return p;
  Layer c = withGamma(p, g);
  for (int y = 0; y < h; ++y) {
    for (int x = x0; x <= x1; ++x) px(c, w, x, y)[0] = 1;
  }
  return c;
}

// -1 when the row has no mark.
int nearestMark(const Layer& c, int w, int x, int y) {
  // Distance wraps round the row: with w = 10 and a mark at 2, column 8 is min(6, 4) = 4 away.
  int best = -1;
  for (int m = 0; m < w; ++m) {
    if (px(c, w, m, y)[0] != 1) continue;
    const int d = std::min(std::abs(x - m), w - std::abs(x - m));
    if (best < 0 || d < best) best = d;
  }
  return best;
}

// The second seam is searched only after the first one's end, and only if the first was found.
// Uncovered pixels are copied; marked columns take that copy's colours; other covered pixels mix
// the two copies. Coverage bytes of 1 already in p1 count as marks too, since an uncorrected copy
// is p1 itself.
void seamCorrection(Layer& p1, const Layer& p2, int w, int h) {
  int a0 = 0, a1 = -1, b0 = 0, b1 = -1;
  const bool f1 = findSeam(p1, p2, w, h, 0, a0, a1);
  const Layer c1 = correctedCopy(p1, p2, w, h, f1, a0, a1);
  const bool f2 = f1 && findSeam(p1, p2, w, h, a1 + 1, b0, b1);
  const Layer c2 = correctedCopy(p1, p2, w, h, f2, b0, b1);
  Layer out(p1.size());
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      unsigned char* o = px(out, w, x, y);
      const unsigned char* s = px(p1, w, x, y);
      for (int k = 0; k < 4; ++k) o[k] = s[k];
      // The coverage byte is always copied from p1, so marks never reach the output.
      if (s[0] == 0) continue;
      if (px(c1, w, x, y)[0] == 1) {
        for (int k = 1; k < 4; ++k) o[k] = px(c1, w, x, y)[k];
      } else if (px(c2, w, x, y)[0] == 1) {
        for (int k = 1; k < 4; ++k) o[k] = px(c2, w, x, y)[k];
      } else {
        const int d1 = nearestMark(c1, w, x, y), d2 = nearestMark(c2, w, x, y);
        // e leans toward c2 as the pixel moves away from c1's marks: d1 = 3, d2 = 9 gives e =
        // 0.25, 75 % c1 and 25 % c2. With no c1 mark in the row the pixel is all c2; with none
        // from c2 it is all c1.
        const double e = d1 < 0 ? 1.0 : d2 < 0 ? 0.0 : static_cast<double>(d1) / (d1 + d2);
        for (int k = 1; k < 4; ++k) {
          o[k] = static_cast<unsigned char>(
              static_cast<int>(e * px(c2, w, x, y)[k] + (1 - e) * px(c1, w, x, y)[k]));
        }
      }
    }
  }
  // p1 is replaced only at the end, so every read above sees the original layer.
  p1 = out;
}

// First builds, for each layer, a copy corrected toward the next one round the ring, the last
// toward the first, all from the original layers. Each layer then mixes its own copy with its
// original colours by distance to its own marks against the previous layer's marks. The previous
// copy only supplies distances, not colours.
void seamCorrectionRing(std::vector<Layer>& layers, int w, int h) {
  const int n = static_cast<int>(layers.size());
  std::vector<Layer> copies;
  for (int i = 1; i <= n; ++i) {
    int x0 = 0, x1 = -1;
    const Layer& p = layers[i - 1];
    const Layer& q = layers[i % n];
    const bool found = findSeam(p, q, w, h, 0, x0, x1);
    copies.push_back(correctedCopy(p, q, w, h, found, x0, x1));
  }
  for (int k = 0; k < n; ++k) {
    const Layer& own = copies[k];
    const Layer& prev = copies[k == 0 ? n - 1 : k - 1];
    Layer out(layers[k].size());
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        unsigned char* o = px(out, w, x, y);
        const unsigned char* s = px(layers[k], w, x, y);
        for (int c = 0; c < 4; ++c) o[c] = s[c];
        if (s[0] == 0) continue;
        if (px(own, w, x, y)[0] == 1) {
          for (int c = 1; c < 4; ++c) o[c] = px(own, w, x, y)[c];
          continue;
        }
        const int dOwn = nearestMark(own, w, x, y), dPrev = nearestMark(prev, w, x, y);
        // v = 0 near the layer's own seam keeps the corrected colours; v = 1 toward the previous
        // seam keeps the original ones. No own mark in the row means v = 1, no previous mark means
        // v = 0.
        const double v = dOwn < 0 ? 1.0 : dPrev < 0 ? 0.0 : static_cast<double>(dOwn) / (dOwn + dPrev);
        for (int c = 1; c < 4; ++c) {
          o[c] = static_cast<unsigned char>(
              static_cast<int>((1 - v) * px(own, w, x, y)[c] + v * s[c]));
        }
      }
    }
    // Each layer is overwritten only after all copies exist, so later copies never see corrected
    // colours.
    layers[k] = out;
  }
}

}  // namespace literal

// A panorama layer of w x h covering the given column ranges (inclusive),
// its colours taken from one noise scene and brightened by `gain`.
Layer makeLayer(const rtest::Image& scene, const std::vector<std::pair<int, int>>& ranges,
                double gain) {
  // Pixels outside the ranges stay all zero; inside, coverage is 255 and colours are scaled by
  // gain, clamped at 255 and truncated.
  const int w = scene.width, h = scene.height;
  Layer l(static_cast<size_t>(w) * h * 4, 0);
  for (int y = 0; y < h; ++y) {
    for (auto [a, b] : ranges) {
      for (int x = a; x <= b; ++x) {
        unsigned char* p = &l[(static_cast<size_t>(y) * w + x) * 4];
        p[0] = 255;
        for (int c = 0; c < 3; ++c) {
          p[c + 1] = static_cast<unsigned char>(std::min(255.0, scene.at(x, y)[c] * gain));
        }
      }
    }
  }
  return l;
}

// Writes the coverage byte only; the colours stay as they are.
void setCoverage(Layer& l, int w, int x, int y, unsigned char v) {
  l[(static_cast<size_t>(y) * w + x) * 4] = v;
}

// Records every progress call; relay is the plain callback given with a Steps pointer as user
// data. When cancelAt and stopper are both set, the matching step raises *stopper, which the tests
// also pass as the cancel value, so the stop arrives in the middle of the call.
struct Steps {
  std::vector<int> steps;
  std::vector<int> totals;
  const int* cancelAt = nullptr;  // optional: set *stopper when step == *cancelAt
  int* stopper = nullptr;
  static void relay(void* user, int step, int total) {
    auto* self = static_cast<Steps*>(user);
    self->steps.push_back(step);
    self->totals.push_back(total);
    if (self->cancelAt && self->stopper && step == *self->cancelAt) *self->stopper = 1;
  }
};

constexpr int kW = 64, kH = 20;

class SeamCorrection : public ::testing::Test {
 protected:
  rtest::Image scene = rtest::noiseImage(kW, kH, 11, 1);
};

TEST_F(SeamCorrection, FindsTheSeamsOfTheMiddleRow) {
  const Layer a = makeLayer(scene, {{0, 35}, {52, 63}}, 1.0);
  struct Case {
    std::vector<std::pair<int, int>> ranges;
    int from;
    bool found;
    int x0, x1;
  };
  const Case cases[] = {
      {{{28, 55}}, 0, true, 28, 35},
      {{{28, 55}}, 36, true, 52, 55},
      {{{28, 63}}, 36, false, 0, -1},  // runs off the right edge without closing
      {{{38, 50}}, 0, false, 0, -1},   // no overlap at all
  };
  // Only the middle row of b is given coverage, since only that row is read in the seam search.
  for (const Case& c : cases) {
    Layer b(a.size(), 0);
    for (auto [x0, x1] : c.ranges) {
      for (int x = x0; x <= x1; ++x) setCoverage(b, kW, x, kH / 2, 255);
    }
    const kafre::Seam s = kafre::findSeam(a.data(), b.data(), kW, kH, c.from);
    EXPECT_EQ(s.found, c.found) << c.from;
    if (c.found) {
      EXPECT_EQ(s.x0, c.x0);
      EXPECT_EQ(s.x1, c.x1);
    }
  }
}

// q is p passed through the library's own 0.6 table, so the search has to land on 0.6; a layer
// against itself gives 1.0, and a reversed column window gives -1.
TEST_F(SeamCorrection, GammaSearchRecoversAKnownGamma) {
  const Layer p = makeLayer(scene, {{0, 63}}, 1.0);
  Layer q = p;
  unsigned char table[256];
  kafre::buildGammaTable(0.6, table);
  for (size_t i = 0; i < q.size(); i += 4) {
    for (int c = 1; c < 4; ++c) q[i + c] = table[q[i + c]];
  }
  EXPECT_NEAR(kafre::seamGamma(p.data(), q.data(), kW, kH, 10, 40), 0.6, 1e-9);
  EXPECT_NEAR(kafre::seamGamma(p.data(), p.data(), kW, kH, 10, 40), 1.0, 1e-9);
  EXPECT_EQ(kafre::seamGamma(p.data(), q.data(), kW, kH, 40, 10), -1.0);
}

TEST(SeamDistances, WrapAroundTheRow) {
  const unsigned char marks[10] = {0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  int d[10];
  kafre::wrappedDistances(marks, 10, d);
  // Index 8 is 6 columns right of the mark but 4 to its left round the wrap.
  EXPECT_EQ(std::vector<int>(d, d + 10), std::vector<int>({2, 1, 0, 1, 2, 3, 4, 5, 4, 3}));
  const unsigned char none[4] = {};
  kafre::wrappedDistances(none, 4, d);
  EXPECT_EQ(std::vector<int>(d, d + 4), std::vector<int>({-1, -1, -1, -1}));
}

// Fixtures that each exercise one reading of the blend against the literal one.
TEST_F(SeamCorrection, GivesTheBytesOfTheLiteralReading) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> cover1, cover2;
    bool strayMarks;
    int height;
    bool changes;
  };
  // For the five-row case h * 10 / 100 is 0, so the gamma window covers every row.
  const Case cases[] = {
      {"two seams", {{0, 35}, {52, 63}}, {{28, 55}}, false, kH, true},
      {"coverage bytes of 1 in the layer", {{0, 35}, {52, 63}}, {{28, 55}}, true, kH, true},
      {"second overlap runs off the edge", {{0, 35}, {52, 63}}, {{28, 63}}, false, kH, true},
      {"no overlap", {{0, 20}}, {{30, 60}}, false, kH, false},
      {"fewer than ten rows", {{0, 35}, {52, 63}}, {{28, 55}}, false, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const rtest::Image sc = rtest::noiseImage(kW, c.height, 5, 1);
    Layer p1 = makeLayer(sc, c.cover1, 1.0), p2 = makeLayer(sc, c.cover2, 1.3);
    // Ragged coverage away from the middle row.
    setCoverage(p1, kW, 3, 0, 0);
    setCoverage(p1, kW, 40, 1, 255);
    if (c.strayMarks) {
      // Coverage bytes of 1 are read as seam marks in the literal blend.
      setCoverage(p1, kW, 10, 2, 1);
      setCoverage(p1, kW, 45, 2, 1);
      setCoverage(p1, kW, 60, 7, 1);
    }
    Layer expected = p1;
    literal::seamCorrection(expected, p2, kW, c.height);
    Layer got = p1;
    EXPECT_EQ(seamCorrection(got.data(), p2.data(), kW, c.height, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(got != p1, c.changes);
  }
}

TEST_F(SeamCorrection, ReportsFifteenStepsAndNeedsNoCallback) {
  const Layer p2 = makeLayer(scene, {{28, 55}}, 1.3);
  Layer p1 = makeLayer(scene, {{0, 35}, {52, 63}}, 1.0);
  Layer quiet = p1;
  EXPECT_EQ(seamCorrection(quiet.data(), p2.data(), kW, kH, nullptr, nullptr, nullptr), 1);

  Steps steps;
  // A cancel value of zero never stops the call.
  const int zero = 0;
  EXPECT_EQ(seamCorrection(p1.data(), p2.data(), kW, kH, &Steps::relay, &steps, &zero), 1);
  std::vector<int> expected;
  for (int s = 1; s <= 15; ++s) expected.push_back(s);
  EXPECT_EQ(steps.steps, expected);  // 64 x 20 pixels: twelve blend steps of 106
  EXPECT_EQ(steps.totals, std::vector<int>(15, 15));
  EXPECT_EQ(p1, quiet);
}

// Without any shared column the layer stays as it was, yet all fifteen steps are still reported.
TEST_F(SeamCorrection, LayersWithoutOverlapStillReportEveryStep) {
  Layer p1 = makeLayer(scene, {{0, 20}}, 1.0);
  const Layer p2 = makeLayer(scene, {{30, 60}}, 1.3);
  const Layer before = p1;
  Steps steps;
  EXPECT_EQ(seamCorrection(p1.data(), p2.data(), kW, kH, &Steps::relay, &steps, nullptr), 1);
  EXPECT_EQ(steps.steps.size(), 15u);
  EXPECT_EQ(steps.steps.back(), 15);
  EXPECT_EQ(p1, before);
}

TEST_F(SeamCorrection, StopLeavesPictureOneUnchanged) {
  const Layer p2 = makeLayer(scene, {{28, 55}}, 1.3);
  const Layer original = makeLayer(scene, {{0, 35}, {52, 63}}, 1.0);
  struct Case {
    int stopAtStep;  // 0: cancel value set before the call
    std::vector<int> reported;
  };
  // A cancel value set before the call still lets step 1 be reported; a cancel raised at step k
  // stops after k.
  const Case cases[] = {{0, {1}}, {2, {1, 2}}, {6, {1, 2, 3, 4, 5, 6}}};
  for (const Case& c : cases) {
    Layer p1 = original;
    int cancel = c.stopAtStep == 0 ? 1 : 0;
    Steps steps;
    steps.cancelAt = &c.stopAtStep;
    steps.stopper = &cancel;
    // A stop returns 2, and p1 stays byte for byte as it was.
    EXPECT_EQ(seamCorrection(p1.data(), p2.data(), kW, kH, &Steps::relay, &steps, &cancel), 2);
    EXPECT_EQ(steps.steps, c.reported);
    EXPECT_EQ(p1, original);
  }
}

class SeamCorrectionRing : public ::testing::Test {
 protected:
  // Three layers of one scene around a full turn, each brighter than the last.
  void SetUp() override {
    const rtest::Image sc = rtest::noiseImage(90, 24, 3, 1);
    layers = {makeLayer(sc, {{0, 35}}, 0.8), makeLayer(sc, {{28, 65}}, 1.0),
              makeLayer(sc, {{58, 89}, {0, 6}}, 1.25)};
    // A seam is found from column 0, so the ring's closing overlap must be
    // the first one in c's and a's middle row: c covers 0..6 as well.
  }
  std::vector<Layer> layers;
};

// Three layers take six steps, each reported with a total of six.
TEST_F(SeamCorrectionRing, ThreeLayersMatchTheLiteralReading) {
  std::vector<Layer> expected = layers;
  literal::seamCorrectionRing(expected, 90, 24);
  Steps steps;
  const int zero = 0;
  EXPECT_EQ(seamCorrection3(layers[0].data(), layers[1].data(), layers[2].data(), 90, 24,
                            &Steps::relay, &steps, &zero),
            1);
  EXPECT_EQ(steps.steps, std::vector<int>({1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(steps.totals, std::vector<int>(6, 6));
  for (int k = 0; k < 3; ++k) EXPECT_EQ(layers[k], expected[k]) << "layer " << k;
}

TEST_F(SeamCorrectionRing, RunsWithoutCallbackOrCancelValue) {
  std::vector<Layer> expected = layers;
  literal::seamCorrectionRing(expected, 90, 24);
  unsigned char* const ptrs[3] = {layers[0].data(), layers[1].data(), layers[2].data()};
  EXPECT_EQ(seamCorrectionGeneric(ptrs, 3, 90, 24, nullptr, nullptr, nullptr), 1);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(layers[k], expected[k]) << "layer " << k;
}

TEST_F(SeamCorrectionRing, EachLayerTakesTheGammaOfItsSeamWithTheNext) {
  // In the middle of a's seam with b, a takes the gamma that matches b: a was
  // darkened by 0.8, so its corrected colours come close to b's.
  std::vector<Layer> before = layers;
  unsigned char* const ptrs[3] = {layers[0].data(), layers[1].data(), layers[2].data()};
  const int zero = 0;
  Steps steps;
  ASSERT_EQ(seamCorrectionGeneric(ptrs, 3, 90, 24, &Steps::relay, &steps, &zero), 1);
  // Mean absolute colour difference over rows 3..20 of the given columns, channels 1..3 only.
  auto meanDiff = [](const Layer& a, const Layer& b, int x0, int x1) {
    double sum = 0;
    int n = 0;
    for (int y = 3; y < 21; ++y) {
      for (int x = x0; x <= x1; ++x) {
        const size_t i = (static_cast<size_t>(y) * 90 + x) * 4;
        for (int c = 1; c < 4; ++c, ++n) sum += std::abs(a[i + c] - b[i + c]);
      }
    }
    return sum / n;
  };
  // Each layer's seam columns must end up less than half as far from its next neighbour's original
  // colours as they started.
  EXPECT_LT(meanDiff(layers[0], before[1], 28, 35), meanDiff(before[0], before[1], 28, 35) / 2);
  EXPECT_LT(meanDiff(layers[1], before[2], 58, 65), meanDiff(before[1], before[2], 58, 65) / 2);
  EXPECT_LT(meanDiff(layers[2], before[0], 0, 6), meanDiff(before[2], before[0], 0, 6) / 2);
}

TEST_F(SeamCorrectionRing, StopKeepsLayersAlreadyWritten) {
  const std::vector<Layer> before = layers;
  std::vector<Layer> finished = layers;
  literal::seamCorrectionRing(finished, 90, 24);
  unsigned char* const ptrs[3] = {layers[0].data(), layers[1].data(), layers[2].data()};
  int cancel = 0;
  // The cancel raised at step 4 stops the call before layers 1 and 2 are written.
  const int stopAt = 4;  // after layer 0 is blended
  Steps steps;
  steps.cancelAt = &stopAt;
  steps.stopper = &cancel;
  EXPECT_EQ(seamCorrectionGeneric(ptrs, 3, 90, 24, &Steps::relay, &steps, &cancel), 2);
  EXPECT_EQ(steps.steps, std::vector<int>({1, 2, 3, 4}));
  EXPECT_EQ(layers[0], finished[0]);
  EXPECT_EQ(layers[1], before[1]);
  EXPECT_EQ(layers[2], before[2]);
}

TEST(SeamCorrectionOneRow, OnlyReportsCompletion) {
  Steps steps;
  // With every input null the call still returns 1 and reports one step of one.
  EXPECT_EQ(seamCorrectionOneRow(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, &Steps::relay, &steps, nullptr),
            1);
  EXPECT_EQ(steps.steps, std::vector<int>({1}));
  EXPECT_EQ(steps.totals, std::vector<int>({1}));
}

}  // namespace
