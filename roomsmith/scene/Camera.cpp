/*
 * Each call post-multiplies the current matrix, so vertices turn by heading first, then tilt, then
 * recede.
 */
#include "scene/Camera.h"

#include <GL/gl.h>

namespace ryn::roomsmith {

void ApplyCameraTransform(double distance, double, double tilt, double heading) {
  glTranslated(0.0, 0.0, -distance);
  glRotated(-tilt, 1.0, 0.0, 0.0);
  glRotated(heading, 0.0, 0.0, 1.0);
}

}  // namespace ryn::roomsmith
