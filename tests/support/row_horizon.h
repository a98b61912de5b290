// Where a one-row run puts the true horizon, for rows cut out of a panorama
// with known aims: the tests and the rows' table hold what a run found
// against how its shots were taken. Its turns are written out here on
// purpose rather than taken from the stitcher, so that they check it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "stitcherRyn.h"

namespace rtest {

// A camera ray (left, up, forward) turned into the world by an orientation
// in degrees (roll, then pitch, then yaw), and a world direction turned back
// into the camera.
struct RayTurn {
  double cr, sr, cp, sp, cy, sy;
  explicit RayTurn(const RynOrientation& o) {
    const double d = 3.141592653589793 / 180;
    cr = std::cos(o.roll * d);
    sr = std::sin(o.roll * d);
    cp = std::cos(o.pitch * d);
    sp = std::sin(o.pitch * d);
    cy = std::cos(o.yaw * d);
    sy = std::sin(o.yaw * d);
  }
  void ToWorld(const double in[3], double out[3]) const {
    const double t1 = in[0] * cr + in[1] * sr, t2 = in[1] * cr - in[0] * sr;
    const double u = t2 * cp + in[2] * sp, v = in[2] * cp - t2 * sp;
    out[0] = t1 * cy - v * sy;
    out[1] = u;
    out[2] = v * cy + t1 * sy;
  }
  void ToCamera(const double in[3], double out[3]) const {
    const double t1 = in[0] * cy + in[2] * sy, v = in[2] * cy - in[0] * sy;
    const double t2 = in[1] * cp - v * sp;
    out[0] = t1 * cr - t2 * sr;
    out[1] = t1 * sr + t2 * cr;
    out[2] = v * cp + in[1] * sp;
  }
};

// Where a run puts the true horizon, per 6-degree bin of yaw from picture
// 0's: the bin's middle straight out at the panorama's level is shown by
// the picture whose found yaw is nearest (the blend's seam runs through the
// middle of an overlap); that pixel, seen through the shot's true aim and
// lens, is what truly lies there, and its depth below level is how far
// above level the panorama shows the horizon. Degrees, 60 bins.
//   found, foundFov: what the run found; width: the pictures' width as run;
//   aims, trueFov: how the shots were taken (yaws counted from any start).
inline std::vector<double> HorizonPerBin(const std::vector<RynOrientation>& found, double foundFov, int width,
                                         const std::vector<RynOrientation>& aims, double trueFov) {
  const double d = 3.141592653589793 / 180;
  const double f = width / (2 * std::tan(foundFov * d / 2));
  const double trueF = width / (2 * std::tan(trueFov * d / 2));
  const std::size_t n = std::min(found.size(), aims.size());
  std::vector<double> bins;
  for (int k = 0; k < 60 && n > 0; ++k) {
    const double lon = 6.0 * k + 3;
    std::size_t nearest = 0;
    const auto apart = [&](std::size_t j) { return std::abs(std::remainder(lon - found[j].yaw, 360.0)); };
    for (std::size_t i = 1; i < n; ++i)
      if (apart(i) < apart(nearest)) nearest = i;
    const double straight[3] = {-std::sin(lon * d), 0, std::cos(lon * d)};
    double camera[3];
    RayTurn(found[nearest]).ToCamera(straight, camera);
    const double ray[3] = {f * camera[0] / camera[2], f * camera[1] / camera[2], trueF};
    const double length = std::sqrt(ray[0] * ray[0] + ray[1] * ray[1] + ray[2] * ray[2]);
    const double unit[3] = {ray[0] / length, ray[1] / length, ray[2] / length};
    double truth[3];
    RynOrientation aim = aims[nearest];
    aim.yaw -= aims[0].yaw;
    RayTurn(aim).ToWorld(unit, truth);
    bins.push_back(-std::asin(truth[1]) / d);
  }
  return bins;
}

// The horizon's lowest and highest bin, and its largest step from one bin to
// the next, the turn's last to its first included.
struct HorizonFigures {
  double lowest = 0, highest = 0, largestStep = 0;
  double Worst() const { return std::max(-lowest, highest); }
};

inline HorizonFigures Figures(const std::vector<double>& bins) {
  HorizonFigures out;
  if (bins.empty()) return out;
  out.lowest = out.highest = bins[0];
  for (std::size_t k = 0; k < bins.size(); ++k) {
    out.lowest = std::min(out.lowest, bins[k]);
    out.highest = std::max(out.highest, bins[k]);
    out.largestStep = std::max(out.largestStep, std::abs(bins[(k + 1) % bins.size()] - bins[k]));
  }
  return out;
}

}  // namespace rtest
