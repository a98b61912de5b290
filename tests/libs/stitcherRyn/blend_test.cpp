/*
 * Tests for the blending steps: the tone curve fit, the footprint finder, the rectilinear band
 * blend, the blend of two rendered rectangles and the two fisheye blend members. Band holds the
 * panorama rows y0 to y1 that each add call grows. Warp rebuilds a picture's own warp at yaw 0,
 * trims it to the footprint and gives the column shift, so a band can be compared pixel by pixel
 * with what the picture alone would give. Progress is caught by ProgressRecorder, and most blend
 * tests check that the percentages end at 100 and never go down. The random rounds look only for
 * writes outside the buffers.
 */
#include "stitcherRyn.h"

#include "blend.h"
#include "rectilinear_fixtures.h"
#include "support/progress_recorder.h"
#include "support/synthetic_images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <tuple>
#include <vector>

namespace {

using Recorder = rtest::ProgressRecorder;

// ---- tone curve ----

TEST(ToneCurve, IdenticalSetsKeepTheIdentity) {
  // Fitting a set against itself must give back the identity: all 256 entries, not only the values
  // that occur.
  const rtest::Image pic = rtest::noiseImage(50, 40, 1, 1);
  const std::vector<uint8_t> curve = stitcherRyn::fitToneCurve(pic.data(), pic.data(), 50 * 40);
  for (int v = 0; v < 256; ++v) ASSERT_EQ(curve[v], v);
}

// In the curve family of the literal rule, gamma 0.75 is 0.5 + 0.125 * 2, so the winner is the
// gamma curve of index 2 over the contrast curve of index 4 (s = 1, which maps every value to
// itself).
TEST(ToneCurve, FindsTheGammaThatMadeTheReference) {
  // The reference is the set through the gamma 0.75 curve; that exact curve
  // reproduces it with an error of 0, which nothing beats.
  const rtest::Image pic = rtest::noiseImage(60, 40, 2, 1);
  std::vector<uint8_t> ref(pic.pixels.size());
  for (size_t i = 0; i < ref.size(); ++i) {
    const int v = pic.pixels[i];
    // Zero stays zero, as in the rule's gamma tables, and the rest is rounded half up and clamped
    // to 255, the same steps the rule takes.
    ref[i] = v ? static_cast<uint8_t>(std::min(255.0, std::floor(255.0 * std::pow(v / 255.0, 0.75) + 0.5))) : 0;
  }
  const std::vector<uint8_t> curve = stitcherRyn::fitToneCurve(pic.data(), ref.data(), 60 * 40);
  // Only the values present in the picture are checked, through curve[pic.pixels[i]]; entries for
  // absent values are not bound by this reference.
  for (size_t i = 0; i < ref.size(); ++i) ASSERT_EQ(curve[pic.pixels[i]], ref[i]) << i;
}

// ---- footprint ----

TEST(WarpBounds, FootprintStopsAtTheFieldOfViewOrTheFirstEmptyColumn) {
  // One mask byte per strip column and row; a strip of 2000 columns covers 360 degrees, so 60
  // degrees is 333.3 columns and half of it rounds to 167.
  const int sw = 2000, rows = 10;
  std::vector<uint8_t> mask(sw * rows, 0);
  // Rows 3 to 7 over columns 800 to 1199, wider than the field of 60 degrees around column 1000,
  // so the footprint must stop at 1000 - 167 and 1000 + 167.
  for (int y = 3; y < 8; ++y)
    for (int x = 800; x < 1200; ++x) mask[y * sw + x] = 255;
  stitcherRyn::WarpBounds b = stitcherRyn::findWarpBounds(mask.data(), sw, rows, 60);
  EXPECT_EQ(b.left, 1000 - 167);
  EXPECT_EQ(b.right, 1000 + 167);
  // Top is the first covered row and bottom is one past the last, so rows 3 to 7 give 3 and 8.
  EXPECT_EQ(b.top, 3);
  EXPECT_EQ(b.bottom, 8);

  std::fill(mask.begin(), mask.end(), 0);
  // A single row of 101 columns, all within the field, so the footprint is the run itself: left
  // 950, right one past the last column, height 1.
  for (int x = 950; x < 1051; ++x) mask[5 * sw + x] = 255;
  b = stitcherRyn::findWarpBounds(mask.data(), sw, rows, 60);
  EXPECT_EQ(b.left, 950);
  EXPECT_EQ(b.right, 1051);
  EXPECT_EQ(b.bottom - b.top, 1);

  std::fill(mask.begin(), mask.end(), 0);
  // A mask with nothing covered must give bounds that report empty.
  EXPECT_TRUE(stitcherRyn::findWarpBounds(mask.data(), sw, rows, 60).empty());
}

TEST(WarpBounds, AWindowOfTheStripFindsTheFootprintOfTheWholeStrip) {
  // The blend keeps only the columns the lens reaches; the footprint found
  // there must be the one of the whole turn, whatever the warp covered.
  const int sw = 1200, rows = 40;
  // Fixed seed, so every round draws the same rectangles on every run.
  std::mt19937 rng(3);
  for (const double fov : {30.0, 60.0, 89.5}) {
    // The strip columns within half the field of the axis; for fov 60 on 1200 columns that is
    // lround(150 * 1200 / 360) = 500 to 700.
    const int x0 = static_cast<int>(std::lround((180 - fov / 2) * sw / 360));
    const int x1 = static_cast<int>(std::lround((180 + fov / 2) * sw / 360));
    for (int round = 0; round < 20; ++round) {
      std::uniform_int_distribution<int> col(x0, x1 - 1), row(0, rows - 1);
      std::vector<uint8_t> whole(static_cast<size_t>(sw) * rows, 0);
      // The window holds only columns x0 to x1 of the strip, with all rows; its mask is zeroed
      // before anything is set.
      stitcherRyn::StripWindow window(x0, x1 - x0, rows);
      std::fill_n(window.mask.get(), static_cast<size_t>(x1 - x0) * rows, 0);
      const int a = col(rng), b = col(rng), top = row(rng), bottom = row(rng);
      for (int y = std::min(top, bottom); y <= std::max(top, bottom); ++y)
        for (int x = std::min(a, b); x <= std::max(a, b); ++x)
          if (round % 3 || (x + y) % 5) whole[y * sw + x] = window.mask[y * (x1 - x0) + (x - x0)] = 255;
      // The window form must find, in strip columns, the same bounds as the form that scans the
      // whole strip.
      const stitcherRyn::WarpBounds w = stitcherRyn::findWarpBounds(window, sw, fov);
      const stitcherRyn::WarpBounds f = stitcherRyn::findWarpBounds(whole.data(), sw, rows, fov);
      EXPECT_EQ(std::tie(w.left, w.top, w.right, w.bottom), std::tie(f.left, f.top, f.right, f.bottom))
          << fov << " round " << round;
    }
  }
}

// ---- blendOR ----

// A band of panorama rows and a scene to cut pictures from.
struct Band {
  // 360 panorama rows for 180 degrees give 2 pixels per degree; the default band is rows 120 to
  // 240 of a band 700 columns wide.
  int panoH = 360, panoW, y0, y1;
  std::vector<uint8_t> pixels, mask;
  Band(int first = 120, int last = 240, int width = 700) : panoW(width), y0(first), y1(last) {
    // Three bytes per pixel and one mask byte per pixel, all starting empty.
    pixels.assign(static_cast<size_t>(panoW) * rows() * 3, 0);
    mask.assign(static_cast<size_t>(panoW) * rows(), 0);
  }
  int rows() const { return y1 - y0; }
  // The recorder's call is handed over only when a recorder is given; cancel is passed through as
  // it is.
  void add(const rtest::Image& pic, double hfov, const RynOrientation& o, bool colour,
           Recorder* rec = nullptr, const unsigned char* cancel = nullptr) {
    blendOR_STCRyn(pic.data(), pic.width, pic.height, hfov, o.yaw, o.pitch, o.roll, pixels.data(),
                   mask.data(), panoW, panoH, y0, y1, colour, rec ? &Recorder::call : nullptr, rec,
                   cancel);
  }
  const uint8_t* px(int row, int col) const { return &pixels[(static_cast<size_t>(row) * panoW + col) * 3]; }
  bool covered(int row, int col) const { return mask[static_cast<size_t>(row) * panoW + col] != 0; }
};

// The picture's warp at yaw 0 into the strip, and the column shift that
// places a strip column in the band for the given yaw.
struct Warp {
  int sw;
  std::vector<uint8_t> pixels, mask;
  int shift;
  Warp(const rtest::Image& pic, double hfov, const RynOrientation& o, const Band& band)
      : sw(2 * band.panoH) {
    pixels.assign(static_cast<size_t>(sw) * band.rows() * 3, 0);
    mask.assign(static_cast<size_t>(sw) * band.rows(), 0);
    int w = sw, h = band.panoH;
    // The columns within half the field of view of the axis, and of them the
    // footprint the blend cuts out.
    const int x0 = static_cast<int>(std::lround((180 - hfov / 2) * sw / 360));
    const int x1 = static_cast<int>(std::lround((180 + hfov / 2) * sw / 360));
    // The picture is warped at yaw 0 over the field's columns and only the band's rows, so it can
    // later be placed at any yaw by a plain column shift.
    unwrapORPart_STCRyn(pic.data(), pic.width, pic.height, hfov, 0, o.pitch, o.roll, pixels.data(),
                        &w, &h, mask.data(), 0, x0, x1, band.y0, band.y1, nullptr, nullptr, nullptr);
    // Mask cells outside the footprint are cleared, so the reference covers exactly what the
    // comment above says the blend cuts out.
    const stitcherRyn::WarpBounds b = stitcherRyn::findWarpBounds(mask.data(), sw, band.rows(), hfov);
    for (int r = 0; r < band.rows(); ++r)
      for (int c = 0; c < sw; ++c)
        if (c < b.left || c >= b.right) mask[static_cast<size_t>(r) * sw + c] = 0;
    // At yaw 0 the picture's left field edge falls on band column 0; for hfov 60 and yaw 30.4 on
    // 720 columns, shift = lround(-360 + 60.4 * 2) = -239, so strip column 300 lands at band
    // column 61.
    shift = static_cast<int>(std::lround(-sw / 2.0 + (hfov / 2 + o.yaw) * sw / 360.0));
  }
  bool covered(int row, int col) const { return mask[static_cast<size_t>(row) * sw + col] != 0; }
  const uint8_t* px(int row, int col) const { return &pixels[(static_cast<size_t>(row) * sw + col) * 3]; }
  // Whether the warp covers band column c, strip column c - shift.
  bool coversBand(int row, int c) const {
    // A band column maps to strip column c - shift; columns off either end of the strip are never
    // covered.
    const int s = c - shift;
    return s >= 0 && s < sw && covered(row, s);
  }
};

const rtest::Image& scene() {
  // Built once on first use and shared by every test; the blend tests read it only through
  // cutPicture and makeRender.
  static const rtest::Image s = rtest::noiseImage(1440, 720, 17, 2);
  return s;
}

TEST(BlendOR, FirstPictureIntoAnEmptyBandIsItsWarp) {
  Band band;
  const RynOrientation o{30.4, 3, -2};
  const rtest::Image pic = rtest::cutPicture(scene(), 200, 150, 60, o);
  Recorder rec;
  // Colour correction is on, yet with an empty band the result must still be the bare warp.
  band.add(pic, 60, o, true, &rec);
  const Warp warp(pic, 60, o, band);
  int covered = 0;
  for (int r = 0; r < band.rows(); ++r) {
    for (int c = 0; c < band.panoW; ++c) {
      const bool inWarp = warp.coversBand(r, c);
      // Band coverage must match the trimmed warp exactly, both where it is covered and where it
      // is not.
      ASSERT_EQ(band.covered(r, c), inWarp) << r << "," << c;
      if (!inWarp) continue;
      ++covered;
      for (int ch = 0; ch < 3; ++ch) ASSERT_EQ(band.px(r, c)[ch], warp.px(r, c - warp.shift)[ch]);
    }
  }
  // Guards against a trivial pass where neither the band nor the warp covers anything.
  EXPECT_GT(covered, 10000);
  // The warp reports through the relay (0 to 70); with nothing to blend the
  // blend ends at 100 without the 70 of the overlap step.
  ASSERT_GE(rec.percents.size(), 2u);
  EXPECT_EQ(rec.percents.back(), 100);
  EXPECT_EQ(rec.percents[rec.percents.size() - 2], 70);
  for (size_t i = 0; i + 1 < rec.percents.size(); ++i) EXPECT_LE(rec.percents[i], 70);
  EXPECT_TRUE(std::is_sorted(rec.percents.begin(), rec.percents.end()));
}

// A caller whose first progress report starts a second blend before the
// first has finished warping.
struct NestingCaller {
  Band* innerBand;
  const rtest::Image* picture;
  RynOrientation orientation;
  Recorder inner;
  std::vector<int> outer;
  bool nested = false;

  // The first report starts a second blend of the same picture into another band, with its own
  // recorder; nested keeps this to one time, and every report of the outer blend still lands in
  // outer.
  static void call(void* user, int percent) {
    auto* self = static_cast<NestingCaller*>(user);
    self->outer.push_back(percent);
    if (self->nested) return;
    self->nested = true;
    self->innerBand->add(*self->picture, 60, self->orientation, false, &self->inner);
  }
};

TEST(BlendOR, EachBlendKeepsItsOwnProgressRelay) {
  Band outerBand, innerBand;
  const RynOrientation o{30.4, 3, -2};
  const rtest::Image pic = rtest::cutPicture(scene(), 200, 150, 60, o);
  // Aggregate order: inner band, picture, orientation, empty inner recorder, empty outer list, not
  // yet nested.
  NestingCaller caller{&innerBand, &pic, o, {}, {}, false};
  blendOR_STCRyn(pic.data(), pic.width, pic.height, 60, o.yaw, o.pitch, o.roll, outerBand.pixels.data(),
                 outerBand.mask.data(), outerBand.panoW, outerBand.panoH, outerBand.y0, outerBand.y1, 0,
                 &NestingCaller::call, &caller, nullptr);
  // The outer warp goes on reporting to its own caller after the inner blend
  // ran, and both blends end at 100 with their percentages in order.
  ASSERT_TRUE(caller.nested);
  ASSERT_GT(caller.outer.size(), 3u);
  EXPECT_EQ(caller.outer.back(), 100);
  EXPECT_TRUE(std::is_sorted(caller.outer.begin(), caller.outer.end()));
  ASSERT_FALSE(caller.inner.percents.empty());
  EXPECT_EQ(caller.inner.percents.back(), 100);
  EXPECT_TRUE(std::is_sorted(caller.inner.percents.begin(), caller.inner.percents.end()));
  // The same picture at the same orientation into two empty bands must cover the same cells,
  // whether or not the inner run came in the middle of the outer one.
  EXPECT_EQ(innerBand.mask, outerBand.mask);
}

class BlendORPair : public ::testing::TestWithParam<bool> {};

TEST_P(BlendORPair, NewcomerKeepsItsWarpOutsideTheOverlap) {
  const bool colour = GetParam();
  Band band;
  // The second picture is 40 degrees right of the first, so with a 60-degree field they share
  // about 20 degrees.
  const RynOrientation first{30, 0, 0}, second{70, 1, 0};
  const rtest::Image a = rtest::cutPicture(scene(), 200, 150, 60, first);
  rtest::Image b = rtest::cutPicture(scene(), 200, 150, 60, second);
  for (auto& v : b.pixels) v = static_cast<uint8_t>(v * 3 / 4);  // a darker exposure
  band.add(a, 60, first, colour);
  // The coverage before the newcomer, to tell freshly covered cells from blended ones.
  const std::vector<uint8_t> before = band.mask;
  Recorder rec;
  band.add(b, 60, second, colour, &rec);
  const Warp warp(b, 60, second, band);

  int fresh = 0, blended = 0, exactRightHalf = 0, rightHalf = 0;
  // Strip column of the newcomer's middle.
  int minS = warp.sw, maxS = 0;
  for (int r = 0; r < band.rows(); ++r)
    for (int s = 0; s < warp.sw; ++s)
      if (warp.covered(r, s)) minS = std::min(minS, s), maxS = std::max(maxS, s);
  // Rounds the midpoint up: covered columns 300 to 419 give (300 + 419 + 1) / 2 = 360.
  const int middle = (minS + maxS + 1) / 2;
  for (int r = 0; r < band.rows(); ++r) {
    for (int c = 0; c < band.panoW; ++c) {
      if (!warp.coversBand(r, c)) continue;
      ASSERT_TRUE(band.covered(r, c));
      const int s = c - warp.shift;
      const bool wasEmpty = !before[static_cast<size_t>(r) * band.panoW + c];
      const bool same = std::equal(band.px(r, c), band.px(r, c) + 3, warp.px(r, s));
      if (wasEmpty) {
        ++fresh;
        // Without colour correction a freshly covered pixel must be the warp unchanged; with it
        // the left half may be toned, so only the right half is checked below.
        if (!colour) {
          ASSERT_TRUE(same) << r << "," << c;
        }
      } else {
        ++blended;
      }
      // Columns more than one past the middle are all expected to be untouched warp pixels, in
      // both modes.
      if (s > middle + 1) {
        ++rightHalf;
        exactRightHalf += same;
      }
    }
  }
  EXPECT_GT(fresh, 5000);
  EXPECT_GT(blended, 1000);
  // The tone ramp fades out at the newcomer's middle column.
  EXPECT_EQ(exactRightHalf, rightHalf);

  EXPECT_EQ(rec.percents.back(), 100);
  EXPECT_EQ(rec.percents[rec.percents.size() - 2], 70);
  // One 70 is the warp relay's last report and the other the blend's own report after the overlap
  // step.
  EXPECT_EQ(std::count(rec.percents.begin(), rec.percents.end(), 70), 2) << "the relay's last and the blend's";
}

INSTANTIATE_TEST_SUITE_P(ColourCorrection, BlendORPair, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "colourCorrected" : "plain"); });

TEST(BlendOR, ColourCorrectionLiftsTheDarkerNewcomersLeftEdge) {
  Band plain, toned;
  // The newcomer at yaw 70 covers band columns 140 to 260 and the first picture about 60 to 180,
  // so they share about 40 columns.
  const RynOrientation first{30, 0, 0}, second{70, 0, 0};
  const rtest::Image a = rtest::cutPicture(scene(), 200, 150, 60, first);
  rtest::Image b = rtest::cutPicture(scene(), 200, 150, 60, second);
  for (auto& v : b.pixels) v = static_cast<uint8_t>(v * 3 / 4);
  plain.add(a, 60, first, false);
  toned.add(a, 60, first, true);
  plain.add(b, 60, second, false);
  toned.add(b, 60, second, true);
  // Just right of the first picture's footprint the newcomer is on its own,
  // still within the left half where its tone ramp acts.
  const Warp wa(a, 60, first, plain);
  long sumPlain = 0, sumToned = 0;
  for (int r = 0; r < plain.rows(); ++r) {
    for (int c = 0; c < plain.panoW; ++c) {
      // Only cells the newcomer alone covers, and only up to column 200, its middle, where the
      // tone ramp still acts.
      if (wa.coversBand(r, c) || !plain.covered(r, c) || c > 200) continue;
      sumPlain += plain.px(r, c)[1];
      sumToned += toned.px(r, c)[1];
      // The toned green may be at most one level below the plain value, never more.
      ASSERT_GE(toned.px(r, c)[1] + 1, plain.px(r, c)[1]);
    }
  }
  // The toned sum must be at least 5 percent higher than the plain one.
  EXPECT_GT(sumToned, sumPlain + sumPlain / 20);
}

TEST(BlendOR, PictureThatMeetsNothingIsCopiedWhole) {
  Band band;
  // At yaw 120 the picture covers columns 240 to 360, well apart from the first picture's 60 to
  // 180, so no overlap step runs.
  const RynOrientation first{30, 0, 0}, far{120, 0, 0};
  const rtest::Image a = rtest::cutPicture(scene(), 200, 150, 60, first);
  const rtest::Image b = rtest::cutPicture(scene(), 200, 150, 60, far);
  band.add(a, 60, first, true);
  // A full copy of the band, to show that cells outside the newcomer are left as they were.
  const Band afterFirst = band;
  band.add(b, 60, far, true);
  const Warp wb(b, 60, far, band);
  for (int r = 0; r < band.rows(); ++r) {
    for (int c = 0; c < band.panoW; ++c) {
      if (wb.coversBand(r, c)) {
        ASSERT_TRUE(std::equal(band.px(r, c), band.px(r, c) + 3, wb.px(r, c - wb.shift)));
      } else {
        ASSERT_EQ(band.covered(r, c), afterFirst.covered(r, c));
        ASSERT_TRUE(std::equal(band.px(r, c), band.px(r, c) + 3, afterFirst.px(r, c)));
      }
    }
  }
}

TEST(BlendOR, PicturesReachingPastEitherEndOfTheBandStayInsideIt) {
  // Left of band column 0 (a negative placement) and past its last column:
  // the parts outside are dropped, nothing is written out of the buffers.
  Band band(100, 260, 300);
  // Yaw -10 reaches 20 columns left of column 0, and yaw 110 reaches from column 220 to 340, past
  // the last column 299.
  const rtest::Image a = rtest::cutPicture(scene(), 200, 150, 60, {-10, 0, 0});
  const rtest::Image b = rtest::cutPicture(scene(), 200, 150, 60, {5, 0, 0});
  const rtest::Image c = rtest::cutPicture(scene(), 200, 150, 60, {110, 0, 0});
  band.add(a, 60, {-10, 0, 0}, true);
  band.add(b, 60, {5, 0, 0}, true);
  band.add(c, 60, {110, 0, 0}, true);
  // The middle row must be covered at both end columns, so the parts inside the band were kept.
  EXPECT_TRUE(band.covered(band.rows() / 2, 0));
  EXPECT_TRUE(band.covered(band.rows() / 2, band.panoW - 1));
}

TEST(BlendOR, OneRowOverlapNeedsNoSlopeForItsSeamLine) {
  Band band;
  const RynOrientation o{30, 0, 0};
  const rtest::Image pic = rtest::cutPicture(scene(), 200, 150, 60, o);
  // The panorama so far covers a single row where the newcomer's left half lies.
  const int row = band.rows() / 2;
  // Columns 60 to 139 of one row, inside the newcomer's left half (band columns 60 to 120), so the
  // overlap has a single row.
  for (int c = 60; c < 140; ++c) {
    band.mask[static_cast<size_t>(row) * band.panoW + c] = 255;
    band.pixels[(static_cast<size_t>(row) * band.panoW + c) * 3 + 1] = 90;
  }
  band.add(pic, 60, o, true);
  const Warp warp(pic, 60, o, band);
  // Away from that row the newcomer is merged as warped.
  for (int r : {row - 20, row + 20}) {
    for (int c = 0; c < band.panoW; ++c) {
      if (warp.coversBand(r, c)) {
        ASSERT_TRUE(band.covered(r, c));
      }
    }
  }
}

TEST(BlendOR, CancelDuringTheWarpStillEndsAtHundred) {
  Band band;
  const RynOrientation first{30, 0, 0}, second{70, 0, 0};
  const rtest::Image a = rtest::cutPicture(scene(), 200, 150, 60, first);
  const rtest::Image b = rtest::cutPicture(scene(), 200, 150, 60, second);
  band.add(a, 60, first, true);
  unsigned char cancel = 0;
  Recorder rec;
  rec.cancelAt = &cancel;
  // Cancel after 80 reports, two thirds of the band's 120 rows.
  rec.cancelAfter = band.rows() * 2 / 3;
  band.add(b, 60, second, true, &rec, &cancel);
  EXPECT_EQ(rec.percents.back(), 100);
  // Fewer reports than rows, so the cancel took effect, and still a final 100.
  EXPECT_LT(rec.percents.size(), static_cast<size_t>(band.rows()));
}

TEST(BlendOR, RandomBandsAndPlacementsKeepToTheBuffers) {
  // Ragged panoramas so far, pictures anywhere: every step of the core must
  // stay inside the band, the crop and the masks (run under the sanitizers).
  std::mt19937 rng(99);
  std::uniform_real_distribution<double> yaw(-60, 260), tilt(-25, 25), fov(20, 100);
  std::uniform_int_distribution<int> coin(0, 3);
  for (int round = 0; round < 12; ++round) {
    // Band height and width change each round: rows 60 + 7r to 300 - 5r and 400 + 37r columns.
    Band band(60 + round * 7, 300 - round * 5, 400 + round * 37);
    for (int r = 0; r < band.rows(); ++r) {
      for (int c = 0; c < band.panoW; ++c) {
        // About three quarters of the cells in two of every three 9 by 13 blocks are covered, with
        // the red channel set to (r + c) mod 256.
        if (((r / 9) + (c / 13) + round) % 3 && coin(rng)) {
          band.mask[static_cast<size_t>(r) * band.panoW + c] = 255;
          band.pixels[(static_cast<size_t>(r) * band.panoW + c) * 3] = static_cast<uint8_t>(r + c);
        }
      }
    }
    const RynOrientation o{yaw(rng), tilt(rng), tilt(rng)};
    const double hfov = fov(rng);
    const rtest::Image pic = rtest::cutPicture(scene(), 120 + round * 9, 90 + round * 5, hfov, o);
    Recorder rec;
    // Colour correction is on in odd rounds only.
    band.add(pic, hfov, o, round % 2, &rec);
    EXPECT_EQ(rec.percents.back(), 100) << round;
  }
}

// ---- getBlendedRegion ----

struct Render {
  // Rect is in panorama positions; pixels and mask are row-major over its width and height.
  RynRect rect;
  std::vector<uint8_t> pixels, mask;
  int w() const { return rect.right - rect.left; }
  int h() const { return rect.bottom - rect.top; }
};

// A piece of the scene with a coverage mask given by a predicate on panorama positions.
template <class Covered>
Render makeRender(RynRect rect, Covered covered) {
  Render r{rect, {}, {}};
  r.pixels.resize(static_cast<size_t>(r.w()) * r.h() * 3);
  r.mask.resize(static_cast<size_t>(r.w()) * r.h());
  for (int y = 0; y < r.h(); ++y) {
    for (int x = 0; x < r.w(); ++x) {
      const int px = rect.left + x, py = rect.top + y;
      if (!covered(px, py)) continue;
      r.mask[y * r.w() + x] = 255;
      // Scene positions wrap by its width and height, so any rectangle can be filled.
      std::copy_n(scene().at(px % scene().width, py % scene().height), 3, &r.pixels[(y * r.w() + x) * 3]);
    }
  }
  return r;
}

struct RegionResult {
  RynRect rect;
  std::vector<uint8_t> out, outMask, colour;
};

RegionResult blendRegion(const Render& a, const Render& b, bool withColour) {
  // The rectangle starts at -1 on all sides, so a result of zeros is known to come from
  // getBlendedRegion.
  RegionResult res{{-1, -1, -1, -1}, {}, {}, {}};
  // The overlap of the two rectangles, zero if they only touch or are apart.
  const int iw = std::max(0, std::min(a.rect.right, b.rect.right) - std::max(a.rect.left, b.rect.left));
  const int ih = std::max(0, std::min(a.rect.bottom, b.rect.bottom) - std::max(a.rect.top, b.rect.top));
  // One guard byte past the overlap size; it must still read 0xEE afterwards if nothing was
  // written past the overlap.
  res.out.assign(static_cast<size_t>(iw) * ih * 3 + 1, 0xEE);
  res.outMask.assign(static_cast<size_t>(iw) * ih + 1, 0xEE);
  // The colour output is the size of B's pixels, prefilled with 0xEE so untouched bytes show.
  if (withColour) res.colour.assign(b.pixels.size(), 0xEE);
  getBlendedRegion(a.pixels.data(), a.mask.data(), b.pixels.data(), b.mask.data(), a.rect.left,
                   a.rect.top, a.rect.right, a.rect.bottom, b.rect.left, b.rect.top, b.rect.right,
                   b.rect.bottom, res.out.data(), res.outMask.data(), &res.rect,
                   withColour ? res.colour.data() : nullptr);
  return res;
}

TEST(BlendedRegion, NothingSharedGivesTheEmptyRectangleAndBUntoned) {
  const auto all = [](int, int) { return true; };
  const Render a = makeRender({10, 10, 60, 50}, all);
  // Touching on the right edge; then overlapping rectangles whose covered
  // parts do not meet.
  const Render touching = makeRender({60, 20, 90, 40}, all);
  // The rectangles overlap in columns 40 to 60, but aLeft covers only x < 40 and apart only x >=
  // 60, so no covered cell is shared.
  const Render apart = makeRender({40, 20, 90, 40}, [](int x, int) { return x >= 60; });
  const Render aLeft = makeRender({10, 10, 60, 50}, [](int x, int) { return x < 40; });
  for (const auto& [ra, rb] : {std::pair{&a, &touching}, std::pair{&aLeft, &apart}}) {
    const RegionResult res = blendRegion(*ra, *rb, true);
    EXPECT_EQ(res.rect.left, 0);
    EXPECT_EQ(res.rect.top, 0);
    EXPECT_EQ(res.rect.right, 0);
    EXPECT_EQ(res.rect.bottom, 0);
    // With nothing shared, the colour output must be B as it came in.
    EXPECT_EQ(res.colour, rb->pixels);
  }
}

TEST(BlendedRegion, SamePictureOnBothSidesComesBackWithinTheRunsOnly) {
  // Two renders of one scene whose masks overlap in a slanted band.
  const Render a = makeRender({0, 0, 120, 80}, [](int x, int y) { return x < 90 + y / 4; });
  // B's rectangle spans rows 5 to 75, so the shared rows are 5 to 74.
  const Render b = makeRender({50, 5, 170, 75}, [](int x, int y) { return x >= 60 + y / 8; });
  const RegionResult res = blendRegion(a, b, false);
  ASSERT_LT(res.rect.left, res.rect.right);
  EXPECT_EQ(res.rect.top, 5);
  EXPECT_EQ(res.rect.bottom, 75);
  // Left is the smallest start of B's run, 60 + 5 / 8 = 60 at row 5; right is one past A's longest
  // run, at row 74: 90 + 74 / 4 = 108.
  EXPECT_EQ(res.rect.left, 60);
  EXPECT_EQ(res.rect.right, 90 + 74 / 4);
  const int ow = res.rect.right - res.rect.left;
  int inside = 0;
  for (int y = res.rect.top; y < res.rect.bottom; ++y) {
    for (int x = res.rect.left; x < res.rect.right; ++x) {
      const bool both = x < 90 + y / 4 && x >= 60 + y / 8;
      const size_t o = static_cast<size_t>(y - res.rect.top) * ow + (x - res.rect.left);
      // The output mask is 255 exactly where both masks cover the cell, 0 everywhere else in the
      // rectangle.
      ASSERT_EQ(res.outMask[o], both ? 255 : 0) << x << "," << y;
      if (!both || y == res.rect.top) continue;
      ++inside;
      // The blend of a picture with itself: the scene one row up, within 2.
      const uint8_t* want = scene().at(x, y - 1);
      const uint8_t* ring = scene().at(x, y);
      for (int c = 0; c < 3; ++c) {
        const int got = res.out[o * 3 + c];
        // Allowed: within 2 of the scene one row up, or equal to the scene at the cell itself; the
        // first row is skipped.
        ASSERT_TRUE(std::abs(got - want[c]) <= 2 || got == ring[c]) << x << "," << y;
      }
    }
  }
  EXPECT_GT(inside, 800);
}

TEST(BlendedRegion, ColourOutHoldsTheTonedNewcomer) {
  const auto all = [](int, int) { return true; };
  const Render a = makeRender({0, 0, 100, 60}, all);
  Render b = makeRender({60, 0, 160, 60}, all);
  // A darker and flatter B: v / 2 + 10, so 0 becomes 10 and 255 becomes 137.
  for (auto& v : b.pixels) v = static_cast<uint8_t>(v / 2 + 10);
  const RegionResult res = blendRegion(a, b, true);
  // Both rectangles are fully covered, so the result is the column overlap 60 to 100.
  EXPECT_EQ(res.rect.left, 60);
  EXPECT_EQ(res.rect.right, 100);
  // Right half of B untouched, left edge pulled towards A's tones.
  long leftB = 0, leftOut = 0;
  for (int y = 0; y < 60; ++y) {
    // B's local columns 50 to 99, panorama columns 110 to 159, lie past its middle and must be
    // copied byte for byte.
    for (int x = 50; x < 100; ++x)
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(res.colour[(y * 100 + x) * 3 + c], b.pixels[(y * 100 + x) * 3 + c]);
    leftB += b.pixels[(y * 100) * 3 + 1];
    leftOut += res.colour[(y * 100) * 3 + 1];
  }
  // B's first column, in the overlap, must come out more than 10 percent brighter in green.
  EXPECT_GT(leftOut, leftB + leftB / 10);
}

TEST(BlendedRegion, RandomRectanglesAndMasksKeepToTheBuffers) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> pos(0, 60), size(1, 70), bit(0, 4);
  for (int round = 0; round < 40; ++round) {
    const int ax = pos(rng), ay = pos(rng), bx = pos(rng), by = pos(rng);
    // Rectangles of 1 to 70 pixels a side, starting anywhere from 0 to 60.
    const RynRect ra{ax, ay, ax + size(rng), ay + size(rng)};
    const RynRect rb{bx, by, bx + size(rng), by + size(rng)};
    std::vector<uint8_t> bits(200 * 200);
    for (auto& v : bits) v = bit(rng) != 0;
    const auto holes = [&](int x, int y) { return bits[(y % 200) * 200 + (x % 200)] != 0; };
    const Render a = makeRender(ra, holes);
    // B's mask is A's random bits shifted by (3, 1), so the covered cells partly meet.
    const Render b = makeRender(rb, [&](int x, int y) { return holes(x + 3, y + 1); });
    const RegionResult res = blendRegion(a, b, round % 2);
    const int ow = res.rect.right - res.rect.left, oh = res.rect.bottom - res.rect.top;
    EXPECT_GE(ow, 0);
    EXPECT_GE(oh, 0);
    // The result lies inside both rectangles.
    if (ow > 0) {
      EXPECT_GE(res.rect.left, std::max(ra.left, rb.left));
      EXPECT_LE(res.rect.right, std::min(ra.right, rb.right));
      EXPECT_GE(res.rect.top, std::max(ra.top, rb.top));
      EXPECT_LE(res.rect.bottom, std::min(ra.bottom, rb.bottom));
    }
    // Checks only the guard byte past the output mask.
    EXPECT_EQ(res.outMask.back(), 0xEE) << "nothing written past the intersection";
  }
}

// ---- fisheye members ----

using FisheyeBlend = void (*)(const unsigned char*, double, double, double, int, int, double, double,
                              double, double, unsigned char*, unsigned char*, int, int, int, int,
                              int, ProgressCallback, void*, const unsigned char*);
using FisheyeWarp = bool (*)(const unsigned char*, double, double, double, int, int, double, double,
                             double, double, unsigned char*, int*, int*, int, int, int, int,
                             unsigned char*, int, ProgressCallback, void*, const unsigned char*);

// Pairs each blend with its own warp, so every member is checked against the warp it is built on.
struct FisheyeMember {
  const char* name;
  FisheyeBlend blend;
  FisheyeWarp warp;
};

class BlendFisheye : public ::testing::TestWithParam<FisheyeMember> {};

TEST_P(BlendFisheye, FirstPictureIntoAnEmptyBandIsItsWarp) {
  const FisheyeMember m = GetParam();
  const rtest::Image src = rtest::noiseImage(161, 141, 5, 1);
  const double cx = 80, cy = 70, r = 60, fov = 180;
  const int panoH = 200, sw = 400, panoW = 420, y0 = 20, y1 = 180;
  // The band and mask are value-initialised, so they start empty.
  std::vector<uint8_t> band(static_cast<size_t>(panoW) * (y1 - y0) * 3), mask(static_cast<size_t>(panoW) * (y1 - y0));
  Recorder rec;
  // Yaw 20, pitch 5, roll 3, with colour correction on.
  m.blend(src.data(), cx, cy, r, src.width, src.height, fov, 20, 5, 3, band.data(), mask.data(), panoW,
          panoH, y0, y1, 1, &Recorder::call, &rec, nullptr);
  std::vector<uint8_t> strip(static_cast<size_t>(sw) * (y1 - y0) * 3), stripMask(static_cast<size_t>(sw) * (y1 - y0));
  int w = sw, h = panoH;
  // The lens field of 180 degrees covers strip columns 100 to 299.
  ASSERT_TRUE(m.warp(src.data(), cx, cy, r, src.width, src.height, fov, 0, 5, 3, strip.data(), &w, &h, 100,
                     300, y0, y1, stripMask.data(), 0, nullptr, nullptr, nullptr));
  // For fov 180 and yaw 20 on 400 columns, shift = lround(-200 + 110 * 400 / 360) = -78, so strip
  // column 100 lands at band column 22.
  const int shift = static_cast<int>(std::lround(-sw / 2.0 + (fov / 2 + 20) * sw / 360.0));
  int covered = 0;
  for (int row = 0; row < y1 - y0; ++row) {
    for (int c = 0; c < panoW; ++c) {
      const int s = c - shift;
      const bool in = s >= 0 && s < sw && stripMask[static_cast<size_t>(row) * sw + s];
      // As in the rectilinear case, band coverage and pixels must equal the shifted warp exactly.
      ASSERT_EQ(mask[static_cast<size_t>(row) * panoW + c] != 0, in) << row << "," << c;
      if (!in) continue;
      ++covered;
      ASSERT_TRUE(std::equal(&band[(static_cast<size_t>(row) * panoW + c) * 3],
                             &band[(static_cast<size_t>(row) * panoW + c) * 3] + 3,
                             &strip[(static_cast<size_t>(row) * sw + s) * 3]));
    }
  }
  EXPECT_GT(covered, 5000);
  EXPECT_EQ(rec.percents.back(), 100);
}

TEST_P(BlendFisheye, SecondPictureBlendsAcrossItsLeftHalf) {
  // Two shots of one fisheye picture 120 degrees apart overlap by 60 degrees.
  const FisheyeMember m = GetParam();
  const rtest::Image src = rtest::noiseImage(161, 141, 6, 2);
  const int panoH = 200, panoW = 400, y0 = 30, y1 = 170;
  std::vector<uint8_t> band(static_cast<size_t>(panoW) * (y1 - y0) * 3), mask(static_cast<size_t>(panoW) * (y1 - y0));
  // The first shot is blended without colour correction and without progress; only the second is
  // recorded.
  m.blend(src.data(), 80, 70, 60, src.width, src.height, 180, 0, 0, 0, band.data(), mask.data(), panoW,
          panoH, y0, y1, 0, nullptr, nullptr, nullptr);
  const std::vector<uint8_t> before = mask;
  Recorder rec;
  m.blend(src.data(), 80, 70, 60, src.width, src.height, 180, 120, 0, 0, band.data(), mask.data(), panoW,
          panoH, y0, y1, 1, &Recorder::call, &rec, nullptr);
  int grown = 0;
  // Counts cells the second shot newly covers past the first.
  for (size_t i = 0; i < mask.size(); ++i) grown += !before[i] && mask[i];
  EXPECT_GT(grown, 1000);
  ASSERT_GE(rec.percents.size(), 3u);
  EXPECT_EQ(rec.percents.back(), 100);
  // As in the rectilinear blend, the last report before 100 is 70.
  EXPECT_EQ(rec.percents[rec.percents.size() - 2], 70);
}

// Names of the two members, used as the test suffixes.
INSTANTIATE_TEST_SUITE_P(Members, BlendFisheye,
                         ::testing::Values(FisheyeMember{"equidistant", &blendOSFE_STCRyn, &unwrapFEPart_STCRyn},
                                           FisheyeMember{"converterLens", &blendOSFER_STCRyn, &unwrapFERPart_STCRyn}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
