/*
 * Tests createCap_STCRyn, which projects a square-ish cap picture around a pole into a strip as
 * wide as the panorama. Called without picture data, it acts as a size query and writes the strip
 * width and height through whichever pointers are non-null. Called with a picture and buffers, it
 * fills RGB and an alpha plane in which 0 is opaque and 255 is transparent. makeCap chains the two
 * calls, and the tests check the geometry against an inverse projection, then check rotation, key
 * colour, progress reporting and cancellation.
 */
#include "stitcherRyn.h"
#include "case_names.h"

#include "support/progress_recorder.h"
#include "support/synthetic_images.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kCapsPi = 3.14159265358979323846;

// The caps report the percentage first.
using Recorder = rtest::ProgressRecorder;

// One size-query case: panorama size and cap angle in degrees, with the strip height expected
// back.
struct CapSize {
  int panoW;
  int panoH;
  double angle;
  int height;
};

class CapSizeQuery : public ::testing::TestWithParam<CapSize> {};

TEST_P(CapSizeQuery, StripIsAsWideAsThePanoramaAndSpansTheCapAngle) {
  const CapSize c = GetParam();
  int w = -1;
  int h = -1;
  // No picture and no buffers, so only the sizes are written; the height is the cap angle's share
  // of 180 degrees of panorama height.
  ASSERT_TRUE(createCap_STCRyn(c.panoW, c.panoH, nullptr, 0, 0, c.angle, 0, 0, 0, nullptr, nullptr,
                               &w, &h, nullptr, nullptr, nullptr));
  EXPECT_EQ(w, c.panoW);
  EXPECT_EQ(h, c.height);
}

// 45 and 30 degrees of a 4000 x 2000 panorama come out just below 500 and
// 333.33 and are truncated.
INSTANTIATE_TEST_SUITE_P(Panoramas, CapSizeQuery,
                         ::testing::Values(CapSize{4000, 2000, 45, 499}, CapSize{4000, 2000, 30, 333},
                                           CapSize{4000, 2000, 60, 666},
                                           CapSize{3000, 1000, 60, 333}),
                         [](const auto& info) {
                           const auto& c = info.param;
                           return rtest::CaseName({{"panoWidth", c.panoW}, {"panoHeight", c.panoH}, {"angle", c.angle}});
                         });  // not 2:1

// With only one of the two size pointers given, the query still succeeds and writes that one.
TEST(CapSizeQueryPointers, EachSizeIsWrittenWhenItsPointerIsGiven) {
  int w = -1;
  int h = -1;
  EXPECT_TRUE(createCap_STCRyn(4000, 2000, nullptr, 0, 0, 30, 0, 0, 0, nullptr, nullptr, &w,
                               nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(w, 4000);
  EXPECT_TRUE(createCap_STCRyn(4000, 2000, nullptr, 0, 0, 30, 0, 0, 0, nullptr, nullptr, nullptr,
                               &h, nullptr, nullptr, nullptr));
  EXPECT_EQ(h, 333);
}

// A cap picture whose first byte is its column and second byte its row.
rtest::Image positionPicture(int size) {
  rtest::Image img(size, size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      unsigned char* p = img.at(x, y);
      p[0] = static_cast<unsigned char>(x);
      p[1] = static_cast<unsigned char>(y);
      p[2] = 60;
    }
  }
  return img;
}

// Output of makeCap, with buffers sized from the query and the second call's return value.
struct CapStrip {
  int w = 0;
  int h = 0;
  std::vector<unsigned char> rgb;
  std::vector<unsigned char> alpha;
  bool result = false;
};

CapStrip makeCap(const rtest::Image& cap, double angle, double rotation, bool bottom, bool key,
              int panoW = 400, int panoH = 200) {
  CapStrip s;
  createCap_STCRyn(panoW, panoH, nullptr, 0, 0, angle, 0, 0, 0, nullptr, nullptr, &s.w, &s.h,
                   nullptr, nullptr, nullptr);
  // Both buffers are prefilled with 0xAB so that bytes the call never writes keep a recognisable
  // value.
  s.rgb.assign(static_cast<size_t>(s.w) * s.h * 3, 0xAB);
  s.alpha.assign(static_cast<size_t>(s.w) * s.h, 0xAB);
  // The queried s.w and s.h are passed back in as the size of the strip to fill.
  s.result = createCap_STCRyn(panoW, panoH, cap.data(), cap.width, cap.height, angle, rotation,
                              bottom, key, s.rgb.data(), s.alpha.data(), &s.w, &s.h, nullptr,
                              nullptr, nullptr);
  return s;
}

TEST(Cap, StripPixelsLookAtTheCapPictureAroundThePole) {
  const rtest::Image cap = positionPicture(201);
  const double angle = 40 * kCapsPi / 180;
  // Focal length chosen so that the last row, at the cap angle from the pole, maps to a circle
  // through the picture's corners: 142.13 / tan 40° ≈ 169.4 pixels.
  const double f = std::hypot(201, 201) * 0.5 / std::tan(angle);
  for (bool bottom : {false, true}) {
    const CapStrip s = makeCap(cap, 40, 0, bottom, false);
    ASSERT_TRUE(s.result);
    for (int r = 0; r < s.h; r += 4) {
      // Latitude of the centre of row r: a top cap starts at the zenith, while a bottom cap ends
      // at the nadir in its last row.
      const double lat = (bottom ? angle - kCapsPi / 2 : kCapsPi / 2) - (r + 0.5) * angle / s.h;
      const double rho = f / std::tan(lat);
      for (int j = 0; j < s.w; j += 25) {
        // Column 0 looks straight back (azimuth pi), and the azimuth falls by a full turn across
        // the width.
        const double az = kCapsPi - j * 2 * kCapsPi / s.w;
        // A bottom cap is seen from below, so its x direction is mirrored.
        const double x = (bottom ? 1 : -1) * rho * std::sin(az) + 100.5;
        const double y = rho * std::cos(az) + 100.5;
        const size_t i = static_cast<size_t>(r) * s.w + j;
        // Samples on or beyond the picture's edge, within a 0.01 margin, must come out transparent
        // and black.
        if (x <= 0.01 || y <= 0.01 || x >= 199.99 || y >= 199.99) {
          EXPECT_EQ(s.alpha[i], 255) << bottom << " " << r << "," << j;
          EXPECT_EQ(s.rgb[i * 3] | s.rgb[i * 3 + 1] | s.rgb[i * 3 + 2], 0);
          continue;
        }
        EXPECT_EQ(s.alpha[i], 0) << bottom << " " << r << "," << j;
        // Pixel x holds the value x and has its centre at x + 0.5, so a sample at x should read
        // about x - 0.5; the 0.6 tolerance allows for interpolation.
        EXPECT_NEAR(s.rgb[i * 3], x - 0.5, 0.6) << bottom << " " << r << "," << j;
        EXPECT_NEAR(s.rgb[i * 3 + 1], y - 0.5, 0.6) << bottom << " " << r << "," << j;
      }
    }
    // The row next to the pole reads a small circle around the picture's centre.
    const int poleRow = bottom ? s.h - 1 : 0;
    for (int j = 0; j < s.w; ++j) {
      const unsigned char* p = &s.rgb[(static_cast<size_t>(poleRow) * s.w + j) * 3];
      EXPECT_NEAR(p[0], 100, 2);
      EXPECT_NEAR(p[1], 100, 2);
    }
  }
}

TEST(Cap, FrontOfTheStripIsTheLowerHalfOfACeilingPicture) {
  const rtest::Image cap = positionPicture(201);
  const CapStrip s = makeCap(cap, 40, 0, false, false);
  // At this row rho ≈ 169.4 × tan 20° ≈ 61.6, so the middle column reads y ≈ 162 and the quarter
  // column reads x ≈ 39.
  const size_t mid = static_cast<size_t>(s.h / 2) * s.w;  // 20 degrees from the zenith
  EXPECT_GT(s.rgb[(mid + s.w / 2) * 3 + 1], 150);  // middle column: below the centre
  EXPECT_LT(s.rgb[(mid + s.w / 4) * 3 + 0], 50);   // a quarter turn left: left of it
}

// A noise picture that is not square checks that a full turn of 360 degrees reproduces the strip
// exactly.
TEST(Cap, RotationTurnsTheStripAndAFullTurnChangesNothing) {
  const rtest::Image cap = rtest::noiseImage(121, 91, 4, 2);
  const CapStrip none = makeCap(cap, 50, 0, false, false);
  const CapStrip full = makeCap(cap, 50, 360, false, false);
  EXPECT_EQ(none.rgb, full.rgb);
  EXPECT_EQ(none.alpha, full.alpha);
  // 90 degrees starts each row three quarters of the way round.
  const CapStrip quarter = makeCap(cap, 50, 90, false, false);
  for (int r = 0; r < none.h; ++r) {
    for (int j = 0; j < none.w; ++j) {
      const size_t at = static_cast<size_t>(r) * none.w + j;
      // With w = 400, column j of the turned strip equals column j + 300 of the unturned one,
      // wrapping at the width.
      const size_t from = static_cast<size_t>(r) * none.w + (j + 3 * none.w / 4) % none.w;
      ASSERT_EQ(quarter.alpha[at], none.alpha[from]);
      ASSERT_EQ(quarter.rgb[at * 3 + 1], none.rgb[from * 3 + 1]) << r << "," << j;
    }
  }
}

TEST(CapKeyColour, PixelsOfTheFirstPixelsColourBecomeTransparent) {
  // Left half key colour, right half another colour: transparent, opaque, and
  // partial values along the border between them.
  rtest::Image cap(120, 120);
  for (int y = 0; y < 120; ++y) {
    for (int x = 0; x < 120; ++x) {
      unsigned char* p = cap.at(x, y);
      p[0] = x < 60 ? 0 : 200;
      p[1] = x < 60 ? 255 : 100;
      p[2] = x < 60 ? 0 : 50;
    }
  }
  const CapStrip keyed = makeCap(cap, 60, 0, true, true);
  int transparent = 0;
  int opaque = 0;
  int partial = 0;
  // Counts follow the inverted alpha: 0 counts as opaque and 255 as transparent.
  for (size_t i = 0; i < keyed.alpha.size(); ++i) {
    const unsigned char a = keyed.alpha[i];
    const unsigned char* p = &keyed.rgb[i * 3];
    if (a == 0) {
      ++opaque;
      // A key neighbour weighing under 1/255 still darkens the colour by one.
      EXPECT_GE(p[0], 199);
    } else if (a == 255) {
      ++transparent;
    } else {
      ++partial;
    }
  }
  EXPECT_GT(opaque, 1000);
  EXPECT_GT(transparent, 1000);
  EXPECT_GT(partial, 10);

  // Without keying, alpha only separates inside from outside. A picture of one colour keyed on its
  // first pixel turns fully transparent.
  const CapStrip plain = makeCap(cap, 60, 0, true, false);
  const rtest::Image oneColour(120, 120, 3, 90);
  const CapStrip allKey = makeCap(oneColour, 60, 0, true, true);
  for (size_t i = 0; i < plain.alpha.size(); ++i) {
    ASSERT_TRUE(plain.alpha[i] == 0 || plain.alpha[i] == 255);
    ASSERT_EQ(allKey.alpha[i], 255);
  }
}

TEST(CapProgress, ReportsPercentFirstAndAOneRowStripReportsHundredOnce) {
  const rtest::Image cap = rtest::noiseImage(50, 50, 1);
  // The strip is the five rows set in h, not the 333 a query would give, and progress counts those
  // rows.
  std::vector<unsigned char> rgb(400 * 5 * 3), alpha(400 * 5);
  int w = 400;
  int h = 5;
  Recorder rec;
  ASSERT_TRUE(createCap_STCRyn(400, 200, cap.data(), 50, 50, 30, 0, 0, 0, rgb.data(), alpha.data(),
                               &w, &h, &Recorder::callPercentFirst, &rec, nullptr));
  // One report for each row, spread evenly from 0 to 100.
  EXPECT_EQ(rec.percents, (std::vector<int>{0, 25, 50, 75, 100}));

  // A one-row strip has no spread to divide, and it reports 100 exactly once.
  h = 1;
  Recorder one;
  ASSERT_TRUE(createCap_STCRyn(400, 200, cap.data(), 50, 50, 30, 0, 0, 0, rgb.data(), alpha.data(),
                               &w, &h, &Recorder::callPercentFirst, &one, nullptr));
  EXPECT_EQ(one.percents, std::vector<int>{100});
}

// The cancel flag is already nonzero when the call is made, so nothing is reported and nothing is
// written.
TEST(CapCancel, SetBeforeTheCallLeavesTheBuffersAndReturnsFalse) {
  const rtest::Image cap = rtest::noiseImage(50, 50, 1);
  std::vector<unsigned char> rgb(400 * 5 * 3, 0xAB), alpha(400 * 5, 0xAB);
  int w = 400;
  int h = 5;
  Recorder rec;
  const unsigned char cancel = 1;
  EXPECT_FALSE(createCap_STCRyn(400, 200, cap.data(), 50, 50, 30, 0, 0, 0, rgb.data(), alpha.data(),
                                &w, &h, &Recorder::callPercentFirst, &rec, &cancel));
  EXPECT_TRUE(rec.percents.empty());
  // Both buffers must still hold the 0xAB prefill.
  for (unsigned char b : rgb) ASSERT_EQ(b, 0xAB);
  for (unsigned char b : alpha) ASSERT_EQ(b, 0xAB);
}

}  // namespace
