#include <GL/gl.h>

#include <array>
#include <cmath>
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

namespace {

// Projection times modelview, column-major as GL keeps them.
std::array<double, 16> CurrentClipMatrix() {
  std::array<double, 16> p{}, mv{}, out{};
  glGetDoublev(GL_PROJECTION_MATRIX, p.data());
  glGetDoublev(GL_MODELVIEW_MATRIX, mv.data());
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += p[static_cast<std::size_t>(k * 4 + r)] * mv[static_cast<std::size_t>(c * 4 + k)];
      out[static_cast<std::size_t>(c * 4 + r)] = sum;
    }
  return out;
}

// The quads that can reach the view: a quad whose four corners all lie
// beyond the same side of the clip volume is clipped away whole and draws
// no fragment, so leaving it out changes no pixel. Corners within a hair of
// a side count as inside, whatever the rounding of GL's own transform.
void KeepQuadsInView(const uSceneRenderer::ShadowQuads& all, const std::array<double, 16>& m,
                     uSceneRenderer::ShadowQuads& out) {
  out.clear();
  for (const auto& q : all) {
    unsigned outside = 0x3F;  // one bit per side while every corner so far lies beyond it
    for (const Vec4& v : q) {
      double c[4];
      for (int r = 0; r < 4; ++r)
        c[r] = m[static_cast<std::size_t>(r)] * v.x + m[static_cast<std::size_t>(4 + r)] * v.y +
               m[static_cast<std::size_t>(8 + r)] * v.z + m[static_cast<std::size_t>(12 + r)] * v.w;
      unsigned bits = 0;
      for (int axis = 0; axis < 3; ++axis) {
        const double hair = 1e-4 * (std::fabs(c[axis]) + std::fabs(c[3])) + 1e-9;
        if (c[axis] - c[3] > hair) bits |= 1u << (2 * axis);
        if (-c[axis] - c[3] > hair) bits |= 2u << (2 * axis);
      }
      outside &= bits;
      if (!outside) break;
    }
    if (!outside) out.push_back(q);
  }
}

}  // namespace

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
  // The passes draw in the camera's modelview; a tile sees only its slice
  // of each volume.
  const std::array<double, 16> clip = CurrentClipMatrix();
  uSceneRenderer::ShadowQuads inView;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const ExportShadowSample& s = samples[i];
    r.SetLightSample(s.light);
    if (prebuilt) KeepQuadsInView((*volumes)[i], clip, inView);
    r.ShadowPass(s.room, s.darkness, v, prebuilt ? &inView : nullptr);
  }

  uSceneRenderer::DarkenByGatheredShadow(v);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDisable(GL_BLEND);
}

}  // namespace ryn::roomsmith
