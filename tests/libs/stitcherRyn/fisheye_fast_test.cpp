/*
 * Tests the fast fisheye preview path: its angle tables, the rectangle and column span a lens
 * takes on the preview grid, the colour unwrap with its mask, and the grey unwrap. FisheyePreview
 * fills the sine and cosine tables once. place turns a lens pose into a Placement, render sizes
 * its buffers from that rectangle and unwraps into them, and grey fills the whole 2n by n grid at
 * two bytes a cell. Colour results are checked through the gradient's encoded source coordinates,
 * and grey results against exactCell, a per-cell model built on rtest::lensAngles.
 */
#include "stitcherRyn.h"
#include "case_names.h"

#include "converter_lens.h"
#include "fisheye_fast.h"
#include "reference_model.h"
#include "support/synthetic_images.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

constexpr double kFastPi = 3.14159265358979323846;

// Tables of a preview n rows high and 2n columns wide, as the aligning windows make them.
struct FisheyePreview {
  int n;
  std::vector<double> cosLon, sinLon, cosLat, sinLat;
  // Longitude tables get 2n entries and latitude tables n; the converter flag picks the OSFER
  // builder instead of the OSFE one.
  explicit FisheyePreview(int rows, bool converter = false)
      : n(rows), cosLon(2 * rows), sinLon(2 * rows), cosLat(rows), sinLat(rows) {
    (converter ? createOSFERFastTables_STCRyn : createOSFEFastTables_STCRyn)(
        2 * n, n, cosLon.data(), sinLon.data(), cosLat.data(), sinLat.data());
  }
};

// A clean fisheye frame: the circle lies wholly inside the picture.
struct Frame {
  // Centre (200, 150) and radius 140 reach columns 60 to 340 and rows 10 to 290, all inside 401 by
  // 301.
  rtest::Image src = rtest::gradientImage(401, 301);
  double cx = 200, cy = 150, r = 140;
};

struct Placement {
  RynRect rect{};
  // Span of preview columns the lens fills, which the unwrap calls take back together with rect.
  int xFrom = 0, xTo = 0;
};

Placement place(const FisheyePreview& p, const Frame& f, double fov, double yaw, double pitch,
                double roll, bool converter = false) {
  Placement pl;
  (converter ? getRectUnwrapOSFERFast_STCRyn : getRectUnwrapOSFEFast_STCRyn)(
      f.cx, f.cy, f.r, f.src.width, f.src.height, p.cosLon.data(), p.sinLon.data(),
      p.cosLat.data(), p.sinLat.data(), fov, yaw, pitch, roll, p.n, &pl.rect, &pl.xFrom, &pl.xTo);
  return pl;
}

TEST(FisheyeFastTables, HoldBothEndsAndTheSineItself) {
  const FisheyePreview p(90);
  EXPECT_EQ(p.cosLon.front(), -1.0);
  EXPECT_NEAR(p.cosLon.back(), -1.0, 1e-15);
  const int i = 150;  // longitude 150 * 360 / 179 - 180 = 121.7 degrees
  // Entry i sits at 2*pi*i/(2n-1) - pi; with n = 90 that divisor is 179, so the last entry lands
  // on +180 degrees.
  EXPECT_DOUBLE_EQ(p.sinLon[i], std::sin(2 * kFastPi * i / 179 - kFastPi));
  EXPECT_GT(p.sinLon[i], 0.8);
  // Latitude runs from +90 degrees in the first row to -90 in the last, so cosLat starts at zero.
  EXPECT_DOUBLE_EQ(p.sinLat.front(), 1.0);
  EXPECT_DOUBLE_EQ(p.sinLat.back(), -1.0);
  EXPECT_NEAR(p.cosLat[0], 0.0, 1e-15);

  const double* azCos = stitcherRyn::fastAzimuthCos();
  const double* azSin = stitcherRyn::fastAzimuthSin();
  EXPECT_EQ(azCos[0], -1.0);
  // The checked entries put indices 0, 1000, 1500 and 2000 at -pi, 0, pi/2 and pi: 1000 steps make
  // a half turn.
  EXPECT_EQ(azCos[1000], 1.0);
  EXPECT_DOUBLE_EQ(azSin[1500], 1.0);
  EXPECT_NEAR(azCos[2000], -1.0, 1e-15);

  const FisheyePreview converter(90, true);
  EXPECT_EQ(converter.sinLon, p.sinLon);
  EXPECT_EQ(converter.cosLat, p.cosLat);
}

TEST(FisheyeFastTables, CountsOfZeroOrLessLeaveTheirArraysAlone) {
  std::vector<double> lon(4, 7.0), lat(4, 7.0);
  // A width of 0 and a height of -3; the same buffer stands for both cosine and sine.
  createOSFEFastTables_STCRyn(0, -3, lon.data(), lon.data(), lat.data(), lat.data());
  EXPECT_EQ(lon, std::vector<double>(4, 7.0));
  EXPECT_EQ(lat, std::vector<double>(4, 7.0));
}

struct RectCase {
  double yaw;
  int left;  // preview column where a picture one lens field wide starts
};

class FisheyeFastRect : public ::testing::TestWithParam<RectCase> {};

TEST_P(FisheyeFastRect, HalfTurnLensIsOneLensFieldWideAndPlacedByItsYaw) {
  // With n a multiple of 100 the grid's columns fall on whole preview columns.
  const FisheyePreview p(200);
  const Frame f;
  const Placement pl = place(p, f, 180, GetParam().yaw, 0, 0);
  EXPECT_EQ(pl.xTo - pl.xFrom, p.n);  // re-centred to n * 180 / 180 columns
  EXPECT_EQ(pl.xFrom, p.n / 2);
  EXPECT_EQ(pl.rect.right - pl.rect.left, p.n);
  // With 2n = 400 columns, yaw 30 gives 400*30/360 = 33.3, rounded to 33, and yaw -90 gives -100 +
  // 400 = 300.
  EXPECT_EQ(pl.rect.left, GetParam().left);
  EXPECT_EQ(pl.rect.top, 0);
  EXPECT_EQ(pl.rect.bottom, p.n);
}

// yaw * 2n / 360 rounded, plus 2n for a negative yaw: -10 degrees lands at
// 2n - 2n/36, near the right end, and the caller wraps it.
INSTANTIATE_TEST_SUITE_P(Yaws, FisheyeFastRect,
                         ::testing::Values(RectCase{0, 0}, RectCase{30, 33}, RectCase{-10, 389},
                                           RectCase{-90, 300}),
                         [](const auto& info) {
                           const auto& c = info.param;
                           return rtest::CaseName({{"yaw", c.yaw}});
                         });

TEST(FisheyeFastRect, ConverterLensNeverClaimsMoreThanHalfATurn) {
  const FisheyePreview p(180);
  const Frame f;
  const Placement fe = place(p, f, 190, 0, 0, 0);
  const Placement fer = place(p, f, 190, 0, 0, 0, true);
  // The plain lens gets n*190/180 = 190 columns, while the converter lens stays at 180, which is
  // n.
  EXPECT_EQ(fe.xTo - fe.xFrom, 190);
  EXPECT_EQ(fer.xTo - fer.xFrom, 180);
}

TEST(FisheyeFastRect, PitchedLensCoversTheUpperRowsOnly) {
  const FisheyePreview p(180);
  const Frame f;
  const Placement pl = place(p, f, 180, 0, 60, 0);
  EXPECT_EQ(pl.rect.top, 0);
  // With pitch 60 the rectangle ends between rows 90 and 135 of the 180.
  EXPECT_LT(pl.rect.bottom, p.n * 3 / 4);
  EXPECT_GT(pl.rect.bottom, p.n / 2);
}

TEST(FisheyeFastRender, CircleOutsideThePictureGivesAnInvertedRectThatDrawsNothing) {
  const FisheyePreview p(180);
  Frame f;
  f.cx = 5000;
  const Placement pl = place(p, f, 180, 20, 0, 0);
  EXPECT_LT(pl.rect.right, pl.rect.left);
  EXPECT_LT(pl.rect.bottom, pl.rect.top);
  // The product of the two negative extents is positive; nothing may be written.
  std::vector<unsigned char> out(64, 0xAB), mask(64, 0xAB);
  // Both extents of the inverted rectangle are negative, and the sentinel-filled 64-byte buffers
  // would show any stray write.
  unwrapOSFEFast_STCRyn(f.src.data(), f.cx, f.cy, f.r, f.src.width, f.src.height,
                        p.cosLon.data(), p.sinLon.data(), p.cosLat.data(), p.sinLat.data(), 180,
                        20, 0, 0, out.data(), mask.data(), pl.rect.left, pl.rect.top,
                        pl.rect.right, pl.rect.bottom, pl.xFrom, pl.xTo);
  EXPECT_EQ(out, std::vector<unsigned char>(64, 0xAB));
  EXPECT_EQ(mask, std::vector<unsigned char>(64, 0xAB));
}

struct FastRender {
  Placement pl;
  std::vector<unsigned char> out, mask;
  int width() const { return pl.rect.right - pl.rect.left; }
  int height() const { return pl.rect.bottom - pl.rect.top; }
};

FastRender render(const FisheyePreview& p, const Frame& f, double fov, double yaw, double pitch, double roll,
              bool converter = false) {
  FastRender r;
  r.pl = place(p, f, fov, yaw, pitch, roll, converter);
  // Output holds three bytes a pixel and the mask one; the sentinels 0xAB and 0xCD expose pixels
  // the unwrap never touches.
  r.out.assign(static_cast<size_t>(r.width()) * r.height() * 3, 0xAB);
  r.mask.assign(static_cast<size_t>(r.width()) * r.height(), 0xCD);
  (converter ? unwrapOSFERFast_STCRyn : unwrapOSFEFast_STCRyn)(
      f.src.data(), f.cx, f.cy, f.r, f.src.width, f.src.height, p.cosLon.data(), p.sinLon.data(),
      p.cosLat.data(), p.sinLat.data(), fov, yaw, pitch, roll, r.out.data(), r.mask.data(),
      r.pl.rect.left, r.pl.rect.top, r.pl.rect.right, r.pl.rect.bottom, r.pl.xFrom, r.pl.xTo);
  return r;
}

TEST(FisheyeFastRender, CopiesSourcePixelsAndLeavesUncoveredOnesAsTheyWere) {
  const FisheyePreview p(180);
  const Frame f;
  const FastRender r = render(p, f, 180, 0, 20, 0);
  int covered = 0;
  for (size_t i = 0; i < r.mask.size(); ++i) {
    // A mask byte is 0 for a pixel left alone and 255 for one copied from the circle.
    ASSERT_TRUE(r.mask[i] == 0 || r.mask[i] == 255);
    const unsigned char* px = &r.out[i * 3];
    if (r.mask[i] == 0) {
      ASSERT_EQ(px[0] & px[1] & px[2], 0xAB);
      continue;
    }
    ++covered;
    // The gradient's pixels tell where they came from: blue and green give
    // the column and row, red their sum.
    const int sx = static_cast<int>(std::lround(px[0] * 400.0 / 255));
    // Blue 255 stands for column 400 and green 255 for row 300, the far edges of the 401 by 301
    // gradient.
    const int sy = static_cast<int>(std::lround(px[1] * 300.0 / 255));
    ASSERT_LT(std::hypot(sx - f.cx, sy - f.cy), f.r + 2);
  }
  EXPECT_GT(covered, r.width() * r.height() / 2);
  // The yaw is not read: the pixels are the same wherever the picture is placed.
  const FastRender moved = render(p, f, 180, 77, 20, 0);
  EXPECT_EQ(moved.out, r.out);
  EXPECT_EQ(moved.mask, r.mask);
}

// Grey-level render of the exact model on the same preview grid.
std::vector<unsigned char> grey(const FisheyePreview& p, const Frame& f, double fov, double yaw,
                                double pitch, double roll, bool converter = false) {
  // Holds 2n by n cells at two bytes each, prefilled with 0x77; the tests below read the first
  // byte as coverage, 255 or 0, and the second as the grey value.
  std::vector<unsigned char> out(static_cast<size_t>(2 * p.n) * p.n * 2, 0x77);
  (converter ? unwrapFERFastBW_STCRyn : unwrapFEFastBW_STCRyn)(
      f.src.data(), f.cx, f.cy, f.r, f.src.width, f.src.height, p.cosLon.data(), p.sinLon.data(),
      p.cosLat.data(), p.sinLat.data(), fov, yaw, pitch, roll, out.data(), 2 * p.n, p.n);
  return out;
}

// Mean difference between the fast render and the grey render where both cover.
double meanDifference(const FastRender& r, const std::vector<unsigned char>& g, int n) {
  double sum = 0;
  int count = 0;
  for (int y = 0; y < r.height(); ++y) {
    for (int x = 0; x < r.width(); ++x) {
      const size_t i = static_cast<size_t>(y) * r.width() + x;
      // Fast pixel (x, y) lies at grid cell (x + xFrom, y + rect.top); the fast render's first
      // byte is compared with the grey value byte.
      const size_t j = (static_cast<size_t>(y + r.pl.rect.top) * 2 * n + x + r.pl.xFrom) * 2;
      if (r.mask[i] == 0 || g[j] == 0) continue;
      sum += std::abs(r.out[i * 3] - g[j + 1]);
      ++count;
    }
  }
  // The mean must rest on more than 1000 cells covered in both renders.
  EXPECT_GT(count, 1000);
  return sum / count;
}

TEST(FisheyeFastRender, RollTurnsTheOtherWayFromTheExactModel) {
  const FisheyePreview p(180);
  const Frame f;
  for (bool converter : {false, true}) {
    const FastRender fast = render(p, f, 180, 0, 10, 12, converter);
    // For both lens kinds, the fast render with roll 12 matches the exact model at roll -12 to
    // within 1.5 grey levels on average, and differs from it at roll 12 by more than 5.
    EXPECT_LT(meanDifference(fast, grey(p, f, 180, 0, 10, -12, converter), p.n), 1.5) << converter;
    EXPECT_GT(meanDifference(fast, grey(p, f, 180, 0, 10, 12, converter), p.n), 5.0) << converter;
  }
}

// The exact model per cell, from the table values, for the grey renders.
bool exactCell(const Frame& f, double fov, double yawDeg, double pitchDeg, double rollDeg,
               double lambda, double phi, bool converter, int* px, int* py) {
  const rtest::LensAngles a = rtest::lensAngles(lambda, phi, yawDeg, pitchDeg, rollDeg);
  const double rho = converter ? stitcherRyn::ConverterLensRadius(stitcherRyn::kConverterLens, f.r, fov)(a.theta)
                               : f.r * a.theta / (fov * kFastPi / 360);
  const double dx = rho * std::cos(a.alpha);
  // The minus sign makes a positive alpha move up the picture, where row numbers shrink.
  const double dy = -rho * std::sin(a.alpha);
  // Points on or beyond the circle's edge count as uncovered; otherwise the rounded pixel must
  // also fall inside the picture.
  if (dx * dx + dy * dy >= f.r * f.r) return false;
  *px = static_cast<int>(std::lround(f.cx + dx));
  *py = static_cast<int>(std::lround(f.cy + dy));
  return *px >= 0 && *px < f.src.width && *py >= 0 && *py < f.src.height;
}

TEST(FisheyeFastGrey, CoverageAndFirstByteFollowTheExactModel) {
  const FisheyePreview p(120);
  Frame f;
  f.cy = 80;  // the circle leaves the picture at the top
  for (bool converter : {false, true}) {
    const double fov = 185, yaw = 40, pitch = -15, roll = 8;
    const std::vector<unsigned char> g = grey(p, f, fov, yaw, pitch, roll, converter);
    const int wp = 2 * p.n;
    // With wp = 240 and yaw 40, the lens centre sits at column round(220*240/360) = 147, and half
    // its field spans round(240*185/720) = 62 columns.
    const int lensColumn = static_cast<int>(std::lround((yaw + 180) * wp / 360.0)) % wp;
    const int half = static_cast<int>(std::lround(wp * fov / 720.0));
    int covered = 0, disagree = 0;
    for (int y = 0; y < p.n; ++y) {
      for (int x = 0; x < wp; ++x) {
        const unsigned char* px = &g[(static_cast<size_t>(y) * wp + x) * 2];
        const int d = std::abs(x - lensColumn);
        int sx, sy;
        // Cells farther than that span from the lens column, measured either way round the seam,
        // are taken as uncovered without asking the model.
        const bool in = (d <= half || wp - d <= half) &&
                        exactCell(f, fov, yaw, pitch, roll, 2 * kFastPi * x / (wp - 1) - kFastPi,
                                  kFastPi / 2 - kFastPi * y / (p.n - 1), converter, &sx, &sy);
        if (in != (px[0] == 255)) {
          ++disagree;
          continue;
        }
        if (!in) {
          // Uncovered cells are zeroed in both bytes, not left at 0x77.
          ASSERT_EQ(px[0] | px[1], 0);
          continue;
        }
        ++covered;
        if (px[1] != f.src.at(sx, sy)[0]) ++disagree;  // a half-pixel tie may round apart
      }
    }
    EXPECT_GT(covered, wp * p.n / 5) << converter;
    EXPECT_LE(disagree, 3) << converter;
  }
}

TEST(FisheyeFastGrey, ColumnMaskRendersOnlyTheMarkedColumns) {
  // The fine tuning renders only the columns its windows read.
  const FisheyePreview p(90);
  const Frame f;
  const int wp = 2 * p.n;
  const std::vector<unsigned char> full = grey(p, f, 180, 10, 5, -3);
  std::vector<unsigned char> columns(wp, 0);
  // Two runs are marked: columns 60 to 74 and 100 to 102.
  for (int x = 60; x < 75; ++x) columns[x] = 1;
  for (int x = 100; x < 103; ++x) columns[x] = 1;
  std::vector<unsigned char> masked(full.size(), 0x77);
  stitcherRyn::greyPreviewFE(f.src.data(), f.cx, f.cy, f.r, f.src.width, f.src.height,
                             p.cosLon.data(), p.sinLon.data(), p.cosLat.data(), p.sinLat.data(),
                             180, 10, 5, -3, masked.data(), wp, p.n, columns.data());
  for (int y = 0; y < p.n; ++y) {
    for (int x = 0; x < wp; ++x) {
      const size_t i = (static_cast<size_t>(y) * wp + x) * 2;
      if (columns[x]) {
        ASSERT_EQ(masked[i], full[i]);
        ASSERT_EQ(masked[i + 1], full[i + 1]);
      } else {
        // Unmarked columns are written as zero in both bytes rather than left at 0x77.
        ASSERT_EQ(masked[i] | masked[i + 1], 0);
      }
    }
  }
}

}  // namespace
