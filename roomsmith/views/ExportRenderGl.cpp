#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <utility>

#include "decoration/Light2D.h"
#include "scene/GlWorkers.h"
#include "scene/SceneRenderer.h"
#include "scene/TileRenderer.h"
#include "views/ExportRender.h"
#include "views/PlanGLState.h"

namespace ryn::roomsmith {

void DrawExportPlan(const uTextureMode& mode, const PlanView& layers) {
  const uSetRoom2D* rooms = mode.GetRooms();
  const uSetWall2D* walls = mode.GetWalls();
  const uSetFurniture* furniture = mode.GetFurniture();
  if (rooms) rooms->DrawFloors();
  glDisable(GL_TEXTURE_2D);
  if (mode.GetStairs()) mode.GetStairs()->Draw2D();
  if (walls && layers.wallsCastShadows && !layers.shadowsOverFurniture) walls->DrawShadows();
  if (furniture) furniture->Draw2D();
  if (walls && layers.wallsCastShadows && layers.shadowsOverFurniture) walls->DrawShadows();
  if (layers.showIllumination && rooms && mode.GetRoomGraph())
    DrawLights2D(layers.width, layers.height, *rooms, *mode.GetRoomGraph());
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  if (walls) {
    if (mode.GetPerimeters()) mode.GetPerimeters()->DrawWalls(*walls, false);
    if (rooms) rooms->DrawRoomWalls(*walls, 0, &mode.GetBuildingOutlines());
  }
  glClearColor(1, 1, 1, 1);
  glColor3f(1, 1, 1);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  if (layers.showWallLengths && walls) DrawWallLengths(*walls, layers);
  if (mode.GetOpenings()) mode.GetOpenings()->Draw2D();
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
}

namespace {

// The plan state with every write and test the 3D passes may have left.
void PlanState() {
  InitPlanGLState();
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  glClearColor(1, 1, 1, 1);
}

void ClearPlan() { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT); }

// A progress step may turn the window's event loop, and whatever runs then
// may draw other views with the same context and give the context up; the
// step's owner makes it current again before returning. The tile under way
// finds its framebuffers, matrices, viewport and state as it left them.
class KeptAcrossStep {
 public:
  KeptAcrossStep() {
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_);
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode_);
    glGetDoublev(GL_PROJECTION_MATRIX, projection_);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview_);
    glGetDoublev(GL_TEXTURE_MATRIX, texture_);
    GLint depth = 0, most = 0;
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
    glGetIntegerv(GL_MAX_ATTRIB_STACK_DEPTH, &most);
    if (depth < most) {
      glPushAttrib(GL_ALL_ATTRIB_BITS);
      attrib_ = true;
    }
    glGetIntegerv(GL_CLIENT_ATTRIB_STACK_DEPTH, &depth);
    glGetIntegerv(GL_MAX_CLIENT_ATTRIB_STACK_DEPTH, &most);
    if (depth < most) {
      glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
      client_ = true;
    }
  }
  ~KeptAcrossStep() {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw_));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read_));
    // What the pops below restore (the scissor, the active texture unit)
    // comes back as it was.
    DropForeignState();
    if (client_) glPopClientAttrib();
    if (attrib_) glPopAttrib();
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(projection_);
    glMatrixMode(GL_TEXTURE);
    glLoadMatrixd(texture_);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(modelview_);
    glMatrixMode(static_cast<GLenum>(matrixMode_));
  }
  KeptAcrossStep(const KeptAcrossStep&) = delete;
  KeptAcrossStep& operator=(const KeptAcrossStep&) = delete;

 private:
  GLint draw_ = 0, read_ = 0, matrixMode_ = GL_MODELVIEW;
  GLdouble projection_[16], modelview_[16], texture_[16];
  bool attrib_ = false, client_ = false;
};

void ProgressStep(const ExportProgress& progress, int index, int count) {
  if (!progress) return;
  const KeptAcrossStep kept;
  progress(index, count);
}

}  // namespace

void PaintPlanPreview(const uTextureMode& mode, const PlanView& layers, float zoom, float panX, float panY,
                      const ExportArea* area) {
  PlanState();
  glViewport(0, 0, layers.width, layers.height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, layers.width, 0, layers.height, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glScalef(zoom, zoom, 1);
  glTranslatef(panX, panY, 1);
  ClearPlan();
  DrawExportPlan(mode, layers);
  if (area) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(0, 1, 0, 0.1f);
    glBegin(GL_QUADS);
    glVertex2f(area->x1, area->y1);
    glVertex2f(area->x2, area->y1);
    glVertex2f(area->x2, area->y2);
    glVertex2f(area->x1, area->y2);
    glEnd();
    glDisable(GL_BLEND);
    glColor3f(0, 1, 0);
    glBegin(GL_LINE_LOOP);
    glVertex2f(area->x1, area->y1);
    glVertex2f(area->x2, area->y1);
    glVertex2f(area->x2, area->y2);
    glVertex2f(area->x1, area->y2);
    glEnd();
  }
  glFlush();
}

void RenderPlanTiles(const uTextureMode& mode, const PlanView& layers, const ExportArea& area, int a, int b,
                     std::uint8_t* picture, const ExportProgress& progress) {
  const int W = layers.width, H = layers.height;
  if (W <= 0 || H <= 0 || a <= 0 || b <= 0 || !picture) return;
  const int nx = a / W, rx = a % W, ny = b / H, ry = b % H;
  const double tileW = static_cast<double>(area.width) * W / a;
  const double tileH = static_cast<double>(area.height) * H / b;
  std::vector<std::uint8_t> tile(static_cast<std::size_t>(W) * H * 4);
  PlanState();
  glViewport(0, 0, W, H);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  auto draw = [&](int i, int j, int columns, int rows) {
    const double x0 = area.x1 + j * tileW, y0 = area.y1 + i * tileH;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(x0, x0 + tileW, y0, y0 + tileH, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    PlanState();
    ClearPlan();
    DrawExportPlan(mode, layers);
    glFlush();
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, tile.data());
    for (int y = 0; y < rows; ++y) {
      const std::size_t to = ((static_cast<std::size_t>(i) * H + y) * a + static_cast<std::size_t>(j) * W) * 4;
      std::memcpy(picture + to, tile.data() + static_cast<std::size_t>(y) * W * 4, static_cast<std::size_t>(columns) * 4);
    }
  };
  const int count = nx * ny;
  int index = 0;
  for (int i = 0; i < ny; ++i)
    for (int j = 0; j < nx; ++j) {
      draw(i, j, W, H);
      ProgressStep(progress, index, count);
      ++index;
    }
  if (rx > 0 && ny > 0)
    for (int i = 0; i < ny; ++i) draw(i, nx, rx, H);
  if (ry > 0 && nx > 0)
    for (int j = 0; j < nx; ++j) draw(ny, j, W, ry);
  if (rx > 0 && ry > 0) draw(ny, nx, rx, ry);
}

void Paint3DPreview(uSceneRenderer& r, const Export3DView& v, int width, int height) {
  // Into the renderer's own framebuffer, which has the depth and stencil
  // bits the scene needs whatever the preview's offers; then shown there.
  if (!r.UseTarget(width, height)) return;
  r.InitGLState();
  glViewport(0, 0, width, height);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glDisable(GL_STENCIL_TEST);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(v.fieldOfView, static_cast<double>(width) / std::max(1, height), v.nearClip, v.farClip);
  ExportCamera nearer = v.camera;
  nearer.distance -= 200;
  LoadExportModelview(nearer);
  r.DrawScene(v.view);
  r.ShowOnOuter();
  r.ReleaseTarget();
  glFlush();
}

bool Render3DTiles(uSceneRenderer& r, const Export3DView& v, const std::vector<ExportShadowSample>& samples,
                   int width, int height, std::uint8_t* picture, const ExportProgress& progress, bool volumesPerTile) {
  if (!r.UseTarget(kExportTileWidth, kExportTileHeight)) return false;
  TileRenderer* tr = CreateTileRenderer();
  if (!tr) {
    r.ReleaseTarget();
    return false;
  }
  // The renderer is the caller's: its own squares come back on the way out.
  struct ExportSquares {
    uSceneRenderer& renderer;
    int kept;
    ~ExportSquares() { renderer.passCell = kept; }
  } squares{r, std::exchange(r.passCell, kExportPassCell)};
  SetTileSize(tr, kExportTileWidth, kExportTileHeight, 0);
  SetImageSize(tr, width, height);
  SetImageBuffer(tr, GL_RGBA, GL_UNSIGNED_BYTE, picture);
  // The exported area is square: the aspect stays 1 whatever the tiles.
  SetPerspective(tr, v.fieldOfView, 1, v.nearClip, v.farClip);
  const int count = GetTileCount(tr);
  RenderView frame = v.view;
  frame.width = kExportTileWidth;
  frame.height = kExportTileHeight;
  std::vector<uSceneRenderer::ShadowQuads> volumes;
  ExportVolumeRects rects;
  if (!volumesPerTile) volumes = BuildExportShadowVolumes(r, samples, frame.wallLevel);
  // With the passes unbounded (the old way, for comparing) every tile
  // projects every quad itself.
  if (!volumesPerTile && r.boundPasses) {
    // Measured once under the whole picture's frustum, which every tile's
    // is a slice of.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    if (tr->Perspective)
      glFrustum(tr->Left, tr->Right, tr->Bottom, tr->Top, tr->Near, tr->Far);
    else
      glOrtho(tr->Left, tr->Right, tr->Bottom, tr->Top, tr->Near, tr->Far);
    LoadExportModelview(v.camera);
    rects = MeasureExportShadowVolumes(volumes, CurrentClipMatrix(), width, height);
    if (r.cellPasses) MeasureExportQuadsAbove(rects, r, samples, volumes, frame.wallLevel, width, height);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
  }
  // The tile a renderer record stands at, in pixels of the whole picture.
  auto tileOf = [&rects](const TileRenderer& t) {
    ExportTile tile;
    tile.rects = &rects;
    tile.area.x0 = t.CurrentColumn * t.TileWidthNB - t.TileBorder;
    tile.area.y0 = t.CurrentRow * t.TileHeightNB - t.TileBorder;
    tile.area.x1 = tile.area.x0 + t.CurrentTileWidth;
    tile.area.y1 = tile.area.y0 + t.CurrentTileHeight;
    return tile;
  };
  const bool shared = r.parallelPasses && r.HasWorkers() && !volumesPerTile && count > 1;
  int drawn = 0;
  bool more = true;
  do {
    BeginTile(tr);
    const ExportTile tile = tileOf(*tr);
    RenderSoftShadowFrame(r, frame, v.camera, samples, volumesPerTile ? nullptr : &volumes, &tile);
    ProgressStep(progress, GetCurrentTile(tr), count);
    more = EndTile(tr) != 0;
    ++drawn;
  } while (more && !shared);
  if (more) {
    // The rest shared among the workers, each taking the next tile left.
    // The frame's state setting touches the texture bound at the time: the
    // one the first tile's scene drew last, as the next tile would find it
    // here; the workers' copies are made after that, and each worker binds
    // none before its own frames.
    r.InitGLState();
    std::atomic<int> next = drawn, finished = drawn;
    int shown = drawn;
    const TileRenderer start = *tr;
    const bool ran = r.OnWorkers(
        [&](uSceneRenderer& h, int) {
          if (!h.UseTarget(kExportTileWidth, kExportTileHeight)) return;
          TileRenderer own = start;
          for (int k = next++; k < count; k = next++) {
            own.CurrentTile = k;
            BeginTile(&own);
            glBindTexture(GL_TEXTURE_2D, 0);
            const ExportTile tile = tileOf(own);
            RenderSoftShadowFrame(h, frame, v.camera, samples, &volumes, &tile);
            EndTile(&own);
            ++finished;
          }
          h.ReleaseTarget();
        },
        [&] {
          for (; progress && shown < finished; ++shown) ProgressStep(progress, shown, count);
        },
        true);
    if (!ran || finished != count) {
      // Workers that failed leave their tiles unknown: all of theirs drawn
      // again here.
      for (int k = drawn; k < count; ++k) {
        tr->CurrentTile = k;
        BeginTile(tr);
        const ExportTile tile = tileOf(*tr);
        RenderSoftShadowFrame(r, frame, v.camera, samples, &volumes, &tile);
        EndTile(tr);
      }
    }
    for (; progress && shown < count; ++shown) ProgressStep(progress, shown, count);
    // The record as the last tile leaves it: the viewport before the first.
    glViewport(tr->ViewportSave[0], tr->ViewportSave[1], tr->ViewportSave[2], tr->ViewportSave[3]);
  }
  DeleteTileRenderer(tr);
  r.ReleaseTarget();
  return true;
}

bool Render3DExport(uSceneRenderer& r, const Export3DView& v, const std::vector<ExportShadowSample>& samples,
                    int width, int height, std::uint8_t* picture, const ExportProgress& progress, int workers) {
  if (r.HasWorkers() || workers < 1) return Render3DTiles(r, v, samples, width, height, picture, progress);
  std::unique_ptr<GlWorkerPool> pool = GlWorkerPool::Create(workers);
  if (!pool) return Render3DTiles(r, v, samples, width, height, picture, progress);
  r.UseWorkers(pool.get());
  // The workers' framebuffers go in their own contexts before the contexts do.
  struct LetGo {
    uSceneRenderer& renderer;
    ~LetGo() { renderer.UseWorkers(nullptr); }
  } letGo{r};
  return Render3DTiles(r, v, samples, width, height, picture, progress);
}

}  // namespace ryn::roomsmith
