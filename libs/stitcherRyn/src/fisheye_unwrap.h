// The exact fisheye warp and row-range estimate, generic over the radius law so
// the equidistant and converter-lens families run the same loops.
#pragma once

#include "fisheye_model.h"

#include <cstring>
#include <vector>

namespace stitcherRyn {

struct FisheyeLens {
  double cx, cy, radius;
  int width, height;
  double lensFovDeg;
};

// Columns within half the lens field of view of the lens column, on a panorama
// of panoW columns whose middle column looks along longitude 0.
struct LensColumnWindow {
  int column;     // panorama column the lens axis points at
  int halfWidth;  // columns either side of it that the lens can reach

  LensColumnWindow(int panoW, double yawDeg, double lensFovDeg) {
    const double yaw = degToRad(yawDeg);
    column = roundHalfAway((yaw + kPi) * panoW / (2.0 * kPi));
    if (column < 0) {
      column += panoW;
    } else if (column >= panoW) {
      column -= panoW;
    }
    halfWidth = roundHalfAway(panoW * degToRad(lensFovDeg) / (4.0 * kPi));
  }

  bool outside(int x, int panoW) const {
    const int d = x > column ? x - column : column - x;
    return d > halfWidth && panoW - d > halfWidth;
  }
};

// Warps the picture into rows [y0, y1) and columns [x0, x1) of a Wp x Hp panorama.
// The output and mask hold rows y0..y1-1 only, each the full panorama width.
template <class RadiusLaw>
bool unwrapFisheyeWindow(const unsigned char* source, const FisheyeLens& lens, const RadiusLaw& law,
                         double yawDeg, double pitchDeg, double rollDeg, unsigned char* output,
                         int panoW, int panoH, int x0, int x1, int y0, int y1, unsigned char* mask,
                         bool withAlpha, ProgressCallback progress, void* user,
                         const unsigned char* cancel) {
  cancel = cancelOrNever(cancel);
  const int bpp = withAlpha ? 4 : 3;
  const long rows = y1 > y0 ? y1 - y0 : 0;

  std::vector<double> sinLon(panoW > 0 ? panoW : 0), cosLon(panoW > 0 ? panoW : 0);
  for (int x = 0; x < panoW; ++x) {
    const double lambda = 2.0 * kPi * x / panoW - kPi;
    sinLon[x] = std::sin(lambda);
    cosLon[x] = std::cos(lambda);
  }

  const LensColumnWindow window(panoW, yawDeg, lens.lensFovDeg);

  if (mask) std::memset(mask, 0, static_cast<size_t>(rows) * panoW);
  std::memset(output, 0, static_cast<size_t>(rows) * bpp * panoW);

  const LensRotation rot(yawDeg, pitchDeg, rollDeg);
  const double r2 = lens.radius * lens.radius;
  const double maxX = lens.width - 1;
  const double maxY = lens.height - 1;

  for (int y = y0; y < y1; ++y) {
    if (isCancelled(cancel)) break;
    const double phi = kPi / 2.0 - kPi * y / panoH;
    const double sinPhi = std::sin(phi);
    const double cosPhi = std::cos(phi);
    unsigned char* outRow = output + static_cast<size_t>(y - y0) * bpp * panoW;
    unsigned char* maskRow = mask ? mask + static_cast<size_t>(y - y0) * panoW : nullptr;

    for (int x = x0; x < x1; ++x) {
      if (window.outside(x, panoW)) continue;

      const LensAngles la = lensAnglesOfTables(cosLon[x], sinLon[x], cosPhi, sinPhi, rot);
      const PhotoOffset off = photoOffset(la, law);
      if (!(off.dx * off.dx + off.dy * off.dy < r2)) continue;

      const double sx = lens.cx + off.dx;
      const double sy = lens.cy + off.dy;
      if (!(sx > 0 && sx < maxX && sy > 0 && sy < maxY)) continue;

      storeWarpedSample(source, lens.width, sx, sy, outRow + static_cast<size_t>(bpp) * x,
                        withAlpha);
      if (maskRow) maskRow[x] = 255;
    }
    if (progress) progress(user, static_cast<int>((static_cast<long>(y - y0) + 1) * 100 / rows));
  }
  return !isCancelled(cancel);
}

// First covered row and the row after the last one, in hundredths of the
// panorama height, from a coarse 200 x 100 grid of directions.
template <class RadiusLaw>
void fisheyeRowRange(const FisheyeLens& lens, const RadiusLaw& law, double yawDeg,
                     double pitchDeg, double rollDeg, int* first, int* last) {
  const LensRotation rot(yawDeg, pitchDeg, rollDeg);
  const double yaw = degToRad(yawDeg);
  const double r2 = lens.radius * lens.radius;
  int lo = 99;
  int hi = 0;
  for (int i = 0; i < 200; ++i) {
    const double lambda = i * kPi / 100.0 - kPi;
    for (int j = 0; j < 100; ++j) {
      const double phi = kPi / 2.0 - j * kPi / 100.0;
      const PhotoOffset off = photoOffset(lensAnglesOf(lambda, phi, yaw, rot), law);
      if (!(off.dx * off.dx + off.dy * off.dy < r2)) continue;
      const int px = roundHalfAway(lens.cx + off.dx);
      const int py = roundHalfAway(lens.cy + off.dy);
      if (px < 0 || px >= lens.width || py < 0 || py >= lens.height) continue;
      if (j < lo) lo = j;
      if (j > hi) hi = j;
    }
  }
  *first = lo;
  *last = hi + 1;
}

// Panorama directions (longitude, latitude in degrees) to unrounded picture
// positions; in and out may be the same array.
template <class RadiusLaw>
void fisheyePanoToPhoto(const FisheyeLens& lens, const RadiusLaw& law, double yawDeg,
                        double pitchDeg, double rollDeg, const double* in, int count,
                        double* out) {
  const LensRotation rot(yawDeg, pitchDeg, rollDeg);
  const double yaw = degToRad(yawDeg);
  for (int i = 0; i < count; ++i) {
    const double lambda = degToRad(in[2 * i]);
    const double phi = degToRad(in[2 * i + 1]);
    const PhotoOffset off = photoOffset(lensAnglesOf(lambda, phi, yaw, rot), law);
    out[2 * i] = lens.cx + off.dx;
    out[2 * i + 1] = lens.cy + off.dy;
  }
}

}  // namespace stitcherRyn
