/*
 * Turns, mirrors, sharpens and colour-corrects pictures, both as bitmaps and as packed buffers of
 * 3 bytes per pixel. Turns and mirrors share one linear map from result pixel to source pixel,
 * built by MakeTurnMap. The bitmap functions walk that map pixel by pixel over ScanLine.
 * RotateFlipRGB folds it into a source pixel index and then either copies whole rows or walks in
 * tiles. SharpenRGB and AdjustColorsRGB first fill lookup tables, partly in 1/1024 fixed point, so
 * their pixel loops only look up and clamp.
 */
#include "imagefiles/BitmapUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "imagefiles/ImageProcessing.h"
#include "vcl/Graphics.h"

namespace ryn::imagefiles {

namespace {

// Where result pixel (x, y) of a turned and mirrored picture comes from:
// source column sx0 + sxx·x + sxy·y, source row sy0 + syx·x + syy·y.
struct TurnMap {
  int outWidth, outHeight;
  std::int64_t sx0, sxx, sxy;
  std::int64_t sy0, syx, syy;
};

// Example: width 4, height 2, turn 1 gives 2 × 4. Result (0,0) reads source column 0, row 1 (the
// bottom-left pixel), and result (1,0) reads source (0,0), so the top-left pixel lands top-right
// as a clockwise turn needs.
TurnMap MakeTurnMap(int width, int height, int turn, bool mirrorHorizontal, bool mirrorVertical) {
  const std::int64_t w1 = width - 1, h1 = height - 1;
  TurnMap m{};
  switch (turn) {
    case 1: m = {height, width, 0, 0, 1, h1, -1, 0}; break;
    case 2: m = {width, height, w1, -1, 0, h1, 0, -1}; break;
    case 3: m = {height, width, w1, 0, -1, 0, 1, 0}; break;
    default: m = {width, height, 0, 1, 0, 0, 0, 1}; break;
  }
  // Mirrors act on the turned picture: x becomes outWidth − 1 − x, y likewise.
  if (mirrorHorizontal) {
    // Putting outWidth − 1 − x for x turns sx0 + sxx·x into sx0 + sxx·(outWidth − 1) − sxx·x; with
    // turn 0 and width 4, sx0 becomes 3 and sxx −1, so result column 0 reads source column 3.
    m.sx0 += m.sxx * (m.outWidth - 1);
    m.sy0 += m.syx * (m.outWidth - 1);
    m.sxx = -m.sxx;
    m.syx = -m.syx;
  }
  if (mirrorVertical) {
    m.sx0 += m.sxy * (m.outHeight - 1);
    m.sy0 += m.syy * (m.outHeight - 1);
    m.sxy = -m.sxy;
    m.syy = -m.syy;
  }
  return m;
}

// C++ % keeps the sign, so −1 gives ((−1 % 4) + 4) % 4 = 3 and 5 gives 1.
int PositiveQuarterTurns(int turns) { return ((turns % 4) + 4) % 4; }

// Zero for any non-positive side, which makes the buffer functions return before touching pixels.
std::size_t BufferBytes(int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
}

// Truncates toward zero and stops at the int range, NaN giving 0, so absurd
// parameters cannot make the conversion undefined.
int TruncToInt(double value) {
  // Only NaN compares unequal to itself.
  if (!(value == value)) return 0;
  const double t = std::trunc(value);
  if (t >= 2147483647.0) return 2147483647;
  if (t <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(t);
}

unsigned char ClampByte(std::int64_t value) {
  return static_cast<unsigned char>(value < 0 ? 0 : value > 255 ? 255 : value);
}

double Clamp255(double value) { return value > 255 ? 255 : value < 0 ? 0 : value; }

}  // namespace

TBitmap* RotateBitmap(TBitmap* bitmap, int turns) {
  // Here % keeps the sign: −1 yields an empty bitmap, but −4 gives 0 and so a plain copy.
  const int c = turns % 4;
  if (c < 0) return new TBitmap(0, 0, pf24bit);
  auto result = std::make_unique<TBitmap>();
  if (c == 0) {
    result->Assign(bitmap);
    result->SetPixelFormat(pf24bit);
    return result.release();
  }
  std::unique_ptr<TBitmap> holder;
  const TBitmap* source = As24Bit(bitmap, holder);
  const TurnMap m = MakeTurnMap(source->Width(), source->Height(), c, false, false);
  result->SetPixelFormat(pf24bit);
  result->SetSize(m.outWidth, m.outHeight);
  for (int y = 0; y < m.outHeight; ++y) {
    std::uint8_t* out = result->ScanLine(y);
    for (int x = 0; x < m.outWidth; ++x) {
      const auto sx = m.sx0 + m.sxx * x + m.sxy * y;
      const auto sy = m.sy0 + m.syx * x + m.syy * y;
      // Source pixel (sx, sy) starts 3·sx bytes into source row sy.
      std::memcpy(out + 3 * x, source->ScanLine(static_cast<int>(sy)) + 3 * sx, 3);
    }
  }
  return result.release();
}

TBitmap* MirrorBitmap(TBitmap* bitmap) {
  std::unique_ptr<TBitmap> holder;
  const TBitmap* source = As24Bit(bitmap, holder);
  const int width = source->Width(), height = source->Height();
  auto result = std::make_unique<TBitmap>(width, height, pf24bit);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = source->ScanLine(y);
    std::uint8_t* out = result->ScanLine(y);
    for (int x = 0; x < width; ++x) std::memcpy(out + 3 * x, in + 3 * (width - 1 - x), 3);
  }
  return result.release();
}

unsigned char* RotateFlipRGB(const unsigned char* source, int width, int height, int turns, bool mirrorHorizontal,
                             bool mirrorVertical, int* newWidth, int* newHeight, unsigned char* target) {
  const TurnMap m = MakeTurnMap(width, height, PositiveQuarterTurns(turns), mirrorHorizontal, mirrorVertical);
  if (newWidth) *newWidth = m.outWidth;
  if (newHeight) *newHeight = m.outHeight;
  const std::size_t bytes = BufferBytes(width, height);
  if (!target) target = new unsigned char[bytes];
  if (bytes == 0) return target;

  // Source pixel index of result pixel (x, y): origin + x·stepX + y·stepY.
  const std::int64_t origin = m.sy0 * width + m.sx0;
  const std::int64_t stepX = m.syx * width + m.sxx;
  const std::int64_t stepY = m.syy * width + m.sxy;
  const int outWidth = m.outWidth, outHeight = m.outHeight;

  // stepX is ±1 only when syx is 0, that is for turns 0 and 2; a turn of 1 or 3 makes it ±width.
  if (stepX == 1 || stepX == -1) {
    // Rows stay rows: walk them straight.
    for (int y = 0; y < outHeight; ++y) {
      const std::int64_t first = origin + stepY * y;
      unsigned char* out = target + static_cast<std::size_t>(y) * outWidth * 3;
      if (stepX == 1) {
        // Forward rows are contiguous in the source, so one copy of outWidth·3 bytes moves a row.
        std::memcpy(out, source + 3 * first, static_cast<std::size_t>(outWidth) * 3);
      } else {
        for (int x = 0; x < outWidth; ++x) std::memcpy(out + 3 * x, source + 3 * (first - x), 3);
      }
    }
    return target;
  }
  // Rows become columns: go in tiles so that both sides stay in cache.
  constexpr int kTile = 64;
  for (int y0 = 0; y0 < outHeight; y0 += kTile) {
    const int y1 = std::min(outHeight, y0 + kTile);
    for (int x0 = 0; x0 < outWidth; x0 += kTile) {
      const int x1 = std::min(outWidth, x0 + kTile);
      for (int y = y0; y < y1; ++y) {
        const std::int64_t rowStart = origin + stepY * y;
        unsigned char* out = target + (static_cast<std::size_t>(y) * outWidth + x0) * 3;
        for (int x = x0; x < x1; ++x, out += 3) std::memcpy(out, source + 3 * (rowStart + stepX * x), 3);
      }
    }
  }
  return target;
}

unsigned char* SharpenRGB(const unsigned char* source, int width, int height, double amount, double threshold,
                          unsigned char* target) {
  const std::size_t bytes = BufferBytes(width, height);
  if (!target) target = new unsigned char[bytes];
  if (bytes == 0) return target;
  // Bytes the loop leaves alone (the last pixel of each row, differences within the threshold)
  // must still hold the source values. In place the copy is skipped.
  if (target != source) std::memcpy(target, source, bytes);

  // Example: threshold 0.2 gives hi 25 and lo −25, since 25.5 and −25.5 both truncate toward zero.
  const int hi = TruncToInt(threshold * 127.5);
  const int lo = TruncToInt(threshold * -127.5);
  const std::int64_t k = TruncToInt(amount * 1024);  // in 1/1024
  // The move for every difference −255 to 255, away from the neighbour;
  // truncating toward zero treats both signs alike.
  std::int64_t away[511];
  // Example: amount 0.5 gives k 512; d 30 moves 15 and d −3 moves −1, since integer division
  // truncates toward zero.
  for (int d = -255; d <= 255; ++d) away[d + 255] = d * k / 1024;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
  // The row as it was, so that working in place reads no changed byte.
  std::vector<unsigned char> row(rowBytes);
  for (int y = 0; y < height; ++y) {
    const unsigned char* in = source + static_cast<std::size_t>(y) * rowBytes;
    unsigned char* out = target + static_cast<std::size_t>(y) * rowBytes;
    std::memcpy(row.data(), in, rowBytes);
    // The condition stops three bytes short, so the last pixel, which has no right neighbour, is
    // never read past.
    for (std::size_t i = 0; i + 3 < rowBytes; ++i) {
      const int d = row[i + 3] - row[i];
      // Example: bytes 100 then 140, k 512: d 40, away 20, so the byte becomes 80.
      if (d > hi || d < lo) out[i] = ClampByte(row[i] - away[d + 255]);
    }
  }
  return target;
}

unsigned char* AdjustColorsRGB(const unsigned char* source, int width, int height, double contrast,
                               double brightness, double gamma, double saturation, double red, double green,
                               double blue, unsigned char* target) {
  // Zero pixels for a non-positive side, so the pixel loop runs no times.
  const std::size_t pixels = BufferBytes(width, height) / 3;
  if (!target) target = new unsigned char[pixels * 3];

  // 0.5 maps to 0, 0 to −127.5 and 1 to 127.5. The offsets are ordered blue, green, red, so byte 0
  // of each pixel takes the blue parameter.
  auto levelOffset = [](double value) { return (value * 0.5 + 0.25) * 510 - 255; };
  const double offsets[3] = {levelOffset(blue), levelOffset(green), levelOffset(red)};
  // With contrast, brightness and gamma at 0.5, k is 1 and m is 0. That gives low 0, high 255,
  // scale 1 and exponent 1, so every table maps i to i.
  const double k = contrast * 1.5 + 0.25;
  const double m = brightness * 192 - 96;
  const int low = TruncToInt(k * -127.5 + 127.5 + m);
  const int high = TruncToInt(k * 127.5 + 127.5 + m);
  const double scale = static_cast<double>(high - low) / 255;
  const double exponent = (1 - gamma) * 1.5 + 0.25;

  unsigned char tables[3][256];
  for (int c = 0; c < 3; ++c) {
    for (int i = 0; i < 256; ++i) {
      const double x = Clamp255(i + offsets[c]);
      double y = Clamp255(low + x * scale);
      if (y != 0) y = Clamp255(std::pow(y / 255, exponent) * 255);
      tables[c][i] = static_cast<unsigned char>(TruncToInt(y + 0.5));
    }
  }
  // Saturation 0.5 gives sf 1024, so saturated[d] is d and each byte comes out as its table value.
  const std::int64_t sf = TruncToInt((saturation * 1.5 + 0.25) * 1024);  // in 1/1024
  // The grey of every possible sum of three bytes and the saturated distance
  // from grey of every possible distance, so the pixel loop only looks up.
  int greyOfSum[766];
  // The sums run 0 to 765; with the factor 0.333, 765 gives 254.
  for (int sum = 0; sum < 766; ++sum) greyOfSum[sum] = TruncToInt(sum * 0.333);
  std::int64_t saturated[511];
  for (int d = -255; d <= 255; ++d) saturated[d + 255] = d * sf / 1024;

  for (std::size_t p = 0; p < pixels; ++p) {
    const unsigned char* in = source + 3 * p;
    unsigned char* out = target + 3 * p;
    // All three bytes are read before any is written, so target may be source.
    const int t0 = tables[0][in[0]], t1 = tables[1][in[1]], t2 = tables[2][in[2]];
    const int grey = greyOfSum[t0 + t1 + t2];
    // grey lies in 0 to 254 and t in 0 to 255, so t − grey + 255 stays within 1 to 510 of the 511
    // entries.
    out[0] = ClampByte(grey + saturated[t0 - grey + 255]);
    out[1] = ClampByte(grey + saturated[t1 - grey + 255]);
    out[2] = ClampByte(grey + saturated[t2 - grey + 255]);
  }
  return target;
}

}  // namespace ryn::imagefiles
