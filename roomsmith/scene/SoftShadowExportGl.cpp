#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <array>
#include <cstddef>

#include "scene/Camera.h"
#include "scene/Mesh3D.h"
#include "scene/PassCells.h"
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

// A tile's passes reach the driver far faster than it draws them, and each
// pass queued keeps its binned triangles until drawn: with every worker's
// context a whole tile ahead, an export held more memory for them than for
// the picture, and left the allocator's heap that much larger for the rest
// of the session. Each pass waits for the one before it to be drawn, so the
// driver still has one to draw while the next is binned.
class OnePassAhead {
 public:
  OnePassAhead() = default;
  ~OnePassAhead() {
    if (last_) glDeleteSync(last_);
  }
  OnePassAhead(const OnePassAhead&) = delete;
  OnePassAhead& operator=(const OnePassAhead&) = delete;

  void Queued() {
    if (last_) {
      glClientWaitSync(last_, GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
      glDeleteSync(last_);
    }
    last_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  }

 private:
  GLsync last_ = nullptr;
};

// The quads that can reach the view; the others are clipped away whole
// and draw nothing.
void KeepQuadsInView(const uSceneRenderer::ShadowQuads& all, const std::array<double, 16>& m,
                     uSceneRenderer::ShadowQuads& out) {
  out.clear();
  for (const auto& q : all)
    if (!WhollyOutsideClipVolume(m, q.data(), q.size())) out.push_back(q);
}

// Plain drawing held to the tile for as long as its passes run.
struct ScopedPlainDrawClip {
  explicit ScopedPlainDrawClip(const std::array<double, 16>* clip) : on(clip != nullptr) {
    if (on) SetPlainDrawClip(clip);
  }
  ~ScopedPlainDrawClip() {
    if (on) SetPlainDrawClip(nullptr);
  }
  ScopedPlainDrawClip(const ScopedPlainDrawClip&) = delete;
  ScopedPlainDrawClip& operator=(const ScopedPlainDrawClip&) = delete;
  bool on;
};

}  // namespace

std::vector<uSceneRenderer::ShadowQuads> BuildExportShadowVolumes(uSceneRenderer& r,
                                                                  const std::vector<ExportShadowSample>& samples,
                                                                  int wallLevel) {
  r.ForgetRoomBoxes();
  std::vector<uSceneRenderer::ShadowQuads> volumes;
  volumes.reserve(samples.size());
  for (const ExportShadowSample& s : samples) {
    r.BuildShadowVolumes(s.room, s.light, wallLevel);
    volumes.push_back(r.TakeShadowQuads());
  }
  return volumes;
}

ExportVolumeRects MeasureExportShadowVolumes(const std::vector<uSceneRenderer::ShadowQuads>& volumes,
                                             const std::array<double, 16>& clip, int width, int height) {
  ExportVolumeRects out;
  out.quads.resize(volumes.size());
  out.samples.resize(volumes.size());
  const std::array<int, 4> picture{0, 0, width, height};
  for (std::size_t i = 0; i < volumes.size(); ++i) {
    ScreenBounds all(clip, picture);
    out.quads[i].reserve(volumes[i].size());
    for (const auto& q : volumes[i]) {
      ScreenBounds one(clip, picture);
      one.AddPolygon(q.data(), q.size());
      all.AddPolygon(q.data(), q.size());
      out.quads[i].push_back(one.Rect());
    }
    out.samples[i] = all.Rect();
  }
  return out;
}

void MeasureExportQuadsAbove(ExportVolumeRects& rects, uSceneRenderer& r, const std::vector<ExportShadowSample>& samples,
                             const std::vector<uSceneRenderer::ShadowQuads>& volumes, int wallLevel, int width,
                             int height) {
  std::array<double, 16> projection{}, modelview{};
  glGetDoublev(GL_PROJECTION_MATRIX, projection.data());
  glGetDoublev(GL_MODELVIEW_MATRIX, modelview.data());
  const std::array<double, 16> clip = CurrentClipMatrix();
  const std::array<int, 4> picture{0, 0, width, height};
  rects.above.assign(volumes.size(), {});
  for (std::size_t i = 0; i < volumes.size() && i < samples.size(); ++i) {
    const Box3& box = r.RoomBox(samples[i].room, wallLevel);
    const double reach = SafeDepthReach(projection, modelview, box);
    // Without a safe depth the whole quad counts.
    const double floor = reach < 0 ? -1e300 : static_cast<double>(box.lo.z) - reach;
    auto& above = rects.above[i];
    above.reserve(volumes[i].size());
    for (const auto& q : volumes[i]) {
      if (reach < 0) {
        ScreenBounds whole(clip, picture);
        whole.AddPolygon(q.data(), q.size());
        above.push_back(whole.Rect());
      } else {
        above.push_back(QuadRectAbove(q, floor, clip, picture));
      }
    }
  }
}

void RenderSoftShadowFrame(uSceneRenderer& r, const RenderView& v, const ExportCamera& camera,
                           const std::vector<ExportShadowSample>& samples,
                           const std::vector<uSceneRenderer::ShadowQuads>* volumes, const ExportTile* tile) {
  const bool prebuilt = volumes && volumes->size() == samples.size();
  const bool measured = prebuilt && tile && tile->rects && tile->rects->quads.size() == samples.size() &&
                        tile->rects->samples.size() == samples.size();
  const bool measuredAbove = measured && tile->rects->above.size() == samples.size();
  // Prebuilt volumes come with the boxes measured for the whole picture.
  if (!prebuilt) r.ForgetRoomBoxes();
  r.ForgetDarkenedArea();
  r.InitGLState();
  LoadExportModelview(camera);
  // The writes go on before the clear: a context the view's passes worked
  // in last has colour writes to alpha only and depth writes off, and a
  // tile cleared under those would keep a stale depth and colour.
  uSceneRenderer::SetSceneDrawState();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // The corner mark guides the editor's user; the picture handed out shows
  // the plan alone.
  RenderView exported = v;
  exported.cornerMark = false;
  r.DrawScene(exported);
  uSceneRenderer::BeginGatheringShadow(v);
  // The passes draw in the camera's modelview; a tile sees only its slice
  // of each volume and of the room's contents.
  const std::array<double, 16> clip = CurrentClipMatrix();
  const ScopedPlainDrawClip heldToTile(prebuilt ? &clip : nullptr);
  uSceneRenderer::ShadowQuads inView;
  std::vector<PixelRect> inViewAbove;
  OnePassAhead ahead;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const ExportShadowSample& s = samples[i];
    r.SetLightSample(s.light);
    // With the eye inside the volume a tile that no face reaches may still
    // lie wholly in its shadow.
    const bool eyeInside = (measured || prebuilt) && r.EyeDepth(s.room, s.light, v.wallLevel) > 0;
    if (measured) {
      // A quad whose rectangle misses the tile draws nothing in it, and the
      // order the rest is drawn in does not matter to the counts.
      if (!eyeInside && IntersectRects(tile->rects->samples[i], tile->area).Empty()) continue;
      const auto& quads = (*volumes)[i];
      const auto& rects = tile->rects->quads[i];
      inView.clear();
      inViewAbove.clear();
      // The rectangles leave a few quads that still miss the tile's clip
      // volume: those the exact test drops.
      for (std::size_t q = 0; q < quads.size() && q < rects.size(); ++q)
        if (!IntersectRects(rects[q], tile->area).Empty() && !WhollyOutsideClipVolume(clip, quads[q].data(), quads[q].size())) {
          inView.push_back(quads[q]);
          if (measuredAbove) {
            // In the tile's own pixels.
            const PixelRect a = tile->rects->above[i][q];
            inViewAbove.push_back(a.Empty() ? PixelRect{}
                                            : PixelRect{a.x0 - tile->area.x0, a.y0 - tile->area.y0,
                                                        a.x1 - tile->area.x0, a.y1 - tile->area.y0});
          }
        }
      if (inView.empty() && !eyeInside) continue;
    } else if (prebuilt) {
      KeepQuadsInView((*volumes)[i], clip, inView);
      // Without a quad in the tile no pixel's count leaves the eye's depth:
      // from outside the volume the pass would add no darkness anywhere.
      if (inView.empty() && !eyeInside) continue;
    }
    r.ShadowPass(s.room, s.darkness, v, prebuilt ? &inView : nullptr, measuredAbove ? &inViewAbove : nullptr);
    ahead.Queued();
  }

  r.DarkenWhereShadowGathered(v);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDisable(GL_BLEND);
}

}  // namespace ryn::roomsmith
