/*
 * Checks the cubic converter-lens law and what is built on it: the size query of the three FER
 * unwrap entry points, panorama pixels against a reference sampler, the Params variant against the
 * built-in coefficients and against the equidistant unwrap, cancellation, photo points, unwrap row
 * ranges and the inverse angle table. Size queries pass null pictures and outputs and read back
 * only the width and height. The table tests need the table already built when they run. The last
 * of them clears the table and rebuilds it through DllMain, so later tests still find it filled.
 */
#include "stitcherRyn.h"
#include "case_names.h"

#include "converter_lens.h"
#include "converter_lens_table.h"
#include "frame.h"
#include "reference_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using stitcherRyn::kConverterLens;

// A local pi, so every expected value below uses the same constant.
constexpr double kLensPi = 3.14159265358979323846;

// Radius and field of view in degrees in, with the panorama width and height the size query must
// give.
struct LensSizeCase {
  double radius, fov;
  int width, height;
};

class ConverterLensSizeQuery : public ::testing::TestWithParam<LensSizeCase> {};

TEST_P(ConverterLensSizeQuery, GivesTheLawsOwnPanoramaSize) {
  const LensSizeCase c = GetParam();
  int w = -1, h = -1;
  // A null picture and output make each call a size query: it must return true and write only w
  // and h.
  ASSERT_TRUE(unwrapFERPart_STCRyn(nullptr, 0, 0, c.radius, 0, 0, c.fov, 0, 0, 0, nullptr, &w, &h,
                                   0, 0, 0, 0, nullptr, 0, nullptr, nullptr, nullptr));
  EXPECT_EQ(w, c.width);
  EXPECT_EQ(h, c.height);
  w = h = -1;
  ASSERT_TRUE(unwrapFER_STCRyn(nullptr, 0, 0, c.radius, 0, 0, c.fov, 0, 0, 0, nullptr, &w, &h,
                               nullptr, 0, nullptr, nullptr, nullptr));
  EXPECT_EQ(w, c.width);
  EXPECT_EQ(h, c.height);
  w = h = -1;
  // The Params variant gets the built-in coefficients but a constant term of 9, and its size still
  // matches; a later test shows the constant term changes no output byte either.
  ASSERT_TRUE(unwrapFERPartParams_STCRyn(nullptr, 0, 0, c.radius, 0, 0, c.fov, 0, 0, 0, nullptr,
                                         &w, &h, 0, 0, 0, 0, nullptr, 0, 9.0, 0.779, 0.174, -0.1725,
                                         nullptr, nullptr, nullptr));
  EXPECT_EQ(w, c.width);
  EXPECT_EQ(h, c.height);
}

// With R = 1000 the width comes out one more than twice the height.
INSTANTIATE_TEST_SUITE_P(Lenses, ConverterLensSizeQuery,
                         ::testing::Values(LensSizeCase{500, 180, 1772, 886},
                                           LensSizeCase{1000, 180, 3545, 1772},
                                           LensSizeCase{500, 190, 1680, 840}),
                         [](const auto& info) {
                           const auto& c = info.param;
                           return rtest::CaseName({{"radius", c.radius}, {"fov", c.fov}});
                         });

// With either size pointer null, each variant returns false, and the width it was given stays 7.
TEST(ConverterLensSizeQuery, NullSizePointerIsRefused) {
  int w = 7;
  EXPECT_FALSE(unwrapFERPart_STCRyn(nullptr, 0, 0, 500, 0, 0, 180, 0, 0, 0, nullptr, &w, nullptr,
                                    0, 0, 0, 0, nullptr, 0, nullptr, nullptr, nullptr));
  EXPECT_FALSE(unwrapFER_STCRyn(nullptr, 0, 0, 500, 0, 0, 180, 0, 0, 0, nullptr, nullptr, &w,
                                nullptr, 0, nullptr, nullptr, nullptr));
  EXPECT_FALSE(unwrapFERPartParams_STCRyn(nullptr, 0, 0, 500, 0, 0, 180, 0, 0, 0, nullptr, &w,
                                          nullptr, 0, 0, 0, 0, nullptr, 0, 0, 0.779, 0.174,
                                          -0.1725, nullptr, nullptr, nullptr));
  EXPECT_EQ(w, 7);
}

TEST(ConverterLensLaw, RimConstantsAndScale) {
  // at90 is r(90 degrees) of the cubic 0.779 t + 0.174 t^2 - 0.1725 t^3: with t = 1.5708 that is
  // 1.2237 + 0.4293 - 0.6686 = 0.9844, just under 1.
  EXPECT_DOUBLE_EQ(kConverterLens.at90(), 0.9844052891016468);
  EXPECT_NEAR(kConverterLens(kLensPi / 2), kConverterLens.at90(), 1e-15);
  // Both ways of writing r(lensFov / 2) give the same value.
  for (double fov : {150.0, 180.0, 185.5, 200.0}) {
    // h is half the lens field in radians, the rim angle; the expected value is the same cubic in
    // Horner form, compared exactly.
    const double h = fov * kLensPi / 360;
    EXPECT_EQ(kConverterLens.atHalfFov(fov), ((-0.1725 * h + 0.174) * h + 0.779) * h) << fov;
  }
  // A 180-degree lens has its rim at 90 degrees, and the scale expected for R = 500 is the circle
  // radius itself.
  EXPECT_NEAR(kConverterLens.scale(500, 180), 500, 1e-9);
}

// The converter lens's law, written out from its coefficients.
auto cubicRadius(const rtest::SmallLens& l) {
  // Maps an angle from the axis to the expected source radius in pixels: the law scaled by r
  // law(90 degrees) / law(fov / 2), so the rim angle fov / 2 lands at 0.9844 r and not at r. The
  // returned lambda keeps a reference to the lens, which must outlive it.
  auto law = [](double t) { return 0.779 * t + 0.174 * t * t - 0.1725 * t * t * t; };
  return [&l, law](double theta) {
    return l.r * law(theta) * law(kLensPi / 2) / law(l.fov * kLensPi / 360);
  };
}

TEST(ConverterLensUnwrap, PixelsFollowTheCubicRadiusLaw) {
  // The 1 passed after the mask gives four bytes per panorama pixel, the first 255 where covered,
  // as the checks below read them.
  const rtest::SmallLens lens(185, true);
  const double yaw = -25, pitch = 8, roll = 11;
  std::vector<unsigned char> out(lens.pixels() * 4);
  std::vector<unsigned char> mask(lens.pixels());
  int w = lens.panoW, h = lens.panoH;
  ASSERT_TRUE(unwrapFER_STCRyn(lens.src.data(), lens.cx, lens.cy, lens.r, lens.src.width,
                               lens.src.height, lens.fov, yaw, pitch, roll, out.data(), &w, &h,
                               mask.data(), 1, nullptr, nullptr, nullptr));
  const auto radius = cubicRadius(lens);
  int covered = 0, disagree = 0;
  for (int y = 0; y < lens.panoH; ++y) {
    for (int x = 0; x < lens.panoW; ++x) {
      const size_t i = static_cast<size_t>(y) * lens.panoW + x;
      double ref[3];
      // Says whether the direction of panorama pixel (x, y) falls inside the circle and the frame,
      // and gives its three channel values.
      const bool refCovered =
          rtest::referenceUnwrapSample(lens, radius, yaw, pitch, roll, x, y, ref);
      // A pixel whose coverage disagrees skips the colour checks; at most two such pixels are
      // allowed.
      if (mask[i] != (refCovered ? 255 : 0)) {
        ++disagree;  // only where a sample lies within rounding of the rim or the frame
        continue;
      }
      if (!refCovered) {
        ASSERT_EQ(out[i * 4] | out[i * 4 + 1] | out[i * 4 + 2] | out[i * 4 + 3], 0);
        continue;
      }
      ++covered;
      // A covered pixel starts with 255, and its three colours lie within 2 of the reference
      // sample.
      ASSERT_EQ(out[i * 4], 255);
      for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(out[i * 4 + 1 + ch], ref[ch], 2.0) << x << "," << y;
    }
  }
  EXPECT_LE(disagree, 2);
  EXPECT_GT(covered, static_cast<int>(lens.pixels() / 5));
}

// With 0.779, 0.174 and -0.1725 the Params variant must match the plain call byte for byte over
// the window of columns 10 to panoW - 7 and rows 3 to panoH - 5. Every buffer starts as 0x5A, so
// bytes outside the window must agree too.
TEST(ConverterLensUnwrap, ParamsWithBuiltInCoefficientsMatchWhateverTheConstantTerm) {
  const rtest::SmallLens lens(185, true);
  std::vector<unsigned char> expected(lens.pixels() * 4, 0x5A), expectedMask(lens.pixels(), 0x5A);
  int w = lens.panoW, h = lens.panoH;
  const int y0 = 3, y1 = lens.panoH - 5, x0 = 10, x1 = lens.panoW - 7;
  ASSERT_TRUE(unwrapFERPart_STCRyn(lens.src.data(), lens.cx, lens.cy, lens.r, lens.src.width,
                                   lens.src.height, lens.fov, 140, -9, 4, expected.data(), &w, &h,
                                   x0, x1, y0, y1, expectedMask.data(), 1, nullptr, nullptr,
                                   nullptr));
  // Constant terms of 0, 0.5 and -123 may change no byte.
  for (double c0 : {0.0, 0.5, -123.0}) {
    std::vector<unsigned char> out(expected.size(), 0x5A), mask(expectedMask.size(), 0x5A);
    ASSERT_TRUE(unwrapFERPartParams_STCRyn(lens.src.data(), lens.cx, lens.cy, lens.r,
                                           lens.src.width, lens.src.height, lens.fov, 140, -9, 4,
                                           out.data(), &w, &h, x0, x1, y0, y1, mask.data(), 1, c0,
                                           0.779, 0.174, -0.1725, nullptr, nullptr, nullptr));
    EXPECT_EQ(out, expected) << c0;
    EXPECT_EQ(mask, expectedMask) << c0;
  }
}

TEST(ConverterLensUnwrap, LinearCoefficientsGiveTheEquidistantPicture) {
  // r(theta) = 2 theta / pi puts r(90 degrees) at 1 and the rim at half the
  // lens field: the equidistant law.
  const rtest::SmallLens lens(185, true);
  int w = 0, h = 0;
  // A size query for the equidistant unwrap; the w and h it gives size the buffers and go
  // unchanged into both calls.
  unwrapFE_STCRyn(nullptr, lens.cx, lens.cy, lens.r, 0, 0, lens.fov, 0, 0, 0, nullptr, &w, &h,
                  nullptr, 0, nullptr, nullptr, nullptr);
  const size_t n = static_cast<size_t>(w) * h;
  std::vector<unsigned char> fe(n * 3), fer(n * 3), feMask(n), ferMask(n);
  ASSERT_TRUE(unwrapFE_STCRyn(lens.src.data(), lens.cx, lens.cy, lens.r, lens.src.width,
                              lens.src.height, lens.fov, 30, 10, -5, fe.data(), &w, &h,
                              feMask.data(), 0, nullptr, nullptr, nullptr));
  // Coefficients 0, 2 / pi, 0, 0 over the full window, with flag 0 for three bytes per pixel, the
  // same layout the equidistant call is given.
  ASSERT_TRUE(unwrapFERPartParams_STCRyn(lens.src.data(), lens.cx, lens.cy, lens.r, lens.src.width,
                                         lens.src.height, lens.fov, 30, 10, -5, fer.data(), &w, &h,
                                         0, w, 0, h, ferMask.data(), 0, 0, 2 / kLensPi, 0, 0, nullptr,
                                         nullptr, nullptr));
  int maskDiff = 0;
  for (size_t i = 0; i < n; ++i) {
    if (feMask[i] != ferMask[i]) {
      ++maskDiff;
      continue;
    }
    // Where both masks agree, each channel may differ by at most 1.
    for (int ch = 0; ch < 3; ++ch) ASSERT_NEAR(fe[i * 3 + ch], fer[i * 3 + ch], 1) << i;
  }
  EXPECT_LE(maskDiff, 2);
}

// A cancel byte set before the call makes it return false with no progress call, and every byte of
// the output and the mask, which start as 0xAB, must be zeroed.
TEST(ConverterLensUnwrap, CancelBeforeTheCallClearsAndReturnsFalse) {
  const rtest::SmallLens lens(185, true);
  std::vector<unsigned char> out(lens.pixels() * 3, 0xAB), mask(lens.pixels(), 0xAB);
  const unsigned char cancel = 1;
  int calls = 0;
  int w = lens.panoW, h = lens.panoH;
  EXPECT_FALSE(unwrapFER_STCRyn(lens.src.data(), lens.cx, lens.cy, lens.r, lens.src.width,
                                lens.src.height, lens.fov, 0, 0, 0, out.data(), &w, &h,
                                mask.data(), 0, [](void* u, int) { ++*static_cast<int*>(u); },
                                &calls, &cancel));
  EXPECT_EQ(calls, 0);
  for (unsigned char b : out) ASSERT_EQ(b, 0);
  for (unsigned char b : mask) ASSERT_EQ(b, 0);
}

TEST(ConverterLensPoints, RimAndBeyondFollowThePolynomial) {
  const double cx = 500, cy = 400, R = 300;
  // 90 degrees of a 180-degree lens lands just inside the rim; 20 degrees
  // above the axis lands above the centre at r(20 degrees) R.
  // 170 degrees from the axis, where r turns negative, lands on the far side.
  double pts[6] = {90, 0, 0, 20, -170, 0};
  // pts holds three (yaw, pitch) pairs in degrees, and the same array receives the photo points, x
  // then y, for a lens without rotation.
  panoToPhotoPointsFER_STCRyn(cx, cy, R, 0, 0, 180, 0, 0, 0, pts, 3, pts, 0);
  const double k = kConverterLens.scale(R, 180);
  EXPECT_NEAR(pts[0], cx + k * kConverterLens(kLensPi / 2), 1e-9);
  EXPECT_NEAR(pts[0] - cx, 0.98440528910 * R, 1e-6);
  EXPECT_NEAR(pts[1], cy, 1e-9);
  EXPECT_NEAR(pts[2], cx, 1e-9);
  // Pitch 20 moves the point up, to the smaller y cy - k r(20 degrees).
  EXPECT_NEAR(pts[3], cy - k * kConverterLens(20 * kLensPi / 180), 1e-9);
  EXPECT_LT(kConverterLens(170 * kLensPi / 180), 0);
  EXPECT_GT(pts[4], cx);  // the ray left of the axis lands right of the centre
}

TEST(ConverterLensRowRange, UpwardLensReachesFarBelowTheHorizon) {
  // Past 154 degrees from the axis r turns negative and the rays land on the
  // other side of the centre, inside the circle up to about 176.7 degrees: an
  // upward 180-degree converter lens reaches almost to the nadir, where the
  // equidistant lens stops at the horizon.
  int first = -1, last = -1;
  // With the equidistant law and pitch 90, the last row reached is 51 or above.
  getUnwrapYRangeFE_STCRyn(500, 500, 500, 1001, 1001, 180, 0, 90, 0, &first, &last);
  EXPECT_LE(last, 51);
  getUnwrapYRangeFER_STCRyn(500, 500, 500, 1001, 1001, 180, 0, 90, 0, &first, &last);
  // The converter lens covers every row, from the zenith at row 0 down to 99.
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 99);  // the grid's row 98 lies 176.4 degrees from the zenith
}

// A circle centred at 5000, 5000 misses the 1000 x 800 picture; the empty range comes back with
// first 99 after last 1, so a loop from first to last runs no row.
TEST(ConverterLensRowRange, CircleOutsideThePictureGivesTheEmptyRange) {
  int first = -1, last = -1;
  getUnwrapYRangeFER_STCRyn(5000, 5000, 400, 1000, 800, 180, 0, 0, 0, &first, &last);
  EXPECT_EQ(first, 99);
  EXPECT_EQ(last, 1);
}

// The table as a plain sweep over every sampled angle builds it.
std::vector<double> sweptTable() {
  // Each sampled theta gives a radius times 100000, rounded half away from zero to an index, and
  // that entry keeps the theta whose scaled radius lies nearest the index. The residual 1000000
  // marks entries never reached; the second pass gives each of them the angle of the nearest
  // reached entry below it. Index 0 is reached at theta 0 with residual 0.
  std::vector<double> angle(stitcherRyn::kConverterLensTableSize, 0.0);
  std::vector<double> residual(angle.size(), 1000000.0);
  for (double theta = 0.0; theta < 1.6144295580947547; theta += 3.490658503988659e-08) {
    const double x = kConverterLens(theta) * 100000;
    const int i = stitcherRyn::roundHalfAway(x);
    const double e = std::fabs(x - i);
    if (e < residual[i]) {
      residual[i] = e;
      angle[i] = theta;
    }
  }
  double previous = 0.0;
  for (size_t i = 0; i < angle.size(); ++i) {
    if (residual[i] == 1000000.0) {
      angle[i] = previous;
    } else {
      previous = angle[i];
    }
  }
  return angle;
}

TEST(ConverterLensTable, EqualsAPlainSweepOverEverySampledAngle) {
  ASSERT_TRUE(stitcherRyn::converterLensTableBuilt());
  const double* table = stitcherRyn::converterLensAngles();
  const std::vector<double> swept = sweptTable();
  int differ = 0;
  for (int i = 0; i < stitcherRyn::kConverterLensTableSize; ++i) {
    // Every differing entry is counted, but only the first five are reported by index.
    if (table[i] != swept[i] && ++differ <= 5) ADD_FAILURE() << "entry " << i;
  }
  EXPECT_EQ(differ, 0);
}

TEST(ConverterLensTable, EndsAndLookup) {
  const double* angle = stitcherRyn::converterLensAngles();
  EXPECT_EQ(angle[0], 0.0);
  // 98,533 is the last index a sampled radius reaches; above it every entry
  // repeats its angle, just past the law's maximum near 92.15 degrees.
  EXPECT_NEAR(kConverterLens(angle[98533]) * 100000, 98532.6, 0.05);
  EXPECT_NEAR(angle[98533] * 180 / kLensPi, 92.15, 0.05);
  EXPECT_EQ(angle[129999], angle[98533]);
  EXPECT_EQ(angle[98534], angle[98533]);
  for (int i : {1, 500, 40000, 98000}) {
    EXPECT_NEAR(kConverterLens(angle[i]) * 100000, i, 0.0015) << i;
  }
  // The lookup scales by 100000 and rounds half away: 0.40000499 gives 40000.499 and entry 40000,
  // while 0.400005 gives 40000.5 and entry 40001.
  EXPECT_EQ(stitcherRyn::converterLensAngle(0.40000499), angle[40000]);
  EXPECT_EQ(stitcherRyn::converterLensAngle(0.400005), angle[40001]);
  // Radii past the table, 1.3 giving 130000 or 5e9, return the last entry, 129999.
  EXPECT_EQ(stitcherRyn::converterLensAngle(1.3), angle[129999]);
  EXPECT_EQ(stitcherRyn::converterLensAngle(5e9), angle[129999]);
}

// A second build leaves the table unchanged. After the test-only clear, DllMain returns true for
// each other reason and for an unknown 42, yet builds nothing, and entry 40000 is back at 0. Only
// process attach rebuilds it, identical to the first build, and the test leaves it built.
TEST(ConverterLensTable, LoadHandlerBuildsOnlyOnProcessAttachAndOnlyOnce) {
  const double* angle = stitcherRyn::converterLensAngles();
  const std::vector<double> built(angle, angle + stitcherRyn::kConverterLensTableSize);

  // A second build leaves the table as it is.
  stitcherRyn::buildConverterLensTable();
  EXPECT_EQ(std::memcmp(angle, built.data(), built.size() * sizeof(double)), 0);

  stitcherRyn::clearConverterLensTableForTest();
  for (unsigned reason : {stitcherRyn::kProcessDetach, stitcherRyn::kThreadAttach,
                          stitcherRyn::kThreadDetach, 42u}) {
    EXPECT_TRUE(stitcherRyn::DllMain(nullptr, reason, nullptr)) << reason;
    EXPECT_FALSE(stitcherRyn::converterLensTableBuilt()) << reason;
  }
  EXPECT_EQ(angle[40000], 0.0);

  EXPECT_TRUE(stitcherRyn::DllMain(nullptr, stitcherRyn::kProcessAttach, nullptr));
  EXPECT_TRUE(stitcherRyn::converterLensTableBuilt());
  EXPECT_EQ(std::memcmp(angle, built.data(), built.size() * sizeof(double)), 0);
}

}  // namespace
