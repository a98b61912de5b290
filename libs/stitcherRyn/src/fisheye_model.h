// The fisheye camera model shared by the equidistant and converter-lens
// families: a panorama direction is rotated into the lens frame and turned into
// the angle from the optical axis and the azimuth around it.
#pragma once

#include "frame.h"

#include <cmath>

namespace stitcherRyn {

struct LensRotation {
  double cosYaw, sinYaw, cosPitch, sinPitch, cosRoll, sinRoll;

  LensRotation(double yawDeg, double pitchDeg, double rollDeg)
      : cosYaw(std::cos(degToRad(yawDeg))), sinYaw(std::sin(degToRad(yawDeg))),
        cosPitch(std::cos(degToRad(pitchDeg))), sinPitch(std::sin(degToRad(pitchDeg))),
        cosRoll(std::cos(degToRad(rollDeg))), sinRoll(std::sin(degToRad(rollDeg))) {}
};

struct LensAngles {
  double theta;  // angle from the optical axis, 0..pi
  double alpha;  // azimuth around the axis
};

// a = cos(phi)cos(lambda - yaw), b = cos(phi)sin(lambda - yaw), c = sin(phi).
inline LensAngles lensAngles(double a, double b, double c, const LensRotation& r) {
  const double w = a * r.cosPitch + c * r.sinPitch;
  const double z = c * r.cosPitch - a * r.sinPitch;
  const double u = b * r.cosRoll - z * r.sinRoll;
  const double v = b * r.sinRoll + z * r.cosRoll;
  return {std::atan2(std::sqrt(u * u + v * v), w), std::atan2(v, u)};
}

// Longitude from its cosine and sine (column tables), latitude likewise; the
// yaw comes in through the angle-difference formulas.
inline LensAngles lensAnglesOfTables(double cosLon, double sinLon, double cosPhi, double sinPhi,
                                     const LensRotation& r) {
  const double cosD = cosLon * r.cosYaw + sinLon * r.sinYaw;
  const double sinD = sinLon * r.cosYaw - cosLon * r.sinYaw;
  return lensAngles(cosPhi * cosD, cosPhi * sinD, sinPhi, r);
}

// Longitude and latitude given directly (no per-column tables).
inline LensAngles lensAnglesOf(double lambda, double phi, double yawRad, const LensRotation& r) {
  const double cosPhi = std::cos(phi);
  return lensAngles(cosPhi * std::cos(lambda - yawRad), cosPhi * std::sin(lambda - yawRad),
                    std::sin(phi), r);
}

// Equidistant law: the rim of the circle lies at half the lens field of view.
struct EquidistantRadius {
  double k;  // R * 180 / lensFov
  EquidistantRadius(double radius, double lensFovDeg) : k(radius * 180.0 / lensFovDeg) {}
  double operator()(double theta) const { return theta * 0.6366197723675814 * k; }
};

// Offset of the image point from the circle centre; rows run downwards.
struct PhotoOffset {
  double dx, dy;
};

template <class RadiusLaw>
inline PhotoOffset photoOffset(const LensAngles& la, const RadiusLaw& law) {
  const double rho = law(la.theta);
  return {rho * std::cos(la.alpha), -rho * std::sin(la.alpha)};
}

// Bilinear sample in 1/1024 steps, shared by every warp that works in them:
// Channels interleaved bytes per pixel, the four neighbours of (sx, sy) inside
// the picture (0 <= sx < W-1, 0 <= sy < H-1).
template <int Channels = 3>
inline void sampleBilinear1024(const unsigned char* src, int width, double sx, double sy,
                               unsigned char* out) {
  const int ix = static_cast<int>(sx);
  const int iy = static_cast<int>(sy);
  const int wx = static_cast<int>((sx - ix) * 1024);
  const int wy = static_cast<int>((sy - iy) * 1024);
  const int w00 = (1024 - wx) * (1024 - wy);
  const int w10 = wx * (1024 - wy);
  const int w01 = (1024 - wx) * wy;
  const int w11 = wx * wy;
  const unsigned char* p00 = src + (static_cast<long>(iy) * width + ix) * Channels;
  const unsigned char* p01 = p00 + static_cast<long>(width) * Channels;
  for (int ch = 0; ch < Channels; ++ch) {
    out[ch] = static_cast<unsigned char>((p00[ch] * w00 + p00[Channels + ch] * w10 +
                                          p01[ch] * w01 + p01[Channels + ch] * w11) >>
                                         20);
  }
}

// One pixel of an unwrap's output: the sample, after an opaque alpha byte
// when the output carries one.
inline void storeWarpedSample(const unsigned char* src, int width, double sx, double sy,
                              unsigned char* px, bool withAlpha) {
  if (withAlpha) *px++ = 255;
  sampleBilinear1024(src, width, sx, sy, px);
}

}  // namespace stitcherRyn
