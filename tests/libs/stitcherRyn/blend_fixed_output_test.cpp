// Fixed inputs give fixed bytes. The blends, the overlap blend of the
// aligning windows and the fine tuning are run on inputs made here and what
// they deliver is held against checksums recorded once; the tone fit and the
// pyramid passes are held against plain, literal versions of their rules.
// However these functions are made faster, their results must not move.
#include "stitcherRyn.h"

#include "blend.h"
#include "rectilinear_fixtures.h"
#include "support/progress_recorder.h"
#include "support/synthetic_images.h"
#include "support/textured_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using rtest::Image;
using stitcherRyn::Plane3;

struct Checksum {
  std::uint64_t h = 1469598103934665603ull;
  Checksum& add(const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return *this;
  }
  template <class T>
  Checksum& add(const std::vector<T>& v) {
    return add(v.data(), v.size() * sizeof(T));
  }
};

const Image& Scene() {
  static const Image scene = rtest::texturedScene(1440, 720, 5);
  return scene;
}

// A picture taken with its exposure off by some stops.
Image Exposed(Image pic, double stops) {
  const double gain = std::pow(2.0, stops);
  for (auto& v : pic.pixels) v = static_cast<unsigned char>(std::min(255.0, std::floor(v * gain + 0.5)));
  return pic;
}

// ---- blends ----

// A hand-held row of six 70-degree pictures, 55 degrees apart, exposures
// within half a stop; a closing row adds the first picture again at 330.
struct RowCase {
  const char* name;
  bool colour;
  bool closing;
  std::uint64_t expected;
};

class RowBlend : public ::testing::TestWithParam<RowCase> {};

TEST_P(RowBlend, DeliversItsRecordedBytes) {
  const RowCase& c = GetParam();
  const double hfov = 70;
  const double pitch[6] = {1.0, -1.5, 0.5, 2.0, -0.5, 0.0};
  const double roll[6] = {-0.7, 0.4, 1.1, -1.2, 0.3, 0.8};
  const double stops[6] = {0.0, 0.25, -0.25, 0.1, -0.15, 0.2};
  const int panoH = 600, y0 = 170, y1 = 430;
  const int layers = c.closing ? 7 : 6;
  const double lastYaw = 55.0 * (layers - 1);
  const int panoW = static_cast<int>(std::lround((lastYaw + hfov) * 2 * panoH / 360.0));
  std::vector<uint8_t> pixels(static_cast<size_t>(panoW) * (y1 - y0) * 3, 0), mask(static_cast<size_t>(panoW) * (y1 - y0), 0);
  for (int i = 0; i < layers; ++i) {
    const int k = i % 6;
    const RynOrientation o{55.0 * k, pitch[k], roll[k]};
    const Image pic = Exposed(rtest::cutPicture(Scene(), 320, 240, hfov, o), stops[k]);
    blendOR_STCRyn(pic.data(), pic.width, pic.height, hfov, 55.0 * i, o.pitch, o.roll, pixels.data(), mask.data(),
                   panoW, panoH, y0, y1, c.colour, nullptr, nullptr, nullptr);
  }
  const std::uint64_t got = Checksum().add(pixels).add(mask).h;
  EXPECT_EQ(got, c.expected) << c.name << ": 0x" << std::hex << got;
}

INSTANTIATE_TEST_SUITE_P(FixedOutput, RowBlend,
                         ::testing::Values(RowCase{"ClosingRowWithColour", true, true, 0xc952f1f4e5010d04ull},
                                           RowCase{"PartialRowWithoutColour", false, false, 0x9ef0b965fc0d6d5full}),
                         [](const ::testing::TestParamInfo<RowCase>& info) { return std::string(info.param.name); });

// Two tall pictures whose overlap is large enough to be spread over the
// processors in many row pieces, in every pass from the overlap search and
// the tone fit to the copy into the band.
TEST(FixedOutput, TallOverlapSpreadOverTheProcessorsGivesItsRecordedBytes) {
  const double hfov = 60;
  const int panoH = 2400, y0 = 600, y1 = 1800;
  const int panoW = static_cast<int>(std::lround((40 + hfov) * 2 * panoH / 360.0));
  const Image first = rtest::cutPicture(Scene(), 700, 1400, hfov, RynOrientation{0, 0.5, -0.3});
  const Image second = Exposed(rtest::cutPicture(Scene(), 700, 1400, hfov, RynOrientation{40, -0.4, 0.6}), 0.3);
  Checksum sum;
  for (const bool colour : {false, true}) {
    std::vector<uint8_t> pixels(static_cast<size_t>(panoW) * (y1 - y0) * 3, 0);
    std::vector<uint8_t> mask(static_cast<size_t>(panoW) * (y1 - y0), 0);
    blendOR_STCRyn(first.data(), first.width, first.height, hfov, 0, 0.5, -0.3, pixels.data(), mask.data(), panoW,
                   panoH, y0, y1, colour, nullptr, nullptr, nullptr);
    blendOR_STCRyn(second.data(), second.width, second.height, hfov, 40, -0.4, 0.6, pixels.data(), mask.data(), panoW,
                   panoH, y0, y1, colour, nullptr, nullptr, nullptr);
    sum.add(pixels).add(mask);
  }
  EXPECT_EQ(sum.h, 0x73e90dc26086e68aull) << "0x" << std::hex << sum.h;
}

TEST(FixedOutput, TwoFisheyeShotsBlendToTheirRecordedBytes) {
  const int frame = 400;
  const double radius = frame / 2.0 - 4, centre = frame / 2.0, fov = 190;
  int Wp = 0, Hp = 0;
  unwrapFE_STCRyn(nullptr, centre, centre, radius, frame, frame, fov, 0, 0, 0, nullptr, &Wp, &Hp, nullptr, 0, nullptr,
                  nullptr, nullptr);
  ASSERT_GT(Hp, 0);
  const int panoW = static_cast<int>((180 + fov) * Wp / 360);
  std::vector<uint8_t> pixels(static_cast<size_t>(panoW) * Hp * 3, 0), mask(static_cast<size_t>(panoW) * Hp, 0);
  for (int shot = 0; shot < 3; ++shot) {
    const double yaw = 180.0 * shot;
    const Image photo = Exposed(rtest::fisheyeShot(Scene(), frame, frame, radius, fov, shot % 2 ? 180 : 0), 0.2 * shot);
    blendOSFE_STCRyn(photo.data(), centre, centre, radius, frame, frame, fov, yaw, 0, 0, pixels.data(), mask.data(),
                     panoW, Hp, 0, Hp, 1, nullptr, nullptr, nullptr);
  }
  const std::uint64_t got = Checksum().add(pixels).add(mask).h;
  EXPECT_EQ(got, 0x35d750d3d02602fcull) << "0x" << std::hex << got;
}

TEST(FixedOutput, OverlapOfTheAligningWindowsGivesItsRecordedBytes) {
  // Two irregular pictures already in panorama rectangles, overlapping.
  const RynRect a{0, 0, 300, 200}, b{170, 25, 470, 235};
  const Image pa = rtest::cutPicture(Scene(), 300, 200, 60, RynOrientation{0, 0, 0});
  const Image pb = Exposed(rtest::cutPicture(Scene(), 300, 210, 60, RynOrientation{34, 2, 1}), 0.3);
  std::vector<uint8_t> ma(300 * 200), mb(300 * 210);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x) ma[y * 300 + x] = (x + 3 * y) % 97 < 90 && y > x / 20 ? 255 : 0;
  for (int y = 0; y < 210; ++y)
    for (int x = 0; x < 300; ++x) mb[y * 300 + x] = x > (y % 23) && y < 200 + x / 40 ? 255 : 0;
  Checksum sum;
  for (bool colour : {false, true}) {
    const int ow = 130, oh = 175;
    std::vector<uint8_t> out(ow * oh * 3, 7), outMask(ow * oh, 7), colourOut(300 * 210 * 3, 7);
    RynRect r{};
    getBlendedRegion(pa.data(), ma.data(), pb.data(), mb.data(), a.left, a.top, a.right, a.bottom, b.left, b.top,
                     b.right, b.bottom, out.data(), outMask.data(), &r, colour ? colourOut.data() : nullptr);
    sum.add(&r, sizeof r).add(out).add(outMask);
    if (colour) sum.add(colourOut);
  }
  EXPECT_EQ(sum.h, 0xfb00dac53a21932full) << "0x" << std::hex << sum.h;
}

// ---- fine tuning ----

struct TuneCase {
  const char* name;
  bool right;
  int cancelAfter;  // progress reports before the cancel; -1 for none
  double yaw, pitch, roll, rightYaw;
  int reports;
};

class FineTuning : public ::testing::TestWithParam<TuneCase> {};

TEST_P(FineTuning, GivesItsRecordedOrientation) {
  const TuneCase& c = GetParam();
  const double hfov = 60;
  const Image left = rtest::cutPicture(Scene(), 300, 225, hfov, RynOrientation{0, 0.5, -0.5});
  const Image middle = Exposed(rtest::cutPicture(Scene(), 300, 225, hfov, RynOrientation{45, -0.8, 0.6}), 0.2);
  const Image right = Exposed(rtest::cutPicture(Scene(), 300, 225, hfov, RynOrientation{90, 0.3, 0.2}), -0.2);
  // What the search found, a little off.
  RynOrientation o[3] = {{0, 0.5, -0.5}, {46.2, -0.2, 0.0}, {91.1, 0.3, 0.2}};
  RynOrientation out{};
  double rightYaw = 0;
  unsigned char cancel = 0;
  rtest::ProgressRecorder rec;
  rec.cancelAt = &cancel;
  rec.cancelAfter = c.cancelAfter;
  tuneOR_STCRyn(left.data(), middle.data(), c.right ? right.data() : nullptr, 300, 225, 0.5, 0.5, hfov, o, &out,
                &rightYaw, &rtest::ProgressRecorder::call, &rec, &cancel);
  char got[160];
  std::snprintf(got, sizeof got, "%.17g %.17g %.17g %.17g %d", out.yaw, out.pitch, out.roll, rightYaw,
                static_cast<int>(rec.percents.size()));
  EXPECT_EQ(out.yaw, c.yaw) << c.name << ": " << got;
  EXPECT_EQ(out.pitch, c.pitch) << c.name << ": " << got;
  EXPECT_EQ(out.roll, c.roll) << c.name << ": " << got;
  EXPECT_EQ(rightYaw, c.rightYaw) << c.name << ": " << got;
  EXPECT_EQ(static_cast<int>(rec.percents.size()), c.reports) << c.name << ": " << got;
  EXPECT_TRUE(std::is_sorted(rec.percents.begin(), rec.percents.end()));
}

INSTANTIATE_TEST_SUITE_P(FixedOutput, FineTuning,
                         ::testing::Values(TuneCase{"BothNeighbours", true, -1, 45.200000000000003, -0.79999999999999982, 0.60000000000000009, 90.099999999999994, 2197},
                                           TuneCase{"NoRightNeighbour", false, -1, 45.200000000000003, -1.0999999999999999, 1.1102230246251565e-16, 43.200000000000003, 2197},
                                           TuneCase{"CancelledFromAReport", true, 700, 45.200000000000003, -1.3999999999999999, -0.89999999999999991, 90.099999999999994, 700}),
                         [](const ::testing::TestParamInfo<TuneCase>& info) { return std::string(info.param.name); });

// ---- tone fit and pyramid passes against their literal rules ----

std::vector<uint8_t> LiteralToneCurve(const uint8_t* N, const uint8_t* P, size_t n) {
  const auto rnd = [](double v) { return static_cast<int>(v >= 0 ? v + 0.5 : v - 0.5); };
  const auto clampByte = [](int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); };
  const auto lum = [](const uint8_t* p) { return (117 * p[0] + 601 * p[1] + 306 * p[2]) >> 10; };
  uint8_t G[9][256], C[9][256];
  for (int j = 0; j < 9; ++j) {
    G[j][0] = 0;
    for (int i = 1; i < 256; ++i) G[j][i] = clampByte(rnd(255.0 * std::pow(i / 255.0, 0.5 + 0.125 * j)));
  }
  for (int k = 0; k < 9; ++k) {
    const double s = 0.5 + 0.125 * k;
    for (int i = 0; i < 256; ++i) C[k][i] = clampByte(rnd(i * s + rnd(127.5 - 127.5 * s)));
  }
  int bestK = 4, bestJ = 4;
  double best = 1000000000.0;
  long long sumP = 0;
  for (size_t i = 0; i < n; ++i) sumP += lum(P + 3 * i);
  const int mP = n ? rnd(static_cast<double>(sumP) / n) : 0;
  for (int k = 0; k < 9 && n; ++k) {
    for (int j = 0; j < 9; ++j) {
      std::vector<uint8_t> T(n * 3);
      for (size_t i = 0; i < n * 3; ++i) T[i] = G[j][C[k][N[i]]];
      long long sumT = 0;
      for (size_t i = 0; i < n; ++i) sumT += lum(&T[3 * i]);
      const int mT = rnd(static_cast<double>(sumT) / n);
      long long diff = 0, count = 0;
      for (size_t i = 0; i < n; ++i) {
        if (static_cast<long long>(lum(&T[3 * i]) - mT) * (lum(P + 3 * i) - mP) <= 16) continue;
        for (int ch = 0; ch < 3; ++ch) diff += std::abs(T[3 * i + ch] - P[3 * i + ch]);
        ++count;
      }
      if (count && static_cast<double>(diff) / count < best) {
        best = static_cast<double>(diff) / count;
        bestK = k;
        bestJ = j;
      }
    }
  }
  std::vector<uint8_t> curve(256);
  for (int v = 0; v < 256; ++v) curve[v] = G[bestJ][C[bestK][v]];
  return curve;
}

TEST(LiteralRules, ToneFitChoosesTheCurveOfTheRule) {
  // Sets as the blend meets them: a picture against the same view at another
  // exposure, against an unrelated view, and sets too small or flat to judge.
  const Image view = rtest::cutPicture(Scene(), 200, 150, 60, RynOrientation{10, 0, 0});
  const Image other = rtest::cutPicture(Scene(), 200, 150, 60, RynOrientation{200, 5, 0});
  const Image flat(200, 150, 3, 90);
  // Faint noise on grey: deviations of a few levels, where whether a pixel
  // is judged turns on the exact bound of its deviation.
  std::mt19937 rng(3);
  const auto faint = [&](int spread) {
    Image img(200, 150, 3, 0);
    std::uniform_int_distribution<int> v(128 - spread, 128 + spread);
    for (auto& b : img.pixels) b = static_cast<unsigned char>(v(rng));
    return img;
  };
  const Image faintN = faint(6), faintP = faint(3), faintQ = faint(20);
  const struct {
    const Image& n;
    Image p;
    size_t count;
  } cases[] = {{view, Exposed(view, 0.4), 200 * 150},  {view, Exposed(view, -0.5), 200 * 150},
               {view, other, 200 * 150},               {Exposed(view, 0.3), view, 17},
               {flat, view, 200 * 150},                {view, view, 1},
               {faintN, faintP, 200 * 150},            {faintQ, faintN, 200 * 150}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const std::vector<uint8_t> literal = LiteralToneCurve(c.n.data(), c.p.data(), c.count);
    // The portable way and, where this processor has it, the 64-pixel way.
    EXPECT_EQ(stitcherRyn::fitToneCurve(c.n.data(), c.p.data(), c.count, false), literal) << "case " << i;
    EXPECT_EQ(stitcherRyn::fitToneCurve(c.n.data(), c.p.data(), c.count), literal) << "case " << i;
  }
}

constexpr int kKernel[5] = {1, 5, 8, 5, 1};

// One masked tap sum as the rule states it, rounded half away from zero;
// empty is the value without taps.
void StoreTaps(const int (&sum)[3], int weights, const int (&empty)[3], int* d) {
  for (int c = 0; c < 3; ++c)
    d[c] = weights ? static_cast<int>(std::lround(static_cast<double>(sum[c]) / weights)) : empty[c];
}

Plane3 LiteralReduce(const Plane3& src, const std::vector<uint8_t>& M, int Wp, int Hp) {
  const int w = src.w, h = src.h, nw = w / 2 + 1, nh = h / 2 + 1;
  Plane3 rows(nw, h), out(nw, nh);
  for (int r = 0; r < h; ++r)
    for (int X = 0; X < nw; ++X) {
      int sum[3] = {0, 0, 0}, weights = 0;
      for (int k = 0; k < 5; ++k) {
        const int col = 2 * X - 2 + k;
        if (col < 0 || col >= w || !M[(r * Hp / h) * Wp + col * Wp / w]) continue;
        for (int c = 0; c < 3; ++c) sum[c] += kKernel[k] * src.at(col, r)[c];
        weights += kKernel[k];
      }
      StoreTaps(sum, weights, {0, 0, 0}, rows.at(X, r));
    }
  for (int Y = 0; Y < nh; ++Y)
    for (int X = 0; X < nw; ++X) {
      int sum[3] = {0, 0, 0}, weights = 0;
      for (int k = 0; k < 5; ++k) {
        const int row = 2 * Y - 2 + k;
        if (row < 0 || row >= h || !M[(row * Hp / h) * Wp + X * Wp / nw]) continue;
        for (int c = 0; c < 3; ++c) sum[c] += kKernel[k] * rows.at(X, row)[c];
        weights += kKernel[k];
      }
      StoreTaps(sum, weights, {0, 128, 128}, out.at(X, Y));
    }
  return out;
}

Plane3 LiteralExpand(const Plane3& src, const std::vector<uint8_t>& M, int Wp, int Hp) {
  const int w = src.w, h = src.h, nw = 2 * w - 1, nh = 2 * h - 1;
  Plane3 cols(w, nh), out(nw, nh);
  for (int Y = 0; Y < nh; ++Y)
    for (int x = 0; x < w; ++x) {
      int sum[3] = {0, 0, 0}, weights = 0;
      for (int k = 0; k < 5; ++k) {
        const int t = Y - 2 + k;
        if (t & 1 || t / 2 < 0 || t / 2 >= h || !M[((t / 2) * Hp / h) * Wp + x * Wp / w]) continue;
        for (int c = 0; c < 3; ++c) sum[c] += kKernel[k] * src.at(x, t / 2)[c];
        weights += kKernel[k];
      }
      StoreTaps(sum, weights, {0, 0, 0}, cols.at(x, Y));
    }
  for (int Y = 0; Y < nh; ++Y)
    for (int X = 0; X < nw; ++X) {
      int sum[3] = {0, 0, 0}, weights = 0;
      for (int k = 0; k < 5; ++k) {
        const int t = X - 2 + k;
        if (t & 1 || t / 2 < 0 || t / 2 >= w || !M[(Y * Hp / nh) * Wp + (t / 2) * Wp / w]) continue;
        for (int c = 0; c < 3; ++c) sum[c] += kKernel[k] * cols.at(t / 2, Y)[c];
        weights += kKernel[k];
      }
      StoreTaps(sum, weights, {0, 128, 128}, out.at(X, Y));
    }
  return out;
}

TEST(LiteralRules, PyramidPassesFollowTheRule) {
  // Levels of several sizes under ragged masks, with negative values as the
  // Laplacian levels hold them; large enough to be shared among processors.
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> value(-300, 300), coin(0, 4);
  for (const int Wp : {5, 65, 1025}) {
    const int Hp = Wp == 1025 ? 257 : Wp;
    std::vector<uint8_t> mask(static_cast<size_t>(Wp) * Hp);
    for (int y = 0; y < Hp; ++y)
      for (int x = 0; x < Wp; ++x) mask[y * Wp + x] = (x + y / 3) % 11 > 2 && coin(rng) ? 255 : 0;
    for (int w = Wp, h = Hp; w >= 3 && h >= 3; w = w / 2 + 1, h = h / 2 + 1) {
      Plane3 level(w, h);
      for (int& v : level.v) v = value(rng);
      EXPECT_EQ(stitcherRyn::reducePyramidLevel(level, mask, Wp, Hp).v, LiteralReduce(level, mask, Wp, Hp).v)
          << Wp << " " << w << "x" << h;
      EXPECT_EQ(stitcherRyn::expandPyramidLevel(level, mask, Wp, Hp).v, LiteralExpand(level, mask, Wp, Hp).v)
          << Wp << " " << w << "x" << h;
      if (w == 3) break;
    }
  }
}

TEST(LiteralRules, PyramidPassesHoldingTheMaskExtentAgreeWithTheWholeLevel) {
  // An overlap padded up to its pyramid side: the passes hold only the
  // columns and rows up to the mask's extent, which must be every pixel a
  // later pass can read, each with the value of the whole-level rule.
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> value(-300, 300), coin(0, 5);
  const struct {
    int ow, oh;
  } overlaps[] = {{700, 150}, {513, 129}, {40, 250}, {3, 3}};
  for (const auto& o : overlaps) {
    const int Wp = stitcherRyn::pyramidSide(o.ow), Hp = stitcherRyn::pyramidSide(o.oh);
    std::vector<uint8_t> mask(static_cast<size_t>(Wp) * Hp, 0);
    for (int y = 0; y < o.oh; ++y)
      for (int x = (y * 7) % 13; x < o.ow - y % 5; ++x) mask[static_cast<size_t>(y) * Wp + x] = coin(rng) ? 255 : 0;
    const stitcherRyn::MaskExtent extent = stitcherRyn::maskExtent(mask, Wp, Hp);
    const auto held = [&](const Plane3& whole, int cols, int rows) {
      Plane3 part(whole.w, whole.h, cols, rows);
      for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) std::copy_n(whole.at(x, y), 3, part.at(x, y));
      return part;
    };
    // Every pixel the mask reaches at a level of w x h is held, and agrees.
    const auto check = [&](const Plane3& got, const Plane3& whole, const char* pass) {
      for (int y = 0; y < whole.h; ++y)
        for (int x = 0; x < whole.w; ++x) {
          if (x < got.cols && y < got.rows) {
            ASSERT_TRUE(std::equal(whole.at(x, y), whole.at(x, y) + 3, got.at(x, y)))
                << pass << " " << o.ow << "x" << o.oh << " level " << whole.w << "x" << whole.h << " at " << x << "," << y;
          } else {
            ASSERT_FALSE(mask[static_cast<size_t>(y * Hp / whole.h) * Wp + x * Wp / whole.w])
                << pass << " leaves out a covered pixel at " << x << "," << y;
          }
        }
    };
    Plane3 whole(Wp, Hp);
    for (int& v : whole.v) v = value(rng);
    Plane3 part = held(whole, extent.cols, extent.rows);
    while (true) {
      const Plane3 down = stitcherRyn::reducePyramidLevel(part, mask, Wp, Hp, extent);
      check(down, LiteralReduce(whole, mask, Wp, Hp), "reduce");
      if (down.w < 3 || down.h < 3) break;
      const Plane3 up = stitcherRyn::expandPyramidLevel(down, mask, Wp, Hp, extent);
      Plane3 wholeDown = LiteralReduce(whole, mask, Wp, Hp);
      // The expand of a held level reads only held pixels: those outside it
      // are filled with noise in the whole level and must not matter.
      for (int y = 0; y < wholeDown.h; ++y)
        for (int x = 0; x < wholeDown.w; ++x)
          if (x >= down.cols || y >= down.rows) std::fill_n(wholeDown.at(x, y), 3, value(rng));
      check(up, LiteralExpand(wholeDown, mask, Wp, Hp), "expand");
      if (down.w == 3) break;
      whole = wholeDown;
      part = held(whole, down.cols, down.rows);
    }
  }
}

}  // namespace
