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
  uSceneRenderer::SetSceneDrawState();
  r.DrawScene(v);
  uSceneRenderer::BeginGatheringShadow(v);
  for (const ExportShadowSample& s : samples) {
    r.SetLightSample(s.light);
    r.ShadowPass(s.room, s.darkness, v);
  }

  uSceneRenderer::DarkenByGatheredShadow(v);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDisable(GL_BLEND);
}

}  // namespace ryn::roomsmith
