/*
 * Tests the fast preview path, which draws a picture into a 2n x n panorama by nearest neighbour.
 * createORFastTables_STCRyn fills per-column longitude and per-row latitude tables;
 * getRectUnwrapORFast_STCRyn reads them to turn a picture's size, field of view and angles in
 * degrees into a panorama rectangle plus a column range xFrom..xTo; unwrapORFast_STCRyn then
 * renders into that rectangle. Preview fills the tables in its constructor, so they are ready
 * before any rectangle or render call. The render is checked against the exact bilinear warp on
 * the same grid, and its rim against a projection computed here.
 */
#include "stitcherRyn.h"

#include "support/synthetic_images.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kPreviewPi = 3.14159265358979323846;

// A preview panorama of 2n x n with its tables.
struct Preview {
  int n;
  // cosLon and negSinLon hold one entry per column (2n), cosLat and sinLat one per row (n).
  std::vector<double> cosLon, negSinLon, cosLat, sinLat;
  explicit Preview(int rows)
      : n(rows), cosLon(2 * rows), negSinLon(2 * rows), cosLat(rows), sinLat(rows) {
    createORFastTables_STCRyn(2 * n, n, cosLon.data(), negSinLon.data(), cosLat.data(),
                              sinLat.data());
  }
  // Angles are in degrees, as the tests pass them; xFrom and xTo receive the footprint's column
  // range.
  RynRect rect(int W, int H, double hfov, double yaw, double pitch, double roll, int* xFrom,
               int* xTo) const {
    RynRect r{};
    getRectUnwrapORFast_STCRyn(W, H, cosLon.data(), negSinLon.data(), cosLat.data(), sinLat.data(),
                               hfov, yaw, pitch, roll, n, &r, xFrom, xTo);
    return r;
  }
};

TEST(RectilinearFastTables, BothEndsOfEachRangeAreIncludedAndSineIsNegated) {
  const Preview p(180);
  // The first and last columns sit at -180 and +180 degrees, a step of 360 / (2n - 1), so both
  // ends hold cosine -1.
  EXPECT_DOUBLE_EQ(p.cosLon.front(), -1.0);
  EXPECT_DOUBLE_EQ(p.cosLon.back(), -1.0);
  // Column 90 looks west of the centre: a negative longitude, a positive entry.
  EXPECT_DOUBLE_EQ(p.negSinLon[90], -std::sin((90 * 360.0 / 359 - 180) * kPreviewPi / 180));
  EXPECT_GT(p.negSinLon[90], 0);
  EXPECT_DOUBLE_EQ(p.sinLat.front(), 1.0);
  EXPECT_DOUBLE_EQ(p.sinLat.back(), -1.0);

  // A zero width leaves both longitude tables untouched while the latitude tables are still
  // filled.
  std::vector<double> untouched(4, 42.0), lat(3), latS(3);
  createORFastTables_STCRyn(0, 3, untouched.data(), untouched.data(), lat.data(), latS.data());
  for (double v : untouched) EXPECT_EQ(v, 42.0);
  // With 3 rows the latitude is 90 - y x 90, so row 1 lies on the equator.
  EXPECT_DOUBLE_EQ(latS[1], 0.0);
}

TEST(RectilinearFastRect, LevelPictureAtYawZeroStartsAtColumnZero) {
  const Preview p(500);
  int xFrom = 0, xTo = 0;
  const RynRect r = p.rect(640, 480, 60, 0, 0, 0, &xFrom, &xTo);
  // The picture's 60 degrees in panorama columns: 1000 columns per 360 degrees gives 166.7.
  const double E = 500 * 60 / 180.0;
  // The footprint is sampled every 1.8 degrees and widened by a sample each side.
  EXPECT_NEAR(xTo - xFrom, E, 500 * 2 * 1.8 / 180.0 + 1);
  // (1000 - 166.7) / 2 = 416.7, so a footprint centred on column 500 gives a left near 0.
  EXPECT_EQ(r.left, static_cast<int>(std::lround(xFrom - (1000 - E) / 2)));
  EXPECT_LE(std::abs(r.left), 10);
  EXPECT_EQ(r.right - r.left, xTo - xFrom);
  EXPECT_LT(r.top, 250);
  EXPECT_GT(r.bottom, 250);
  EXPECT_LE(std::abs(r.top + r.bottom - 500), 1);
}

TEST(RectilinearFastRect, YawShiftsTheRectangleAndNegativeYawWraps) {
  const Preview p(500);
  int f0, t0, f1, t1, f2, t2;
  const RynRect r0 = p.rect(640, 480, 60, 0, 0, 0, &f0, &t0);
  const RynRect rPos = p.rect(640, 480, 60, 36, 0, 0, &f1, &t1);
  const RynRect rNeg = p.rect(640, 480, 60, -36, 0, 0, &f2, &t2);
  // Yaw moves only the rectangle: 36 degrees is 1000 x 36 / 360 = 100 columns, and -36 wraps to
  // 1000 - 100 = 900.
  EXPECT_EQ(f1, f0);
  EXPECT_EQ(t1, t0);
  EXPECT_EQ(rPos.left - r0.left, 100);
  EXPECT_EQ(rNeg.left - r0.left, 1000 - 100);
  EXPECT_EQ(rNeg.right - rNeg.left, r0.right - r0.left);
}

TEST(RectilinearFastRect, SteeplyPitchedPictureIsCutToOneFieldOfView) {
  const Preview p(500);
  int xFrom = 0, xTo = 0;
  // At pitch 70 the picture's top edge reaches past the pole, so the top is held at row 0.
  const RynRect r = p.rect(640, 480, 60, 0, 70, 0, &xFrom, &xTo);
  EXPECT_EQ(r.top, 0);
  // The width is cut to one field of view: round(166.7) = 167 columns.
  EXPECT_EQ(xTo - xFrom, static_cast<int>(std::lround(500 * 60 / 180.0)));
  // Centred on the footprint's middle, which is the preview's middle here.
  EXPECT_NEAR((xFrom + xTo) / 2.0, 500, 1);
}

TEST(RectilinearFastRender, MatchesTheExactWarpOnTheSameGrid) {
  // The preview grid equals the exact warp's grid for a 2n x n panorama, so
  // the nearest-neighbour render must agree with the bilinear warp on a
  // smooth picture, pixel for pixel where both cover.
  const int n = 300;
  const Preview p(n);
  const rtest::Image src = rtest::gradientImage(320, 240);
  const double hfov = 50, pitch = 15, roll = 10;
  int xFrom = 0, xTo = 0;
  const RynRect r = p.rect(src.width, src.height, hfov, 0, pitch, roll, &xFrom, &xTo);
  const int w = r.right - r.left, h = r.bottom - r.top;
  ASSERT_GT(w, 0);
  ASSERT_GT(h, 0);
  std::vector<unsigned char> out(static_cast<size_t>(w) * h * 3), mask(static_cast<size_t>(w) * h);
  unwrapORFast_STCRyn(src.data(), src.width, src.height, p.cosLon.data(), p.negSinLon.data(),
                      p.cosLat.data(), p.sinLat.data(), hfov, 123, pitch, roll, out.data(),
                      mask.data(), r.left, r.top, r.right, r.bottom, xFrom, xTo);

  int pw = 2 * n, ph = n;
  std::vector<unsigned char> exact(static_cast<size_t>(pw) * ph * 3), exactMask(static_cast<size_t>(pw) * ph);
  // The exact warp fills the whole 2n x n panorama, with pw and ph passed in and out.
  ASSERT_TRUE(unwrapOR_STCRyn(src.data(), src.width, src.height, hfov, 0, pitch, roll, exact.data(),
                              &pw, &ph, exactMask.data(), 0, nullptr, nullptr, nullptr));
  int both = 0, onlyOne = 0, exactCovered = 0;
  for (int y = 0; y < ph; ++y) {
    for (int x = 0; x < pw; ++x) {
      const bool inRect = y >= r.top && y < r.bottom && x >= xFrom && x < xTo;
      const size_t e = static_cast<size_t>(y) * pw + x;
      exactCovered += exactMask[e] != 0;
      if (!inRect) continue;
      // The fast output is indexed from xFrom, and its width is xTo - xFrom.
      const size_t f = static_cast<size_t>(y - r.top) * w + (x - xFrom);
      if (mask[f] && exactMask[e]) {
        ++both;
        // Blue and green are linear ramps of about a unit per pixel.
        EXPECT_NEAR(out[f * 3], exact[e * 3], 2);
        EXPECT_NEAR(out[f * 3 + 1], exact[e * 3 + 1], 2);
      } else if (mask[f] || exactMask[e]) {
        ++onlyOne;
      }
    }
  }
  EXPECT_GT(both, 1000);
  // They differ only along the footprint's rim (half a pixel of rounding).
  EXPECT_LT(onlyOne, both / 10);
  // The fast render must cover at least 80 % of what the exact warp covers.
  EXPECT_GT(both, exactCovered * 8 / 10);
}

TEST(RectilinearFastRender, UncoveredPixelsKeepTheirBytesAndEdgesRoundToNearest) {
  const int n = 200;
  const Preview p(n);
  const int W = 64, H = 48;
  const rtest::Image src = rtest::noiseImage(W, H, 11);
  const double hfov = 40;
  // A roll spreads the picture's left edge over many source positions.
  const double rollDeg = 10, roll = rollDeg * kPreviewPi / 180;
  // A rectangle wider than the footprint, so that its rim is rendered too.
  const int xFrom = n - 40, xTo = n + 40;
  // The rectangle's left, 7, does not equal xFrom; the checks below still index cells from xFrom.
  const RynRect r{7, n / 2 - 30, 7 + (xTo - xFrom), n / 2 + 30};
  const int w = r.right - r.left, h = r.bottom - r.top;
  std::vector<unsigned char> out(static_cast<size_t>(w) * h * 3, 0xAB), mask(static_cast<size_t>(w) * h, 0xCD);
  unwrapORFast_STCRyn(src.data(), W, H, p.cosLon.data(), p.negSinLon.data(), p.cosLat.data(),
                      p.sinLat.data(), hfov, 0, 0, rollDeg, out.data(), mask.data(), r.left, r.top,
                      r.right, r.bottom, xFrom, xTo);
  // Focal length in pixels: 64 / (2 tan 20 degrees) is about 87.9.
  const double f = W / (2 * std::tan(hfov / 2 * kPreviewPi / 180));
  int halfOutCovered = 0, fartherOutEmpty = 0;
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = xFrom; x < xTo; ++x) {
      const size_t i = static_cast<size_t>(y - r.top) * w + (x - xFrom);
      ASSERT_TRUE(mask[i] == 0 || mask[i] == 255);
      // Source column of this cell, read independently.
      const double lon = (x * 360.0 / (2 * n - 1) - 180) * kPreviewPi / 180;
      const double lat = (90 - y * 180.0 / (n - 1)) * kPreviewPi / 180;
      const double X = -std::sin(lon) * std::cos(lat), Y = std::sin(lat), Z = std::cos(lon) * std::cos(lat);
      const double U = X * std::cos(roll) - Y * std::sin(roll);
      const double V = Y * std::cos(roll) + X * std::sin(roll);
      const double xs = W / 2.0 - f * U / Z;
      const double ys = H / 2.0 - f * V / Z;
      // Rows too near the picture's top or bottom are left out.
      if (ys < 0.5 || ys >= H - 1.5) continue;
      // A position less than half a pixel left of column 0 rounds to column 0, so the cell is
      // covered and reads column 0 at the nearest row.
      if (xs > -0.5 + 1e-9 && xs < -1e-9) {
        ++halfOutCovered;
        EXPECT_EQ(mask[i], 255);
        const int iy = static_cast<int>(std::floor(ys + 0.5));
        EXPECT_EQ(out[i * 3], src.at(0, iy)[0]);
      }
      // Farther out the mask is 0 and the output keeps its 0xAB fill, so uncovered cells are never
      // written.
      if (xs < -0.5 - 1e-9 || xs >= W - 0.5 + 1e-9) {
        ++fartherOutEmpty;
        EXPECT_EQ(mask[i], 0);
        EXPECT_EQ(out[i * 3], 0xAB);
        EXPECT_EQ(out[i * 3 + 2], 0xAB);
      }
    }
  }
  EXPECT_GT(halfOutCovered, 0);
  EXPECT_GT(fartherOutEmpty, 0);
}

}  // namespace
