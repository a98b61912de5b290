#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <utility>

#include "processors.h"
#include "scene/Camera.h"
#include "scene/PassCells.h"
#include "scene/SceneRenderer.h"

namespace ryn::roomsmith {

std::array<float, 4> OutdoorAmbient(const TexTint& a, float value) {
  const float k = value * 4.518072289156627f;
  return {a.r * k, a.g * k, a.b * k, 1};
}

std::array<float, 4> IndoorAmbient(const TexTint& a, float value) {
  const float k = value * 3.0120481927710845f;
  return {a.r * k, a.g * k, a.b * k, 1};
}

Vec4 LightSample(float x, float y, float baseZ, int j, int samplesPerAxis, float radiusScale) {
  const int s = samplesPerAxis * samplesPerAxis * samplesPerAxis;
  const float climb = kSampleClimb / static_cast<float>(s);
  const float angle = static_cast<float>(j) * kSampleTurn;
  return {std::cos(angle) * kSampleRadius * radiusScale + x, std::sin(angle) * kSampleRadius * radiusScale + y,
          static_cast<float>(j) * climb + baseZ, 1};
}

float JitterStep(const RenderView& v) {
  const double span = static_cast<double>(v.farthest) - v.nearest;
  return static_cast<float>((span != 0 ? 0.25 * (v.distance - v.nearest) / span : 0.0) + 0.4);
}

uSceneRenderer::uSceneRenderer(uScene3D& scene) : scene_(scene) {}

std::array<double, 16> CurrentClipMatrix() {
  std::array<double, 16> p{}, mv{}, out{};
  glGetDoublev(GL_PROJECTION_MATRIX, p.data());
  glGetDoublev(GL_MODELVIEW_MATRIX, mv.data());
  for (std::size_t c = 0; c < 4; ++c)
    for (std::size_t r = 0; r < 4; ++r) {
      double sum = 0;
      for (std::size_t k = 0; k < 4; ++k) sum += p[k * 4 + r] * mv[c * 4 + k];
      out[c * 4 + r] = sum;
    }
  return out;
}

void DropForeignState() {
  glUseProgram(0);
  glActiveTexture(GL_TEXTURE0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  // Its vertex arrays too: a generic array 0 would stand in for the
  // positions the scene's arrays hand over.
  glBindVertexArray(0);
  for (GLuint a = 0; a < 3; ++a) glDisableVertexAttribArray(a);
  glDisable(GL_SCISSOR_TEST);
}

uSceneRenderer::~uSceneRenderer() { ReleaseHelpers(); }

void uSceneRenderer::FreeTarget() {
  ForgetDrawingMarks();
  ReleaseHelpers();
  store_.Free();
  ReleaseTarget();
  if (!target_) return;
  glDeleteFramebuffers(1, &target_);
  glDeleteRenderbuffers(1, &targetColour_);
  glDeleteRenderbuffers(1, &targetDepth_);
  target_ = targetColour_ = targetDepth_ = 0;
  targetWidth_ = targetHeight_ = 0;
}

bool uSceneRenderer::UseTarget(int width, int height) {
  GLint outer = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &outer);
  if (!targetBound_ || static_cast<unsigned>(outer) != target_) outer_ = outer;
  if (!target_) {
    glGenFramebuffers(1, &target_);
    glGenRenderbuffers(1, &targetColour_);
    glGenRenderbuffers(1, &targetDepth_);
  }
  DropForeignState();
  glBindFramebuffer(GL_FRAMEBUFFER, target_);
  if (width != targetWidth_ || height != targetHeight_) {
    glBindRenderbuffer(GL_RENDERBUFFER, targetColour_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, targetDepth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, targetColour_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, targetDepth_);
    targetWidth_ = width;
    targetHeight_ = height;
  }
  targetBound_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (!targetBound_) {
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(outer_));
    return false;
  }
  glViewport(0, 0, width, height);
  return true;
}

void uSceneRenderer::ShowOnOuter() {
  if (!targetBound_) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, target_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(outer_));
  glBlitFramebuffer(0, 0, targetWidth_, targetHeight_, 0, 0, targetWidth_, targetHeight_, GL_COLOR_BUFFER_BIT,
                    GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, target_);
}

bool uSceneRenderer::BoundFramebufferFitsLive() {
  GLint bound = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
  if (bound == 0) return false;
  GLint type = GL_NONE, bits = 0, format = GL_NONE;
  glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE,
                                        &type);
  if (type == GL_NONE) return false;
  glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE,
                                        &bits);
  glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                        GL_FRAMEBUFFER_ATTACHMENT_COMPONENT_TYPE, &format);
  return bits == 24 && format == GL_UNSIGNED_NORMALIZED;
}

void uSceneRenderer::ReleaseTarget() {
  if (!targetBound_) return;
  targetBound_ = false;
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(outer_));
}

bool uSceneRenderer::PumpDue() {
  // A render asked to stop only unwinds: what the queue holds waits for it.
  if (!pump || abort_) return false;
  if (pumpInterval <= std::chrono::steady_clock::duration::zero()) return true;
  const auto now = std::chrono::steady_clock::now();
  if (pumpedYet_ && now - lastPump_ < pumpInterval) return false;
  lastPump_ = now;
  pumpedYet_ = true;
  return true;
}

void uSceneRenderer::Pump() {
  if (!pump) return;
  if (!KeepUpDrawing()) return;
  if (PumpDue()) RunPump();
}

namespace {

// A wait turns the pump at least this often.
constexpr std::chrono::milliseconds kDrawingWaitSlice{5};

}  // namespace

std::chrono::milliseconds ProcessDrawingLead() { return DrawingLeadFor(usableProcessors()); }

DrawingPace& uSceneRenderer::Pace() {
  if (!pace_) {
    DrawingPace::Marks marks;
    marks.set = [] { return static_cast<DrawingPace::Mark>(glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0)); };
    marks.reached = [](DrawingPace::Mark mark, std::chrono::steady_clock::duration wait) {
      if (!mark) return true;
      const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
      const GLenum status = glClientWaitSync(static_cast<GLsync>(mark), GL_SYNC_FLUSH_COMMANDS_BIT,
                                             static_cast<GLuint64>(std::max<decltype(ns)>(0, ns)));
      // A failed wait counts as reached: a mark the GL lost must not hold
      // the render for ever.
      return status != GL_TIMEOUT_EXPIRED;
    };
    marks.release = [](DrawingPace::Mark mark) {
      if (mark) glDeleteSync(static_cast<GLsync>(mark));
    };
    pace_ = std::make_unique<DrawingPace>(std::move(marks), DrawingMarkEveryFor(drawingLead), kDrawingWaitSlice);
  }
  return *pace_;
}

bool uSceneRenderer::PacesDrawing() const {
  return pump && !abort_ && drawingLead > std::chrono::steady_clock::duration::zero();
}

bool uSceneRenderer::WaitTurn() {
  if (PumpDue()) RunPump();
  return Check();
}

bool uSceneRenderer::KeepUpDrawing() {
  if (!PacesDrawing()) return !abort_;
  return Pace().KeepUp(drawingLead, [this] { return WaitTurn(); });
}

bool uSceneRenderer::CatchUpDrawing() {
  if (!PacesDrawing()) return !abort_;
  return Pace().CatchUp([this] { return WaitTurn(); });
}

void uSceneRenderer::RunPump() {
  if (uGeometryStore* store = uGeometryStore::Active()) store->Flush();
  // Whatever the message queue runs may draw with the same context (other
  // views, the toolkit's own painting): the render's state is kept aside.
  GLint matrixMode = GL_MODELVIEW;
  glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  // A shadow pass held to its pixels must not hold whatever draws meanwhile.
  glDisable(GL_SCISSOR_TEST);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  {
    // Whatever draws meanwhile draws with none of this renderer's buffers.
    const uGeometryStore::Scope none(nullptr);
    const bool pumping = std::exchange(pumping_, true);
    pump();
    pumping_ = pumping;
  }
  if (targetBound_) {
    // The pump may have bound the window's framebuffer again, or a new one.
    GLint outer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &outer);
    if (static_cast<unsigned>(outer) != target_) outer_ = outer;
    glBindFramebuffer(GL_FRAMEBUFFER, target_);
  }
  DropForeignState();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPopAttrib();
  glMatrixMode(static_cast<GLenum>(matrixMode));
}

bool uSceneRenderer::Check() { return !abort_; }

int uSceneRenderer::LitLampCount(int room) const {
  return std::min(static_cast<int>(scene_.GetContents(room).lights.size()), maxLamps_);
}

int uSceneRenderer::ProgressMaximum(int n) const { return (scene_.GetLampCount() + scene_.GetRoomCount()) * n * n * n; }

void uSceneRenderer::InitGLState() {
  DropForeignState();
  GLint lights = 8;
  glGetIntegerv(GL_MAX_LIGHTS, &lights);
  // GL_LIGHT0 is the sun; lamp numbers beyond the context's lights would
  // address nothing.
  maxLamps_ = std::max(0, static_cast<int>(lights) - 1);
  SetViewState(lighting);
}

void uSceneRenderer::SetViewState(const SceneLighting& lighting) {
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  const GLfloat black[4] = {0, 0, 0, 1};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
  glMaterialfv(GL_FRONT, GL_AMBIENT, black);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, black);
  glMaterialfv(GL_FRONT, GL_SPECULAR, black);
  glMaterialf(GL_FRONT, GL_SHININESS, 0.96f);
  // The material follows the colour from the first one drawn: the current
  // colour is made black first, so the first colour always counts as a change.
  glColor4f(0, 0, 0, 1);
  glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
  glEnable(GL_COLOR_MATERIAL);
  const GLfloat sunDiffuse[4] = {0.3f, 0.3f, 0.3f, 1};
  glLightfv(GL_LIGHT0, GL_AMBIENT, black);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, sunDiffuse);
  glLightfv(GL_LIGHT0, GL_SPECULAR, black);
  glLightfv(GL_LIGHT0, GL_POSITION, lighting.sun.data());
  glShadeModel(GL_SMOOTH);
  glDisable(GL_NORMALIZE);
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glDisable(GL_TEXTURE_2D);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glDepthFunc(GL_LESS);
  glEnable(GL_DEPTH_TEST);
  glClearColor(1, 1, 1, 1);
  glClearStencil(0);
}

void uSceneRenderer::SetCamera(const RenderView& v) {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(v.fieldOfView, static_cast<double>(v.width) / std::max(1, v.height), 0.5, 30000);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(static_cast<float>(v.pan[0]), static_cast<float>(v.pan[1]), static_cast<float>(v.pan[2]));
  ApplyCameraTransform(v.distance, v.spare, v.tilt, v.heading);
  glTranslatef(-scene_.GetPlanWidth() * 0.5f, -scene_.GetPlanHeight() * 0.5f, 11);
}

void uSceneRenderer::PaintLive(const RenderView& v) {
  // Drawn in a pause of a render of this renderer, the live picture goes
  // call by call: the render's batch may stand open in the kept buffers.
  struct Aside {
    uSceneRenderer& renderer;
    bool running, buffers;
    ~Aside() {
      renderer.running_ = running;
      renderer.geometryBuffers = buffers;
    }
  } aside{*this, std::exchange(running_, false), geometryBuffers};
  if (pumping_) geometryBuffers = false;
  DropForeignState();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glShadeModel(GL_SMOOTH);
  glDisable(GL_NORMALIZE);
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
  glDepthFunc(GL_LESS);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  SetCamera(v);
  DrawScene(v);
}

void uSceneRenderer::EnableRoomLights(int room) {
  const std::array<float, 4>& base = room == 0 ? lighting.outdoorAmbient : lighting.indoorAmbient;
  std::array<float, 4> ambient{base[0], base[1], base[2], 1};
  glLightfv(GL_LIGHT0, GL_POSITION, lighting.sun.data());
  glEnable(GL_LIGHT0);
  const auto& lights = scene_.GetContents(room).lights;
  for (std::size_t k = 0; k < lights.size(); ++k) {
    const ULight3D& lamp = *lights[k];
    if (room != 0) {
      if (k == 0)
        for (int c = 0; c < 3; ++c) ambient[static_cast<std::size_t>(c)] += 0.05f;
      for (int c = 0; c < 3; ++c)
        ambient[static_cast<std::size_t>(c)] += lamp.GetDiffuse()[static_cast<std::size_t>(c)] * 0.004f * lamp.GetSpread();
    }
    if (static_cast<int>(k) < maxLamps_) {
      ApplyLight3D(lamp, static_cast<int>(k) + 1);
      glEnable(static_cast<GLenum>(GL_LIGHT1 + k));
    }
  }
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient.data());
}

void uSceneRenderer::DisableRoomLights(int room) {
  glDisable(GL_LIGHT0);
  for (int k = 0; k < LitLampCount(room); ++k) glDisable(static_cast<GLenum>(GL_LIGHT1 + k));
  const GLfloat ambient[4] = {0.2f, 0.2f, 0.2f, 1};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
}

namespace {

void BindRow(const uTexLibRow* row) {
  if (row && row->GetGlTexture() != kNoGlTexture) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, row->GetGlTexture());
  } else {
    glDisable(GL_TEXTURE_2D);
  }
}

}  // namespace

void uSceneRenderer::DrawRoomContents(int room, bool plain, int level) {
  const uGeometryStore::Scope geometry(Store());
  if (!plain) EnableRoomLights(room);
  // Also when stopped half-way: lamps left on would light the next
  // picture's ground with this room's lamps.
  struct LightsOff {
    uSceneRenderer& renderer;
    int room;
    bool on;
    ~LightsOff() {
      if (on) renderer.DisableRoomLights(room);
    }
  } lightsOff{*this, room, !plain};
  if (running_) {
    Pump();
    if (!Check()) return;
  }
  const RoomContents& c = scene_.GetContents(room);
  const uRoom3D& r = scene_.GetRoom(room);
  if (plain)
    r.GetWalls().DrawPlain(level);
  else
    r.GetWalls().Draw(level);
  for (std::size_t s = 0; s < c.stairs.size(); ++s) {
    if (plain) {
      DrawMeshPlain(*c.stairs[s]);
    } else {
      BindRow(c.stairs[s]->GetTexture());
      DrawMesh(*c.stairs[s]);
    }
  }
  auto drawItem = [&](const std::vector<uMesh3D*>& meshes, const std::vector<uTexLibRow*>& rows) {
    for (std::size_t m = 0; m < meshes.size(); ++m) {
      if (running_) {
        Pump();
        if (!Check()) return false;
      }
      if (plain) {
        DrawMeshPlain(*meshes[m]);
      } else {
        BindRow(m < rows.size() ? rows[m] : nullptr);
        DrawMesh(*meshes[m]);
      }
    }
    return true;
  };
  for (std::size_t i = 0; i < c.furnitureMeshes.size(); ++i)
    if (!drawItem(*c.furnitureMeshes[i], *c.furnitureTextures[i])) return;
  // Every room's pass draws the doors and windows, but only the first
  // (the ground's) colours them: the later ones meet equal depths. A side
  // takes the shadows of the room it faces alone; marked in every room's
  // pass, each room's lamps and sun would add darkness to the same pixels
  // until a door or a pane is black.
  if (plain) {
    for (const RoomContents::OpeningFaces& o : c.openingFaces) {
      if (running_) {
        Pump();
        if (!Check()) return;
      }
      DrawMeshFacesPlain(*o.mesh, o.faces);
    }
  } else {
    const uFur3DTable& openings = scene_.GetOpeningTable();
    for (int i = 0; i < openings.GetItemCount(); ++i)
      if (!drawItem(openings.GetItemMeshes(i), openings.GetItemTextures(i))) return;
  }
  const auto& frames = c.frames[static_cast<std::size_t>(std::clamp(level, 1, 3) - 1)];
  // The frames change textures and colours between their draws: they go
  // one by one, after what was gathered.
  if (uGeometryStore* store = Store(); store && !frames.empty()) store->EndBatch();
  for (std::size_t k = 0; k < frames.size(); ++k) {
    BindRow(k < c.frameTextures.size() ? c.frameTextures[k] : nullptr);
    DrawMesh(*frames[k]);
  }
}

void uSceneRenderer::DrawScene(const RenderView& v) {
  const uGeometryStore::Scope geometry(Store());
  glDepthFunc(GL_ALWAYS);
  const int rooms = scene_.GetRoomCount();
  if (rooms > 0) {
    EnableRoomLights(0);
    scene_.GetRoom(0).DrawFloor();
    DisableRoomLights(0);
  }
  const float w = scene_.GetPlanWidth(), h = scene_.GetPlanHeight();
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glLineWidth(1.75f);
  glColor3f(0.3f, 0.35f, 0.3f);
  glBegin(GL_LINE_LOOP);
  glVertex3f(0, 0, 1);
  glVertex3f(w, 0, 1);
  glVertex3f(w, h, 1);
  glVertex3f(0, h, 1);
  glEnd();
  if (!running_ && v.cornerMark) {
    glLineWidth(5);
    glColor3f(0, 1, 0);
    glBegin(GL_LINE_STRIP);
    glVertex3f(w * 0.25f, h, 2);
    glVertex3f(0, h, 2);
    glVertex3f(0, h * 0.75f, 2);
    glEnd();
  }
  glLineWidth(1);
  glEnable(GL_LIGHTING);
  for (int i = 1; i < rooms; ++i) {
    EnableRoomLights(i);
    scene_.GetRoom(i).DrawFloor();
    DisableRoomLights(i);
  }
  glDepthFunc(GL_LESS);
  for (int i = 0; i < rooms; ++i) {
    if (running_) {
      Pump();
      if (!Check()) return;
    }
    DrawRoomContents(i, false, v.wallLevel);
    if (running_ && !Check()) return;
  }
  if (rooms > 0) scene_.GetRoom(0).GetWalls().DrawWallTops(v.wallLevel);
}

template <class Visit>
bool uSceneRenderer::VisitCasters(int room, int level, Visit&& visit) {
  const RoomContents& c = scene_.GetContents(room);
  for (const auto* meshes : c.furnitureMeshes) {
    if (running_ && !Check()) return false;
    for (const uMesh3D* m : *meshes) visit(*m);
  }
  for (const auto& prism : c.wallPrisms[static_cast<std::size_t>(std::clamp(level, 1, 3) - 1)]) {
    if (running_ && !Check()) return false;
    visit(*prism);
  }
  for (const auto& stair : c.stairs) {
    if (running_ && !Check()) return false;
    visit(*stair);
  }
  const uFur3DTable& openings = scene_.GetOpeningTable();
  for (int i = 0; i < openings.GetItemCount(); ++i)
    for (const uMesh3D* m : openings.GetItemMeshes(i)) visit(*m);
  return true;
}

void uSceneRenderer::BuildShadowVolumes(int room, const Vec4& light, int level) {
  quads_.clear();
  litFaces_.clear();
  farCap_.clear();
  if (running_ && !Check()) return;
  ShadowGeometry geometry;
  std::vector<Edge3> edges;
  const bool built = VisitCasters(room, level, [&](const uMesh3D& mesh) {
    geometry.edges.clear();
    CollectShadowGeometry(mesh, light, geometry);
    edges.insert(edges.end(), geometry.edges.begin(), geometry.edges.end());
  });
  if (!built) return;
  litFaces_ = std::move(geometry.litFaces);
  farCap_ = std::move(geometry.farCap);
  quads_ = BuildShadowVolumeQuads(edges, light.x, light.y, light.z, light.w);
}

namespace {

// The clip matrix whose volume is clip's held to the pixels of the
// rectangle in the viewport: x and y scaled and moved so that the
// rectangle's edges become the volume's sides.
std::array<double, 16> RectClip(const std::array<double, 16>& clip, const PixelRect& r, const GLint* vp) {
  std::array<double, 16> out = clip;
  const double w = std::max(1, vp[2]), h = std::max(1, vp[3]);
  const double a0 = 2.0 * (r.x0 - vp[0]) / w - 1, a1 = 2.0 * (r.x1 - vp[0]) / w - 1;
  const double b0 = 2.0 * (r.y0 - vp[1]) / h - 1, b1 = 2.0 * (r.y1 - vp[1]) / h - 1;
  // Column-major: row k of column c is at c * 4 + k.
  for (std::size_t c = 0; c < 4; ++c) {
    const double x = clip[c * 4], y = clip[c * 4 + 1], wRow = clip[c * 4 + 3];
    out[c * 4] = (2 * x - (a0 + a1) * wRow) / (a1 - a0);
    out[c * 4 + 1] = (2 * y - (b0 + b1) * wRow) / (b1 - b0);
  }
  return out;
}

// The count quads indexAt(0), indexAt(1), ... names; between two, when
// pumping() holds (a pump is due), pump() runs and false from it stops the
// drawing; the quads stay one batch until then. An
// index function rather than a range: the clang of the fuzz build cannot
// compile the standard library's iota_view of GCC 12.
template <typename IndexAt, typename Pumping, typename Pump>
void EmitShadowQuads(const uSceneRenderer::ShadowQuads& quads, std::size_t count, IndexAt indexAt, Pumping pumping,
                     Pump pump) {
  glColor3f(1, 0, 0);
  glBegin(GL_QUADS);
  for (std::size_t k = 0; k < count; ++k) {
    for (const Vec4& v : quads[indexAt(k)]) glVertex4f(v.x, v.y, v.z, v.w);
    if (pumping()) {
      // The pump may run GL work of its own: the quad list is closed first.
      glEnd();
      if (!pump()) return;
      glBegin(GL_QUADS);
    }
  }
  glEnd();
}

}  // namespace

void uSceneRenderer::DrawShadowQuadArrays(const ShadowQuads& quads, const std::vector<std::uint32_t>* which) {
  static_assert(sizeof(ShadowQuads::value_type) == 16 * sizeof(GLfloat), "a quad is its 16 floats");
  // A run is drawn in well under a pump interval, and the pump is offered
  // after each as it was after each quad.
  constexpr std::size_t kRun = 512;
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glColor3f(1, 0, 0);
  const std::size_t count = which ? which->size() : quads.size();
  for (std::size_t k = 0; k < count; k += kRun) {
    const std::size_t n = std::min(kRun, count - k);
    const GLvoid* from = quads[0].data();
    GLint first = static_cast<GLint>(k * 4);
    if (which) {
      // Gathered, not indexed: the GL would copy every quad between the
      // least and the greatest index a run names.
      gatheredQuads_.clear();
      for (std::size_t i = k; i < k + n; ++i) {
        const auto& q = quads[(*which)[i]];
        gatheredQuads_.insert(gatheredQuads_.end(), q.begin(), q.end());
      }
      from = gatheredQuads_.data();
      first = 0;
    }
    glVertexPointer(4, GL_FLOAT, 0, from);
    glEnableClientState(GL_VERTEX_ARRAY);
    glDrawArrays(GL_QUADS, first, static_cast<GLsizei>(n * 4));
    glDisableClientState(GL_VERTEX_ARRAY);
    if (running_) {
      Pump();
      if (!Check()) return;
    }
  }
}

void uSceneRenderer::DrawShadowQuads(const ShadowQuads& quads) {
  if (geometryBuffers) {
    DrawShadowQuadArrays(quads, nullptr);
    return;
  }
  EmitShadowQuads(quads, quads.size(), [](std::size_t k) { return k; }, [this] { return running_ && PumpDue(); }, [this] {
    RunPump();
    return Check();
  });
}

void uSceneRenderer::DrawShadowQuads(const ShadowQuads& quads, const std::vector<std::uint32_t>& which) {
  if (geometryBuffers) {
    DrawShadowQuadArrays(quads, &which);
    return;
  }
  EmitShadowQuads(quads, which.size(), [&which](std::size_t k) { return which[k]; },
                  [this] { return running_ && PumpDue(); }, [this] {
                    RunPump();
                    return Check();
                  });
}

PassCells uSceneRenderer::PassCellsOf(int room, int level, const ShadowQuads& quads, const PixelRect& rect,
                                      const std::vector<PixelRect>* above) {
  GLint vp[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, vp);
  if (above && above->size() == quads.size()) return CellsOfPass(*above, rect, vp[0], vp[1], passCell);
  std::array<double, 16> projection{}, modelview{};
  glGetDoublev(GL_PROJECTION_MATRIX, projection.data());
  glGetDoublev(GL_MODELVIEW_MATRIX, modelview.data());
  const Box3& box = RoomBox(room, level);
  const double reach = SafeDepthReach(projection, modelview, box);
  if (reach < 0) {
    // Every quad everywhere: one square, the whole rectangle.
    PassCells all;
    all.bounds = rect;
    all.cells.push_back(rect);
    all.quads.emplace_back(quads.size());
    for (std::size_t q = 0; q < quads.size(); ++q) all.quads.back()[q] = static_cast<std::uint32_t>(q);
    return all;
  }
  const std::array<double, 16> clip = CurrentClipMatrix();
  const std::array<int, 4> viewport{vp[0], vp[1], vp[2], vp[3]};
  quadRects_.resize(quads.size());
  const double floor = static_cast<double>(box.lo.z) - reach;
  for (std::size_t q = 0; q < quads.size(); ++q) quadRects_[q] = QuadRectAbove(quads[q], floor, clip, viewport);
  return CellsOfPass(quadRects_, rect, vp[0], vp[1], passCell);
}

void uSceneRenderer::FullViewQuad(const RenderView& v) {
  const float w = static_cast<float>(v.width), h = static_cast<float>(v.height);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(-w, w, -h, h, -2, 2);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glBegin(GL_QUADS);
  glVertex3f(-w, -h, -1);
  glVertex3f(w, -h, -1);
  glVertex3f(w, h, -1);
  glVertex3f(-w, h, -1);
  glEnd();
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

void uSceneRenderer::SetSceneDrawState() {
  glStencilMask(0xFF);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDisable(GL_STENCIL_TEST);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_LIGHTING);
  glDisable(GL_LIGHT0);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
}

void uSceneRenderer::BeginGatheringShadow(const RenderView& v) {
  glDepthMask(GL_FALSE);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glDisable(GL_LIGHT0);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glColor4f(0, 0, 0, 0);
  FullViewQuad(v);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glBlendFunc(GL_ONE, GL_ONE);
  glEnable(GL_STENCIL_TEST);
  glStencilMask(0xFF);
}

void uSceneRenderer::DarkenByGatheredShadow(const RenderView& v) {
  // Every pixel keeps colour × (1 − gathered shadow).
  glDisable(GL_STENCIL_TEST);
  glDepthMask(GL_TRUE);
  glEnable(GL_BLEND);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glCullFace(GL_BACK);
  glBlendFunc(GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA);
  glDisable(GL_DEPTH_TEST);
  glColor3f(0, 0, 0);
  FullViewQuad(v);
}

const Box3& uSceneRenderer::RoomBox(int room, int level) {
  if (roomBoxesLevel_ != level || roomBoxes_.size() != static_cast<std::size_t>(scene_.GetRoomCount())) {
    roomBoxes_.assign(static_cast<std::size_t>(scene_.GetRoomCount()), Box3{});
    roomBoxesLevel_ = level;
    for (int i = 0; i < scene_.GetRoomCount(); ++i) {
      Box3& box = roomBoxes_[static_cast<std::size_t>(i)];
      const uRoom3D& r = scene_.GetRoom(i);
      for (const PlanPoint& p : r.GetFloor().vertices) box.Grow(p.x, p.y, 0);
      const uSetWall3D& walls = r.GetWalls();
      for (int k = 0; k < walls.GetCount(); ++k) {
        const uWall3D& piece = *walls.GetWall(k);
        for (const Vec3& p : piece.GetVertices()) {
          box.Grow(p.x, p.y, p.z);
          box.Grow(p.x, p.y, piece.GetTop());
        }
      }
      auto grow = [&](const uMesh3D& mesh) {
        for (const Vec3& p : mesh.GetVertices()) box.Grow(p.x, p.y, p.z);
      };
      const RoomContents& c = scene_.GetContents(i);
      for (const auto& stair : c.stairs) grow(*stair);
      for (const auto* meshes : c.furnitureMeshes)
        for (const uMesh3D* m : *meshes) grow(*m);
      for (const RoomContents::OpeningFaces& o : c.openingFaces) grow(*o.mesh);
      for (const auto& frame : c.frames[static_cast<std::size_t>(std::clamp(level, 1, 3) - 1)]) grow(*frame);
    }
  }
  return roomBoxes_[static_cast<std::size_t>(room)];
}

int uSceneRenderer::EyeDepth(int room, const Vec4& light, int level) {
  GLdouble m[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, m);
  // The camera only turns and moves: the eye is where the inverse takes the origin.
  const Vec3 eye{static_cast<float>(-(m[0] * m[12] + m[1] * m[13] + m[2] * m[14])),
                 static_cast<float>(-(m[4] * m[12] + m[5] * m[13] + m[6] * m[14])),
                 static_cast<float>(-(m[8] * m[12] + m[9] * m[13] + m[10] * m[14]))};
  auto same = [&](const std::pair<EyeDepthKey, int>& e) {
    return e.first.room == room && e.first.level == level && e.first.light == light && e.first.eye == eye;
  };
  // The passes ask in the same order tile after tile, a pass perhaps twice.
  std::size_t at = eyeDepths_.size();
  for (const std::size_t hint : {eyeDepthNext_, eyeDepthNext_ - 1})
    if (at == eyeDepths_.size() && hint < eyeDepths_.size() && same(eyeDepths_[hint])) at = hint;
  for (std::size_t i = 0; i < eyeDepths_.size() && at == eyeDepths_.size(); ++i)
    if (same(eyeDepths_[i])) at = i;
  if (at == eyeDepths_.size()) {
    int depth = 0;
    const Vec3 from{light.x, light.y, light.z};
    auto count = [&](const uMesh3D& mesh) {
      auto [box, added] = casterBoxes_.try_emplace(&mesh);
      if (added)
        for (const Vec3& p : mesh.GetVertices()) box->second.Grow(p.x, p.y, p.z);
      if (box->second.MeetsSegment(from, eye, 0.01f)) depth += ShadowDepthAt(mesh, light, eye);
    };
    // A render stopped on the way keeps nothing half counted.
    if (!VisitCasters(room, level, count)) return 0;
    eyeDepths_.push_back({{room, level, light, eye}, depth});
  }
  eyeDepthNext_ = at + 1;
  return eyeDepths_[at].second;
}

PixelRect uSceneRenderer::ShadowPassRect(int room, int level, const ShadowQuads& quads, bool eyeInside) {
  GLint vp[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, vp);
  const std::array<double, 16> clip = CurrentClipMatrix();
  const std::array<int, 4> viewport{vp[0], vp[1], vp[2], vp[3]};
  // Only the room's own surfaces take the mark the darkening needs...
  const Box3& box = RoomBox(room, level);
  if (box.Empty()) return {};
  ScreenBounds surfaces(clip, viewport);
  surfaces.AddBox(box.lo, box.hi);
  const PixelRect marked = surfaces.Rect();
  if (marked.Empty() || eyeInside) return marked;
  // ...and only a volume's faces change the count the mark carries.
  ScreenBounds volume(clip, viewport);
  for (const auto& q : quads) volume.AddPolygon(q.data(), q.size());
  return IntersectRects(marked, volume.Rect());
}

const uSceneRenderer::ShadowQuads& uSceneRenderer::KeptOrBuiltVolume(int room, const Vec4& light, int level) {
  auto same = [&](const KeptVolume& k) { return k.room == room && k.level == level && k.light == light; };
  // The passes come in the same order picture after picture.
  std::size_t at = keptNext_ < kept_.size() && same(kept_[keptNext_]) ? keptNext_ : kept_.size();
  for (std::size_t i = 0; i < kept_.size() && at == kept_.size(); ++i)
    if (same(kept_[i])) at = i;
  if (at == kept_.size()) {
    BuildShadowVolumes(room, light, level);
    // A build stopped half-way is not kept; the pass stops too.
    if (!Check()) return quads_;
    kept_.push_back({room, level, light, TakeShadowQuads(), false});
  }
  kept_[at].used = true;
  keptNext_ = at + 1;
  return kept_[at].quads;
}

void uSceneRenderer::DarkenWhereShadowGathered(const RenderView& v) {
  if (!boundPasses) {
    DarkenByGatheredShadow(v);
    return;
  }
  // Where no pass added shadow the darkening changes nothing; with none at
  // all it draws nothing, and leaves its state all the same.
  const PixelRect r = darkenedAny_ ? darkened_ : PixelRect{};
  glScissor(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
  glEnable(GL_SCISSOR_TEST);
  DarkenByGatheredShadow(v);
  glDisable(GL_SCISSOR_TEST);
}

void uSceneRenderer::ShadowPass(int room, float weight, const RenderView& v, const ShadowQuads* prebuilt,
                                const std::vector<PixelRect>* above) {
  weight = std::max(weight, kMinShadowWeight);
  const uGeometryStore::Scope geometry(Store());
  const bool keep = !prebuilt && boundPasses;
  if (!prebuilt && !keep) BuildShadowVolumes(room, sample_, v.wallLevel);
  if (!Check()) return;
  const ShadowQuads& quads = prebuilt ? *prebuilt : keep ? KeptOrBuiltVolume(room, sample_, v.wallLevel) : quads_;
  if (!Check()) return;
  // The volume's faces count only between the eye and a surface: with the
  // eye inside the volume, the surfaces beyond where the view leaves it
  // would count one less than their depth, as if the shadow let go of them,
  // and those inside it none. Each surface starts at the eye's own depth.
  const int eyeDepth = EyeDepth(room, sample_, v.wallLevel);
  const GLint mark = 128 + std::min(eyeDepth, 127);
  ++coverage_.passes;
  // Whatever the pass leaves outside the rectangle is as the pass would
  // leave it: no mark there meets a volume's face, so no count leaves zero.
  struct Scissor {
    bool on = false;
    ~Scissor() {
      if (on) glDisable(GL_SCISSOR_TEST);
    }
  } scissor;
  PassCells cells;
  PixelRect scissorRect;
  if (boundPasses) {
    PixelRect rect = ShadowPassRect(room, v.wallLevel, quads, eyeDepth > 0);
    // With the eye inside the volume every surface of the room starts with
    // a count, not only those a face reaches: no square is left out then.
    if (!rect.Empty() && cellPasses && eyeDepth == 0) {
      cells = PassCellsOf(room, v.wallLevel, quads, rect, above);
      rect = cells.bounds;
    }
    if (rect.Empty()) {
      ++coverage_.leftOut;
      return;
    }
    coverage_.pixels += static_cast<long long>(rect.x1 - rect.x0) * (rect.y1 - rect.y0);
    darkened_ = darkenedAny_ ? PixelRect{std::min(darkened_.x0, rect.x0), std::min(darkened_.y0, rect.y0),
                                         std::max(darkened_.x1, rect.x1), std::max(darkened_.y1, rect.y1)}
                             : rect;
    darkenedAny_ = true;
    glScissor(rect.x0, rect.y0, rect.x1 - rect.x0, rect.y1 - rect.y0);
    glEnable(GL_SCISSOR_TEST);
    scissor.on = true;
    scissorRect = rect;
  } else {
    GLint vp[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, vp);
    coverage_.pixels += static_cast<long long>(vp[2]) * vp[3];
  }
  // The plain surfaces held to the pass's pixels as well: a model or a
  // floor face wholly outside them would change nothing there.
  struct PassClip {
    bool on = false;
    ~PassClip() {
      if (on) SetPlainDrawClip(nullptr);
    }
  } passClip;
  if (geometryBuffers && scissor.on && !PlainDrawClipSet()) {
    GLint vp[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, vp);
    const std::array<double, 16> clip = RectClip(CurrentClipMatrix(), scissorRect, vp);
    SetPlainDrawClip(&clip);
    passClip.on = true;
  }
  glClear(GL_STENCIL_BUFFER_BIT);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glCullFace(GL_BACK);
  glDepthFunc(GL_EQUAL);
  glStencilFunc(GL_ALWAYS, mark, 128);
  glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
  {
    // The surfaces only set the stencil to one value where they meet the
    // depths already drawn: in any order and any grouping the same, so
    // each step's surfaces go to the GL in as few calls as they can.
    struct Batch {
      uGeometryStore* store;
      explicit Batch(uGeometryStore* s) : store(s) {
        if (store) store->BeginBatch();
      }
      ~Batch() {
        if (store) store->EndBatch();
      }
      void Flush() const {
        if (store) store->Flush();
      }
    } batch(Store());
    scene_.GetRoom(room).DrawFloorPlain();
    batch.Flush();
    glStencilOp(GL_KEEP, GL_KEEP, GL_ZERO);
    for (int later = room + 1; later < scene_.GetRoomCount(); ++later) scene_.GetRoom(later).DrawFloorPlain();
    batch.Flush();
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    DrawRoomContents(room, true, v.wallLevel);
  }
  if (!Check()) return;
  glDepthFunc(GL_LESS);
  glStencilFunc(GL_EQUAL, 128, 128);
  glCullFace(GL_BACK);
  glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
  if (cells.cells.empty()) {
    DrawShadowQuads(quads);
    if (!Check()) return;
    glCullFace(GL_FRONT);
    glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
    DrawShadowQuads(quads);
    if (!Check()) return;
  } else {
    // Each square gets its quads' front faces before their back faces, as a
    // pixel gets them in one draw; the quads left out of a square reach it
    // only below the surfaces, where they change no count.
    for (const bool back : {false, true}) {
      if (back) {
        glCullFace(GL_FRONT);
        glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
      }
      for (std::size_t c = 0; c < cells.cells.size(); ++c) {
        const PixelRect& cell = cells.cells[c];
        glScissor(cell.x0, cell.y0, cell.x1 - cell.x0, cell.y1 - cell.y0);
        DrawShadowQuads(quads, cells.quads[c]);
        if (!Check()) return;
      }
    }
    glScissor(cells.bounds.x0, cells.bounds.y0, cells.bounds.x1 - cells.bounds.x0, cells.bounds.y1 - cells.bounds.y0);
  }
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
  glDisable(GL_DEPTH_TEST);
  glStencilFunc(GL_LESS, 0, 127);
  glCullFace(GL_BACK);
  glColor4f(0, 0, 0, weight);
  glEnable(GL_BLEND);
  FullViewQuad(v);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDisable(GL_BLEND);
}

std::vector<uSceneRenderer::PassSpec> uSceneRenderer::PicturePasses(const RenderView& v) const {
  const int n = std::max(1, samplesPerAxis);
  const int s = n * n * n;
  const float w0 = 0.5f / static_cast<float>(s);
  std::vector<PassSpec> passes;
  for (int i = 0; i < scene_.GetRoomCount(); ++i) {
    const auto& lights = scene_.GetContents(i).lights;
    for (const auto& lamp : lights) {
      const auto& p = lamp->GetPosition();
      for (int j = 0; j < s; ++j)
        passes.push_back({i, LightSample(p[0], p[1], lamp->GetShadowHeight(), j, n, 1),
                          lamp->GetIntensity() * w0 / static_cast<float>(lights.size()), false});
    }
    if (i == 0 || v.sunCastIn)
      for (int j = 0; j < s; ++j)
        passes.push_back({i, LightSample(lighting.sun[0], lighting.sun[1], lighting.sun[2] * 2, j, n, 5),
                          0.85f * w0 * v.outdoorLight, true});
  }
  return passes;
}

bool uSceneRenderer::RenderShadowed(const RenderView& v) {
  DropForeignState();
  ForgetRoomBoxes();
  ForgetDarkenedArea();
  for (KeptVolume& k : kept_) k.used = false;
  keptNext_ = 0;
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (!Check()) return false;
  SetSceneDrawState();
  DrawScene(v);
  Pump();
  if (!Check()) return false;
  BeginGatheringShadow(v);
  const std::vector<PassSpec> passes = PicturePasses(v);
  const Shared shared = GatherOnWorkers(v, passes);
  if (shared == Shared::kStopped) return false;
  if (shared == Shared::kNotShared)
    for (const PassSpec& pass : passes) {
      sample_ = pass.light;
      if (running_ || pass.sun) Pump();
      ShadowPass(pass.room, pass.weight, v);
      if (!Check()) return false;
      if (progress) progress(++progressPosition_, progressMaximum_);
    }
  glDisable(GL_STENCIL_TEST);
  if (!Check()) return false;
  std::erase_if(kept_, [](const KeptVolume& k) { return !k.used; });
  DarkenWhereShadowGathered(v);
  // The gathered shadow has done its work: the picture is opaque again, as
  // whoever shows the framebuffer may weigh the colours by their alpha.
  glDisable(GL_BLEND);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
  glColor4f(0, 0, 0, 1);
  FullViewQuad(v);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  return true;
}

void uSceneRenderer::UseWorkers(GlWorkerPool* pool) {
  if (pool == pool_) return;
  ReleaseHelpers();
  pool_ = pool;
  mirrored_ = 0;
}

void uSceneRenderer::ReleaseHelpers() {
  if (helpers_.empty()) return;
  // Each helper's framebuffer goes in the context that made it.
  if (pool_)
    pool_->Run([this](int w) {
      if (static_cast<std::size_t>(w) < helpers_.size() && helpers_[static_cast<std::size_t>(w)]->helperReady_)
        helpers_[static_cast<std::size_t>(w)]->FreeTarget();
    });
  helpers_.clear();
}

void uSceneRenderer::GatherShare(const RenderView& v, const std::vector<PassSpec>& passes, int first, int count,
                                 std::atomic<int>& done) {
  DropForeignState();
  ForgetRoomBoxes();
  ForgetDarkenedArea();
  for (KeptVolume& k : kept_) k.used = false;
  keptNext_ = 0;
  gathered_.clear();
  SetCamera(v);
  SetSceneDrawState();
  // Only the depths count here: the colours are the window's.
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  DrawScene(v);
  BeginGatheringShadow(v);
  for (std::size_t k = static_cast<std::size_t>(first); k < passes.size(); k += static_cast<std::size_t>(count)) {
    sample_ = passes[k].light;
    ShadowPass(passes[k].room, passes[k].weight, v);
    if (!Check()) return;
    ++done;
  }
  glDisable(GL_STENCIL_TEST);
  std::erase_if(kept_, [](const KeptVolume& k) { return !k.used; });
  if (!darkenedAny_ || darkened_.Empty()) return;
  const PixelRect& r = darkened_;
  gathered_.resize(static_cast<std::size_t>(r.x1 - r.x0) * static_cast<std::size_t>(r.y1 - r.y0));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0, GL_ALPHA, GL_UNSIGNED_BYTE, gathered_.data());
}

bool uSceneRenderer::OnWorkers(const std::function<void(uSceneRenderer&, int)>& job, const std::function<void()>& tick,
                               bool freshTextures) {
  if (!pool_) return false;
  if (freshTextures || mirrored_ == 0 || mirrored_ != pool_->MirrorCount()) {
    pool_->MirrorTextures(scene_.TextureNames());
    mirrored_ = pool_->MirrorCount();
  }
  // Made here, set up in their own contexts: the caller's ticks read them
  // while the workers run.
  helpers_.resize(static_cast<std::size_t>(pool_->Count()));
  for (auto& h : helpers_) {
    if (!h) h = std::make_unique<uSceneRenderer>(scene_);
    h->abort_ = abort_.load();
  }
  return pool_->Run(
      [&](int w) {
        auto& h = helpers_[static_cast<std::size_t>(w)];
        if (!h->helperReady_) {
          // A context of its own: no texture of the scene is bound yet, so
          // the state's texture settings touch none of them.
          h->InitGLState();
          h->helperReady_ = true;
        }
        h->lighting = lighting;
        h->samplesPerAxis = samplesPerAxis;
        h->boundPasses = boundPasses;
        h->cellPasses = cellPasses;
        h->passCell = passCell;
        h->geometryBuffers = geometryBuffers;
        job(*h, w);
        glFinish();
      },
      [&] {
        if (tick) tick();
        if (abort_)
          for (auto& h : helpers_) h->abort_ = true;
      });
}

uSceneRenderer::Shared uSceneRenderer::GatherOnWorkers(const RenderView& v, const std::vector<PassSpec>& passes) {
  if (!pool_ || !parallelPasses || passes.empty()) return Shared::kNotShared;
  const int count = std::min(pool_->Count(), static_cast<int>(passes.size()));
  std::atomic<int> done = 0;
  std::atomic<bool> ready = true;
  const int base = progressPosition_;
  const bool ran = OnWorkers(
      [&](uSceneRenderer& h, int w) {
        if (w >= count) return;
        if (!h.UseTarget(v.width, v.height)) {
          ready = false;
          return;
        }
        h.GatherShare(v, passes, w, count, done);
      },
      [&] {
        Pump();
        if (progress) progress(base + done, progressMaximum_);
      });
  if (!ran || !ready) {
    // Whatever a helper drew stays in its own framebuffer.
    return Check() ? Shared::kNotShared : Shared::kStopped;
  }
  if (!Check()) return Shared::kStopped;
  progressPosition_ = base + done;
  if (progress) progress(progressPosition_, progressMaximum_);
  // The helpers' shares added up, capped as the GL caps its sums.
  PixelRect all;
  bool any = false;
  for (int w = 0; w < count; ++w) {
    const uSceneRenderer& h = *helpers_[static_cast<std::size_t>(w)];
    coverage_.passes += h.coverage_.passes;
    coverage_.leftOut += h.coverage_.leftOut;
    coverage_.pixels += h.coverage_.pixels;
    helpers_[static_cast<std::size_t>(w)]->coverage_ = {};
    if (h.gathered_.empty()) continue;
    const PixelRect& r = h.darkened_;
    all = any ? PixelRect{std::min(all.x0, r.x0), std::min(all.y0, r.y0), std::max(all.x1, r.x1), std::max(all.y1, r.y1)}
              : r;
    any = true;
  }
  if (!any) return Shared::kDone;
  const int width = all.x1 - all.x0, height = all.y1 - all.y0;
  std::vector<std::uint8_t> sum(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  for (int w = 0; w < count; ++w) {
    const uSceneRenderer& h = *helpers_[static_cast<std::size_t>(w)];
    if (h.gathered_.empty()) continue;
    const PixelRect& r = h.darkened_;
    const int rw = r.x1 - r.x0;
    for (int y = r.y0; y < r.y1; ++y) {
      const std::uint8_t* from = h.gathered_.data() + static_cast<std::size_t>(y - r.y0) * static_cast<std::size_t>(rw);
      std::uint8_t* to = sum.data() + static_cast<std::size_t>(y - all.y0) * static_cast<std::size_t>(width) +
                         static_cast<std::size_t>(r.x0 - all.x0);
      for (int x = 0; x < rw; ++x) to[x] = static_cast<std::uint8_t>(std::min(255, to[x] + from[x]));
    }
  }
  glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_PIXEL_MODE_BIT);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glWindowPos2i(all.x0, all.y0);
  glDrawPixels(width, height, GL_ALPHA, GL_UNSIGNED_BYTE, sum.data());
  glPopAttrib();
  darkened_ = all;
  darkenedAny_ = true;
  return Shared::kDone;
}

bool uSceneRenderer::QuickRender(const RenderView& v) {
  // A quick redraw of its own starts afresh: a stop asked of an earlier
  // render must not end it before it drew its shadows. Inside a render
  // pilot the pilot's request stands.
  if (!running_) abort_ = false;
  samplesPerAxis = 1;
  progressPosition_ = 0;
  progressMaximum_ = ProgressMaximum(1);
  if (progress) progress(0, progressMaximum_);
  const bool done = RenderShadowed(v);
  if (progress) progress(0, progressMaximum_);
  if (!running_) ForgetDrawingMarks();
  return done;
}

void uSceneRenderer::Accumulate(const RenderView& v, float weight) {
  const std::vector<std::uint8_t> pixels = ReadPicture(v.width, v.height);
  const std::size_t n = pixels.size();
  if (accumulation_.size() != n) accumulation_.assign(n, 0.0f);
  for (std::size_t i = 0; i < n; ++i) accumulation_[i] += weight * static_cast<float>(pixels[i]);
}

std::vector<std::uint8_t> uSceneRenderer::ReadPicture(int width, int height) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

void uSceneRenderer::ShowPicture(const std::vector<std::uint8_t>& rgba, int width, int height) {
  if (rgba.empty() || rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) return;
  glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glWindowPos2i(0, 0);
  glDrawPixels(width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glPopAttrib();
}

bool uSceneRenderer::RenderPilot(RenderView& v, const std::function<void()>& present) {
  abort_ = false;
  running_ = true;
  struct Done {
    uSceneRenderer& renderer;
    ~Done() {
      renderer.running_ = false;
      renderer.ForgetDrawingMarks();
    }
  } done{*this};
  SetCamera(v);
  if (!Check()) return false;
  {
    // The quick pass shows something at once; it does not count.
    const bool quick = QuickRender(v);
    if (!quick || !Check()) return false;
    // Each picture read back waits for the drawing: the pump turns meanwhile.
    if (!CatchUpDrawing()) return false;
    // The user sees shadows now, not after the first soft picture.
    if (present) present();
    if (!Check()) return false;
  }
  progressPosition_ = 0;
  samplesPerAxis = 3;
  progressMaximum_ = ProgressMaximum(3);
  SetCamera(v);
  if (!RenderShadowed(v) || !CatchUpDrawing()) return false;
  accumulation_.clear();
  Accumulate(v, 0.2f);
  // A drag during the read and the sums is heard before the soft picture
  // is shown: the live one replaces it at once.
  Pump();
  if (!Check()) return false;
  if (present) present();
  progressPosition_ = 0;
  progressMaximum_ = ProgressMaximum(3) * 4;
  if (!Check()) return false;
  const float d = JitterStep(v);
  const std::array<double, 3> saved = v.pan;
  struct PutBack {
    RenderView& view;
    std::array<double, 3> pan;
    ~PutBack() { view.pan = pan; }
  } putBack{v, saved};
  constexpr int g = 2;
  for (int a = 0; a < g; ++a)
    for (int b = 0; b < g; ++b) {
      if (!Check()) return false;
      v.pan[0] = saved[0] - g * d * 0.5 + a * d;
      v.pan[1] = saved[1] - g * d * 0.5 + b * d;
      SetCamera(v);
      if (!RenderShadowed(v) || !CatchUpDrawing()) return false;
      Accumulate(v, 0.8f / (g * g));
      // The picture's arithmetic and copies run without the pump: it turns
      // between them, so that a drag meanwhile waits for one of them only.
      Pump();
      if (!Check()) return false;
    }
  v.pan = saved;
  if (!Check()) return false;
  finished_.resize(accumulation_.size());
  for (std::size_t i = 0; i < accumulation_.size(); ++i)
    finished_[i] = static_cast<std::uint8_t>(std::clamp(std::lround(accumulation_[i]), 0L, 255L));
  finishedWidth_ = v.width;
  finishedHeight_ = v.height;
  Pump();
  if (!Check()) return false;
  ShowFinishedPicture();
  if (!CatchUpDrawing()) return false;
  if (progress) progress(0, progressMaximum_);
  return true;
}

}  // namespace ryn::roomsmith
