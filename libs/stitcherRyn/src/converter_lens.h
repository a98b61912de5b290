// The converter-lens radius law: the image radius grows with a cubic
// polynomial of the ray angle instead of in proportion to it.
#pragma once

#include "frame.h"

namespace stitcherRyn {

struct ConverterLensPolynomial {
  double c1, c2, c3;

  // r(theta), theta in radians.
  double operator()(double theta) const { return ((c3 * theta + c2) * theta + c1) * theta; }

  // r(90 degrees), with (pi/2)^3 and (pi/2)^2 held as constants.
  double at90() const {
    return c1 * (kPi / 2) + c3 * 3.875784585037477 + c2 * 2.4674011002723395;
  }

  // r(lensFov / 2), evaluated from the full field of view in radians.
  double atHalfFovRad(double f) const { return ((c3 * f * 0.125 + c2 * 0.25) * f + c1 * 0.5) * f; }
  double atHalfFov(double lensFovDeg) const { return atHalfFovRad(degToRad(lensFovDeg)); }

  // Pixels per unit of r: the rim of the circle lies at r(lensFov / 2).
  double scale(double radius, double lensFovDeg) const {
    return radius * at90() / atHalfFov(lensFovDeg);
  }
};

inline constexpr ConverterLensPolynomial kConverterLens{0.779, 0.174, -0.1725};

// Radius law functor for the fisheye templates: rho = r(theta) * K'.
struct ConverterLensRadius {
  ConverterLensPolynomial poly;
  double k;
  ConverterLensRadius(const ConverterLensPolynomial& p, double radius, double lensFovDeg)
      : poly(p), k(p.scale(radius, lensFovDeg)) {}
  double operator()(double theta) const { return poly(theta) * k; }
};

}  // namespace stitcherRyn
