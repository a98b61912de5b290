// Ordinary photographs with known orientations, cut out of a synthetic
// equirectangular scene, and matched points made with the library's own
// point mappings: inputs whose right answers the tests know.
#pragma once

#include "stitcherRyn.h"

#include "support/synthetic_images.h"

#include <cmath>
#include <vector>

namespace rtest {

inline constexpr double kPiD = 3.14159265358979323846;

// A scene panorama: column c has longitude (c + 0.5) * 360 / width - 180,
// row r the latitude 90 - (r + 0.5) * 180 / height. Bilinear, wrapping in
// longitude.
inline void sampleScene(const Image& scene, double lonRad, double latRad, unsigned char out[3]) {
  double u = (lonRad + kPiD) / (2 * kPiD) * scene.width - 0.5;
  double v = (kPiD / 2 - latRad) / kPiD * scene.height - 0.5;
  v = std::fmin(std::fmax(v, 0.0), scene.height - 1.0);
  const int x0 = static_cast<int>(std::floor(u));
  const int y0 = static_cast<int>(std::floor(v));
  const double fx = u - x0;
  const double fy = v - y0;
  const int y1 = y0 + 1 < scene.height ? y0 + 1 : y0;
  const auto col = [&](int x) { return ((x % scene.width) + scene.width) % scene.width; };
  const unsigned char* p00 = scene.at(col(x0), y0);
  const unsigned char* p10 = scene.at(col(x0 + 1), y0);
  const unsigned char* p01 = scene.at(col(x0), y1);
  const unsigned char* p11 = scene.at(col(x0 + 1), y1);
  for (int c = 0; c < 3; ++c) {
    const double top = p00[c] * (1 - fx) + p10[c] * fx;
    const double bottom = p01[c] * (1 - fx) + p11[c] * fx;
    out[c] = static_cast<unsigned char>(std::lround(top * (1 - fy) + bottom * fy));
  }
}

// The photograph a camera with the given lens and orientation takes of the scene.
inline Image cutPicture(const Image& scene, int W, int H, double hfov, const RynOrientation& o) {
  Image pic(W, H);
  std::vector<double> px(static_cast<size_t>(W) * 2), dir(static_cast<size_t>(W) * 2);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      px[2 * x] = x;
      px[2 * x + 1] = y;
    }
    photoORToUnwrapPoints_STCRyn(W, H, hfov, o.yaw, o.pitch, o.roll, px.data(), 0, dir.data(), W);
    for (int x = 0; x < W; ++x) sampleScene(scene, dir[2 * x], dir[2 * x + 1], pic.at(x, y));
  }
  return pic;
}

// Matched points of picture i (targets) and picture i + 1: a grid over the
// left part of picture i + 1 mapped through the world into picture i, kept
// where it lands well inside it. At most maxPoints pairs.
struct PairPoints {
  std::vector<double> first;   // in picture i
  std::vector<double> second;  // in picture i + 1
  int count() const { return static_cast<int>(first.size() / 2); }
};

inline PairPoints makePairPoints(int W, int H, double hfov, const RynOrientation& a,
                                 const RynOrientation& b, int maxPoints = 50) {
  PairPoints pp;
  for (int gy = 1; gy <= 9 && pp.count() < maxPoints; ++gy) {
    for (int gx = 1; gx <= 12 && pp.count() < maxPoints; ++gx) {
      const double pt[2] = {W * gx / 26.0, H * gy / 10.0};
      double lonLat[2];
      photoORToUnwrapPoints_STCRyn(W, H, hfov, b.yaw, b.pitch, b.roll, pt, 0, lonLat, 1);
      const double deg[2] = {lonLat[0] * 180 / kPiD, lonLat[1] * 180 / kPiD};
      double inA[2];
      unwrapORToPhotoPoints_STCRyn(hfov, a.yaw, a.pitch, a.roll, deg, 1, W, H, inA, 0);
      if (inA[0] < 5 || inA[0] > W - 5 || inA[1] < 5 || inA[1] > H - 5) continue;
      pp.first.insert(pp.first.end(), {inA[0], inA[1]});
      pp.second.insert(pp.second.end(), {pt[0], pt[1]});
    }
  }
  return pp;
}

}  // namespace rtest
