// Shots for the circle windows, cut from the moon panorama with a known
// circle and written as lossless files the projects load.
#pragma once

#include "support/synthetic_shots.h"
#include "vcl/Graphics.h"

namespace stitchertest {

// The circle every fisheye shot of these tests is made with.
struct ShotCircle {
  double centerX, centerY, radius;
};
inline constexpr ShotCircle kShotCircle{302, 198, 186};

inline void SaveShot(const rtest::Image& image, const String& path) {
  TBitmap bitmap(image.width, image.height, pf24bit);
  for (int y = 0; y < image.height; ++y) {
    unsigned char* row = bitmap.ScanLine(y);
    for (int x = 0; x < image.width * 3; ++x) row[x] = image.at(0, y)[x];
  }
  bitmap.SaveToFile(path);
}

// A 600 x 400 circular fisheye shot of a 180-degree lens looking at yaw.
inline rtest::Image MoonFisheye(double yaw) {
  return rtest::FisheyeShot(rtest::MoonPanorama(), 600, 400, kShotCircle.centerX, kShotCircle.centerY,
                            kShotCircle.radius, 180, yaw, 0, 0);
}

}  // namespace stitchertest
