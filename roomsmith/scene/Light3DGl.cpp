/*
 * Loads one ULight3D into light GL_LIGHT0 + index of the current context. Spread, intensity and
 * shadow height are not sent to the GL.
 */
#include <GL/gl.h>

#include "scene/Light3D.h"

namespace ryn::roomsmith {

void ApplyLight3D(const ULight3D& light, int index) {
  const GLenum id = static_cast<GLenum>(GL_LIGHT0 + index);
  glLightfv(id, GL_AMBIENT, light.GetAmbient().data());
  glLightfv(id, GL_DIFFUSE, light.GetDiffuse().data());
  glLightfv(id, GL_SPECULAR, light.GetSpecular().data());
  // The GL transforms the position by the modelview matrix current at this call, so the camera
  // must be set first. A w of 1 makes the light positional.
  glLightfv(id, GL_POSITION, light.GetPosition().data());
  glLightf(id, GL_CONSTANT_ATTENUATION, light.GetConstantAttenuation());
  glLightf(id, GL_LINEAR_ATTENUATION, light.GetLinearAttenuation());
  glLightf(id, GL_QUADRATIC_ATTENUATION, light.GetQuadraticAttenuation());
}

}  // namespace ryn::roomsmith
