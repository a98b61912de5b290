/*
 * Puts the OpenGL context shared with the 3D view back into the plain, flat, untested state the
 * decoration plan draws in.
 */
#include "views/PlanGLState.h"

#include <GL/gl.h>

#include <initializer_list>

namespace ryn::roomsmith {

void InitPlanGLState() {
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  for (GLenum cap : {GL_LIGHTING, GL_BLEND, GL_COLOR_MATERIAL, GL_CULL_FACE, GL_TEXTURE_2D, GL_DEPTH_TEST,
                     GL_STENCIL_TEST})
    glDisable(cap);
  glShadeModel(GL_FLAT);
  glClearStencil(254);
  glClearColor(1, 1, 1, 0);
}

}  // namespace ryn::roomsmith
