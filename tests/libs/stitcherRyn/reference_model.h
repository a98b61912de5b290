// The lens geometry and the samplers written out with plain trigonometry and
// no tables, so that the library's fast paths are checked against a reading
// of the model that shares none of their code.
#pragma once

#include "stitcherRyn.h"

#include "support/synthetic_images.h"

#include <cmath>
#include <cstddef>

namespace rtest {

inline constexpr double kPiRef = 3.14159265358979323846;

// Where the panorama direction (lambda, phi), in radians, lies for a lens
// turned by yaw, pitch and roll (degrees): theta from the lens axis, alpha
// around it, counter-clockwise from the picture's right.
struct LensAngles {
  double theta, alpha;
};

inline LensAngles lensAngles(double lambda, double phi, double yawDeg, double pitchDeg,
                             double rollDeg) {
  const double yaw = yawDeg * kPiRef / 180, pitch = pitchDeg * kPiRef / 180,
               roll = rollDeg * kPiRef / 180;
  const double a = std::cos(phi) * std::cos(lambda - yaw);
  const double b = std::cos(phi) * std::sin(lambda - yaw);
  const double c = std::sin(phi);
  const double w = a * std::cos(pitch) + c * std::sin(pitch);
  const double z = c * std::cos(pitch) - a * std::sin(pitch);
  const double u = b * std::cos(roll) - z * std::sin(roll);
  const double v = b * std::sin(roll) + z * std::cos(roll);
  return {std::atan2(std::hypot(u, v), w), std::atan2(v, u)};
}

// Floating bilinear sample of a three-byte picture; (sx, sy) and its lower
// right neighbours must lie inside.
inline void bilinearSample(const Image& img, double sx, double sy, double rgb[3]) {
  const int ix = static_cast<int>(sx), iy = static_cast<int>(sy);
  const double fx = sx - ix, fy = sy - iy;
  for (int ch = 0; ch < 3; ++ch) {
    rgb[ch] = img.at(ix, iy)[ch] * (1 - fx) * (1 - fy) + img.at(ix + 1, iy)[ch] * fx * (1 - fy) +
              img.at(ix, iy + 1)[ch] * (1 - fx) * fy + img.at(ix + 1, iy + 1)[ch] * fx * fy;
  }
}

// Reads one byte triple at (u, v) with truncated 1/1024 bilinear weights, as
// the exact warps do; the last column or row of a window is read from one
// neighbour, their corner copied.
inline void fixedBilinearSample(const unsigned char* src, int width, double u, double v,
                                unsigned char* out, bool lastColumn = false,
                                bool lastRow = false) {
  const int iu = static_cast<int>(u);
  const int iv = static_cast<int>(v);
  const int fu = static_cast<int>((u - iu) * 1024);
  const int fv = static_cast<int>((v - iv) * 1024);
  auto p = [&](int x, int y, int ch) { return src[(static_cast<size_t>(y) * width + x) * 3 + ch]; };
  for (int ch = 0; ch < 3; ++ch) {
    int value;
    if (!lastColumn && !lastRow) {
      value = (p(iu, iv, ch) * (1024 - fu) * (1024 - fv) + p(iu + 1, iv, ch) * fu * (1024 - fv) +
               p(iu, iv + 1, ch) * (1024 - fu) * fv + p(iu + 1, iv + 1, ch) * fu * fv) >>
              20;
    } else if (!lastColumn) {
      value = (p(iu, iv, ch) * (1024 - fu) + p(iu + 1, iv, ch) * fu) >> 10;
    } else if (!lastRow) {
      value = (p(iu, iv, ch) * (1024 - fv) + p(iu, iv + 1, ch) * fv) >> 10;
    } else {
      value = p(iu, iv, ch);
    }
    out[ch] = static_cast<unsigned char>(value);
  }
}

// A small circular frame, circle of radius 60 in a 161 x 141 gradient, with
// the size of the panorama its unwrap fills.
struct SmallLens {
  Image src = gradientImage(161, 141);
  double cx = 80, cy = 70, r = 60, fov;
  int panoW = 0, panoH = 0;
  SmallLens(double lensFov, bool converter) : fov(lensFov) {
    (converter ? unwrapFER_STCRyn : unwrapFE_STCRyn)(nullptr, cx, cy, r, src.width, src.height, fov,
                                                     0, 0, 0, nullptr, &panoW, &panoH, nullptr, 0,
                                                     nullptr, nullptr, nullptr);
  }
  size_t pixels() const { return static_cast<size_t>(panoW) * panoH; }
};

// The colour the unwrap of `lens` gives panorama pixel (x, y), or false where
// it leaves the pixel empty: outside the circle, too near the picture's edge
// for a bilinear sample, or further than half the lens field from the lens
// column. radius maps an angle from the axis to pixels from the centre.
template <class Radius>
bool referenceUnwrapSample(const SmallLens& l, Radius radius, double yawDeg, double pitchDeg,
                           double rollDeg, int x, int y, double rgb[3]) {
  const double lambda = 2 * kPiRef * x / l.panoW - kPiRef;
  const double phi = kPiRef / 2 - kPiRef * y / l.panoH;
  const LensAngles a = lensAngles(lambda, phi, yawDeg, pitchDeg, rollDeg);
  const double rho = radius(a.theta);
  const double sx = l.cx + rho * std::cos(a.alpha);
  const double sy = l.cy - rho * std::sin(a.alpha);
  if (std::fabs(rho) >= l.r - 1e-6 || sx <= 1e-6 || sy <= 1e-6 || sx >= l.src.width - 1 - 1e-6 ||
      sy >= l.src.height - 1 - 1e-6)
    return false;
  const double yaw = yawDeg * kPiRef / 180;
  const int lensColumn = static_cast<int>((yaw + kPiRef) * l.panoW / (2 * kPiRef) + 0.5) % l.panoW;
  const int half = static_cast<int>(l.panoW * (l.fov * kPiRef / 180) / (4 * kPiRef) + 0.5);
  const int d = std::abs(x - lensColumn);
  if (d > half && l.panoW - d > half) return false;
  bilinearSample(l.src, sx, sy, rgb);
  return true;
}

}  // namespace rtest
