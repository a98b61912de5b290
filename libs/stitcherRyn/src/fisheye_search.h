// Shared pieces of the fisheye parameter searches: rays of matched points,
// placing them by an orientation, searched ranges, and the innermost loop that
// scores every yaw of a range against fixed reference rays.
#pragma once

#include "converter_lens.h"
#include "converter_lens_table.h"
#include "frame.h"

#include <cmath>
#include <vector>

namespace stitcherRyn {

inline constexpr double kDegToRadSearch = 0.017453292519943295;
inline constexpr double kRadToDegSearch = 57.29577951308232;

// Unit ray of a picture point: x to the right of the picture, y up, z along
// the lens axis. Stored as three arrays so the yaw loop reads them in order.
struct Rays {
  std::vector<double> x, y, z;
  void resize(size_t n) {
    x.resize(n);
    y.resize(n);
    z.resize(n);
  }
  size_t size() const { return x.size(); }
};

struct SinCos {
  double c, s;
};

inline SinCos sinCosOf(double a) { return {std::cos(a), std::sin(a)}; }

// The equidistant law run backwards: the rim of the circle lies at half the
// field of view (fov in radians).
struct EquidistantRays {
  double cx, cy, scale;
  EquidistantRays(double centreX, double centreY, double radius, double fov)
      : cx(centreX), cy(centreY), scale(radius * kPi / fov) {}
  void operator()(double px, double py, double& x, double& y, double& z) const {
    const double dx = (px - cx) / scale;
    const double dy = -(py - cy) / scale;
    const double rho = std::sqrt(dx * dx + dy * dy);
    const double alpha = rho == 0 ? 0.0 : std::atan2(dy, dx);
    const double theta = rho * kPi / 2;
    const double st = std::sin(theta);
    x = std::cos(alpha) * st;
    y = std::sin(alpha) * st;
    z = std::cos(theta);
  }
};

// The converter-lens law run backwards through the inverse table.
struct ConverterRays {
  double cx, cy, scale;
  ConverterRays(double centreX, double centreY, double radius, double fov)
      : cx(centreX), cy(centreY),
        scale(radius * kConverterLens.at90() / kConverterLens.atHalfFovRad(fov)) {}
  void operator()(double px, double py, double& x, double& y, double& z) const {
    const double dx = (px - cx) / scale;
    const double dy = -(py - cy) / scale;
    const double q = std::sqrt(dx * dx + dy * dy);
    const double alpha = q == 0 ? 0.0 : std::atan2(dy, dx);
    const double theta = converterLensAngle(q);
    const double st = std::sin(theta);
    x = std::cos(alpha) * st;
    y = std::sin(alpha) * st;
    z = std::cos(theta);
  }
};

// Rays of count (x, y) points, appended at offset `at` of out.
template <class RayLaw>
void raysOf(const RayLaw& law, const double* points, int count, Rays& out, size_t at = 0) {
  for (int i = 0; i < count; ++i) {
    law(points[2 * i], points[2 * i + 1], out.x[at + i], out.y[at + i], out.z[at + i]);
  }
}

// Placing a ray by an orientation, one turn at a time: roll about the lens
// axis, then pitch, then yaw. Together they invert the camera model of the
// unwraps, so an orientation found from rays is used unchanged there.
inline void rollRays(const Rays& in, SinCos roll, Rays& out, size_t from = 0,
                     size_t to = static_cast<size_t>(-1)) {
  if (to > in.size()) to = in.size();
  for (size_t i = from; i < to; ++i) {
    const double x = in.x[i], y = in.y[i];
    out.x[i] = x * roll.c + y * roll.s;
    out.y[i] = y * roll.c - x * roll.s;
    out.z[i] = in.z[i];
  }
}

inline void pitchRays(const Rays& in, SinCos pitch, Rays& out, size_t from = 0,
                      size_t to = static_cast<size_t>(-1)) {
  if (to > in.size()) to = in.size();
  for (size_t i = from; i < to; ++i) {
    const double y = in.y[i], z = in.z[i];
    out.x[i] = in.x[i];
    out.y[i] = y * pitch.c + z * pitch.s;
    out.z[i] = z * pitch.c - y * pitch.s;
  }
}

inline void yawRays(const Rays& in, SinCos yaw, Rays& out, size_t from = 0,
                    size_t to = static_cast<size_t>(-1)) {
  if (to > in.size()) to = in.size();
  for (size_t i = from; i < to; ++i) {
    const double x = in.x[i], z = in.z[i];
    out.x[i] = x * yaw.c + z * yaw.s;
    out.y[i] = in.y[i];
    out.z[i] = z * yaw.c - x * yaw.s;
  }
}

inline void placeRays(const Rays& in, SinCos yaw, SinCos pitch, SinCos roll, Rays& out,
                      size_t from = 0, size_t to = static_cast<size_t>(-1)) {
  rollRays(in, roll, out, from, to);
  pitchRays(out, pitch, out, from, to);
  yawRays(out, yaw, out, from, to);
}

// Squared distance of two placed rays, the pair error: between 0 and 4.
inline double pairError(double ax, double ay, double az, double bx, double by, double bz) {
  const double dx = ax - bx, dy = ay - by, dz = az - bz;
  return dx * dx + dy * dy + dz * dz;
}

// Running sum of pair errors of rays a[i] against b[i], i in [from, to),
// added to start in order.
inline double sumPairErrors(const Rays& a, const Rays& b, size_t from, size_t to,
                            double start = 0.0) {
  double sum = start;
  for (size_t i = from; i < to; ++i) {
    sum += pairError(a.x[i], a.y[i], a.z[i], b.x[i], b.y[i], b.z[i]);
  }
  return sum;
}

// For each yaw k of a list, the running sum over pairs i of the error between
// candidate ray i turned by that yaw and reference ray i, added to start:
//   errors[k] = start + e(0) + e(1) + ...
// Every yaw sums its pairs in the same order as a plain loop would, so the
// results are the same to the bit; the yaws are only done side by side.
void yawErrors(const Rays& candidates, size_t from, size_t to, const Rays& references,
               size_t refFrom, const SinCos* yaws, int yawCount, double start,
               double* errors);

// The same on two-lane registers only, whatever the processor offers.
void yawErrorsPortable(const Rays& candidates, size_t from, size_t to, const Rays& references,
                       size_t refFrom, const SinCos* yaws, int yawCount, double start,
                       double* errors);

// Values of one searched parameter (radians) and their sines and cosines.
struct AngleValues {
  std::vector<double> value;
  std::vector<SinCos> sc;
  int size() const { return static_cast<int>(value.size()); }
  void fill() {
    sc.resize(value.size());
    for (size_t k = 0; k < value.size(); ++k) sc[k] = sinCosOf(value[k]);
  }
};

// A range in degrees as the exports write it, converted to radians number by number.
inline RynSearchRange rangeInRadians(double first, double bound, double step) {
  return {first * kDegToRadSearch, bound * kDegToRadSearch, step * kDegToRadSearch};
}

// round((bound - first) / step) + 1 values, both ends included, each the
// previous plus the step.
inline AngleValues angleRangeByAddition(const RynSearchRange& r) {
  AngleValues v;
  const int n = roundHalfAway((r.bound - r.first) / r.step) + 1;
  double a = r.first;
  for (int k = 0; k < n; ++k) {
    v.value.push_back(a);
    a += r.step;
  }
  v.fill();
  return v;
}

// The same count, each value first + k * step.
inline AngleValues angleRangeByIndex(const RynSearchRange& r) {
  AngleValues v;
  const int n = roundHalfAway((r.bound - r.first) / r.step) + 1;
  for (int k = 0; k < n; ++k) v.value.push_back(r.first + k * r.step);
  v.fill();
  return v;
}

// Field-of-view values: first, then each the previous plus the step, while
// below the bound (or not above it, with boundIncluded).
inline std::vector<double> fovValues(const RynSearchRange& r, bool boundIncluded = false) {
  std::vector<double> v;
  for (double f = r.first; boundIncluded ? f <= r.bound : f < r.bound; f += r.step) {
    v.push_back(f);
  }
  return v;
}

}  // namespace stitcherRyn
