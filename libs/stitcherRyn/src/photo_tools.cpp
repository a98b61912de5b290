// Tools that work on single photographs: the cylindrical strip of an
// ordinary-lens photo and its mask, histogram stretch and matching, rotation
// and a neighbour sharpening filter.
#include "float_bilinear.h"
#include "frame.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace stitcherRyn {
namespace {

// ---- Cylindrical strip ----

struct CylinderGeometry {
  double hfov;   // radians
  double vfov;   // radians
  double focal;  // pixels

  // The vertical field follows from the aspect ratio through tan(vfov/2) = H/W * tan(hfov/2), and
  // focal is the distance at which W pixels span hfov; for W 1000, H 500 and 90 degrees, focal is
  // 500 and vfov about 53.1 degrees.
  CylinderGeometry(int width, int height, double hfovDeg)
      : hfov(degToRad(hfovDeg)),
        vfov(2 * std::atan(height * std::tan(hfov / 2) / width)),
        focal(width / (2 * std::tan(hfov / 2))) {}
};

// Where one strip column reads the photograph: its weights and the scale that
// turns a row's tangent into a photo row.
struct StripColumn {
  // True unless the photo position x lies strictly between -1 and W - 1; such a column samples
  // nothing and stays black.
  bool outside;
  int ix;
  // Horizontal bilinear weights in 1024ths; wx1 is the share of column ix + 1 and wx0 takes the
  // rest of 1024.
  int wx0, wx1;
  // Dividing focal by cos(phi) accounts for the ray at longitude phi meeting the image plane
  // farther off axis, so a height t on the cylinder lands t * scale rows from the photo's centre.
  double scale;
};

// Angles fall from +hfov/2 by hfov/outW per column, so column 0 lands on photo x 0; with W 1000,
// 90 degrees and outW 4 the columns read x 0, about 292.9, 500 and about 707.1.
std::vector<StripColumn> stripColumns(const CylinderGeometry& g, int width, int outW) {
  // A width of zero or less yields an empty table.
  std::vector<StripColumn> columns(outW > 0 ? outW : 0);
  for (int j = 0; j < outW; ++j) {
    const double phi = g.hfov / 2 - j * g.hfov / outW;
    const double x = width / 2.0 - std::tan(phi) * g.focal;
    StripColumn& col = columns[j];
    // The same test as "integer part below 0 or above W - 2", made before the
    // conversion so that a position far out never reaches it.
    col.outside = !(x > -1 && x < width - 1);
    col.ix = col.outside ? 0 : static_cast<int>(x);
    col.wx1 = col.outside ? 0 : static_cast<int>((x - col.ix) * 1024);
    col.wx0 = 1024 - col.wx1;
    col.scale = g.focal / std::cos(phi);
  }
  return columns;
}

// Rows split vfov evenly and are sampled at their centres from the top down; with outH 2 the
// tangents are those of +vfov/4 and -vfov/4.
double stripRowTangent(const CylinderGeometry& g, int i, int outH) {
  return std::tan(g.vfov / 2 - (i + 0.5) * g.vfov / outH);
}

// Photo row of a strip pixel, or -1 where the strip stays black.
inline int stripSourceRow(const StripColumn& col, double t, int height, int* wy1) {
  if (col.outside) return -1;
  const double y = height / 2.0 - t * col.scale;
  // Integer part below 1 or from H - 1 on, tested before the conversion.
  if (!(y >= 1 && y < height - 1)) return -1;
  const int iy = static_cast<int>(y);
  *wy1 = static_cast<int>((y - iy) * 1024);
  return iy;
}

// ---- Histogram matching ----

using Histogram = std::array<uint64_t, 256>;

// Cumulative counts spread over 0..255 (all zero for a channel without spread).
std::array<unsigned, 256> normalisedCumulative(const Histogram& hist) {
  Histogram cum{};
  uint64_t sum = 0;
  for (int i = 0; i < 256; ++i) cum[i] = sum += hist[i];
  std::array<unsigned, 256> out{};
  // spread is the count of pixels above level 0; it is zero when there are no pixels or all sit at
  // 0.
  const uint64_t spread = cum[255] - cum[0];
  if (spread == 0) return out;
  for (int i = 0; i < 256; ++i) {
    // Maps cum[0] to 0 and cum[255] to 255; for counts 1 at level 0, 1 at 100 and 2 at 200 the
    // entries are 0, then 85 from level 100 and 255 from level 200.
    out[i] = static_cast<unsigned>((255 * cum[i] - 255 * cum[0]) / spread);
  }
  return out;
}

// For a non-decreasing q, inv[e] becomes the first level i with q[i] >= e, k being the first entry
// not yet filled; with the table of the example above, inv is 0 at 0, 100 for 1 to 85 and 200 for
// 86 to 255.
std::array<unsigned char, 256> inverseOf(const std::array<unsigned, 256>& q) {
  std::array<unsigned char, 256> inv{};
  unsigned k = 0;
  for (unsigned i = 0; i < 256; ++i) {
    if (q[i] >= k) {
      for (unsigned e = k; e <= q[i] && e < 256; ++e) inv[e] = static_cast<unsigned char>(i);
      k = q[i] + 1;
    }
  }
  // q[0] is never below the starting k of 0, so entry 0 is always filled and e - 1 stays in range;
  // entries past the largest q repeat the last level.
  for (unsigned e = k; e < 256; ++e) inv[e] = inv[e - 1];
  return inv;
}

// How much of the picture's luminance distribution, once mapped, agrees with
// the reference's: 0 below 85 % overlap, rising towards 1 above it.
double agreement(const unsigned char* picture, const unsigned char* reference, size_t pixels,
                 const unsigned char* tables) {
  // No pixels gives 0, which makes smoothTable keep the straight line alone.
  if (pixels == 0) return 0;
  // Luminance weights of each channel's mapped level, so each pixel costs three lookups.
  std::array<double, 256> w0, w1, w2;
  for (int b = 0; b < 256; ++b) {
    w0[b] = 0.386 * tables[b];
    w1[b] = 0.6094 * tables[256 + b];
    w2[b] = 0.082 * tables[512 + b];
  }
  Histogram a{}, r{};
  for (size_t i = 0; i < pixels; ++i) {
    const unsigned char* p = picture + i * 3;
    const unsigned char* q = reference + i * 3;
    const int av = static_cast<int>(w0[p[0]] + w1[p[1]] + w2[p[2]]);
    const int rv = static_cast<int>(0.386 * q[0] + 0.6094 * q[1] + 0.082 * q[2]);
    // The weights sum to 1.0774, so a bright pixel can exceed 255 and is counted in the top bin.
    ++a[std::min(av, 255)];
    ++r[std::min(rv, 255)];
  }
  uint64_t m = 0;
  // m is the histogram intersection: the pixels both distributions place at the same level.
  for (int v = 0; v < 256; ++v) m += std::min(a[v], r[v]);
  const double q = static_cast<double>(m) / static_cast<double>(pixels) - 0.85;
  // At 94 % overlap q is 0.09 and the result 0.3; full overlap gives sqrt(0.15), about 0.39.
  return q >= 0 ? std::sqrt(q) : 0;
}

// Smooths a table towards a straight line where its slope leaves the expected
// band, then blends it with that line by how far the pictures agree.
void smoothTable(unsigned char* table, double s) {
  // The interpolation below stops before level 255, so this entry keeps the value of 254 set here.
  table[255] = table[254];
  constexpr int kKnots = 11;
  int kx[kKnots];
  double ky[kKnots];
  // Knots every 25 levels from 0 to 225, plus 255.
  for (int i = 0; i < 10; ++i) kx[i] = 25 * i;
  kx[10] = 255;
  for (int i = 0; i < kKnots; ++i) ky[i] = table[kx[i]];

  const double D = ky[10] - ky[0];
  // The band around an even rise of D/10 per knot: for D 255 a rise must lie between 5 and 43.
  const int hiStep = roundHalfAway(D * 0.1 * 1.7);
  const int loStep = roundHalfAway(D * 0.1 * 0.2);
  for (int pass = 0; pass < 5000; ++pass) {
    bool changed = false;
    for (int k = 1; k <= 9; ++k) {
      const double d1 = ky[k] - ky[k - 1];
      const double d2 = ky[k + 1] - ky[k];
      if (loStep <= d1 && d1 <= hiStep && loStep <= d2 && d2 <= hiStep) continue;
      // Moves the knot 10 % towards its neighbours; ky[k - 1] has already moved in this pass, so a
      // change travels along the knots within one pass.
      const double y = 0.05 * (ky[k - 1] + ky[k + 1]) + 0.9 * ky[k];
      if (y != ky[k]) changed = true;
      ky[k] = y;
    }
    // Stops once a pass leaves every knot where it was, or after 5000 passes.
    if (!changed) break;
  }

  for (int k = 0; k + 1 < kKnots; ++k) {
    const int xa = kx[k];
    const int xb = kx[k + 1];
    for (int x = xa; x < xb; ++x) {
      const double line = ky[k] + (ky[k + 1] - ky[k]) * (x - xa) / (xb - xa);
      const int v = roundHalfAway((1 - s) * line + s * table[x]);
      table[x] = static_cast<unsigned char>(std::clamp(v, 0, 255));
    }
  }
}

// ---- Rotation ----

struct RotatedFrame {
  double cosA, sinA;
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  int outW = 0, outH = 0;

  // Corners are sent through X = x cos + y sin, Y = x sin - y cos and boxed; at angle 0 the box is
  // W by H with minX 0 and maxY 0, at 90 degrees it is H by W.
  RotatedFrame(int width, int height, double angle)
      : cosA(std::cos(angle)), sinA(std::sin(angle)) {
    const double xs[4] = {0, static_cast<double>(width), static_cast<double>(width), 0};
    const double ys[4] = {0, 0, static_cast<double>(height), static_cast<double>(height)};
    for (int i = 0; i < 4; ++i) {
      const double X = xs[i] * cosA + ys[i] * sinA;
      const double Y = xs[i] * sinA - ys[i] * cosA;
      // The first corner seeds all four extremes.
      if (i == 0 || X < minX) minX = X;
      if (i == 0 || X > maxX) maxX = X;
      if (i == 0 || Y < minY) minY = Y;
      if (i == 0 || Y > maxY) maxY = Y;
    }
    outW = roundHalfAway(maxX - minX);
    outH = roundHalfAway(maxY - minY);
  }
};

}  // namespace
}  // namespace stitcherRyn

using namespace stitcherRyn;

extern "C" {

// Called first with a null strip for the size, then with a buffer of outW * outH * 3 bytes and
// those sizes; the photo is 3 bytes per pixel, W * 3 bytes a row.
bool unwrapPhoto_STCRyn(const unsigned char* photo, int width, int height, double hfov,
                        unsigned char* strip, int* outW, int* outH,
                        ProgressCallbackPercentFirst progress, void* user,
                        const unsigned char* cancel) {
  if (!outW || !outH) return false;
  const CylinderGeometry g(width, height, hfov);
  if (!strip) {
    // k is strip pixels per radian, 1.2 times the photo's density; for 1000 x 500 at 90 degrees k
    // is about 703 and the strip about 1104 x 652.
    const double k = 1.2 * std::sqrt(static_cast<double>(width) * height / (g.hfov * g.vfov));
    *outW = roundHalfAway(k * g.hfov);
    *outH = roundHalfAway(k * g.vfov);
    return true;
  }
  cancel = cancelOrNever(cancel);
  // The second call uses whatever size it is given, not necessarily the one the first call
  // suggested.
  const int w = *outW;
  const int h = *outH;
  const std::vector<StripColumn> columns = stripColumns(g, width, w);
  const size_t stride = static_cast<size_t>(width) * 3;
  for (int i = 0; i < h; ++i) {
    const double t = stripRowTangent(g, i, h);
    unsigned char* row = strip + static_cast<size_t>(i) * w * 3;
    for (int j = 0; j < w; ++j) {
      unsigned char* px = row + static_cast<size_t>(j) * 3;
      const StripColumn& col = columns[j];
      int wy1 = 0;
      const int iy = stripSourceRow(col, t, height, &wy1);
      if (iy < 0) {
        px[0] = px[1] = px[2] = 0;
        continue;
      }
      const int wy0 = 1024 - wy1;
      // The range tests ensure column ix + 1 and row iy + 1 exist, so all four neighbours are
      // inside the photo.
      const unsigned char* tl = photo + iy * stride + static_cast<size_t>(col.ix) * 3;
      const unsigned char* bl = tl + stride;
      for (int ch = 0; ch < 3; ++ch) {
        // The weights multiply to 2^20 in total, so the shift by 20 divides them out; the largest
        // sum, 255 * 2^20, fits an int.
        px[ch] = static_cast<unsigned char>((tl[ch] * col.wx0 * wy0 + tl[3 + ch] * col.wx1 * wy0 +
                                             bl[ch] * col.wx0 * wy1 + bl[3 + ch] * col.wx1 * wy1) >>
                                            20);
      }
    }
    // A strip of one row has no span to divide by: it is complete at once.
    if (progress) progress(h > 1 ? static_cast<int>(100L * i / (h - 1)) : 100, user);
    // A cancel stops after the current row and makes the call return false, leaving later rows
    // unwritten.
    if (isCancelled(cancel)) break;
  }
  return !isCancelled(cancel);
}

// Marks with 255 the strip pixels unwrapPhoto_STCRyn samples and with 0 those it leaves black,
// given the same sizes; mask holds outW * outH bytes.
void getUnwrapMask_STCRyn(int width, int height, double hfov, int outW, int outH,
                          unsigned char* mask) {
  if (!mask || outW <= 0 || outH <= 0) return;
  const CylinderGeometry g(width, height, hfov);
  const std::vector<StripColumn> columns = stripColumns(g, width, outW);
  for (int i = 0; i < outH; ++i) {
    const double t = stripRowTangent(g, i, outH);
    unsigned char* row = mask + static_cast<size_t>(i) * outW;
    for (int j = 0; j < outW; ++j) {
      int wy1 = 0;
      row[j] = stripSourceRow(columns[j], t, height, &wy1) < 0 ? 0 : 255;
    }
  }
}

void equalizeHistogram_STCRyn(unsigned char* picture, const unsigned char* mask, int width,
                              int height, int /*unused*/) {
  if (!picture || width <= 0 || height <= 0) return;
  const size_t pixels = static_cast<size_t>(width) * height;
  for (int c = 0; c < 3; ++c) {
    Histogram hist{};
    uint64_t n = 0;
    for (size_t i = 0; i < pixels; ++i) {
      // Only unmasked pixels (mask non-zero, or no mask) shape the histogram, but the stretch
      // below applies to every pixel.
      if (mask && !mask[i]) continue;
      ++hist[picture[i * 3 + c]];
      ++n;
    }
    Histogram cum{};
    uint64_t sum = 0;
    for (int l = 0; l < 256; ++l) cum[l] = sum += hist[l];
    int lo = 0;
    while (lo < 255 && !(cum[lo] >= 0.005 * n)) ++lo;
    int hi = 255;
    while (hi > 0 && !(cum[hi] <= 0.995 * n)) --hi;
    // Nearly every pixel at one level: there is nothing to stretch.
    if (hi <= lo) continue;
    unsigned char map[256];
    // A linear stretch of lo..hi onto 0..255 with integer division: for lo 20 and hi 220, level
    // 120 becomes 127.
    for (int v = 0; v < 256; ++v) map[v] = static_cast<unsigned char>(std::clamp((v - lo) * 255 / (hi - lo), 0, 255));
    for (size_t i = 0; i < pixels; ++i) picture[i * 3 + c] = map[picture[i * 3 + c]];
  }
}

void matchHistogram_STCRyn(const unsigned char* picture, const unsigned char* reference, int width,
                           int height, unsigned char* colourTables) {
  if (!colourTables) return;
  // Missing pictures or a non-positive size count as no pixels, and all three tables then end up
  // zero.
  const size_t pixels =
      width > 0 && height > 0 && picture && reference ? static_cast<size_t>(width) * height : 0;
  for (int c = 0; c < 3; ++c) {
    Histogram histP{}, histQ{};
    for (size_t i = 0; i < pixels; ++i) {
      ++histP[picture[i * 3 + c]];
      ++histQ[reference[i * 3 + c]];
    }
    const std::array<unsigned, 256> p = normalisedCumulative(histP);
    const std::array<unsigned char, 256> inv = inverseOf(normalisedCumulative(histQ));
    // colourTables holds three 256-entry tables; entry j of channel c sends picture level j to the
    // reference level of the same normalised cumulative rank.
    for (int j = 0; j < 256; ++j) colourTables[c * 256 + j] = inv[p[j]];
  }
  // Agreement is judged on the raw tables, then every channel is smoothed with that one weight.
  const double s = agreement(picture, reference, pixels, colourTables);
  for (int c = 0; c < 3; ++c) smoothTable(colourTables + c * 256, s);
}

// Gives where pixel (x, y) lands in rotateImage_STCRyn's output; at angle 0 it stays (x, y).
void rotatePoint_STCRyn(int x, int y, int width, int height, double angle, int* outX, int* outY) {
  const RotatedFrame frame(width, height, angle);
  const double X = x * frame.cosA + y * frame.sinA;
  const double Y = x * frame.sinA - y * frame.cosA;
  if (outX) *outX = roundHalfAway(X - frame.minX);
  if (outY) *outY = roundHalfAway(frame.maxY - Y);
}

void rotateImage_STCRyn(const unsigned char* picture, int width, int height, int bytesPerPixel,
                        double angle, unsigned char* out, int* outW, int* outH) {
  // The transform is its own inverse, so each output pixel finds its source with the same formula.
  const RotatedFrame frame(width, height, angle);
  if (outW) *outW = frame.outW;
  if (outH) *outH = frame.outH;
  // Sizes are written first, so a null out makes the call a size query.
  if (!out || frame.outW <= 0 || frame.outH <= 0 || bytesPerPixel <= 0) return;
  std::memset(out, 0, static_cast<size_t>(frame.outW) * frame.outH * bytesPerPixel);
  const double maxX = width - 1;
  const double maxY = height - 1;
  for (int r = 0; r < frame.outH; ++r) {
    const double Y = frame.maxY - r;
    const double ySin = Y * frame.sinA;
    const double yCos = Y * frame.cosA;
    unsigned char* row = out + static_cast<size_t>(r) * frame.outW * bytesPerPixel;
    for (int c = 0; c < frame.outW; ++c) {
      const double X = c + frame.minX;
      const double x = X * frame.cosA + ySin;
      const double y = X * frame.sinA - yCos;
      // Only sources strictly inside the first and last row and column are sampled; the rest keep
      // the zero from the clear.
      if (!(x > 0 && x < maxX && y > 0 && y < maxY)) continue;
      const int ix = static_cast<int>(x);
      const int iy = static_cast<int>(y);
      sampleFloatBilinear(picture, width, bytesPerPixel, ix, iy, FloatWeights(x - ix, y - iy),
                          row + static_cast<size_t>(c) * bytesPerPixel);
    }
  }
}

void sharpenImage_STCRyn(const unsigned char* picture, int width, int height, float amount,
                         int threshold, unsigned char* out) {
  if (!picture || !out || width <= 0 || height <= 0) return;
  // Saturate a gain the 64-bit product below cannot hold.
  int64_t k = 0;
  // amount 0 leaves k at 0, so every pixel is copied unchanged; otherwise k is 4096 * (amount +
  // 1), the gain in 4096ths.
  if (amount != 0) {
    const float gain = 4096.0f * (amount + 1.0f);
    // |d| is at most 255, and 255 * 9e15 is about 2.3e18, below the int64 limit.
    constexpr float kLimit = 9.0e15f;
    if (std::isnan(gain)) {
      k = 0;
    } else {
      k = static_cast<int64_t>(std::clamp(gain, -kLimit, kLimit));
    }
  }
  const size_t stride = static_cast<size_t>(width) * 3;
  // The last row has no row below and is copied unchanged at the end; the guard above ensures
  // there is one.
  for (int y = 0; y + 1 < height; ++y) {
    const unsigned char* row = picture + y * stride;
    const unsigned char* next = row + stride;
    unsigned char* dst = out + y * stride;
    for (int x = 0; x < width; ++x) {
      // Down and to the right; the last column pairs with the next row's first pixel.
      const unsigned char* p = row + static_cast<size_t>(x) * 3;
      const unsigned char* n = x + 1 < width ? next + static_cast<size_t>(x + 1) * 3 : next;
      for (int ch = 0; ch < 3; ++ch) {
        int d = n[ch] - p[ch];
        // Differences smaller than threshold count as flat and leave the pixel as it is; with
        // amount 0.5 a difference of 10 adds (10 * 6144) >> 12 = 15.
        if (std::abs(d) < threshold) d = 0;
        const int64_t v = p[ch] + ((d * k) >> 12);
        dst[x * 3 + ch] = static_cast<unsigned char>(std::clamp<int64_t>(v, 0, 255));
      }
    }
  }
  std::memcpy(out + static_cast<size_t>(height - 1) * stride,
              picture + static_cast<size_t>(height - 1) * stride, stride);
}

}  // extern "C"
