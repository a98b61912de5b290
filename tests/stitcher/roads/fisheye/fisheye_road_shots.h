// Circular fisheye shots cut from an equirectangular panorama, through either
// lens law the stitcher knows (the equidistant fisheye and the converter
// lens's cubic radius), and the way back: where a direction of the panorama
// lands on a shot. With both, a road can place control points where the
// features truly are and hold what a run finds against what the shots were
// made with.
#pragma once

#include <cmath>

#include "support/synthetic_shots.h"

namespace roads {

using rtest::Image;

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180;

enum class Lens { Fisheye, ConverterLens };

// How a shot was taken: the picture, its image circle, the lens and the
// turn of the camera (degrees).
struct ShotGeometry {
  int width = 0, height = 0;
  double cx = 0, cy = 0, radius = 0;
  Lens lens = Lens::Fisheye;
  double lensFov = 180;
  double yaw = 0, pitch = 0, roll = 0;
};

// The converter lens's radius of a ray theta radians off the axis, in units
// of its scale.
inline double ConverterRadius(double theta) { return ((-0.1725 * theta + 0.174) * theta + 0.779) * theta; }

// The ray angle of a converter radius on the rising part of the law (up to
// about 92 degrees); negative when no ray reaches that radius.
inline double ConverterAngle(double radius) {
  double low = 0, high = 92.15 * kDegree;
  if (radius > ConverterRadius(high)) return -1;
  for (int i = 0; i < 60; ++i) {
    const double mid = (low + high) / 2;
    (ConverterRadius(mid) < radius ? low : high) = mid;
  }
  return (low + high) / 2;
}

// Pixels of image radius per unit of the lens law: the rim of the circle
// lies at half the lens field of view.
inline double LensScale(const ShotGeometry& g) {
  if (g.lens == Lens::Fisheye) return g.radius / (g.lensFov / 2 * kDegree);
  return g.radius * ConverterRadius(kPi / 2) / ConverterRadius(g.lensFov / 2 * kDegree);
}

inline double ImageRadius(const ShotGeometry& g, double theta) {
  return LensScale(g) * (g.lens == Lens::Fisheye ? theta : ConverterRadius(theta));
}

inline double RayAngle(const ShotGeometry& g, double rho) {
  const double r = rho / LensScale(g);
  return g.lens == Lens::Fisheye ? r : ConverterAngle(r);
}

inline Image Shot(const Image& pano, const ShotGeometry& g) {
  Image shot(g.width, g.height);
  for (int y = 0; y < g.height; ++y) {
    for (int x = 0; x < g.width; ++x) {
      const double dx = x - g.cx, dy = y - g.cy;
      const double rho = std::sqrt(dx * dx + dy * dy);
      if (rho >= g.radius) continue;
      const double theta = RayAngle(g, rho);
      if (theta < 0) continue;
      const double alpha = std::atan2(-dy, dx);
      double lambda, phi;
      rtest::LensToPanorama(std::sin(theta) * std::cos(alpha), std::sin(theta) * std::sin(alpha), std::cos(theta),
                            g.yaw, g.pitch, g.roll, &lambda, &phi);
      rtest::SamplePanorama(pano, lambda, phi, shot.at(x, y));
    }
  }
  return shot;
}

// Where the panorama's direction (longitude, latitude in degrees) lands on
// the shot, in its pixels: the inverse of the turn that Shot applies.
inline void PanoramaToShot(const ShotGeometry& g, double longitude, double latitude, double* x, double* y) {
  const double lambda = (longitude - g.yaw) * kDegree, phi = latitude * kDegree;
  const double a = std::cos(phi) * std::cos(lambda), b = std::cos(phi) * std::sin(lambda), c = std::sin(phi);
  const double cp = std::cos(g.pitch * kDegree), sp = std::sin(g.pitch * kDegree);
  const double cr = std::cos(g.roll * kDegree), sr = std::sin(g.roll * kDegree);
  const double w = a * cp + c * sp, z = -a * sp + c * cp;
  const double u = b * cr - z * sr, v = b * sr + z * cr;
  const double rho = ImageRadius(g, std::acos(std::fmax(-1.0, std::fmin(1.0, w))));
  const double alpha = std::atan2(v, u);
  *x = g.cx + rho * std::cos(alpha);
  *y = g.cy - rho * std::sin(alpha);
}

// The direction a shot's pixel shows when the shot is read as turned by
// nothing: how the control points window unwraps a shot for its views.
inline void ShotToUnturned(const ShotGeometry& g, double x, double y, double* longitude, double* latitude) {
  const double dx = x - g.cx, dy = y - g.cy;
  const double theta = RayAngle(g, std::sqrt(dx * dx + dy * dy));
  const double alpha = std::atan2(-dy, dx);
  double lambda, phi;
  rtest::LensToPanorama(std::sin(theta) * std::cos(alpha), std::sin(theta) * std::sin(alpha), std::cos(theta), 0, 0,
                        0, &lambda, &phi);
  *longitude = lambda / kDegree;
  *latitude = phi / kDegree;
}

}  // namespace roads
