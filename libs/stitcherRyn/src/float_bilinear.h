// Bilinear sample with floating-point weights and a truncated result, used by
// the annular unwrap and the picture rotation (the warps that do not work in
// 1/1024 steps).
#pragma once

#include <cmath>

namespace stitcherRyn {

// Weights of the four neighbours of a position whose fractions are fx, fy.
struct FloatWeights {
  double w00, w10, w01, w11;
  FloatWeights(double fx, double fy)
      : w00((1 - fx) * (1 - fy)), w10(fx * (1 - fy)), w01((1 - fx) * fy), w11(fx * fy) {}
  unsigned char mix(int tl, int tr, int bl, int br) const {
    return static_cast<unsigned char>(static_cast<int>(w00 * tl + w10 * tr + w01 * bl + w11 * br));
  }
};

// Samples channel-interleaved pixels at (x, y); the four neighbours must lie
// inside the picture.
inline void sampleFloatBilinear(const unsigned char* src, int width, int channels, int ix, int iy,
                                const FloatWeights& w, unsigned char* out) {
  const unsigned char* p00 = src + (static_cast<long>(iy) * width + ix) * channels;
  const unsigned char* p01 = p00 + static_cast<long>(width) * channels;
  for (int ch = 0; ch < channels; ++ch) {
    out[ch] = w.mix(p00[ch], p00[channels + ch], p01[ch], p01[channels + ch]);
  }
}

}  // namespace stitcherRyn
