// Scenes with many sharp corners for matching tests, and circular fisheye
// shots of such a scene seen as a full panorama.
#pragma once

#include "support/synthetic_images.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace rtest {

// Overlapping rectangles of random colours on a soft gradient, mottled. Rectangles that cross the right edge continue at the left, so the
// scene can stand for a full turn of a panorama.
inline Image texturedScene(int w, int h, unsigned seed, int rectangles = 0) {
  Image img(w, h);
  std::mt19937 rng(seed);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      unsigned char* p = img.at(x, y);
      p[0] = static_cast<unsigned char>(60 + 60 * x / std::max(1, w - 1));
      p[1] = static_cast<unsigned char>(80 + 40 * y / std::max(1, h - 1));
      p[2] = 100;
    }
  }
  if (rectangles <= 0) rectangles = w * h / 300;
  std::uniform_int_distribution<int> colour(0, 255);
  std::uniform_int_distribution<int> side(3, std::max(4, std::min(w, h) / 12));
  std::uniform_int_distribution<int> px(0, w - 1), py(0, h - 1);
  for (int r = 0; r < rectangles; ++r) {
    const int x0 = px(rng), y0 = py(rng), rw = side(rng), rh = side(rng);
    const unsigned char c[3] = {static_cast<unsigned char>(colour(rng)),
                                static_cast<unsigned char>(colour(rng)),
                                static_cast<unsigned char>(colour(rng))};
    for (int y = y0; y < std::min(h, y0 + rh); ++y) {
      for (int x = x0; x < x0 + rw; ++x) std::copy(c, c + 3, img.at(x % w, y));
    }
  }
  // Mottling a few pixels across, so that no two corners look quite alike,
  // and a little grain.
  const Image mottle = noiseImage(w, h, seed ^ 0x5bd1e995u, 2, 1);
  std::uniform_int_distribution<int> grain(-3, 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int m = (mottle.at(x, y)[0] - 128) / 2;
      unsigned char* p = img.at(x, y);
      for (int c = 0; c < 3; ++c) p[c] = static_cast<unsigned char>(std::clamp(p[c] + m + grain(rng), 0, 255));
    }
  }
  return img;
}

// A circular fisheye shot of an equirectangular scene (longitude -180..180
// across its width, latitude 90..-90 down its height) taken with the
// equidistant lens model: the circle of the given radius, centred in a
// width x height frame, reaches lensFov / 2 from the axis. The axis points at
// longitude yawDeg on the horizon; outside the circle the frame is black.
inline Image fisheyeShot(const Image& scene, int width, int height, double radius, double lensFov,
                         double yawDeg) {
  constexpr double pi = 3.14159265358979323846;
  Image out(width, height, 3, 0);
  const double cx = width / 2.0, cy = height / 2.0;
  const double perRadian = radius / (lensFov / 2 * pi / 180);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double dx = x - cx, dy = y - cy;
      const double r = std::sqrt(dx * dx + dy * dy);
      if (r > radius) continue;
      const double theta = r / perRadian;
      const double alpha = std::atan2(-dy, dx);
      // Axis along a, right along b, up along c.
      const double a = std::cos(theta);
      const double b = std::sin(theta) * std::cos(alpha);
      const double c = std::sin(theta) * std::sin(alpha);
      const double lon = yawDeg * pi / 180 + std::atan2(b, a);
      const double lat = std::asin(std::clamp(c, -1.0, 1.0));
      double u = (lon / (2 * pi) + 0.5) * scene.width;
      u -= std::floor(u / scene.width) * scene.width;
      const int sx = std::min(scene.width - 1, static_cast<int>(u));
      const int sy = std::clamp(static_cast<int>((0.5 - lat / pi) * scene.height), 0, scene.height - 1);
      std::copy(scene.at(sx, sy), scene.at(sx, sy) + 3, out.at(x, y));
    }
  }
  return out;
}

}  // namespace rtest
