#include "stitcherRyn.h"
#include "case_names.h"

#include "support/progress_recorder.h"
#include "support/synthetic_images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr double kToolsPi = 3.14159265358979323846;

// The photo strip reports the percentage first.
using Recorder = rtest::ProgressRecorder;

// ---- Cylindrical strip and its mask ----

struct StripSize {
  int W, H;
  double hfov;
  int outW, outH;
};

class PhotoStripSize : public ::testing::TestWithParam<StripSize> {};

TEST_P(PhotoStripSize, KeepsThePhotosPixelsPerSquareRadian) {
  const StripSize c = GetParam();
  int w = -1;
  int h = -1;
  ASSERT_TRUE(unwrapPhoto_STCRyn(nullptr, c.W, c.H, c.hfov, nullptr, &w, &h, nullptr, nullptr,
                                 nullptr));
  EXPECT_EQ(w, c.outW);
  EXPECT_EQ(h, c.outH);
}

// 400 x 300 at 90 degrees: v = 73.74 degrees, k = 292.36 pixels per radian.
// 1000 x 1000 at 90 degrees: k = 1.2 x 2000 / pi, so 1200 both ways.
INSTANTIATE_TEST_SUITE_P(Photos, PhotoStripSize,
                         ::testing::Values(StripSize{400, 300, 90, 459, 376},
                                           StripSize{1000, 1000, 90, 1200, 1200}),
                         [](const auto& info) {
                           const auto& c = info.param;
                           return rtest::CaseName({{"width", c.W}, {"height", c.H}, {"hfov", c.hfov}});
                         });

TEST(PhotoStrip, SizeQueryWithoutBothPointersIsRefused) {
  int w = 3;
  EXPECT_FALSE(unwrapPhoto_STCRyn(nullptr, 400, 300, 90, nullptr, &w, nullptr, nullptr, nullptr,
                                  nullptr));
  EXPECT_FALSE(unwrapPhoto_STCRyn(nullptr, 400, 300, 90, nullptr, nullptr, &w, nullptr, nullptr,
                                  nullptr));
  EXPECT_EQ(w, 3);
}

// A photo unwrapped into a strip of the size the library asks for.
struct Strip {
  int w = 0, h = 0;
  std::vector<unsigned char> pixels;
  bool result = false;
};

Strip stripOf(const rtest::Image& photo, double fov) {
  Strip s;
  unwrapPhoto_STCRyn(nullptr, photo.width, photo.height, fov, nullptr, &s.w, &s.h, nullptr, nullptr,
                     nullptr);
  s.pixels.resize(static_cast<size_t>(s.w) * s.h * 3);
  s.result = unwrapPhoto_STCRyn(photo.data(), photo.width, photo.height, fov, s.pixels.data(), &s.w,
                                &s.h, nullptr, nullptr, nullptr);
  return s;
}

// A photo whose first byte is its column / 2 and second byte its row.
rtest::Image positionPhoto(int w, int h) {
  rtest::Image img(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      unsigned char* p = img.at(x, y);
      p[0] = static_cast<unsigned char>(x / 2);
      p[1] = static_cast<unsigned char>(y);
      p[2] = 33;
    }
  }
  return img;
}

TEST(PhotoStrip, ColumnsAreAnglesAndRowsFollowTheCylinder) {
  const rtest::Image photo = positionPhoto(400, 240);
  const double h = kToolsPi / 2;
  const double v = 2 * std::atan(240 * std::tan(h / 2) / 400);
  const double f = 200;
  const Strip s = stripOf(photo, 90);
  ASSERT_TRUE(s.result);
  const int w = s.w, hh = s.h;
  const std::vector<unsigned char>& strip = s.pixels;
  int checked = 0;
  for (int i = 0; i < hh; i += 9) {
    const double theta = v / 2 - (i + 0.5) * v / hh;
    for (int j = 0; j < w; j += 13) {
      const double phi = h / 2 - j * h / w;
      const double x = 200 - std::tan(phi) * f;
      const double y = 120 - std::tan(theta) * f / std::cos(phi);
      const unsigned char* p = &strip[(static_cast<size_t>(i) * w + j) * 3];
      if (y < 1.001 || y > 238.999 || x > 398.999) {
        EXPECT_EQ(p[0] | p[1] | p[2], 0) << i << "," << j;
        continue;
      }
      if (y < 2 || y > 238) continue;  // too near the edge to call
      ++checked;
      EXPECT_NEAR(p[0], x / 2 - 0.5, 1.1) << i << "," << j;
      EXPECT_NEAR(p[1], y - 0.5, 0.6) << i << "," << j;
      EXPECT_EQ(p[2], 33);
    }
  }
  EXPECT_GT(checked, 200);
}

TEST(PhotoStrip, FirstAndLastRowsReadTheEdgeRowsAndStayBlack) {
  const Strip s = stripOf(rtest::Image(400, 300, 3, 255), 90);
  ASSERT_TRUE(s.result);
  const int w = s.w, h = s.h;
  const std::vector<unsigned char>& strip = s.pixels;
  for (int j = 0; j < w; ++j) {
    ASSERT_EQ(strip[static_cast<size_t>(j) * 3], 0) << j;
    ASSERT_EQ(strip[(static_cast<size_t>(h - 1) * w + j) * 3], 0) << j;
  }
  EXPECT_EQ(strip[(static_cast<size_t>(h / 2) * w) * 3], 255);  // column 0 reads photo column 0
}

TEST(PhotoStripMask, MarksExactlyThePixelsTheStripSamples) {
  // On a white photo every sampled strip pixel is 255 and every other one 0.
  const rtest::Image white(320, 200, 3, 255);
  for (double fov : {60.0, 90.0, 120.0}) {
    const Strip strip = stripOf(white, fov);
    ASSERT_TRUE(strip.result);
    std::vector<unsigned char> mask(static_cast<size_t>(strip.w) * strip.h, 0xAB);
    getUnwrapMask_STCRyn(320, 200, fov, strip.w, strip.h, mask.data());
    int covered = 0;
    for (size_t i = 0; i < mask.size(); ++i) {
      ASSERT_TRUE(mask[i] == 0 || mask[i] == 255);
      ASSERT_EQ(mask[i], strip.pixels[i * 3]) << fov << " at " << i;
      covered += mask[i] != 0;
    }
    EXPECT_GT(covered, static_cast<int>(mask.size()) * 3 / 4) << fov;
  }
}

TEST(PhotoStripMask, ColumnsReachingTheLastPhotoColumnAreOutside) {
  // A strip far wider than the photo puts its last columns between photo
  // columns W - 1 and W: no right neighbour, so outside.
  std::vector<unsigned char> mask(1000 * 10);
  getUnwrapMask_STCRyn(400, 300, 90, 1000, 10, mask.data());
  const size_t mid = 5 * 1000;
  EXPECT_EQ(mask[mid + 0], 255);
  EXPECT_EQ(mask[mid + 500], 255);
  EXPECT_EQ(mask[mid + 999], 0);
}

TEST(PhotoStripProgress, ReportsPercentFirstAndAOneRowStripReportsHundredOnce) {
  const rtest::Image photo = rtest::noiseImage(80, 60, 2);
  int w = 50;
  int h = 5;
  std::vector<unsigned char> strip(static_cast<size_t>(w) * h * 3);
  Recorder rec;
  ASSERT_TRUE(unwrapPhoto_STCRyn(photo.data(), 80, 60, 70, strip.data(), &w, &h, &Recorder::callPercentFirst,
                                 &rec, nullptr));
  EXPECT_EQ(rec.percents, (std::vector<int>{0, 25, 50, 75, 100}));
  h = 1;
  Recorder one;
  ASSERT_TRUE(unwrapPhoto_STCRyn(photo.data(), 80, 60, 70, strip.data(), &w, &h, &Recorder::callPercentFirst,
                                 &one, nullptr));
  EXPECT_EQ(one.percents, std::vector<int>{100});
}

TEST(PhotoStripCancel, StopsAfterTheCurrentRowAndReturnsFalse) {
  const rtest::Image white(80, 60, 3, 255);
  int w = 50;
  int h = 5;
  std::vector<unsigned char> strip(static_cast<size_t>(w) * h * 3, 0xAB);
  const unsigned char cancel = 1;
  Recorder rec;
  EXPECT_FALSE(unwrapPhoto_STCRyn(white.data(), 80, 60, 70, strip.data(), &w, &h, &Recorder::callPercentFirst,
                                  &rec, &cancel));
  EXPECT_EQ(rec.percents, std::vector<int>{0});
  EXPECT_NE(strip[0], 0xAB);
  for (size_t i = static_cast<size_t>(w) * 3; i < strip.size(); ++i) ASSERT_EQ(strip[i], 0xAB);
}

// ---- Histograms ----

TEST(EqualizeHistogram, StretchesEachChannelBetweenItsMaskedPercentiles) {
  // 1000 masked pixels: channel 0 holds 10 pixels of each level 50..149,
  // channel 1 the same shifted to 100..199, channel 2 one level only.
  // Four unmasked pixels lie outside those ranges.
  const int W = 1004;
  rtest::Image pic(W, 1);
  std::vector<unsigned char> mask(W, 255);
  for (int i = 0; i < 1000; ++i) {
    unsigned char* p = pic.at(i, 0);
    p[0] = static_cast<unsigned char>(50 + i / 10);
    p[1] = static_cast<unsigned char>(100 + i / 10);
    p[2] = 77;
  }
  const unsigned char extra[4][3] = {{10, 10, 10}, {200, 250, 200}, {99, 120, 5}, {148, 198, 77}};
  for (int i = 0; i < 4; ++i) {
    mask[1000 + i] = 0;
    std::copy(extra[i], extra[i] + 3, pic.at(1000 + i, 0));
  }
  equalizeHistogram_STCRyn(pic.data(), mask.data(), W, 1, 0);
  // lo is the first level holding 0.5 % (50 or 100); hi the last level whose
  // count up to it is at most 99.5 % (148 or 198): (v - lo) * 255 / 98.
  EXPECT_EQ(pic.at(0, 0)[0], 0);
  EXPECT_EQ(pic.at(490, 0)[0], 127);   // level 99
  EXPECT_EQ(pic.at(980, 0)[0], 255);   // level 148
  EXPECT_EQ(pic.at(999, 0)[0], 255);   // level 149 clamps
  EXPECT_EQ(pic.at(490, 0)[1], 127);   // level 149 of channel 1
  // Unmasked pixels are mapped too, clamped at both ends.
  EXPECT_EQ(pic.at(1000, 0)[0], 0);
  EXPECT_EQ(pic.at(1001, 0)[0], 255);
  EXPECT_EQ(pic.at(1002, 0)[0], 127);
  EXPECT_EQ(pic.at(1002, 0)[1], 52);   // (120 - 100) * 255 / 98
  // A channel at one level has nothing to stretch and keeps its values.
  EXPECT_EQ(pic.at(0, 0)[2], 77);
  EXPECT_EQ(pic.at(1002, 0)[2], 5);
}

TEST(EqualizeHistogram, ChannelAlmostAllBlackIsLeftAlone) {
  rtest::Image pic(1000, 1, 3, 0);
  pic.at(999, 0)[0] = 255;
  pic.at(998, 0)[1] = 40;
  const std::vector<unsigned char> mask(1000, 1);
  const rtest::Image before = pic;
  equalizeHistogram_STCRyn(pic.data(), mask.data(), 1000, 1, 0);
  EXPECT_EQ(pic.pixels, before.pixels);
}

// Applies the three colour tables to a picture.
rtest::Image mapped(const rtest::Image& pic, const unsigned char* tables) {
  rtest::Image out = pic;
  for (size_t i = 0; i < out.pixels.size(); ++i) {
    out.pixels[i] = tables[(i % 3) * 256 + out.pixels[i]];
  }
  return out;
}

TEST(MatchHistogram, BringsAShiftedPictureToTheReference) {
  // Every level 0..215 in each channel of the picture; the reference is the
  // picture 40 levels brighter.
  std::mt19937 rng(9);
  rtest::Image pic(216, 60);
  rtest::Image ref(216, 60);
  for (size_t i = 0; i < pic.pixels.size(); ++i) {
    pic.pixels[i] = static_cast<unsigned char>((i / 3 + (i % 3) * 17 + rng() % 5) % 216);
    ref.pixels[i] = static_cast<unsigned char>(pic.pixels[i] + 40);
  }
  unsigned char tables[768];
  matchHistogram_STCRyn(pic.data(), ref.data(), pic.width, pic.height, tables);
  for (int c = 0; c < 3; ++c) {
    // Level 0 always stays black (both normalised sums start at 0), and the
    // smoothing spreads that over the first knots; above them the shift shows.
    EXPECT_EQ(tables[c * 256], 0);
    for (int v = 100; v < 200; ++v) {
      EXPECT_NEAR(tables[c * 256 + v], v + 40, 2) << "channel " << c << " level " << v;
    }
    for (int v = 1; v < 256; ++v) EXPECT_GE(tables[c * 256 + v], tables[c * 256 + v - 1]);
  }
  const rtest::Image after = mapped(pic, tables);
  long diff = 0;
  for (size_t i = 0; i < after.pixels.size(); ++i) diff += std::abs(after.pixels[i] - ref.pixels[i]);
  EXPECT_LT(static_cast<double>(diff) / after.pixels.size(), 10);  // from 40 before
  // The pictures themselves are only read.
  EXPECT_EQ(ref.pixels[5], static_cast<unsigned char>(pic.pixels[5] + 40));
}

TEST(MatchHistogram, DisagreeingPicturesGetStraightLinesBetweenTheKnots) {
  // A grey picture against a reference with independent, curved channels: the
  // luminance distributions overlap too little, so every table is the line
  // through its smoothed knots at 0, 25, ..., 225 and 255.
  std::mt19937 rng(4);
  rtest::Image pic(256, 64);
  rtest::Image ref(256, 64);
  for (int i = 0; i < 256 * 64; ++i) {
    const unsigned char g = static_cast<unsigned char>(rng() % 256);
    pic.pixels[i * 3] = pic.pixels[i * 3 + 1] = pic.pixels[i * 3 + 2] = g;
    for (int c = 0; c < 3; ++c) {
      const double u = (rng() % 1000) / 999.0;
      ref.pixels[i * 3 + c] = static_cast<unsigned char>(255 * u * u);
    }
  }
  unsigned char tables[768];
  matchHistogram_STCRyn(pic.data(), ref.data(), 256, 64, tables);
  for (int c = 0; c < 3; ++c) {
    const unsigned char* t = tables + c * 256;
    // The last entry keeps its own value, so the lines end at 253.
    for (int x = 1; x < 254; ++x) {
      if (x % 25 == 0 && x <= 225) continue;  // a knot: the slope may change here
      EXPECT_LE(std::abs(t[x + 1] - 2 * t[x] + t[x - 1]), 1) << "channel " << c << " at " << x;
    }
    // The curve bends, so the knots are not all on one line.
    EXPECT_LT(t[100], 100);
  }
}

TEST(MatchHistogram, ChannelWithoutSpreadGivesAFlatTable) {
  rtest::Image pic(50, 50, 3, 0);
  const rtest::Image ref = rtest::noiseImage(50, 50, 3);
  unsigned char tables[768];
  matchHistogram_STCRyn(pic.data(), ref.data(), 50, 50, tables);
  for (int c = 0; c < 3; ++c) {
    for (int v = 1; v < 256; ++v) ASSERT_EQ(tables[c * 256 + v], tables[c * 256]) << c << " " << v;
  }
}

// ---- Rotation ----

TEST(Rotation, SizeIsTheRoundedBoundingBoxOfTheTurnedCorners) {
  struct Case {
    int W, H;
    double deg;
    int outW, outH;
  };
  // 30 degrees: 400 cos 30 + 300 sin 30 = 496.4, 400 sin 30 + 300 cos 30 = 459.8.
  for (const Case& c : {Case{400, 300, 0, 400, 300}, Case{400, 300, 90, 300, 400},
                        Case{400, 300, 30, 496, 460}, Case{400, 300, -30, 496, 460},
                        Case{400, 300, 180, 400, 300}}) {
    int w = -1;
    int h = -1;
    rotateImage_STCRyn(nullptr, c.W, c.H, 3, c.deg * kToolsPi / 180, nullptr, &w, &h);
    EXPECT_EQ(w, c.outW) << c.deg;
    EXPECT_EQ(h, c.outH) << c.deg;
  }
}

TEST(Rotation, QuarterTurnIsCounterClockwiseOnScreen) {
  int x = -1;
  int y = -1;
  rotatePoint_STCRyn(400, 0, 400, 300, kToolsPi / 2, &x, &y);  // top right goes to top left
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  rotatePoint_STCRyn(0, 0, 400, 300, kToolsPi / 2, &x, &y);  // top left goes to bottom left
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 400);
  rotatePoint_STCRyn(100, 50, 400, 300, kToolsPi / 2, &x, &y);
  EXPECT_EQ(x, 50);
  EXPECT_EQ(y, 300);

  const rtest::Image pic = rtest::noiseImage(40, 30, 6, 0, 4);
  int w = 0;
  int h = 0;
  rotateImage_STCRyn(nullptr, 40, 30, 4, kToolsPi / 2, nullptr, &w, &h);
  ASSERT_EQ(w, 30);
  ASSERT_EQ(h, 40);
  std::vector<unsigned char> out(static_cast<size_t>(w) * h * 4, 0xAB);
  rotateImage_STCRyn(pic.data(), 40, 30, 4, kToolsPi / 2, out.data(), &w, &h);
  // Output (c, r) shows source (40 - r, c); the first and last source rows and
  // columns lie on the sampling border and stay 0.
  for (int r = 0; r < h; ++r) {
    for (int c = 0; c < w; ++c) {
      const unsigned char* o = &out[(static_cast<size_t>(r) * w + c) * 4];
      const int sx = 40 - r;
      const int sy = c;
      if (sx <= 0 || sx >= 39 || sy <= 0 || sy >= 29) {
        if (sx < 0 || sx > 39 || sy < 0 || sy > 29 || sx == 0 || sy == 0) {
          EXPECT_EQ(o[0] | o[1] | o[2] | o[3], 0) << c << "," << r;
        }
        continue;
      }
      for (int ch = 0; ch < 4; ++ch) EXPECT_NEAR(o[ch], pic.at(sx, sy)[ch], 1) << c << "," << r;
    }
  }
}

TEST(Rotation, AngleZeroKeepsThePictureInsideItsBorder) {
  const rtest::Image pic = rtest::noiseImage(30, 20, 12);
  int w = 0;
  int h = 0;
  std::vector<unsigned char> out(30 * 20 * 3, 0xAB);
  rotateImage_STCRyn(pic.data(), 30, 20, 3, 0, out.data(), &w, &h);
  ASSERT_EQ(w, 30);
  ASSERT_EQ(h, 20);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 30; ++x) {
      const unsigned char* o = &out[(static_cast<size_t>(y) * 30 + x) * 3];
      const bool border = x == 0 || y == 0 || x == 29 || y == 19;
      for (int ch = 0; ch < 3; ++ch) ASSERT_EQ(o[ch], border ? 0 : pic.at(x, y)[ch]) << x << "," << y;
    }
  }
}

TEST(Rotation, ImageAndPointAgreeAtAnyAngle) {
  rtest::Image pic(120, 80, 3, 0);
  for (int y = 30; y < 34; ++y) {
    for (int x = 90; x < 94; ++x) pic.at(x, y)[1] = 255;
  }
  for (double deg : {30.0, 135.0, -70.0}) {
    const double a = deg * kToolsPi / 180;
    int w = 0;
    int h = 0;
    rotateImage_STCRyn(nullptr, 120, 80, 3, a, nullptr, &w, &h);
    std::vector<unsigned char> out(static_cast<size_t>(w) * h * 3);
    rotateImage_STCRyn(pic.data(), 120, 80, 3, a, out.data(), &w, &h);
    double sx = 0;
    double sy = 0;
    double sum = 0;
    for (int r = 0; r < h; ++r) {
      for (int c = 0; c < w; ++c) {
        const double g = out[(static_cast<size_t>(r) * w + c) * 3 + 1];
        sx += g * c;
        sy += g * r;
        sum += g;
      }
    }
    ASSERT_GT(sum, 0);
    int px = 0;
    int py = 0;
    rotatePoint_STCRyn(92, 32, 120, 80, a, &px, &py);
    // The blob's centre lies half a pixel from the point turned.
    EXPECT_NEAR(sx / sum, px, 1.5) << deg;
    EXPECT_NEAR(sy / sum, py, 1.5) << deg;
  }
}

// ---- Sharpening ----

TEST(Sharpen, AmountZeroCopies) {
  const rtest::Image pic = rtest::noiseImage(31, 17, 3);
  std::vector<unsigned char> out(pic.pixels.size(), 0xAB);
  sharpenImage_STCRyn(pic.data(), 31, 17, 0.0f, 0, out.data());
  EXPECT_EQ(out, pic.pixels);
}

TEST(Sharpen, PushesEachPixelAwayFromItsLowerRightNeighbour) {
  // Columns 0-2 at 100, columns 3-5 at 150; row 3 is the last.
  rtest::Image pic(6, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 6; ++x) {
      unsigned char* p = pic.at(x, y);
      p[0] = x < 3 ? 100 : 150;
      p[1] = x < 3 ? 150 : 100;
      p[2] = x < 3 ? 250 : 255;
    }
  }
  std::vector<unsigned char> out(pic.pixels.size());
  // k = trunc(4096 x 1.3) = 5324.
  sharpenImage_STCRyn(pic.data(), 6, 4, 0.3f, 0, out.data());
  auto at = [&](int x, int y, int ch) { return out[(static_cast<size_t>(y) * 6 + x) * 3 + ch]; };
  EXPECT_EQ(at(2, 0, 0), 164);  // 100 + (50 x 5324 >> 12) = 100 + 64
  EXPECT_EQ(at(2, 0, 1), 85);   // 150 + (-50 x 5324 >> 12) = 150 - 65, shifted down
  EXPECT_EQ(at(2, 0, 2), 255);  // 250 + 6 clamps
  EXPECT_EQ(at(1, 0, 0), 100);  // same-valued neighbour
  // The last column pairs with the first pixel of the next row.
  EXPECT_EQ(at(5, 1, 0), 85);
  EXPECT_EQ(at(5, 1, 1), 164);
  // The last row is copied.
  EXPECT_EQ(at(2, 3, 0), 100);
  EXPECT_EQ(at(5, 3, 0), 150);

  // Differences below the threshold are ignored.
  sharpenImage_STCRyn(pic.data(), 6, 4, 0.3f, 51, out.data());
  EXPECT_EQ(std::vector<unsigned char>(out), pic.pixels);
  sharpenImage_STCRyn(pic.data(), 6, 4, 0.3f, 50, out.data());
  EXPECT_EQ(at(2, 0, 0), 164);
}

}  // namespace
