#include "blend.h"

#include "support/synthetic_images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

using stitcherRyn::OverlapRuns;
using stitcherRyn::Plane3;

OverlapRuns fullRuns(int ow, int oh) {
  return {std::vector<int>(oh, 0), std::vector<int>(oh, ow)};
}

TEST(PyramidSide, SmallestSideThatHoldsTheOverlap) {
  const int cases[][2] = {{1, 3}, {3, 3}, {4, 5}, {5, 5}, {6, 9}, {9, 9}, {10, 17}, {17, 17}, {18, 33}, {1000, 1025}};
  for (const auto& c : cases) EXPECT_EQ(stitcherRyn::pyramidSide(c[0]), c[1]) << c[0];
}

TEST(SeamColumns, SeamRunsAlongTheColumnWhereThePicturesAgree) {
  // Similarity 255 in one column of the band, 215 everywhere else: both
  // sides grow towards it and the panorama side takes it last.
  const int ow = 50, oh = 12, agree = 27;
  std::vector<int> sim(ow * oh, 215);
  for (int y = 0; y < oh; ++y) sim[y * ow + agree] = 255;
  const std::vector<int> seam = stitcherRyn::findSeamColumns(sim, fullRuns(ow, oh), ow, oh);
  for (int y = 0; y < oh; ++y) EXPECT_EQ(seam[y], agree + 1) << y;
}

TEST(SeamColumns, WideRunsShiftTheirTwentyColumnBandToTheBestScore) {
  // A run of 100 has a middle 40 % of 40 columns: two band positions, 30-49
  // and 50-69; the agreeing column lies in the second.
  const int ow = 100, oh = 6, agree = 60;
  std::vector<int> sim(ow * oh, 200);
  for (int y = 0; y < oh; ++y) sim[y * ow + agree] = 255;
  const std::vector<int> seam = stitcherRyn::findSeamColumns(sim, fullRuns(ow, oh), ow, oh);
  for (int y = 0; y < oh; ++y) EXPECT_EQ(seam[y], agree + 1) << y;

  // A run of 51 keeps its whole middle 40 % (20 columns from 15) as the band.
  std::vector<int> narrow(51 * oh, 200);
  for (int y = 0; y < oh; ++y) narrow[y * 51 + 33] = 255;
  const std::vector<int> s2 = stitcherRyn::findSeamColumns(narrow, fullRuns(51, oh), 51, oh);
  for (int y = 0; y < oh; ++y) EXPECT_EQ(s2[y], 34) << y;
}

TEST(SeamColumns, RowWithoutRunSitsAtItsStart) {
  const int ow = 30, oh = 3;
  std::vector<int> sim(ow * oh, 100);
  OverlapRuns runs{{0, 7, 0}, {30, 0, 30}};
  const std::vector<int> seam = stitcherRyn::findSeamColumns(sim, runs, ow, oh);
  EXPECT_EQ(seam[1], 7);
}

TEST(PyramidLevels, ReduceAndExpandKeepConstantsAndMarkEmptyCells) {
  const int Wp = 9, Hp = 9;
  Plane3 level(Wp, Hp);
  for (size_t i = 0; i < level.v.size(); i += 3) {
    level.v[i] = 90;
    level.v[i + 1] = 100;
    level.v[i + 2] = 110;
  }
  std::vector<uint8_t> full(Wp * Hp, 255);
  const Plane3 small = stitcherRyn::reducePyramidLevel(level, full, Wp, Hp);
  ASSERT_EQ(small.w, 5);
  ASSERT_EQ(small.h, 5);
  for (size_t i = 0; i < small.v.size(); i += 3) EXPECT_EQ(small.v[i + 2], 110);
  const Plane3 big = stitcherRyn::expandPyramidLevel(small, full, Wp, Hp);
  ASSERT_EQ(big.w, 9);
  ASSERT_EQ(big.h, 9);
  for (size_t i = 0; i < big.v.size(); i += 3) EXPECT_EQ(big.v[i], 90);

  // Nothing covered: the column pass of a reduce and the row pass of an
  // expand leave neutral chroma.
  std::vector<uint8_t> none(Wp * Hp, 0);
  const Plane3 r = stitcherRyn::reducePyramidLevel(level, none, Wp, Hp);
  const Plane3 e = stitcherRyn::expandPyramidLevel(small, none, Wp, Hp);
  for (const Plane3* p : {&r, &e}) {
    for (size_t i = 0; i < p->v.size(); i += 3) {
      ASSERT_EQ(p->v[i], 0);
      ASSERT_EQ(p->v[i + 1], 128);
      ASSERT_EQ(p->v[i + 2], 128);
    }
  }
}

TEST(PyramidLevels, MaskedSamplesDoNotLeakIntoTheAverage) {
  // Left half covered with 200, right half uncovered with garbage.
  const int Wp = 17, Hp = 5;
  Plane3 level(Wp, Hp);
  std::vector<uint8_t> mask(Wp * Hp, 0);
  for (int y = 0; y < Hp; ++y) {
    for (int x = 0; x < Wp; ++x) {
      const bool in = x < 8;
      level.at(x, y)[0] = in ? 200 : 9999;
      mask[y * Wp + x] = in ? 255 : 0;
    }
  }
  const Plane3 r = stitcherRyn::reducePyramidLevel(level, mask, Wp, Hp);
  for (int y = 0; y < r.h; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(r.at(x, y)[0], 200) << x << "," << y;
}

struct Overlap {
  int ow, oh;
  std::vector<uint8_t> A, Bc, B, M;
  OverlapRuns runs;
  Overlap(int w, int h) : ow(w), oh(h), A(w * h * 3), Bc(w * h * 3), B(w * h * 3), M(w * h, 255), runs(fullRuns(w, h)) {}
  std::vector<uint8_t> blend() const {
    std::vector<uint8_t> O(ow * oh * 3, 0xEE);
    stitcherRyn::blendOverlap(A.data(), Bc.data(), B.data(), M.data(), ow, oh, runs, O.data());
    return O;
  }
};

TEST(BlendOverlap, IdenticalPicturesComeBackOneRowLower) {
  for (const auto& size : {std::pair{64, 40}, std::pair{200, 150}, std::pair{7, 33}}) {
    Overlap o(size.first, size.second);
    const rtest::Image pic = rtest::noiseImage(o.ow, o.oh, 4, 1);
    o.A = o.Bc = o.B = pic.pixels;
    const std::vector<uint8_t> O = o.blend();
    for (int y = 1; y < o.oh; ++y)
      for (int i = 0; i < o.ow * 3; ++i)
        ASSERT_NEAR(O[y * o.ow * 3 + i], pic.pixels[(y - 1) * o.ow * 3 + i], 2) << o.ow << ": " << y << "," << i / 3;
    // Row 0 keeps its own content, so the first two rows are equal.
    for (int i = 0; i < o.ow * 3; ++i) ASSERT_EQ(O[i], O[o.ow * 3 + i]);
  }
}

TEST(BlendOverlap, EachSideKeepsItsPictureAwayFromTheSeam) {
  const int ow = 60, oh = 40, agree = 30;
  Overlap o(ow, oh);
  // The newcomer is 40 brighter left of the agreeing column and 40 darker
  // right of it, so both means match and only that column agrees.
  for (int y = 0; y < oh; ++y) {
    for (int x = 0; x < ow; ++x) {
      const int base = 100 + (x * 7 + y * 3) % 20;
      const int d = x < agree ? 40 : x > agree ? -40 : 0;
      for (int c = 0; c < 3; ++c) {
        o.A[(y * ow + x) * 3 + c] = static_cast<uint8_t>(base);
        o.B[(y * ow + x) * 3 + c] = o.Bc[(y * ow + x) * 3 + c] = static_cast<uint8_t>(base + d);
      }
    }
  }
  const std::vector<uint8_t> O = o.blend();
  for (int y = 1; y < oh; ++y) {
    for (int x : {0, 1, 2}) EXPECT_NEAR(O[(y * ow + x) * 3 + 1], o.A[((y - 1) * ow + x) * 3 + 1], 6) << x << "," << y;
    for (int x : {ow - 3, ow - 2, ow - 1}) EXPECT_NEAR(O[(y * ow + x) * 3 + 1], o.B[((y - 1) * ow + x) * 3 + 1], 6) << x << "," << y;
  }
}

TEST(BlendOverlap, UncoveredPixelsAreZeroAndTinyOverlapsWork) {
  // A column the mask leaves out stays zero in every row, shifted or not.
  Overlap o(40, 30);
  const rtest::Image pic = rtest::noiseImage(40, 30, 9);
  o.A = pic.pixels;
  o.B = o.Bc = rtest::noiseImage(40, 30, 10).pixels;
  for (int y = 0; y < 30; ++y) o.M[y * 40 + 13] = 0;
  const std::vector<uint8_t> O = o.blend();
  for (int y = 0; y < 30; ++y)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(O[(y * 40 + 13) * 3 + c], 0) << y;

  for (const auto& size : {std::pair{1, 1}, std::pair{2, 1}, std::pair{1, 5}, std::pair{3, 3}, std::pair{4, 4}, std::pair{5, 18}, std::pair{18, 5}}) {
    Overlap t(size.first, size.second);
    std::fill(t.A.begin(), t.A.end(), 50);
    std::fill(t.B.begin(), t.B.end(), 50);
    t.Bc = t.B;
    const std::vector<uint8_t> out = t.blend();
    for (uint8_t v : out) EXPECT_NEAR(v, 50, 1) << size.first << "x" << size.second;
  }
}

}  // namespace
