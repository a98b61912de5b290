#include "stitcherRyn.h"
#include "case_names.h"

#include "support/progress_recorder.h"
#include "support/synthetic_images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

using Recorder = rtest::ProgressRecorder;

struct AnnularStripSize {
  int kind;
  double radius;
  int width;
  int height;
};

class AnnularSizeQuery : public ::testing::TestWithParam<AnnularStripSize> {};

TEST_P(AnnularSizeQuery, FollowsTheOpticsHeightFactorAndVerticalExtent) {
  const AnnularStripSize c = GetParam();
  int w = -1;
  int h = -1;
  ASSERT_TRUE(unwrap_STCRyn(c.kind, nullptr, 0, 0, 0, 0, c.radius, 0, nullptr, &w, &h, nullptr,
                            nullptr, nullptr));
  EXPECT_EQ(w, c.width);
  EXPECT_EQ(h, c.height);
}

// Kind 5's height 400 x 1.15 lands just below 460 and is truncated.
INSTANTIATE_TEST_SUITE_P(Optics, AnnularSizeQuery,
                         ::testing::Values(AnnularStripSize{0, 400, 1090, 400},
                                           AnnularStripSize{1, 400, 1168, 438},
                                           AnnularStripSize{2, 400, 1107, 400},
                                           AnnularStripSize{3, 400, 2086, 400},
                                           AnnularStripSize{4, 400, 2037, 600},
                                           AnnularStripSize{5, 400, 1967, 459}),
                         [](const auto& info) {
                           const auto& c = info.param;
                           return rtest::CaseName({{"kind", c.kind}});
                         });

TEST(AnnularRefusal, UnknownKindsAndMissingSizesAreRefusedWithoutWriting) {
  const rtest::Image src(64, 64, 3, 200);
  std::vector<unsigned char> out(40 * 10 * 3, 0xAB);
  for (int kind : {-1, -6, 6, 100}) {
    int w = 40;
    int h = 10;
    Recorder rec;
    EXPECT_FALSE(unwrap_STCRyn(kind, nullptr, 0, 0, 0, 0, 30, 0, nullptr, &w, &h, nullptr, nullptr,
                               nullptr))
        << kind;
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 10);
    EXPECT_FALSE(unwrap_STCRyn(kind, src.data(), 64, 64, 32, 32, 30, 0, out.data(), &w, &h,
                               &Recorder::call, &rec, nullptr))
        << kind;
    EXPECT_TRUE(rec.percents.empty());
  }
  for (unsigned char b : out) ASSERT_EQ(b, 0xAB);

  int w = 5;
  EXPECT_FALSE(unwrap_STCRyn(0, nullptr, 0, 0, 0, 0, 30, 0, nullptr, &w, nullptr, nullptr, nullptr,
                             nullptr));
  EXPECT_EQ(w, 5);
  EXPECT_FALSE(unwrap_STCRyn(0, src.data(), 64, 64, 32, 32, 30, 0, out.data(), nullptr, &w,
                             nullptr, nullptr, nullptr));
}

// A ring picture whose first byte is the distance from the centre and whose
// second byte is the direction, counter-clockwise from the +x axis with y
// pointing down, at 250/360 per degree.
struct PolarPicture {
  static constexpr int kSize = 401;
  static constexpr double kCentre = 200;
  static constexpr double kRadius = 180;
  rtest::Image img{kSize, kSize};
  PolarPicture() {
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const double dx = x - kCentre;
        const double dy = y - kCentre;
        double deg = std::atan2(-dy, dx) * 180 / kPi;
        if (deg < 0) deg += 360;
        unsigned char* p = img.at(x, y);
        p[0] = static_cast<unsigned char>(std::min(255.0, std::hypot(dx, dy)));
        p[1] = static_cast<unsigned char>(deg * 250 / 360);
        p[2] = 77;
      }
    }
  }
};

struct ProfileCase {
  int kind;
  double c0, c1, c2, c3;
};

class AnnularProfile : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(AnnularProfile, RowsFollowTheRadiusProfileAndColumnsTurnCounterClockwise) {
  const ProfileCase pc = GetParam();
  static const PolarPicture pic;
  const double start = 40;
  int w = 0;
  int h = 0;
  ASSERT_TRUE(unwrap_STCRyn(pc.kind, nullptr, 0, 0, 0, 0, PolarPicture::kRadius, start, nullptr,
                            &w, &h, nullptr, nullptr, nullptr));
  std::vector<unsigned char> out(static_cast<size_t>(w) * h * 3);
  ASSERT_TRUE(unwrap_STCRyn(pc.kind, pic.img.data(), PolarPicture::kSize, PolarPicture::kSize,
                            PolarPicture::kCentre, PolarPicture::kCentre, PolarPicture::kRadius,
                            start, out.data(), &w, &h, nullptr, nullptr, nullptr));
  for (int i = 0; i < h; i += 7) {
    const double t = static_cast<double>(i) / h;
    const double rho = ((pc.c3 * t + pc.c2) * t + pc.c1) * t + pc.c0;
    const double radius = rho * PolarPicture::kRadius;
    if (radius < 30) continue;  // direction bytes blur near the centre
    for (int j = 0; j < w; j += 11) {
      const double dir = std::fmod(j * 360.0 / w + start, 360.0);
      const unsigned char* px = &out[(static_cast<size_t>(i) * w + j) * 3];
      // Distance bytes are truncated, and so is the sample: up to two below.
      EXPECT_NEAR(px[0], radius - 1, 1.3) << "row " << i << " column " << j;
      EXPECT_NEAR(px[2], 77, 1) << "row " << i << " column " << j;
      if (dir > 3 && dir < 357) {
        EXPECT_NEAR(px[1], dir * 250 / 360, 3) << "row " << i << " column " << j;
      }
    }
  }
}

// Kind 0 starts at the rim and closes in on the centre; kind 3 starts inside
// and widens; kind 4 starts slightly beyond R.
INSTANTIATE_TEST_SUITE_P(Optics, AnnularProfile,
                         ::testing::Values(ProfileCase{0, 1, -1, 0, 0},
                                           ProfileCase{1, 0.9794, -0.5794, -0.4002, 0},
                                           ProfileCase{3, 0.4059, 0.4208, -0.1508, 0.3183},
                                           ProfileCase{4, 1.001, -1.328, 0.4245, -0.07552},
                                           ProfileCase{5, 0.2474, 0.6468, 0.02343, 0.08608}),
                         [](const auto& info) { return "Kind" + std::to_string(info.param.kind); });

TEST(AnnularUnwrap, StartAngleBelowZeroWrapsToTheSameDirection) {
  static const PolarPicture pic;
  int w = 0;
  int h = 0;
  unwrap_STCRyn(0, nullptr, 0, 0, 0, 0, PolarPicture::kRadius, 0, nullptr, &w, &h, nullptr,
                nullptr, nullptr);
  std::vector<unsigned char> minus30(static_cast<size_t>(w) * h * 3), plus330(minus30.size());
  ASSERT_TRUE(unwrap_STCRyn(0, pic.img.data(), PolarPicture::kSize, PolarPicture::kSize, 200, 200,
                            PolarPicture::kRadius, -30, minus30.data(), &w, &h, nullptr, nullptr,
                            nullptr));
  ASSERT_TRUE(unwrap_STCRyn(0, pic.img.data(), PolarPicture::kSize, PolarPicture::kSize, 200, 200,
                            PolarPicture::kRadius, 330, plus330.data(), &w, &h, nullptr, nullptr,
                            nullptr));
  for (int i = 0; i < h; ++i) {
    const size_t at = static_cast<size_t>(i) * w * 3;
    ASSERT_EQ(minus30[at + 1], plus330[at + 1]) << "row " << i;
  }
  EXPECT_NEAR(minus30[1], 330 * 250 / 360.0, 2);
}

TEST(AnnularUnwrap, RingReachingPastThePictureReadsBlackBeyondIt) {
  // Kind 4 samples 1.001 R in its first row: with R = 500 the ring passes the
  // border test by a quarter pixel but its first row reaches half a pixel
  // beyond it, to the right (0 degrees) and below (270 degrees).
  const rtest::Image white(1003, 1003, 3, 255);
  int w = 4;
  int h = 1;
  std::vector<unsigned char> out(static_cast<size_t>(w) * h * 3, 0xAB);
  ASSERT_TRUE(unwrap_STCRyn(4, white.data(), 1003, 1003, 501.75, 501.7, 500, 0, out.data(), &w,
                            &h, nullptr, nullptr, nullptr));
  // 0 degrees: x = 1002.25, the right neighbours are missing (weight 0.25).
  EXPECT_NEAR(out[0], 0.75 * 255, 1.5);
  // 90 and 180 degrees lie inside.
  EXPECT_EQ(out[3], 255);
  EXPECT_EQ(out[6], 255);
  // 270 degrees: y = 1002.2, the lower neighbours are missing (weight 0.2).
  EXPECT_NEAR(out[9], 0.8 * 255, 1.5);

  // A ring hanging over the left edge: its 180-degree column lands a quarter
  // pixel left of the picture and keeps only the right neighbours' share.
  std::vector<unsigned char> left(static_cast<size_t>(w) * h * 3, 0xAB);
  ASSERT_TRUE(unwrap_STCRyn(0, white.data(), 1003, 1003, 399.75, 501.5, 400, 0, left.data(), &w,
                            &h, nullptr, nullptr, nullptr));
  EXPECT_EQ(left[0], 255);
  EXPECT_NEAR(left[6], 0.75 * 255, 1.5);
  // Far beyond the edge every neighbour is black.
  ASSERT_TRUE(unwrap_STCRyn(0, white.data(), 1003, 1003, 100.5, 501.5, 400, 0, left.data(), &w, &h,
                            nullptr, nullptr, nullptr));
  EXPECT_EQ(left[0], 255);
  EXPECT_EQ(left[6], 0);
}

TEST(AnnularUnwrap, ProgressPerRowAndCancelStopsAfterOneRowYetSucceeds) {
  const rtest::Image src = rtest::gradientImage(101, 101);
  int w = 30;
  int h = 8;
  std::vector<unsigned char> out(static_cast<size_t>(w) * h * 3, 0xAB);
  Recorder rec;
  ASSERT_TRUE(unwrap_STCRyn(2, src.data(), 101, 101, 50, 50, 45, 0, out.data(), &w, &h,
                            &Recorder::call, &rec, nullptr));
  EXPECT_EQ(rec.percents, (std::vector<int>{12, 25, 37, 50, 62, 75, 87, 100}));

  std::fill(out.begin(), out.end(), 0xAB);
  Recorder stopped;
  const unsigned char cancel = 1;
  EXPECT_TRUE(unwrap_STCRyn(2, src.data(), 101, 101, 50, 50, 45, 0, out.data(), &w, &h,
                            &Recorder::call, &stopped, &cancel));
  EXPECT_EQ(stopped.percents, std::vector<int>{12});
  const size_t rowBytes = static_cast<size_t>(w) * 3;
  int written = 0;
  for (size_t i = 0; i < rowBytes; ++i) written += out[i] != 0xAB;
  EXPECT_GT(written, static_cast<int>(rowBytes) / 2);
  for (size_t i = rowBytes; i < out.size(); ++i) ASSERT_EQ(out[i], 0xAB) << i;
}

// ---- Vertical crop ----

struct FixedCrop {
  int kind;
  int width;
  int height;
  int top;
  int bottom;
};

class AnnularFixedCrop : public ::testing::TestWithParam<FixedCrop> {};

TEST_P(AnnularFixedCrop, DerivesRowsFromTheOpticAndStripWidth) {
  const FixedCrop c = GetParam();
  int top = -1;
  int bottom = -1;
  getVerticalCrop_STCRyn(c.kind, nullptr, c.width, c.height, 1, &top, &bottom);
  EXPECT_EQ(top, c.top);
  EXPECT_EQ(bottom, c.bottom);
}

INSTANTIATE_TEST_SUITE_P(
    Optics, AnnularFixedCrop,
    ::testing::Values(FixedCrop{0, 1090, 400, 0, 322},    // 1090 x 107 / 360 - 1 = 322.97
                      FixedCrop{0, 2000, 400, 0, 399},    // beyond the strip: last row
                      FixedCrop{1, 1168, 438, 0, 329},    // 1168 x 102 / 360 - 1
                      FixedCrop{4, 2037, 600, 0, 474},    // 2037 x 84 / 360 - 1
                      FixedCrop{3, 2086, 400, 17, 399},   // 400 - 382.4 keeps the bottom
                      FixedCrop{3, 3000, 400, 0, 399},    // would start above row 0
                      FixedCrop{5, 1967, 459, 0, 458},    // 459 - 459.0 rounds down to 0
                      FixedCrop{-1, 1090, 400, 0, 399},   // unknown kinds keep the whole strip
                      FixedCrop{6, 1090, 400, 0, 399}),
                         [](const auto& info) {
                           const auto& c = info.param;
                           return rtest::CaseName({{"kind", c.kind}, {"width", c.width}, {"height", c.height}});
                         });

// A strip whose rows [darkFrom, darkTo) hold the given grey, the rest bright.
rtest::Image bandStrip(int w, int h, int darkFrom, int darkTo, unsigned char grey) {
  rtest::Image img(w, h, 3, 180);
  for (int y = darkFrom; y < darkTo; ++y) {
    for (int x = 0; x < w; ++x) {
      unsigned char* p = img.at(x, y);
      p[0] = p[1] = p[2] = grey;
    }
  }
  return img;
}

struct AutoCrop {
  int kind;
  int darkFrom;
  int darkTo;
  unsigned char grey;
  int top;
  int bottom;
};

class AnnularAutomaticCrop : public ::testing::TestWithParam<AutoCrop> {};

TEST_P(AnnularAutomaticCrop, FindsTheFirstLightRowInTheOpticsDirection) {
  const AutoCrop c = GetParam();
  const rtest::Image strip = bandStrip(200, 100, c.darkFrom, c.darkTo, c.grey);
  int top = -1;
  int bottom = -1;
  getVerticalCrop_STCRyn(c.kind, strip.data(), strip.width, strip.height, 0, &top, &bottom);
  EXPECT_EQ(top, c.top);
  EXPECT_EQ(bottom, c.bottom);
}

INSTANTIATE_TEST_SUITE_P(
    Optics, AnnularAutomaticCrop,
    ::testing::Values(AutoCrop{0, 75, 100, 10, 0, 74},   // upward search sets the bottom
                      AutoCrop{0, 75, 100, 11, 0, 99},   // above kind 0's threshold: not dark
                      AutoCrop{2, 75, 100, 20, 0, 74},   // kind 2 counts 20 as dark
                      AutoCrop{3, 0, 30, 25, 30, 99},    // downward search sets the top
                      AutoCrop{4, 0, 30, 0, 30, 99},
                      AutoCrop{5, 0, 30, 21, 0, 99},     // 21 is above kind 5's threshold
                      AutoCrop{0, 0, 100, 0, 0, 99},     // all dark: no row qualifies
                      AutoCrop{-2, 75, 100, 0, 0, 99}),
                         [](const auto& info) {
                           const auto& c = info.param;
                           return rtest::CaseName({{"kind", c.kind}, {"darkFrom", c.darkFrom}, {"darkTo", c.darkTo}, {"grey", c.grey}});
                         });

TEST(AnnularAutomaticCrop, RowAtTheLimitCountsAsLight) {
  // 200 x 100 strip, 25 dark rows: average 50 dark pixels per row, limit 5.
  rtest::Image strip = bandStrip(200, 100, 75, 100, 0);
  for (int x = 0; x < 5; ++x) strip.at(x, 74)[0] = strip.at(x, 74)[1] = strip.at(x, 74)[2] = 0;
  for (int x = 0; x < 6; ++x) strip.at(x, 73)[0] = strip.at(x, 73)[1] = strip.at(x, 73)[2] = 0;
  int top = -1;
  int bottom = -1;
  getVerticalCrop_STCRyn(0, strip.data(), 200, 100, 0, &top, &bottom);
  EXPECT_EQ(bottom, 74);
  // One more dark pixel in row 74 passes it over; row 73 has six, so 72 is found.
  strip.at(5, 74)[0] = strip.at(5, 74)[1] = strip.at(5, 74)[2] = 0;
  getVerticalCrop_STCRyn(0, strip.data(), 200, 100, 0, &top, &bottom);
  EXPECT_EQ(bottom, 72);
}

}  // namespace
