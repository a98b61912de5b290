// The 3D view's camera on the current OpenGL matrix.
#pragma once

namespace ryn::roomsmith {

// Back by the distance, tilted about x, turned about z by the heading
// (degrees). The second value is kept in documents but moves nothing.
void ApplyCameraTransform(double distance, double unused, double tilt, double heading);

}  // namespace ryn::roomsmith
