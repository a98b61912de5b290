#include "scene/CameraRules.h"

#include <algorithm>
#include <cmath>

namespace ryn::roomsmith {

double TurnHeading(double heading, double d) {
  const double h = heading + d;
  if (h > 360) return h - 360;
  if (h < 0) return h + 360;
  return h;
}

double TurnTilt(double tilt, double d) { return std::clamp(tilt + d, 0.0, static_cast<double>(kMaxTilt)); }

float RotateFactor(int clientSize) { return clientSize > 0 ? 180.0f / static_cast<float>(clientSize) : 0.0f; }

CameraLimits BaseLimits(float planWidth, float planHeight) {
  CameraLimits l;
  l.baseFarthest = std::max(planWidth, planHeight) * 1.2f;
  l.baseNearest = kBaseNearest;
  l.farthest = l.baseFarthest;
  l.nearest = l.baseNearest;
  return l;
}

double ClampToLimits(const CameraLimits& limits, double distance) {
  if (distance > limits.farthest) return limits.farthest;
  if (distance < limits.nearest) return limits.nearest;
  return distance;
}

void UpdateCameraLimits(CameraLimits& limits, float fieldOfView, double& distance) {
  constexpr float kDegToRad = 0.017453292519943295f;
  const float k = std::tan(kReferenceFieldOfView / 2 * kDegToRad) / std::tan(fieldOfView / 2 * kDegToRad);
  const float farthest = limits.baseFarthest * k, nearest = limits.baseNearest * k;
  const double span = static_cast<double>(limits.farthest) - limits.nearest;
  // Equal limits leave no fraction to keep: the camera goes to the nearest.
  const double fraction = span != 0 ? (distance - limits.nearest) / span : 0.0;
  distance = nearest + (static_cast<double>(farthest) - nearest) * fraction;
  limits.farthest = farthest;
  limits.nearest = nearest;
}

float PanBound(float planWidth, float planHeight) { return std::max(planWidth, planHeight) * 0.25f; }

void PanStep(std::array<double, 3>& pan, float e, float f, double tilt, float bound) {
  if (e == 0 && f == 0) return;
  const double b = bound;
  // A stored pan outside the bound would make a zero step look like a
  // crossing and divide by it.
  pan[0] = std::clamp(std::isfinite(pan[0]) ? pan[0] : 0.0, -b, b);
  pan[1] = std::clamp(std::isfinite(pan[1]) ? pan[1] : 0.0, -b, b);
  if (!std::isfinite(pan[2])) pan[2] = 0;
  // The drag turned by the tilt, as the camera's rotation about x gives it
  // (single precision, as the matrix would be read back).
  const float c = static_cast<float>(std::cos(tilt * 0.017453292519943295));
  const float s = static_cast<float>(std::sin(tilt * 0.017453292519943295));
  double dx = e, dy = static_cast<double>(f) * c, dz = -static_cast<double>(f) * s;
  auto limit = [b](double p, double& d, double& o1, double& o2) {
    double scale = 1;
    if (p + d > b) {
      scale = (b - p) / d;
      d = b - p;
    } else if (p + d < -b) {
      scale = (-p - b) / d;
      d = -b - p;
    } else {
      return;
    }
    o1 *= scale;
    o2 *= scale;
  };
  limit(pan[0], dx, dy, dz);
  limit(pan[1], dy, dx, dz);
  pan[0] += dx;
  pan[1] += dy;
  pan[2] += dz;
}

double ZoomStep(const CameraLimits& limits, double distance, int dy) {
  return ClampToLimits(limits, distance + dy * 3.0);
}

}  // namespace ryn::roomsmith
