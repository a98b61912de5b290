// Single-shot panoramic optics: the ring a mirror or panoramic lens images is
// unwrapped into a strip, one column per direction around the ring and one row
// per radius of the optic's profile; the vertical crop tells which rows of that
// strip hold the scene.
#include "float_bilinear.h"
#include "frame.h"

#include <cmath>
#include <vector>

namespace stitcherRyn {
namespace {

struct AnnularOptic {
  double verticalExtentDeg;  // scene height the strip spans, sets its aspect
  double heightFactor;       // strip rows per pixel of ring radius
  double c0, c1, c2, c3;     // radius profile, a fraction of R per row fraction t
  bool usefulAtTop;          // where the fixed crop keeps the rows
  double cropExtentDeg;
  bool searchUpward;         // automatic crop: from the last row up (sets bottom), else from row 0 down (sets top)
  int darkThreshold;
  double limitFraction;
};

constexpr AnnularOptic kOptics[] = {
    {132, 1, 1, -1, 0, 0, true, 107, true, 10, 0.1},
    {135, 1.09577, 0.9794, -0.5794, -0.4002, 0, true, 102, true, 20, 0.05},
    {130, 1, 1, -1, 0, 0, true, 100, true, 20, 0.1},
    {69, 1, 0.4059, 0.4208, -0.1508, 0.3183, false, 66, false, 25, 0.1},
    {106, 1.5, 1.001, -1.328, 0.4245, -0.07552, true, 84, false, 25, 0.1},
    {84, 1.15, 0.2474, 0.6468, 0.02343, 0.08608, false, 84, false, 20, 0.1},
};

const AnnularOptic* opticOf(int kind) {
  if (kind < 0 || kind >= static_cast<int>(std::size(kOptics))) return nullptr;
  return &kOptics[kind];
}

// Neighbours outside the picture read as black. Only samples near the picture's
// edge come here; the profiles of some optics reach slightly beyond R, so this
// is decided per sample rather than once per ring.
unsigned char edgeSample(const unsigned char* src, int width, int height, int ix, int iy, int ch,
                         const FloatWeights& w) {
  auto at = [&](int x, int y) -> int {
    if (x < 0 || x >= width || y < 0 || y >= height) return 0;
    return src[(static_cast<long>(y) * width + x) * 3 + ch];
  };
  return w.mix(at(ix, iy), at(ix + 1, iy), at(ix, iy + 1), at(ix + 1, iy + 1));
}

void unwrapRing(const AnnularOptic& optic, const unsigned char* source, int width, int height,
                double cx, double cy, double radius, double startAngle, unsigned char* out,
                int outW, int outH, ProgressCallback progress, void* user,
                const unsigned char* cancel) {
  if (outW <= 0 || outH <= 0) return;
  std::vector<double> ringCos(outW), ringNegSin(outW);
  for (int j = 0; j < outW; ++j) {
    double a = j * 360.0 / outW + startAngle;
    while (a > 360) a -= 360;
    while (a < 0) a += 360;
    ringCos[j] = radius * std::cos(degToRad(a));
    ringNegSin[j] = -radius * std::sin(degToRad(a));
  }

  for (int i = 0; i < outH; ++i) {
    const double t = static_cast<double>(i) / outH;
    const double rho = ((optic.c3 * t + optic.c2) * t + optic.c1) * t + optic.c0;
    unsigned char* row = out + static_cast<size_t>(i) * outW * 3;
    for (int j = 0; j < outW; ++j) {
      const double x = rho * ringCos[j] + cx;
      const double y = rho * ringNegSin[j] + cy;
      unsigned char* px = row + static_cast<size_t>(j) * 3;
      const double fx0 = std::floor(x);
      const double fy0 = std::floor(y);
      // Far outside (or not a number): all four neighbours are black.
      if (!(fx0 >= -1 && fx0 < width && fy0 >= -1 && fy0 < height)) {
        px[0] = px[1] = px[2] = 0;
        continue;
      }
      const int ix = static_cast<int>(fx0);
      const int iy = static_cast<int>(fy0);
      const FloatWeights w(x - ix, y - iy);
      if (ix >= 0 && ix < width - 1 && iy >= 0 && iy < height - 1) {
        sampleFloatBilinear(source, width, 3, ix, iy, w, px);
      } else {
        for (int ch = 0; ch < 3; ++ch) px[ch] = edgeSample(source, width, height, ix, iy, ch, w);
      }
    }
    if (progress) progress(user, static_cast<int>(100L * (i + 1) / outH));
    if (isCancelled(cancel)) break;
  }
}

}  // namespace
}  // namespace stitcherRyn

using namespace stitcherRyn;

extern "C" {

bool unwrap_STCRyn(int opticKind, const unsigned char* source, int width, int height, double cx,
                   double cy, double radius, double startAngle, unsigned char* out, int* outW,
                   int* outH, ProgressCallback progress, void* user, const unsigned char* cancel) {
  const AnnularOptic* optic = opticOf(opticKind);
  if (!optic || !outW || !outH) return false;
  if (!out) {
    *outH = truncToInt(radius * optic->heightFactor);
    *outW = truncToInt(*outH * 360.0 / optic->verticalExtentDeg);
    return true;
  }
  // A stopped unwrap still answers true: the caller tells a cancel by its own flag.
  unwrapRing(*optic, source, width, height, cx, cy, radius, startAngle, out, *outW, *outH,
             progress, user, cancelOrNever(cancel));
  return true;
}

void getVerticalCrop_STCRyn(int opticKind, const unsigned char* strip, int width, int height,
                            int fixed, int* top, int* bottom) {
  int first = 0;
  int last = height - 1;
  const AnnularOptic* optic = opticOf(opticKind);
  if (optic && flagSet(fixed)) {
    const double usefulRows = width * optic->cropExtentDeg / 360.0;
    if (optic->usefulAtTop) {
      last = truncToInt(usefulRows - 1);
      if (last >= height) last = height - 1;
    } else {
      first = truncToInt(height - usefulRows);
      if (first < 0) first = 0;
    }
  } else if (optic && strip && width > 0 && height > 0) {
    std::vector<long> darkPerRow(height, 0);
    long total = 0;
    const int threshold = optic->darkThreshold;
    for (int y = 0; y < height; ++y) {
      const unsigned char* p = strip + static_cast<size_t>(y) * width * 3;
      long dark = 0;
      for (int x = 0; x < width; ++x, p += 3) {
        if (p[0] <= threshold && p[1] <= threshold && p[2] <= threshold) ++dark;
      }
      darkPerRow[y] = dark;
      total += dark;
    }
    const int avg = truncToInt((total * 100.0 / (static_cast<double>(width) * height)) * width * 0.01);
    const int limit = truncToInt(avg - avg * (1 - optic->limitFraction));
    if (optic->searchUpward) {
      for (int y = height - 1; y >= 0; --y) {
        if (darkPerRow[y] <= limit) {
          last = y;
          break;
        }
      }
    } else {
      for (int y = 0; y < height; ++y) {
        if (darkPerRow[y] <= limit) {
          first = y;
          break;
        }
      }
    }
  }
  if (top) *top = first;
  if (bottom) *bottom = last;
}

}  // extern "C"
