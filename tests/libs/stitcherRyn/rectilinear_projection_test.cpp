/*
 * Tests the rectilinear camera model of the stitching library: the panorama size query, the point
 * mappings between picture pixels and world directions, the band of panorama rows a picture
 * reaches, and the warp of a picture into the panorama. The size query is called with null image
 * pointers, and the sizes it answers then size the buffers of the warp tests. The warp is checked
 * against the point mapping itself through referencePosition, so a change to either shows up
 * there. Progress and cancel tests pass Recorder::call as the callback with the recorder as its
 * context and read back the percents it collected.
 */
#include "stitcherRyn.h"
#include "case_names.h"

#include "rectilinear_fixtures.h"
#include "reference_model.h"
#include "support/progress_recorder.h"
#include "support/synthetic_images.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <vector>

namespace {

using rtest::kPiD;

using Recorder = rtest::ProgressRecorder;

// ---- size query ----

struct SizeCase {
  // Picture size in pixels and lens in degrees; panoW and panoH are the sizes the query must
  // answer.
  int W, H;
  double hfov;
  int panoW, panoH;
};

class RectilinearSizeQuery : public ::testing::TestWithParam<SizeCase> {};

TEST_P(RectilinearSizeQuery, AnswersThePanoramaThatKeepsThePicturesResolution) {
  const SizeCase c = GetParam();
  int w = -1, h = -1;
  // Null source and output pointers ask only for the size; both entry points must agree, and the
  // second call's orientation of 10, 20, 30 shows that the size does not depend on orientation.
  ASSERT_TRUE(unwrapORPart_STCRyn(nullptr, c.W, c.H, c.hfov, 0, 0, 0, nullptr, &w, &h, nullptr, 0,
                                  0, 0, 0, 0, nullptr, nullptr, nullptr));
  EXPECT_EQ(w, c.panoW);
  EXPECT_EQ(h, c.panoH);
  // Reset so that a second call which writes nothing cannot pass on the first call's values.
  w = h = -1;
  ASSERT_TRUE(unwrapOR_STCRyn(nullptr, c.W, c.H, c.hfov, 10, 20, 30, nullptr, &w, &h, nullptr, 0,
                              nullptr, nullptr, nullptr));
  EXPECT_EQ(w, c.panoW);
  EXPECT_EQ(h, c.panoH);
}

// 640 x 480 at 90 degrees is the worked example; the other two follow from
// k = 1.2 sqrt(W H / (2 vh hfov)), panoW = round(2 pi k), panoH = round(pi k).
INSTANTIATE_TEST_SUITE_P(Pictures, RectilinearSizeQuery,
                         ::testing::Values(SizeCase{640, 480, 90, 2939, 1470},
                                           SizeCase{4000, 3000, 60, 28233, 14116},
                                           SizeCase{300, 400, 40, 3288, 1644}),
                         [](const auto& info) {
                           const auto& c = info.param;
                           // Each instance is named from its picture size and lens.
                           return rtest::CaseName({{"width", c.W}, {"height", c.H}, {"hfov", c.hfov}});
                         });

TEST(RectilinearSizeQueryRefusal, NullSizePointerReturnsFalseAndWritesNothing) {
  // Each call leaves one size pointer null; the start values 7 and 9 show that nothing was
  // written, even when an output buffer is given.
  int w = 7, h = 9;
  EXPECT_FALSE(unwrapORPart_STCRyn(nullptr, 640, 480, 90, 0, 0, 0, nullptr, &w, nullptr, nullptr, 0,
                                   0, 0, 0, 0, nullptr, nullptr, nullptr));
  EXPECT_FALSE(unwrapOR_STCRyn(nullptr, 640, 480, 90, 0, 0, 0, nullptr, nullptr, &h, nullptr, 0,
                               nullptr, nullptr, nullptr));
  unsigned char out[3];
  EXPECT_FALSE(unwrapOR_STCRyn(nullptr, 640, 480, 90, 0, 0, 0, out, &w, nullptr, nullptr, 0, nullptr,
                               nullptr, nullptr));
  EXPECT_EQ(w, 7);
  EXPECT_EQ(h, 9);
}

// ---- point mappings ----

TEST(RectilinearPoints, CentrePixelGoesToTheAxisAndBack) {
  // (320, 240) is the centre of a 640 x 480 picture; the outputs start at 9 so an unwritten result
  // fails.
  const double centre[2] = {320, 240};
  double lonLat[2] = {9, 9};
  photoORToUnwrapPoints_STCRyn(640, 480, 90, 0, 0, 0, centre, 0, lonLat, 1);
  EXPECT_DOUBLE_EQ(lonLat[0], 0.0);
  EXPECT_DOUBLE_EQ(lonLat[1], 0.0);

  const double axis[2] = {0, 0};
  double px[2] = {0, 0};
  // The reverse mapping takes degrees, while the forward one returns radians; at the axis both are
  // zero.
  unwrapORToPhotoPoints_STCRyn(90, 0, 0, 0, axis, 1, 640, 480, px, 0);
  EXPECT_DOUBLE_EQ(px[0], 320.0);
  EXPECT_DOUBLE_EQ(px[1], 240.0);
}

TEST(RectilinearPoints, OpticalAxisPointsAtYawAndPitchWhateverTheRoll) {
  // The centre of 400 x 300; the roll of 17 degrees must not move the optical axis, and radians
  // are turned into degrees for the check.
  const double centre[2] = {200, 150};
  double lonLat[2];
  photoORToUnwrapPoints_STCRyn(400, 300, 60, 35, -12, 17, centre, 0, lonLat, 1);
  EXPECT_NEAR(lonLat[0] * 180 / kPiD, 35, 1e-9);
  EXPECT_NEAR(lonLat[1] * 180 / kPiD, -12, 1e-9);
  // Pixels right of the centre see larger longitudes, pixels above it higher latitudes.
  const double rightAndUp[4] = {300, 150, 200, 50};
  double out[4];
  // Two points with a zero orientation, written as lon, lat, lon, lat: (300, 150) lies on the
  // middle row, so its latitude out[1] stays 0; (200, 50) lies above the centre.
  photoORToUnwrapPoints_STCRyn(400, 300, 60, 0, 0, 0, rightAndUp, 0, out, 2);
  EXPECT_GT(out[0], 0);
  EXPECT_NEAR(out[1], 0, 1e-12);
  EXPECT_GT(out[3], 0);
}

struct OrientationCase {
  // Degrees, as the point mappings take them.
  double yaw, pitch, roll;
};

class RectilinearRoundTrip : public ::testing::TestWithParam<OrientationCase> {};

TEST_P(RectilinearRoundTrip, PicturePointsComeBackWhereTheyStarted) {
  const OrientationCase o = GetParam();
  const int W = 500, H = 380;
  const double hfov = 70;
  std::vector<double> px;
  // Sixteen points that include the corners (0 and 499, 0 and 379) and fractional positions such
  // as 111.25 and 37.5.
  for (double y : {0.0, 37.5, 190.0, 379.0})
    for (double x : {0.0, 111.25, 250.0, 499.0}) px.insert(px.end(), {x, y});
  const int n = static_cast<int>(px.size() / 2);
  std::vector<double> lonLat(px.size()), back(px.size());
  photoORToUnwrapPoints_STCRyn(W, H, hfov, o.yaw, o.pitch, o.roll, px.data(), 0, lonLat.data(), n);
  // The forward mapping answers radians and the reverse takes degrees.
  for (double& v : lonLat) v *= 180 / kPiD;
  unwrapORToPhotoPoints_STCRyn(hfov, o.yaw, o.pitch, o.roll, lonLat.data(), n, W, H, back.data(), 0);
  // Streaming i names the failing coordinate: even indices are x, odd ones are y.
  for (size_t i = 0; i < px.size(); ++i) EXPECT_NEAR(back[i], px[i], 1e-7) << i;
}

// Yaws near the seam (170, -179) and pitches up to 60 exercise the longitude wrap and steep tilts.
INSTANTIATE_TEST_SUITE_P(Orientations, RectilinearRoundTrip,
                         ::testing::Values(OrientationCase{0, 0, 0}, OrientationCase{170, 0, 0},
                                           OrientationCase{-100, 25, 0},
                                           OrientationCase{45, -30, 12},
                                           OrientationCase{-179, 60, -40}),
                         [](const auto& info) {
                           const auto& c = info.param;
                           return rtest::CaseName({{"yaw", c.yaw}, {"pitch", c.pitch}, {"roll", c.roll}});
                         });

TEST(RectilinearPoints, DirectionsFarOffAxisOrBehindGiveTheOrigin) {
  // 90 degrees off the axis to the side, straight up, behind; then one just
  // inside the 84 degree limit, which lands far outside the picture.
  const double dirs[8] = {90, 0, 0, 90, 180, 0, 80, 0};
  double out[8];
  unwrapORToPhotoPoints_STCRyn(90, 0, 0, 0, dirs, 4, 640, 480, out, 0);
  // The first three directions come back as the origin (0, 0), which is how the mapping marks a
  // direction it rejects.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], 0.0) << i;
  // With a 90 degree lens on a 640 wide picture the focal length is 320, so 80 degrees off the
  // axis lands at 320 + 320 * tan 80, about 320 + 1814.8 = 2134.8.
  EXPECT_NEAR(out[6], 320 + 320 * std::tan(80 * kPiD / 180), 1e-6);
  EXPECT_NEAR(out[7], 240, 1e-9);
}

// ---- row band ----

TEST(RectilinearRowBand, LevelPictureIsSymmetricAndPitchRaisesIt) {
  int first = -1, last = -1;
  getUnwrapYRange_STCRyn(640, 480, 90, 0, 0, 0, &first, &last);
  // A level picture's band is symmetric about the horizon row 50, so its first and last rows sum
  // to 100.
  EXPECT_EQ(first + last, 100);
  EXPECT_LT(first, 40);
  int upFirst = -1, upLast = -1;
  getUnwrapYRange_STCRyn(640, 480, 90, 0, 20, 0, &upFirst, &upLast);
  // Row 0 is the zenith, so tilting up moves both ends of the band to smaller rows.
  EXPECT_LT(upFirst, first);
  EXPECT_LT(upLast, last);
  // Looking straight up reaches the zenith row.
  getUnwrapYRange_STCRyn(640, 480, 90, 0, 90, 0, &upFirst, &upLast);
  // The band of a picture aimed straight up starts at the zenith row 0.
  EXPECT_EQ(upFirst, 0);
}

TEST(RectilinearRowBand, PictureThatReachesNoSampleGivesNinetyNineAndOne) {
  // A lens of a hundredth of a degree pointed between two sample longitudes.
  int first = -1, last = -1;
  getUnwrapYRange_STCRyn(4, 3, 0.01, 0.9, 0.9, 0, &first, &last);
  // With no sample reached, the band comes back inverted, first 99 above last 1.
  EXPECT_EQ(first, 99);
  EXPECT_EQ(last, 1);
}

// ---- warp ----

// A small picture warped into a panorama small enough to check every pixel.
struct SmallWarp {
  rtest::Image src = rtest::noiseImage(120, 90, 3, 2);
  int W = 120, H = 90;
  double hfov = 60;
  int panoW = 0, panoH = 0;
  // Panorama size taken from the library's own query, so every buffer below matches what the warp
  // writes.
  SmallWarp() {
    unwrapOR_STCRyn(nullptr, W, H, hfov, 0, 0, 0, nullptr, &panoW, &panoH, nullptr, 0, nullptr,
                    nullptr, nullptr);
  }
};

// The model read independently: direct trigonometry per pixel.
bool referencePosition(const SmallWarp& s, double yaw, double pitch, double roll, int x, int y,
                       double* xs, double* ys) {
  // Column 0 is longitude -180 and column panoW - 1 is +180; row 0 is latitude +90 and row panoH -
  // 1 is -90.
  const double lon = (x * 360.0 / (s.panoW - 1) - 180) * kPiD / 180;
  const double lat = (90 - y * 180.0 / (s.panoH - 1)) * kPiD / 180;
  const double deg[2] = {lon * 180 / kPiD, lat * 180 / kPiD};
  double px[2];
  unwrapORToPhotoPoints_STCRyn(s.hfov, yaw, pitch, roll, deg, 1, s.W, s.H, px, 0);
  *xs = px[0];
  *ys = px[1];
  // The 84 degree limit of the point mapping is stricter than the warp's,
  // which matters nowhere near this small picture.
  return !(px[0] == 0 && px[1] == 0);
}

TEST(RectilinearWarp, CoverageAndPixelsFollowTheCameraModel) {
  SmallWarp s;
  const double yaw = 20, pitch = 10, roll = -8;
  // Filled with 0xEE so that any byte the warp leaves unwritten fails the checks for 0 or 255.
  std::vector<unsigned char> out(static_cast<size_t>(s.panoW) * s.panoH * 3, 0xEE);
  std::vector<unsigned char> mask(static_cast<size_t>(s.panoW) * s.panoH, 0xEE);
  int w = s.panoW, h = s.panoH;
  ASSERT_TRUE(unwrapOR_STCRyn(s.src.data(), s.W, s.H, s.hfov, yaw, pitch, roll, out.data(), &w, &h,
                              mask.data(), 0, nullptr, nullptr, nullptr));
  int covered = 0, exact = 0;
  for (int y = 0; y < s.panoH; ++y) {
    for (int x = 0; x < s.panoW; ++x) {
      const size_t i = static_cast<size_t>(y) * s.panoW + x;
      double xs, ys;
      const bool ahead = referencePosition(s, yaw, pitch, roll, x, y, &xs, &ys);
      // Below W - 1 and H - 1 every position has a right and a lower neighbour for the bilinear
      // sample.
      const bool inside = ahead && xs >= 0 && xs < s.W - 1 && ys >= 0 && ys < s.H - 1;
      const bool onEdge = ahead && (std::fabs(xs) < 1e-9 || std::fabs(xs - (s.W - 1)) < 1e-9 ||
                                    std::fabs(ys) < 1e-9 || std::fabs(ys - (s.H - 1)) < 1e-9);
      // Positions within 1e-9 of an edge could fall either side after rounding, so they are not
      // judged.
      if (onEdge) continue;
      ASSERT_EQ(mask[i], inside ? 255 : 0) << x << "," << y;
      if (!inside) {
        for (int c = 0; c < 3; ++c) ASSERT_EQ(out[i * 3 + c], 0);
        continue;
      }
      ++covered;
      unsigned char v[3];
      // The reference sample is compared within one level, and the count of exact matches is
      // checked below.
      rtest::fixedBilinearSample(s.src.data(), s.W, xs, ys, v);
      bool same = true;
      for (int c = 0; c < 3; ++c) {
        ASSERT_NEAR(out[i * 3 + c], v[c], 1) << x << "," << y;
        same = same && out[i * 3 + c] == v[c];
      }
      exact += same;
    }
  }
  // Ensures the checks above ran over a real area and not a nearly empty one.
  EXPECT_GT(covered, 5000);
  // A position one rounding step away can move a weight by 1/1024; nearly
  // every pixel must still match to the bit.
  EXPECT_GT(exact, covered * 99 / 100);
}

TEST(RectilinearWarp, SourceBetweenMinusOneAndZeroStaysEmpty) {
  SmallWarp s;
  // Under referencePosition's mapping, row (panoH - 1) / 2 is latitude 0.
  const int row = (s.panoH - 1) / 2;  // the horizon
  std::vector<unsigned char> out(static_cast<size_t>(s.panoW) * 3);
  std::vector<unsigned char> mask(s.panoW);
  int w = s.panoW, h = s.panoH;
  // Rows row to row + 1 ask for a single panorama row, so the buffers hold one row of the full
  // width.
  ASSERT_TRUE(unwrapORPart_STCRyn(s.src.data(), s.W, s.H, s.hfov, 0, 0, 0, out.data(), &w, &h,
                                  mask.data(), 0, 0, s.panoW, row, row + 1, nullptr, nullptr,
                                  nullptr));
  int seen = 0;
  for (int x = 0; x < s.panoW; ++x) {
    double xs, ys;
    if (!referencePosition(s, 0, 0, 0, x, row, &xs, &ys)) continue;
    // Such a position lies less than a pixel left of the picture, where a truncating conversion
    // would give column 0; the warp must still leave it empty.
    if (xs > -1 && xs < 0) {
      ++seen;
      EXPECT_EQ(mask[x], 0) << x;
      EXPECT_EQ(out[x * 3] | out[x * 3 + 1] | out[x * 3 + 2], 0) << x;
      // The boundary is one column wide: the next column to the right is already covered.
      EXPECT_EQ(mask[x + 1], 255) << "the next column lands inside";
    }
  }
  // On the horizon of this picture exactly one column falls between -1 and 0.
  EXPECT_EQ(seen, 1);
}

TEST(RectilinearWarp, AlphaLayoutAndColumnWindow) {
  SmallWarp s;
  // Six rows around the middle and a window of 40 columns starting at the middle.
  const int y0 = s.panoH / 2 - 3, y1 = s.panoH / 2 + 3;
  const int x0 = s.panoW / 2, x1 = s.panoW / 2 + 40;
  const size_t rows = y1 - y0;
  std::vector<unsigned char> rgb(rows * s.panoW * 3), rgba(rows * s.panoW * 4, 0x77);
  std::vector<unsigned char> mask(rows * s.panoW, 0x77);
  int w = s.panoW, h = s.panoH;
  // First the RGB layout (0) over the whole width without a mask, as the reference for the
  // colours.
  ASSERT_TRUE(unwrapORPart_STCRyn(s.src.data(), s.W, s.H, s.hfov, 0, 0, 0, rgb.data(), &w, &h,
                                  nullptr, 0, 0, s.panoW, y0, y1, nullptr, nullptr, nullptr));
  // Then layout 1 with a mask, limited to columns x0 to x1, into buffers prefilled with 0x77.
  ASSERT_TRUE(unwrapORPart_STCRyn(s.src.data(), s.W, s.H, s.hfov, 0, 0, 0, rgba.data(), &w, &h,
                                  mask.data(), 1, x0, x1, y0, y1, nullptr, nullptr, nullptr));
  int covered = 0;
  for (size_t r = 0; r < rows; ++r) {
    for (int x = 0; x < s.panoW; ++x) {
      const size_t i = r * s.panoW + x;
      const unsigned char* p = &rgba[i * 4];
      // Outside the window or where the mask is 0, all four bytes must be zero, so the warp clears
      // the whole row width and not only the window.
      if (x < x0 || x >= x1 || mask[i] == 0) {
        EXPECT_EQ(p[0] | p[1] | p[2] | p[3], 0) << r << "," << x;
        EXPECT_EQ(mask[i], 0);
        continue;
      }
      ++covered;
      // Layout 1 puts alpha first, at 255, followed by the three colour bytes of the RGB run.
      EXPECT_EQ(p[0], 255);
      EXPECT_EQ(p[1], rgb[i * 3]);
      EXPECT_EQ(p[2], rgb[i * 3 + 1]);
      EXPECT_EQ(p[3], rgb[i * 3 + 2]);
    }
  }
  EXPECT_GT(covered, 100);
}

TEST(RectilinearWarp, ProgressEndsAtHundredAndEmptyWindowReportsNothing) {
  SmallWarp s;
  const int y0 = 40, y1 = 47;
  std::vector<unsigned char> out(static_cast<size_t>(s.panoW) * 7 * 3);
  Recorder rec;
  int w = s.panoW, h = s.panoH;
  ASSERT_TRUE(unwrapORPart_STCRyn(s.src.data(), s.W, s.H, s.hfov, 0, 0, 0, out.data(), &w, &h,
                                  nullptr, 0, 0, s.panoW, y0, y1, &Recorder::call, &rec, nullptr));
  // One report per row of the seven, each 100 * k / 7 cut down to an integer: 14.28 gives 14,
  // 28.57 gives 28, up to 100.
  EXPECT_EQ(rec.percents, (std::vector<int>{14, 28, 42, 57, 71, 85, 100}));

  Recorder none;
  unsigned char guard = 0x5A;
  // An empty window (y0 to y0) succeeds, reports nothing and leaves the guard byte of the output
  // untouched.
  EXPECT_TRUE(unwrapORPart_STCRyn(s.src.data(), s.W, s.H, s.hfov, 0, 0, 0, &guard, &w, &h, nullptr,
                                  0, 0, s.panoW, y0, y0, &Recorder::call, &none, nullptr));
  EXPECT_TRUE(none.percents.empty());
  EXPECT_EQ(guard, 0x5A);
}

TEST(RectilinearWarp, CancelStopsBeforeTheNextRowAndReturnsFalse) {
  SmallWarp s;
  std::vector<unsigned char> out(static_cast<size_t>(s.panoW) * s.panoH * 3, 0xEE);
  unsigned char cancel = 0;
  Recorder rec;
  // The recorder is handed the cancel byte and a report count, and the test expects reports to
  // stop at exactly that count.
  rec.cancelAt = &cancel;
  rec.cancelAfter = s.panoH / 2 + 1;  // just after the horizon row
  int w = s.panoW, h = s.panoH;
  EXPECT_FALSE(unwrapOR_STCRyn(s.src.data(), s.W, s.H, s.hfov, 0, 0, 0, out.data(), &w, &h, nullptr,
                               0, &Recorder::call, &rec, &cancel));
  // The row whose report raised the cancel is finished; no later row is started.
  EXPECT_EQ(static_cast<int>(rec.percents.size()), rec.cancelAfter);
  const auto rowHasContent = [&](int y) {
    for (int x = 0; x < s.panoW * 3; ++x)
      if (out[static_cast<size_t>(y) * s.panoW * 3 + x]) return true;
    return false;
  };
  // The horizon row was warped; the row after it is covered by the picture yet reads all zero, so
  // it was cleared rather than left at 0xEE.
  EXPECT_TRUE(rowHasContent(s.panoH / 2));
  EXPECT_FALSE(rowHasContent(s.panoH / 2 + 1));

  // Set before the call: cleared buffer, no report.
  Recorder quiet;
  // The cancel byte is still set from the run above.
  std::fill(out.begin(), out.end(), 0xEE);
  EXPECT_FALSE(unwrapOR_STCRyn(s.src.data(), s.W, s.H, s.hfov, 0, 0, 0, out.data(), &w, &h, nullptr,
                               0, &Recorder::call, &quiet, &cancel));
  EXPECT_TRUE(quiet.percents.empty());
  // A warp cancelled before it starts still clears the whole output.
  for (unsigned char b : out) ASSERT_EQ(b, 0);
}

TEST(RectilinearWarp, ACancelInAWarpSharedAmongProcessorsLeavesWhatOneRowAtATimeWould) {
  // Large enough for its rows to be warped in blocks on several processors:
  // a cancel in the middle of a block still stops the report at its row,
  // keeps the rows before it as a whole warp writes them and leaves the rows
  // after it, pixels and mask, cleared.
  const rtest::Image src = rtest::noiseImage(1200, 900, 3, 4);
  int w = 0, h = 0;
  // Size query for the larger picture; the pitch of 1 and roll of 2 below keep the rows from being
  // symmetric.
  unwrapOR_STCRyn(nullptr, 1200, 900, 60, 0, 0, 0, nullptr, &w, &h, nullptr, 0, nullptr, nullptr, nullptr);
  const size_t pixels = static_cast<size_t>(w) * h;
  std::vector<unsigned char> whole(pixels * 3, 0xEE), wholeMask(pixels, 0xEE);
  ASSERT_TRUE(unwrapOR_STCRyn(src.data(), 1200, 900, 60, 0, 1, 2, whole.data(), &w, &h, wholeMask.data(), 0, nullptr,
                              nullptr, nullptr));

  std::vector<unsigned char> out(pixels * 3, 0xEE), mask(pixels, 0xEE);
  unsigned char cancel = 0;
  Recorder rec;
  rec.cancelAt = &cancel;
  rec.cancelAfter = h / 2 + 3;
  EXPECT_FALSE(unwrapOR_STCRyn(src.data(), 1200, 900, 60, 0, 1, 2, out.data(), &w, &h, mask.data(), 0,
                               &Recorder::call, &rec, &cancel));
  ASSERT_EQ(static_cast<int>(rec.percents.size()), rec.cancelAfter);
  // Bytes of the rows reported before the cancel, which must equal the uncancelled warp.
  const size_t kept = static_cast<size_t>(rec.cancelAfter) * w;
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + kept * 3, whole.begin()));
  EXPECT_TRUE(std::equal(mask.begin(), mask.begin() + kept, wholeMask.begin()));
  EXPECT_TRUE(std::all_of(out.begin() + kept * 3, out.end(), [](unsigned char b) { return b == 0; }));
  EXPECT_TRUE(std::all_of(mask.begin() + kept, mask.end(), [](unsigned char b) { return b == 0; }));
  // Shows that the zeros after the cancel come from clearing and not from rows the picture never
  // reaches.
  EXPECT_TRUE(std::any_of(wholeMask.begin() + kept, wholeMask.begin() + kept + w, [](unsigned char b) { return b != 0; }))
      << "the row after the cancel is one the picture covers";
}

}  // namespace
