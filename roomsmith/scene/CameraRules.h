// How mouse drags move the 3D view's camera: heading and tilt, the distance
// limits that follow the field of view, panning within a quarter of the plan
// and zooming. Plain arithmetic on the main window's view values.
#pragma once

#include <array>

namespace ryn::roomsmith {

inline constexpr float kMaxTilt = 65.0f;
inline constexpr float kBaseNearest = 700.0f;
inline constexpr float kReferenceFieldOfView = 40.0f;

// Heading after turning by d degrees, kept within 0..360.
double TurnHeading(double heading, double d);
// Tilt after tilting by d degrees, kept within 0..65.
double TurnTilt(double tilt, double d);
// Degrees per pixel of a drag across the client size (180 for the whole).
float RotateFactor(int clientSize);

struct CameraLimits {
  float baseFarthest = 0, baseNearest = kBaseNearest;
  float farthest = 0, nearest = kBaseNearest;
};
// The limits of a plan before any field of view is applied.
CameraLimits BaseLimits(float planWidth, float planHeight);
// Puts a distance from outside into the limits (farthest first).
double ClampToLimits(const CameraLimits& limits, double distance);
// Rescales the limits for the field of view; the distance keeps its
// fraction of the way between them.
void UpdateCameraLimits(CameraLimits& limits, float fieldOfView, double& distance);

// Moves the pan by a drag of (e, f) view units at the tilt, each of x and y
// kept within ±bound of the middle; what one component loses to its limit,
// the others lose in proportion. z is not limited. A pan already beyond the
// bound (a document saved with another canvas) is brought inside first.
void PanStep(std::array<double, 3>& pan, float e, float f, double tilt, float bound);
// The bound of the pan: a quarter of the larger plan side.
float PanBound(float planWidth, float planHeight);

// Distance after a vertical zoom drag of dy pixels, within the limits.
double ZoomStep(const CameraLimits& limits, double distance, int dy);

}  // namespace ryn::roomsmith
