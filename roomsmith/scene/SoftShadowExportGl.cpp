#include <GL/gl.h>

#include <cstddef>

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

std::vector<uSceneRenderer::ShadowQuads> BuildExportShadowVolumes(uSceneRenderer& r,
                                                                  const std::vector<ExportShadowSample>& samples,
                                                                  int wallLevel) {
  std::vector<uSceneRenderer::ShadowQuads> volumes;
  volumes.reserve(samples.size());
  for (const ExportShadowSample& s : samples) {
    r.BuildShadowVolumes(s.room, s.light, wallLevel);
    volumes.push_back(r.TakeShadowQuads());
  }
  return volumes;
}

void RenderSoftShadowFrame(uSceneRenderer& r, const RenderView& v, const ExportCamera& camera,
                           const std::vector<ExportShadowSample>& samples,
                           const std::vector<uSceneRenderer::ShadowQuads>* volumes) {
  const bool prebuilt = volumes && volumes->size() == samples.size();
  r.InitGLState();
  LoadExportModelview(camera);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  uSceneRenderer::SetSceneDrawState();
  r.DrawScene(v);
  uSceneRenderer::BeginGatheringShadow(v);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const ExportShadowSample& s = samples[i];
    r.SetLightSample(s.light);
    r.ShadowPass(s.room, s.darkness, v, prebuilt ? &(*volumes)[i] : nullptr);
  }

  uSceneRenderer::DarkenByGatheredShadow(v);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDisable(GL_BLEND);
}

}  // namespace ryn::roomsmith
