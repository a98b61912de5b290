#include <GL/gl.h>

#include "scene/Camera.h"
#include "scene/SoftShadowExport.h"

namespace ryn::roomsmith {

void LoadExportModelview(const ExportCamera& c) {
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(static_cast<float>(c.panX), static_cast<float>(c.panY), static_cast<float>(c.panZ));
  ApplyCameraTransform(c.distance, 0, c.tilt, c.heading);
  glTranslatef(-c.canvasWidth / 2, -c.canvasHeight / 2, 11);
}

void RenderSoftShadowFrame(uSceneRenderer& r, const RenderView& v, const ExportCamera& camera,
                           const std::vector<ExportShadowSample>& samples) {
  r.InitGLState();
  LoadExportModelview(camera);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_BLEND);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_LIGHTING);
  glDisable(GL_LIGHT0);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  r.DrawScene(v);

  // The alpha channel gathers the darkness: it starts empty.
  glDepthMask(GL_FALSE);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glDisable(GL_LIGHT0);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
  glDisable(GL_DEPTH_TEST);
  glColor4f(0, 0, 0, 0);
  uSceneRenderer::FullViewQuad(v);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glBlendFunc(GL_ONE, GL_ONE);
  glEnable(GL_STENCIL_TEST);
  glStencilMask(0xFF);
  for (const ExportShadowSample& s : samples) {
    r.SetLightSample(s.light);
    r.ShadowPass(s.room, s.darkness, v);
  }

  // Every pixel keeps colour × (1 − gathered darkness).
  glDisable(GL_STENCIL_TEST);
  glDepthMask(GL_TRUE);
  glEnable(GL_BLEND);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glCullFace(GL_BACK);
  glBlendFunc(GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA);
  glDisable(GL_DEPTH_TEST);
  glColor3f(0, 0, 0);
  uSceneRenderer::FullViewQuad(v);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDisable(GL_BLEND);
}

}  // namespace ryn::roomsmith
