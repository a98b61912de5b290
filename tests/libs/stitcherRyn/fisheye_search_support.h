// Matched points for the fisheye searches, made with the exact projection so
// that a search has a known answer to find.
#pragma once

#include "stitcherRyn.h"

#include "support/progress_recorder.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ftest {

struct Lens {
  double cx = 760, cy = 505, r = 740;
  int width = 1520, height = 1010;
};

using Points = std::vector<double>;  // (x, y) pairs in source pixels

// Panorama directions (longitude, latitude in degrees) as seen in one picture.
inline Points photoPoints(const Lens& lens, bool converter, double fov, const RynOrientation& o,
                          const Points& directions) {
  Points out(directions.size());
  (converter ? panoToPhotoPointsFER_STCRyn : panoToPhotoPoints_STCRyn)(
      lens.cx, lens.cy, lens.r, lens.width, lens.height, fov, o.yaw, o.pitch, o.roll,
      directions.data(), static_cast<int>(directions.size() / 2), out.data(), 0);
  return out;
}

inline bool insideCircle(const Lens& lens, const Points& p, size_t i, double margin) {
  return std::hypot(p[2 * i] - lens.cx, p[2 * i + 1] - lens.cy) < lens.r - margin;
}

// Directions in [lonFrom, lonTo] x [latFrom, latTo] seen well inside both
// pictures, at most `count` of them, spread over a grid.
inline Points sharedDirections(const Lens& lens, bool converter, double fov,
                               const RynOrientation& a, const RynOrientation& b, double lonFrom,
                               double lonTo, double latFrom, double latTo, int count) {
  Points grid;
  const int steps = 60;
  for (int i = 0; i <= steps; ++i) {
    for (int j = 0; j <= steps; ++j) {
      grid.push_back(lonFrom + (lonTo - lonFrom) * i / steps);
      grid.push_back(latFrom + (latTo - latFrom) * j / steps);
    }
  }
  const Points pa = photoPoints(lens, converter, fov, a, grid);
  const Points pb = photoPoints(lens, converter, fov, b, grid);
  Points kept;
  for (size_t i = 0; i < grid.size() / 2; ++i) {
    if (insideCircle(lens, pa, i, 2) && insideCircle(lens, pb, i, 2)) {
      kept.push_back(grid[2 * i]);
      kept.push_back(grid[2 * i + 1]);
    }
  }
  // Thin out evenly to the wanted number.
  Points out;
  const size_t n = kept.size() / 2;
  const size_t want = std::min(n, static_cast<size_t>(count));
  for (size_t k = 0; k < want; ++k) {
    const size_t i = k * n / want;
    out.push_back(kept[2 * i]);
    out.push_back(kept[2 * i + 1]);
  }
  return out;
}

inline int count(const Points& p) { return static_cast<int>(p.size() / 2); }

using ProgressLog = rtest::ProgressRecorder;

}  // namespace ftest

