/*
 * Tests the routines that turn, mirror, sharpen and colour-correct packed three-byte pixel
 * buffers, and the bitmap wrappers built on them. Images whose pixels encode their own coordinates
 * are passed through RotateFlipRGB, SharpenRGB and AdjustColorsRGB, and each result is checked
 * against a rule recomputed in the test one pixel or one byte at a time. Bitmap tests convert an
 * rtest::Image to a 24-bit TBitmap and back through ToBitmap and FromBitmap, so bitmap results can
 * be compared with buffer results byte for byte. Given a null target, the buffer routines return a
 * new array that the helpers hold in a unique_ptr; given a target, they write into it and return
 * it.
 */
#include "imagefiles/BitmapUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "support/synthetic_images.h"
#include "vcl/Graphics.h"

using namespace ryn::imagefiles;

namespace {

using Bytes = std::vector<unsigned char>;

// Every pixel names its own column and row, so a misplaced pixel shows where
// it came from.
rtest::Image CoordinateImage(int w, int h) {
  rtest::Image img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned char* p = img.at(x, y);
      // Byte 0 holds the column and byte 1 the row, which fit in a byte for every size used here
      // (at most 131 by 70). Byte 2 wraps modulo 256: pixel (130, 69) gives 910 + 897 = 1807,
      // which is stored as 15.
      p[0] = static_cast<unsigned char>(x);
      p[1] = static_cast<unsigned char>(y);
      p[2] = static_cast<unsigned char>(x * 7 + y * 13);
    }
  return img;
}

Bytes Turn(const rtest::Image& img, int turns, bool h, bool v, int* w = nullptr, int* hh = nullptr) {
  // A turn only swaps width and height, so the output has as many bytes as the source. The w and
  // hh pointers may stay null when the new size is not needed.
  std::unique_ptr<unsigned char[]> out(RotateFlipRGB(img.data(), img.width, img.height, turns, h, v, w, hh, nullptr));
  return Bytes(out.get(), out.get() + img.pixels.size());
}

std::unique_ptr<TBitmap> ToBitmap(const rtest::Image& img) {
  auto bitmap = std::make_unique<TBitmap>(img.width, img.height, pf24bit);
  for (int y = 0; y < img.height; ++y)
    std::copy(img.at(0, y), img.at(0, y) + img.width * 3, bitmap->ScanLine(y));
  return bitmap;
}

Bytes FromBitmap(const TBitmap& bitmap) {
  Bytes out;
  for (int y = 0; y < bitmap.Height(); ++y)
    out.insert(out.end(), bitmap.ScanLine(y), bitmap.ScanLine(y) + bitmap.Width() * 3);
  return out;
}

TEST(RotateFlipRGB, OneTurnPutsTheLeftColumnOnTopReadUpwards) {
  const rtest::Image img = CoordinateImage(3, 2);
  int w = 0, h = 0;
  // By the rule in the next test, one turn makes output (tx, ty) read source (ty, H−1−tx). For the
  // top row with H = 2, that is (0, 1) and then (0, 0).
  const Bytes out = Turn(img, 1, false, false, &w, &h);
  ASSERT_EQ(w, 2);
  ASSERT_EQ(h, 3);
  // Top row: source (0, 1) then (0, 0).
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 6), Bytes({0, 1, 13, 0, 0, 0}));
  // The source's top-left pixel ends up top right.
  EXPECT_EQ(out[3], 0);
  EXPECT_EQ(out[4], 0);
}

// Every turn and mirror, on a picture larger than the tiles the turn works
// in and of odd size, against the pixel rule taken one pixel at a time.
TEST(RotateFlipRGB, EveryTurnAndMirrorFollowsThePixelRule) {
  // The odd width and a size larger than the turn's tiles force partial tiles at the right and
  // bottom edges.
  const int W = 131, H = 70;
  const rtest::Image img = CoordinateImage(W, H);
  for (int turns = 0; turns < 4; ++turns)
    for (int mirrors = 0; mirrors < 4; ++mirrors) {
      // Bit 1 of mirrors selects the horizontal mirror and bit 2 the vertical one, so the four
      // values cover every combination.
      const bool mh = mirrors & 1, mv = mirrors & 2;
      int w = 0, h = 0;
      const Bytes out = Turn(img, turns, mh, mv, &w, &h);
      ASSERT_EQ(w, turns % 2 ? H : W);
      ASSERT_EQ(h, turns % 2 ? W : H);
      bool same = true;
      for (int y = 0; y < h && same; ++y)
        for (int x = 0; x < w && same; ++x) {
          // The mirror is undone on the output coordinates first, and the turn then maps them back
          // to the source, so mirroring acts on the already turned picture. For example, with one
          // turn and no mirror, output (0, 0) reads source (0, 69).
          const int tx = mh ? w - 1 - x : x, ty = mv ? h - 1 - y : y;
          int sx = tx, sy = ty;
          if (turns == 1) sx = ty, sy = H - 1 - tx;
          if (turns == 2) sx = W - 1 - tx, sy = H - 1 - ty;
          if (turns == 3) sx = W - 1 - ty, sy = tx;
          // Once a pixel differs, same turns false and ends both loops, so a broken case reports
          // one pixel instead of thousands.
          same = std::equal(out.begin() + (y * w + x) * 3, out.begin() + (y * w + x) * 3 + 3, img.at(sx, sy));
          EXPECT_TRUE(same) << "turns " << turns << " mirrors " << mirrors << " at " << x << "," << y;
        }
    }
}

TEST(RotateFlipRGB, OneTurnWithHorizontalMirrorTransposes) {
  const rtest::Image img = CoordinateImage(5, 3);
  // With one turn and a horizontal mirror, tx = 2 − x, so sx = y and sy = 2 − tx = x: output (x,
  // y) holds source (y, x).
  const Bytes out = Turn(img, 1, true, false);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 3; ++x)
      EXPECT_TRUE(std::equal(out.begin() + (y * 3 + x) * 3, out.begin() + (y * 3 + x) * 3 + 3, img.at(y, x)));
}

TEST(RotateFlipRGB, FourSingleTurnsGiveTheSourceBack) {
  rtest::Image img = rtest::noiseImage(67, 41, 5);
  const Bytes original = img.pixels;
  for (int i = 0; i < 4; ++i) {
    int w = 0, h = 0;
    // Each turn's width and height are fed back in as the next source's size, so a swap of the two
    // would break the round trip.
    img.pixels = Turn(img, 1, false, false, &w, &h);
    img.width = w;
    img.height = h;
  }
  EXPECT_EQ(img.width, 67);
  EXPECT_EQ(img.pixels, original);
}

TEST(RotateFlipRGB, CountsBeyondOneRoundWrap) {
  const rtest::Image img = CoordinateImage(6, 4);
  // Turn counts are taken modulo four: 5 acts as 1, and −1 acts as 3.
  EXPECT_EQ(Turn(img, 5, false, true), Turn(img, 1, false, true));
  EXPECT_EQ(Turn(img, -1, true, false), Turn(img, 3, true, false));
}

TEST(RotateFlipRGB, WritesIntoTheGivenTarget) {
  const rtest::Image img = CoordinateImage(4, 3);
  // The target is one pixel longer and filled with 0xEE, so an untouched last byte shows the
  // routine writes no more than width × height × 3 bytes.
  Bytes target(img.pixels.size() + 3, 0xEE);
  EXPECT_EQ(RotateFlipRGB(img.data(), 4, 3, 2, false, false, nullptr, nullptr, target.data()), target.data());
  // A half turn puts the source's bottom-right pixel (3, 2) first.
  EXPECT_TRUE(std::equal(target.begin(), target.begin() + 3, img.at(3, 2)));
  EXPECT_EQ(target.back(), 0xEE);
}

TEST(RotateBitmap, TurnsLikeTheBufferTurn) {
  const rtest::Image img = CoordinateImage(7, 5);
  const auto bitmap = ToBitmap(img);
  for (int turns = 0; turns < 4; ++turns) {
    std::unique_ptr<TBitmap> turned(RotateBitmap(bitmap.get(), turns));
    EXPECT_EQ(turned->PixelFormat(), pf24bit);
    EXPECT_EQ(turned->Width(), turns % 2 ? 5 : 7);
    EXPECT_EQ(FromBitmap(*turned), Turn(img, turns, false, false)) << turns;
  }
  // Unlike the buffer routine, which wraps −1 to 3, RotateBitmap gives back an empty bitmap for a
  // negative count.
  std::unique_ptr<TBitmap> negative(RotateBitmap(bitmap.get(), -1));
  EXPECT_TRUE(negative->Empty());
}

TEST(RotateBitmap, ReadsBitmapsOfOtherDepths) {
  const rtest::Image img = CoordinateImage(4, 3);
  auto bitmap = ToBitmap(img);
  // The source is switched to 32 bits a pixel, yet the turned result must still match the 24-bit
  // buffer turn.
  bitmap->SetPixelFormat(pf32bit);
  std::unique_ptr<TBitmap> turned(RotateBitmap(bitmap.get(), 3));
  EXPECT_EQ(FromBitmap(*turned), Turn(img, 3, false, false));
}

TEST(MirrorBitmap, ReversesEveryRow) {
  const rtest::Image img = CoordinateImage(5, 4);
  const auto bitmap = ToBitmap(img);
  std::unique_ptr<TBitmap> mirrored(MirrorBitmap(bitmap.get()));
  EXPECT_EQ(mirrored->PixelFormat(), pf24bit);
  // A bitmap mirror is the same as zero turns with the horizontal mirror.
  EXPECT_EQ(FromBitmap(*mirrored), Turn(img, 0, true, false));
}

Bytes Sharpen(const Bytes& row, int width, double amount, double threshold) {
  // The row is passed as a picture of height one.
  std::unique_ptr<unsigned char[]> out(SharpenRGB(row.data(), width, 1, amount, threshold, nullptr));
  return Bytes(out.get(), out.get() + row.size());
}

TEST(SharpenRGB, MovesAByteAwayFromItsRightNeighbour) {
  // Blue 100 beside 200: the left byte drops by half the step, the last
  // pixel never changes; equal green and red bytes stay.
  EXPECT_EQ(Sharpen({100, 7, 9, 200, 7, 9}, 2, 0.5, 0), Bytes({50, 7, 9, 200, 7, 9}));
  // A step down raises the byte, clamped at 255.
  EXPECT_EQ(Sharpen({200, 0, 0, 10, 0, 0, 10, 0, 0}, 3, 1.0, 0), Bytes({255, 0, 0, 10, 0, 0, 10, 0, 0}));
  // And a steep step up clamps at 0.
  EXPECT_EQ(Sharpen({100, 0, 0, 255, 0, 0}, 2, 1.0, 0), Bytes({0, 0, 0, 255, 0, 0}));
}

TEST(SharpenRGB, ThresholdKeepsSmallSteps) {
  struct Case {
    int step;
    double threshold;
    bool changes;
  } cases[] = {{127, 1.0, false}, {128, 1.0, true}, {-127, 1.0, false}, {-128, 1.0, true}, {13, 0.1, true},
               {12, 0.1, false}, {-13, 0.1, true}, {-12, 0.1, false}};
  for (const Case& c : cases) {
    // Starting at 64 for steps up and 191 for steps down keeps left + step within 0 to 255; for
    // example, 191 − 128 = 63. Threshold 1.0 gives limit int(127.5) = 127, so a step of 127 stays
    // and 128 changes. Threshold 0.1 gives int(12.75) = 12, so 12 stays and 13 changes.
    const unsigned char left = c.step > 0 ? 64 : 191;
    const Bytes row = {left, 0, 0, static_cast<unsigned char>(left + c.step), 0, 0};
    EXPECT_EQ(Sharpen(row, 2, 0.25, c.threshold)[0] != left, c.changes) << c.step << " " << c.threshold;
  }
}

// The rule one byte at a time, for amounts and thresholds outside the
// slider's range too.
TEST(SharpenRGB, FollowsTheByteRuleForAnySetting) {
  const rtest::Image img = rtest::noiseImage(23, 4, 8);
  for (const double amount : {0.3, 1.0, 2.5, -0.4})
    for (const double threshold : {0.0, 0.2, -0.1}) {
      std::unique_ptr<unsigned char[]> out(SharpenRGB(img.data(), 23, 4, amount, threshold, nullptr));
      // Both limits truncate toward zero, and a negative threshold swaps their signs: −0.1 gives
      // hi = −12 and lo = 12. The amount becomes a factor in 1024ths, so 0.3 gives k = 307.
      const int hi = static_cast<int>(threshold * 127.5), lo = static_cast<int>(threshold * -127.5);
      const int k = static_cast<int>(amount * 1024);
      for (int y = 0; y < 4; ++y)
        for (int i = 0; i < 23 * 3; ++i) {
          const unsigned char* row = img.at(0, y);
          int expected = row[i];
          // The last pixel of a row has no right neighbour and keeps its bytes.
          if (i < 22 * 3) {
            const int d = row[i + 3] - row[i];
            // The integer division truncates toward zero. For example, d = 50 with k = 307 moves
            // the byte down by 14.
            if (d > hi) expected = std::clamp(row[i] - d * k / 1024, 0, 255);
            else if (d < lo) expected = std::clamp(row[i] + -d * k / 1024, 0, 255);
          }
          ASSERT_EQ(out[y * 23 * 3 + i], expected) << amount << " " << threshold << " at " << i << "," << y;
        }
    }
}

TEST(SharpenRGB, AmountZeroCopiesAndInPlaceMatches) {
  const rtest::Image img = rtest::noiseImage(40, 9, 3);
  std::unique_ptr<unsigned char[]> copy(SharpenRGB(img.data(), 40, 9, 0.0, 0.0, nullptr));
  EXPECT_TRUE(std::equal(img.pixels.begin(), img.pixels.end(), copy.get()));

  std::unique_ptr<unsigned char[]> apart(SharpenRGB(img.data(), 40, 9, 0.7, 0.05, nullptr));
  Bytes inPlace = img.pixels;
  EXPECT_EQ(SharpenRGB(inPlace.data(), 40, 9, 0.7, 0.05, inPlace.data()), inPlace.data());
  EXPECT_TRUE(std::equal(inPlace.begin(), inPlace.end(), apart.get()));
  // The in-place result must differ from the source, so the match above is not just an unchanged
  // copy.
  EXPECT_NE(inPlace, img.pixels);
}

Bytes Adjust(const Bytes& pixels, double c, double b, double g, double s, double r = 0.5, double gr = 0.5,
             double bl = 0.5) {
  std::unique_ptr<unsigned char[]> out(
      AdjustColorsRGB(pixels.data(), static_cast<int>(pixels.size() / 3), 1, c, b, g, s, r, gr, bl, nullptr));
  return Bytes(out.get(), out.get() + pixels.size());
}

TEST(AdjustColorsRGB, NeutralParametersChangeNothing) {
  Bytes all;
  for (int i = 0; i < 256; ++i) all.insert(all.end(), {static_cast<unsigned char>(i), 0, 255});
  const rtest::Image noise = rtest::noiseImage(50, 20, 9);
  all.insert(all.end(), noise.pixels.begin(), noise.pixels.end());
  // A setting of 0.5 is neutral for every parameter; the input holds all 256 levels in byte 0 plus
  // a noise picture.
  EXPECT_EQ(Adjust(all, 0.5, 0.5, 0.5, 0.5), all);
}

TEST(AdjustColorsRGB, LowestContrastSqueezesLevels) {
  // k = 0.25: levels 0 and 255 map to 95 and 159 in every channel.
  EXPECT_EQ(Adjust({0, 0, 0, 255, 255, 255}, 0.0, 0.5, 0.5, 0.5), Bytes({95, 95, 95, 159, 159, 159}));
}

TEST(AdjustColorsRGB, KnownCorrections) {
  struct Case {
    const char* what;
    double c, b, g, s, r, gr, bl;
    Bytes in, out;
  } cases[] = {
      // Brightness 1: +96 levels, clamped.
      {"brightness", 0.5, 1.0, 0.5, 0.5, 0.5, 0.5, 0.5, {0, 100, 200}, {96, 196, 255}},
      // Red offset 1: +127.5 levels on the red byte only.
      {"red offset", 0.5, 0.5, 0.5, 0.5, 1.0, 0.5, 0.5, {10, 10, 10}, {10, 10, 138}},
      // Blue offset 0: −127.5 levels on the blue byte only.
      {"blue offset", 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.0, {200, 200, 200}, {73, 200, 200}},
      // Gamma 1 gives exponent 0.25: (64 / 255)^0.25 · 255 = 180.49 → 180;
      // level 0 is never raised to a power.
      {"gamma", 0.5, 0.5, 1.0, 0.5, 0.5, 0.5, 0.5, {64, 0, 255}, {180, 0, 255}},
      // Saturation 0: factor 256/1024. Grey of (30, 60, 210) is 99;
      // 99 + (30 − 99)/4 = 82 (toward zero), 99 − 9 = 90, 99 + 27 = 126.
      {"saturation", 0.5, 0.5, 0.5, 0.0, 0.5, 0.5, 0.5, {30, 60, 210}, {82, 90, 126}},
      // Saturation 1: factor 1792/1024. Grey 113; blue falls below 0, green
      // becomes 113 − 92 = 21, red passes 255.
      {"saturation up", 0.5, 0.5, 0.5, 1.0, 0.5, 0.5, 0.5, {30, 60, 250}, {0, 21, 255}},
  };
  // As the offset cases show, the red offset moves byte 2 and the blue offset moves byte 0, so the
  // bytes are stored blue, green, red.
  for (const Case& c : cases) EXPECT_EQ(Adjust(c.in, c.c, c.b, c.g, c.s, c.r, c.gr, c.bl), c.out) << c.what;
}

TEST(AdjustColorsRGB, WorksInPlace) {
  const rtest::Image img = rtest::noiseImage(33, 7, 2);
  std::unique_ptr<unsigned char[]> apart(
      AdjustColorsRGB(img.data(), 33, 7, 0.3, 0.6, 0.4, 0.8, 0.55, 0.45, 0.5, nullptr));
  Bytes inPlace = img.pixels;
  // Non-neutral settings on every parameter must give the same bytes in place as when written to a
  // separate array.
  AdjustColorsRGB(inPlace.data(), 33, 7, 0.3, 0.6, 0.4, 0.8, 0.55, 0.45, 0.5, inPlace.data());
  EXPECT_TRUE(std::equal(inPlace.begin(), inPlace.end(), apart.get()));
}

}  // namespace
