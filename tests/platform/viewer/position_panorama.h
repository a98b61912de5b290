// Panoramas whose pixels tell their own position, so that a rendered view can
// be read back as "which panorama pixel does this window pixel show".
//
// One coordinate c is encoded per picture: blue and green are two triangle
// waves of c with a period of 512, a quarter period apart (0..255..0), which
// together give c mod 512 to the pixel and stay continuous, so bilinear
// samples remain readable; red is c scaled to 0..255 and tells the period.
// Blue and green are never both 0, so no picture pixel is the black the viewer
// shows where there is no picture.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace vtest {

enum class Axis { Column, Row };

struct BgrPicture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> bgr;
};

inline int triangle(int c) {
  const int m = c % 512;
  return m < 256 ? m : 511 - m;
}

inline BgrPicture positionPanorama(int width, int height, Axis axis) {
  BgrPicture p{width, height, std::vector<unsigned char>(static_cast<size_t>(width) * height * 3)};
  const int extent = axis == Axis::Column ? width : height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int c = axis == Axis::Column ? x : y;
      unsigned char* px = p.bgr.data() + (static_cast<size_t>(y) * width + x) * 3;
      px[0] = static_cast<unsigned char>(triangle(c));
      px[1] = static_cast<unsigned char>(triangle(c + 128));
      px[2] = static_cast<unsigned char>(std::lround(c * 255.0 / (extent - 1)));
    }
  }
  return p;
}

// The coordinate a 0xFFRRGGBB view pixel shows, in panorama pixels with 0 the
// middle of the first pixel; NAN where the view shows no picture.
inline double decodePosition(std::uint32_t pixel, int extent) {
  const int b = pixel & 0xFF;
  const int g = (pixel >> 8) & 0xFF;
  const int r = (pixel >> 16) & 0xFF;
  if (b == 0 && g == 0) return NAN;
  // Green above the middle: blue is rising (c mod 512 below 256).
  const double fine = g >= 128 ? b : 511 - b;
  const double coarse = r * (extent - 1) / 255.0;
  return fine + 512.0 * std::round((coarse - fine) / 512.0);
}

}  // namespace vtest
