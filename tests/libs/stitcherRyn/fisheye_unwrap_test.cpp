/*
 * Checks the fisheye unwrap into an equirectangular panorama, and the matching point and row-range
 * helpers. With null source and output, unwrapFE_STCRyn and unwrapFEPart_STCRyn only report the
 * panorama size; with buffers they warp the picture, unwrapFEPart_STCRyn doing so for a window of
 * columns and rows. Most tests use SmallLens and compare pixels with referenceUnwrapSample for an
 * equidistant lens, or check what lands in the mask and the output. Other tests cover cancel,
 * progress per row, the flag's alpha byte, panoToPhotoPoints_STCRyn and getUnwrapYRangeFE_STCRyn.
 */
#include "stitcherRyn.h"
#include "case_names.h"

#include "reference_model.h"
#include "support/progress_recorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kUnwrapPi = 3.14159265358979323846;

using Recorder = rtest::ProgressRecorder;

struct UnwrapSizeCase {
  double radius;
  double fov;
  int width;
  int height;
};

class FisheyeSizeQuery : public ::testing::TestWithParam<UnwrapSizeCase> {};

// Both entry points, given only the radius and the field of view, must give the same size for the
// same lens.
TEST_P(FisheyeSizeQuery, GivesPanoramaSizeForCircleAndLens) {
  const UnwrapSizeCase c = GetParam();
  int w = -1;
  int h = -1;
  ASSERT_TRUE(unwrapFEPart_STCRyn(nullptr, 0, 0, c.radius, 0, 0, c.fov, 0, 0, 0, nullptr, &w, &h,
                                  0, 0, 0, 0, nullptr, 0, nullptr, nullptr, nullptr));
  EXPECT_EQ(w, c.width);
  EXPECT_EQ(h, c.height);
  w = h = -1;
  ASSERT_TRUE(unwrapFE_STCRyn(nullptr, 0, 0, c.radius, 0, 0, c.fov, 0, 0, 0, nullptr, &w, &h,
                              nullptr, 0, nullptr, nullptr, nullptr));
  EXPECT_EQ(w, c.width);
  EXPECT_EQ(h, c.height);
}

// Doubling the radius doubles both sides (2126 by 1063 becomes 4252 by 2126), a wider lens gives a
// smaller panorama for the same radius, and every width is twice its height.
INSTANTIATE_TEST_SUITE_P(Lenses, FisheyeSizeQuery,
                         ::testing::Values(UnwrapSizeCase{500, 180, 2126, 1063},
                                           UnwrapSizeCase{1000, 180, 4252, 2126},
                                           UnwrapSizeCase{500, 190, 1908, 954}),
                         [](const auto& info) {
                           const auto& c = info.param;
                           return rtest::CaseName({{"radius", c.radius}, {"fov", c.fov}});
                         });

// If either size pointer is null the query fails, and the other size is left as it was.
TEST(FisheyeSizeQueryRefusal, NullSizePointerReturnsFalseAndWritesNothing) {
  int w = 7;
  int h = 9;
  EXPECT_FALSE(unwrapFEPart_STCRyn(nullptr, 0, 0, 500, 0, 0, 180, 0, 0, 0, nullptr, &w, nullptr, 0,
                                   0, 0, 0, nullptr, 0, nullptr, nullptr, nullptr));
  EXPECT_FALSE(unwrapFEPart_STCRyn(nullptr, 0, 0, 500, 0, 0, 180, 0, 0, 0, nullptr, nullptr, &h, 0,
                                   0, 0, 0, nullptr, 0, nullptr, nullptr, nullptr));
  EXPECT_FALSE(unwrapFE_STCRyn(nullptr, 0, 0, 500, 0, 0, 180, 0, 0, 0, nullptr, &w, nullptr,
                               nullptr, 0, nullptr, nullptr, nullptr));
  EXPECT_EQ(w, 7);
  EXPECT_EQ(h, 9);
}

// The buffers start at 0xAB, so all-zero afterwards shows that a cancel before the start still
// clears both the output and the mask.
TEST(FisheyeUnwrap, CancelSetBeforeCallClearsBuffersAndNeverReports) {
  const rtest::SmallLens lens(180, false);
  std::vector<unsigned char> out(static_cast<size_t>(lens.panoW) * lens.panoH * 3, 0xAB);
  std::vector<unsigned char> mask(static_cast<size_t>(lens.panoW) * lens.panoH, 0xAB);
  const unsigned char cancel = 1;
  Recorder rec;
  int w = lens.panoW;
  int h = lens.panoH;
  EXPECT_FALSE(unwrapFE_STCRyn(lens.src.data(), lens.cx, lens.cy, lens.r, lens.src.width,
                               lens.src.height, lens.fov, 0, 0, 0, out.data(), &w, &h, mask.data(), 0,
                               &Recorder::call, &rec, &cancel));
  EXPECT_TRUE(rec.percents.empty());
  for (unsigned char b : out) ASSERT_EQ(b, 0);
  for (unsigned char b : mask) ASSERT_EQ(b, 0);
}

TEST(FisheyeUnwrap, ProgressClimbsRowByRowToHundred) {
  const rtest::SmallLens lens(180, false);
  std::vector<unsigned char> out(static_cast<size_t>(lens.panoW) * lens.panoH * 3);
  Recorder rec;
  int w = lens.panoW;
  int h = lens.panoH;
  ASSERT_TRUE(unwrapFE_STCRyn(lens.src.data(), lens.cx, lens.cy, lens.r, lens.src.width,
                              lens.src.height, lens.fov, 0, 0, 0, out.data(), &w, &h, nullptr, 0,
                              &Recorder::call, &rec, nullptr));
  ASSERT_EQ(static_cast<int>(rec.percents.size()), lens.panoH);
  // One report per finished row as an integer percentage; for 4 rows that gives 25, 50, 75 and
  // 100.
  for (int i = 0; i < lens.panoH; ++i) EXPECT_EQ(rec.percents[i], (i + 1) * 100 / lens.panoH);
}

TEST(FisheyeUnwrap, OneRowWindowWritesOneRowAndReportsHundredOnce) {
  const rtest::SmallLens lens(180, false);
  const int row = lens.panoH / 2;
  // One panorama row plus 16 guard bytes; the window's first row is written at the start of out,
  // not at its panorama row.
  std::vector<unsigned char> out(static_cast<size_t>(lens.panoW) * 3 + 16, 0xCD);
  Recorder rec;
  int w = lens.panoW;
  int h = lens.panoH;
  ASSERT_TRUE(unwrapFEPart_STCRyn(lens.src.data(), lens.cx, lens.cy, lens.r, lens.src.width,
                                  lens.src.height, lens.fov, 0, 0, 0, out.data(), &w, &h, 0, w, row,
                                  row + 1, nullptr, 0, &Recorder::call, &rec, nullptr));
  EXPECT_EQ(rec.percents, std::vector<int>{100});
  for (int i = 0; i < 16; ++i) EXPECT_EQ(out[static_cast<size_t>(lens.panoW) * 3 + i], 0xCD);
  // The horizon row through the lens axis is covered around the panorama centre.
  EXPECT_NE(out[static_cast<size_t>(lens.panoW / 2) * 3 + 1], 0);
}

TEST(FisheyeUnwrap, EmptyColumnWindowStillReportsEveryRow) {
  const rtest::SmallLens lens(180, false);
  std::vector<unsigned char> out(static_cast<size_t>(lens.panoW) * 4 * 3, 0xAB);
  std::vector<unsigned char> mask(static_cast<size_t>(lens.panoW) * 4, 0xAB);
  Recorder rec;
  int w = lens.panoW;
  int h = lens.panoH;
  const int y0 = lens.panoH / 2 - 2;
  // The column window from 50 to 50 is empty, but the four rows from y0 are still gone through,
  // cleared and reported.
  ASSERT_TRUE(unwrapFEPart_STCRyn(lens.src.data(), lens.cx, lens.cy, lens.r, lens.src.width,
                                  lens.src.height, lens.fov, 0, 0, 0, out.data(), &w, &h, 50, 50, y0,
                                  y0 + 4, mask.data(), 0, &Recorder::call, &rec, nullptr));
  EXPECT_EQ(rec.percents, (std::vector<int>{25, 50, 75, 100}));
  for (unsigned char b : out) ASSERT_EQ(b, 0);
  for (unsigned char b : mask) ASSERT_EQ(b, 0);
}

TEST(FisheyeUnwrap, PixelsFollowTheEquidistantModel) {
  const rtest::SmallLens lens(180, false);
  const double yaw = 30, pitch = 12, roll = -7;
  std::vector<unsigned char> out(static_cast<size_t>(lens.panoW) * lens.panoH * 4);
  std::vector<unsigned char> mask(static_cast<size_t>(lens.panoW) * lens.panoH);
  int w = lens.panoW;
  int h = lens.panoH;
  ASSERT_TRUE(unwrapFE_STCRyn(lens.src.data(), lens.cx, lens.cy, lens.r, lens.src.width,
                              lens.src.height, lens.fov, yaw, pitch, roll, out.data(), &w, &h,
                              mask.data(), 1, nullptr, nullptr, nullptr));
  const auto equidistant = [&lens](double theta) {
    // The radius grows in step with the angle off the axis and reaches lens.r at half the field of
    // view.
    return lens.r * theta / (lens.fov / 2 * kUnwrapPi / 180);
  };
  int covered = 0;
  for (int y = 0; y < lens.panoH; ++y) {
    for (int x = 0; x < lens.panoW; ++x) {
      const unsigned char* px = &out[(static_cast<size_t>(y) * lens.panoW + x) * 4];
      const unsigned char m = mask[static_cast<size_t>(y) * lens.panoW + x];
      double ref[3];
      const bool refCovered =
          rtest::referenceUnwrapSample(lens, equidistant, yaw, pitch, roll, x, y, ref);
      if (m == 0) {
        // A pixel that the mask leaves out must be zero in all four bytes, alpha included.
        EXPECT_EQ(px[0] | px[1] | px[2] | px[3], 0) << x << "," << y;
        continue;
      }
      ++covered;
      ASSERT_EQ(m, 255);
      ASSERT_EQ(px[0], 255) << x << "," << y;
      ASSERT_TRUE(refCovered) << x << "," << y;
      // The reference sample is compared channel by channel, within 2 grey levels for
      // interpolation differences.
      for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(px[1 + ch], ref[ch], 2.0) << x << "," << y;
    }
  }
  // A 180-degree lens fills about a quarter of the panorama.
  EXPECT_GT(covered, lens.panoW * lens.panoH / 5);
}

TEST(FisheyeUnwrap, ThreeByteOutputEqualsColourBytesOfAlphaOutput) {
  const rtest::SmallLens lens(180, false);
  const size_t n = static_cast<size_t>(lens.panoW) * lens.panoH;
  std::vector<unsigned char> rgb(n * 3), rgba(n * 4);
  int w = lens.panoW;
  int h = lens.panoH;
  ASSERT_TRUE(unwrapFE_STCRyn(lens.src.data(), lens.cx, lens.cy, lens.r, lens.src.width,
                              lens.src.height, lens.fov, -40, 5, 3, rgb.data(), &w, &h, nullptr, 0,
                              nullptr, nullptr, nullptr));
  ASSERT_TRUE(unwrapFE_STCRyn(lens.src.data(), lens.cx, lens.cy, lens.r, lens.src.width,
                              lens.src.height, lens.fov, -40, 5, 3, rgba.data(), &w, &h, nullptr,
                              0x100 | 1, nullptr, nullptr, nullptr));
  for (size_t i = 0; i < n; ++i) {
    ASSERT_EQ(rgb[i * 3 + 0], rgba[i * 4 + 1]);
    ASSERT_EQ(rgb[i * 3 + 1], rgba[i * 4 + 2]);
    ASSERT_EQ(rgb[i * 3 + 2], rgba[i * 4 + 3]);
  }
}

TEST(FisheyeUnwrap, FlagReadsOnlyItsLowByte) {
  const rtest::SmallLens lens(180, false);
  const size_t n = static_cast<size_t>(lens.panoW) * lens.panoH;
  std::vector<unsigned char> plain(n * 3), highByteOnly(n * 3);
  int w = lens.panoW;
  int h = lens.panoH;
  unwrapFE_STCRyn(lens.src.data(), lens.cx, lens.cy, lens.r, lens.src.width, lens.src.height,
                  lens.fov, 0, 0, 0, plain.data(), &w, &h, nullptr, 0, nullptr, nullptr, nullptr);
  unwrapFE_STCRyn(lens.src.data(), lens.cx, lens.cy, lens.r, lens.src.width, lens.src.height,
                  lens.fov, 0, 0, 0, highByteOnly.data(), &w, &h, nullptr, 0x100, nullptr, nullptr,
                  nullptr);
  EXPECT_EQ(plain, highByteOnly);
}

TEST(FisheyeUnwrap, LensColumnOfYaw180WrapsToColumnZero) {
  const rtest::SmallLens lens(180, false);
  std::vector<unsigned char> mask(static_cast<size_t>(lens.panoW) * lens.panoH);
  std::vector<unsigned char> out(mask.size() * 3);
  int w = lens.panoW;
  int h = lens.panoH;
  ASSERT_TRUE(unwrapFE_STCRyn(lens.src.data(), lens.cx, lens.cy, lens.r, lens.src.width,
                              lens.src.height, lens.fov, 180, 0, 0, out.data(), &w, &h, mask.data(),
                              0, nullptr, nullptr, nullptr));
  const size_t horizon = static_cast<size_t>(lens.panoH / 2) * lens.panoW;
  EXPECT_EQ(mask[horizon + 0], 255);
  EXPECT_EQ(mask[horizon + lens.panoW - 1], 255);
  // The panorama centre is half a turn from the lens axis and so stays empty.
  EXPECT_EQ(mask[horizon + lens.panoW / 2], 0);
}

TEST(FisheyeUnwrap, ColumnsBeyondHalfTheLensFieldStayEmpty) {
  // A 200-degree lens pitched up reaches every longitude near the zenith, but
  // only the columns within 100 degrees of the lens column are warped.
  const rtest::SmallLens lens(200, false);
  const double fov = lens.fov;
  int w = lens.panoW, h = lens.panoH;
  std::vector<unsigned char> mask(lens.pixels());
  std::vector<unsigned char> out(mask.size() * 3);
  ASSERT_TRUE(unwrapFE_STCRyn(lens.src.data(), lens.cx, lens.cy, lens.r, lens.src.width,
                              lens.src.height, fov, 0, 60, 0, out.data(), &w, &h, mask.data(), 0,
                              nullptr, nullptr, nullptr));
  // Half the lens field as columns: w spans 360 degrees, so a 200-degree lens gives w times 100 /
  // 360, rounded.
  const int halfWidth = static_cast<int>(w * (fov * kUnwrapPi / 180) / (4 * kUnwrapPi) + 0.5);
  const int lensColumn = w / 2;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (std::abs(x - lensColumn) > halfWidth) {
        ASSERT_EQ(mask[static_cast<size_t>(y) * w + x], 0) << x << "," << y;
      }
    }
  }
  // Near the zenith the covered band reaches the window's edge.
  EXPECT_EQ(mask[static_cast<size_t>(h / 20) * w + lensColumn - halfWidth], 255);
}

TEST(FisheyePoints, OrientationDirectionMapsToCircleCentre) {
  const double yaw = 37.5, pitch = -12, roll = 20;
  double pts[4] = {yaw, pitch, yaw, pitch};
  // Input and output are the same array, so each point must be read before it is overwritten.
  panoToPhotoPoints_STCRyn(812.5, 601.25, 700, 1600, 1200, 185, yaw, pitch, roll, pts, 2, pts, 0);
  EXPECT_NEAR(pts[0], 812.5, 1e-9);
  EXPECT_NEAR(pts[1], 601.25, 1e-9);
  // A direction on the lens axis lands on the centre whatever the roll.
  EXPECT_NEAR(pts[2], 812.5, 1e-9);
}

TEST(FisheyePoints, DirectionsAboveAndRightOfAxisLandUpAndRightOfCentre) {
  // 45 degrees of a 180-degree lens lie at half the radius.
  double in[4] = {45, 0, 0, 45};
  double out[4] = {};
  panoToPhotoPoints_STCRyn(500, 400, 300, 0, 0, 180, 0, 0, 0, in, 2, out, 0);
  // Equidistant: 45 of the 90 degrees to the rim gives 300 × 45 / 90 = 150 pixels, so x is 500 +
  // 150; the upward direction gives y = 400 - 150 = 250.
  EXPECT_NEAR(out[0], 650, 1e-9);
  EXPECT_NEAR(out[1], 400, 1e-9);
  EXPECT_NEAR(out[2], 500, 1e-9);
  EXPECT_NEAR(out[3], 250, 1e-9);
}

TEST(FisheyePoints, BehindTheLensMapsBeyondTheRimAndZeroCountWritesNothing) {
  double in[2] = {180, 0};
  double out[2] = {-1, -1};
  panoToPhotoPoints_STCRyn(500, 400, 300, 0, 0, 180, 0, 0, 0, in, 1, out, 0);
  // Directly behind is 180 degrees off the axis, twice the rim angle, so it lands 600 pixels out,
  // twice the radius.
  EXPECT_NEAR(std::hypot(out[0] - 500, out[1] - 400), 600, 1e-6);
  double untouched[2] = {-1, -1};
  panoToPhotoPoints_STCRyn(500, 400, 300, 0, 0, 180, 0, 0, 0, in, 0, untouched, 0);
  EXPECT_EQ(untouched[0], -1);
}

TEST(FisheyeRowRange, UpwardLensCoversUpperHalf) {
  int first = -1, last = -1;
  // A lens turned straight up is expected to start at the top row and end at row 50 or 51.
  getUnwrapYRangeFE_STCRyn(500, 500, 500, 1001, 1001, 180, 0, 90, 0, &first, &last);
  EXPECT_EQ(first, 0);
  EXPECT_GE(last, 50);
  EXPECT_LE(last, 51);
}

TEST(FisheyeRowRange, CircleOutsidePictureYieldsEmptyRange) {
  int first = -1, last = -1;
  getUnwrapYRangeFE_STCRyn(5000, 5000, 400, 1000, 800, 180, 0, 0, 0, &first, &last);
  // An empty range is returned with first above last, so a loop from first to last runs no rows.
  EXPECT_EQ(first, 99);
  EXPECT_EQ(last, 1);
}

}  // namespace
