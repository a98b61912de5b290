#define GL_GLEXT_PROTOTYPES 1
#include "views/GLWarmUp.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/Preferences.h"
#include "decoration/DecorationContent.h"
#include "io/FloorPlanFile.h"
#include "scene/GeometryStore.h"
#include "scene/Mesh3D.h"
#include "scene/Scene3D.h"
#include "scene/SceneRenderer.h"
#include "scene/WindowlessEgl.h"
#include "settings/SettingsStore.h"
#include "vcl/OpenGLControl.h"

extern char** environ;

namespace ryn::roomsmith {

namespace {

// Small: the machine code depends on the state, not on how many pixels it
// colours; but a picture sampled whole (shown again, copied, read back in
// another layout) is sampled by other code when its sides are not powers of
// two, as the view's never are.
constexpr int kWidth = 70, kHeight = 50;
// Lamps most rooms have at most.
constexpr int kCommonLamps = 3;
// The furnished plan of the program's samples: its textures, furniture and
// lamps are what plans are made of.
constexpr const char* kSamplePlan = "Samples/FurnishedFlat.rsm";
// What one warm-up leaves in the driver's cache (under a megabyte in about
// eighty files), ten times over: where less is free, the driver would keep
// next to none of it.
constexpr std::uint64_t kWarmUpBytes = 8u << 20;
constexpr unsigned long kWarmUpPieces = 800;

// Draws every kind of state of the 3D view's pictures once: each draw that
// meets a new one makes the driver compile (and keep) its code.
class Drawer {
 public:
  Drawer() = default;
  ~Drawer() { Free(); }
  Drawer(const Drawer&) = delete;
  Drawer& operator=(const Drawer&) = delete;

  int Draws() const { return draws_; }

  // False when its framebuffers cannot be made.
  bool Run(const std::string& programFolder) {
    if (!MakeTargets()) return false;
    // First what the view's own renderer draws of a furnished plan up to
    // its first shadowed picture: the drawing below is the view's in kind,
    // and a kind drawn with other textures or lights than a plan's own is
    // other code to the driver.
    glBindFramebuffer(GL_FRAMEBUFFER, outer_);
    SamplePlan(programFolder);
    MakeTextures();
    MakeMesh();
    view_.width = kWidth;
    view_.height = kHeight;
    glBindFramebuffer(GL_FRAMEBUFFER, target_);
    glViewport(0, 0, kWidth, kHeight);
    InitState();
    // What most plans need first: the warm-up is often still at work when
    // the view is entered, and the view waits only for what is left.
    LivePicture();
    ShadowedPicture();
    ReadBack();
    // The rooms with more lamps.
    glDepthFunc(GL_ALWAYS);
    LitRooms(kCommonLamps + 1, 7);
    return true;
  }

 private:

  void SamplePlan(const std::string& programFolder) {
    ReadResult read = ReadDocument(programFolder + kSamplePlan, programFolder);
    if (!read.document) return;
    FloorPlanDocument& doc = *read.document;
    doc.decoration.content->MakeCurrent();
    uTextureMode& model = doc.decoration.content->Model();
    DecorationSettings settings;
    settings.canvasWidth = doc.canvas.canvasWidth;
    settings.canvasHeight = doc.canvas.canvasHeight;
    settings.drawingScale = doc.canvas.scale;
    settings.programFolder = programFolder;
    model.BuildFromSketch(doc.sketch, settings);
    SceneSettings sceneSettings;
    sceneSettings.wallHeightCm = settings.wallHeightCm;
    sceneSettings.programFolder = programFolder;
    uTexLib cache;
    const TextureGlCalls previous = SetTextureGlCalls(OpenGlTextureCalls());
    {
      uScene3D scene(model, doc.sketch, sceneSettings, &cache);
      uSceneRenderer renderer(scene);
      renderer.InitGLState();
      model.GetRoomTextures().UploadAll();
      cache.UploadAll();
      scene.GetFurnitureTable().UploadTextures();
      scene.GetOpeningTable().UploadTextures();
      RenderView view;
      view.distance = doc.view.cameraDistance;
      view.tilt = doc.view.cameraTilt;
      view.heading = doc.view.cameraHeading;
      view.fieldOfView = doc.view.fieldOfView;
      view.farthest = std::max(scene.GetPlanWidth(), scene.GetPlanHeight()) * 1.2f;
      view.width = kWidth;
      view.height = kHeight;
      view.wallLevel = doc.view.wallHeightMode;
      renderer.PaintLive(view);
      ++draws_;
      if (renderer.UseTarget(kWidth, kHeight)) {
        renderer.SetCamera(view);
        if (renderer.QuickRender(view)) ++draws_;
        renderer.ShowOnOuter();
        renderer.ReleaseTarget();
        renderer.FreeTarget();
      }
      glFinish();
    }
    SetTextureGlCalls(previous);
    glBindTexture(GL_TEXTURE_2D, 0);
  }

  bool MakeTargets() {
    // The renderer's own framebuffer: colour and depth with stencil in
    // renderbuffers.
    glGenFramebuffers(1, &target_);
    glGenRenderbuffers(2, targetBuffers_);
    glBindFramebuffer(GL_FRAMEBUFFER, target_);
    glBindRenderbuffer(GL_RENDERBUFFER, targetBuffers_[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
    glBindRenderbuffer(GL_RENDERBUFFER, targetBuffers_[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kWidth, kHeight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, targetBuffers_[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, targetBuffers_[1]);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
    // The view's framebuffer, as the window's toolkit makes it: a colour
    // texture and a combined depth and stencil buffer.
    glGenFramebuffers(1, &outer_);
    glGenTextures(1, &outerColour_);
    glGenRenderbuffers(1, &outerDepth_);
    glBindTexture(GL_TEXTURE_2D, outerColour_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, outer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, outerColour_, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, outerDepth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kWidth, kHeight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, outerDepth_);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }

  // The texture cache's pictures: RGB ones and RGBA ones (pictures with an
  // alpha mask), mipmapped as the cache uploads them, with either filter.
  void MakeTextures() {
    std::vector<std::uint8_t> pixels(16 * 16 * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 37);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const std::array<std::pair<GLint, GLenum>, 2> formats{{{GL_RGB, GL_RGB}, {GL_RGBA8, GL_RGBA}}};
    for (const auto& [internal, format] : formats)
      for (const GLint minFilter : {GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR}) {
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
        gluBuild2DMipmaps(GL_TEXTURE_2D, internal, 16, 16, format, GL_UNSIGNED_BYTE, pixels.data());
        textures_.push_back(name);
      }
    glBindTexture(GL_TEXTURE_2D, 0);
  }

  // A box facing every way, drawn through the scene's own mesh drawing.
  void MakeMesh() {
    const float c[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                           {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    for (const auto& p : c) mesh_.AddVertex(p[0] * 40, p[1] * 40, p[2] * 40 + 60);
    const std::int32_t t0 = mesh_.AddTexCoord(0, 0), t1 = mesh_.AddTexCoord(1, 0), t2 = mesh_.AddTexCoord(1, 1);
    const int faces[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                              {2, 3, 7}, {2, 7, 6}, {1, 2, 6}, {1, 6, 5}, {0, 4, 7}, {0, 7, 3}};
    const float normals[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {1, 0, 0}, {-1, 0, 0}};
    for (int f = 0; f < 12; ++f) {
      const float* n = normals[f / 2];
      mesh_.AddFace(faces[f][0], faces[f][1], faces[f][2], t0, t1, t2, mesh_.AddNormal(n[0], n[1], n[2]));
    }
    mesh_.BuildEdges();
    mesh_.Freeze();
    mesh_.SetColor(0.7f, 0.6f, 0.5f);
  }

  // The camera and the fixed state of the 3D view.
  void InitState() {
    DropForeignState();
    uSceneRenderer::SetViewState(SceneLighting{});
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(40, 1, 0.5, 30000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0, 0, -300);
    glRotatef(-40, 1, 0, 0);
  }

  // The sun and `lamps` lamps of a room, as its lights are set: the sun a
  // positional light without fall-off, each lamp one with fall-off.
  static void Lights(int lamps) {
    const GLfloat sun[4] = {50, 150, 500, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, sun);
    glEnable(GL_LIGHT0);
    for (int k = 0; k < 7; ++k) {
      const auto id = static_cast<GLenum>(GL_LIGHT1 + k);
      if (k >= lamps) {
        glDisable(id);
        continue;
      }
      const GLfloat diffuse[4] = {0.7f, 0.7f, 0.6f, 1}, black[4] = {0, 0, 0, 1};
      const GLfloat at[4] = {static_cast<GLfloat>(20 * k - 60), 10, 120, 1};
      glLightfv(id, GL_AMBIENT, black);
      glLightfv(id, GL_DIFFUSE, diffuse);
      glLightfv(id, GL_SPECULAR, black);
      glLightfv(id, GL_POSITION, at);
      glLightf(id, GL_CONSTANT_ATTENUATION, 0.00001f);
      glLightf(id, GL_LINEAR_ATTENUATION, 0.002f);
      glLightf(id, GL_QUADRATIC_ATTENUATION, 0.00001f);
      glEnable(id);
    }
    const GLfloat ambient[4] = {0.85f, 0.85f, 0.85f, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  }

  static void LightsOff() {
    for (int k = 0; k < 8; ++k) glDisable(static_cast<GLenum>(GL_LIGHT0 + k));
    const GLfloat ambient[4] = {0.2f, 0.2f, 0.2f, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  }

  // A floor's faces: call by call (corners of two floats with their texture
  // coordinates, or positions alone), or from the buffer as polygons.
  void Floor(bool plain) {
    const float corners[4][2] = {{-90, -90}, {90, -90}, {90, 90}, {-90, 90}};
    const auto fill = [&corners](std::vector<GeometryVertex>& out, std::vector<std::int32_t>& sizes) {
      for (const auto& p : corners) out.push_back({0, 0, 1, p[0] / 50, p[1] / 50, p[0], p[1], 0});
      sizes.push_back(4);
    };
    if (uGeometryStore* store = uGeometryStore::Active();
        store && store->Draw(&floorOwner_, 0, plain ? uGeometryStore::Attribs::kPositions : uGeometryStore::Attribs::kAll,
                             !plain, fill))
      return;
    if (!plain) glNormal3f(0, 0, 1);
    glBegin(GL_POLYGON);
    for (const auto& p : corners) {
      if (!plain) glTexCoord2f(p[0] / 50, p[1] / 50);
      glVertex2f(p[0], p[1]);
    }
    glEnd();
  }

  // Everything the scene's surfaces hand over, call by call and then from
  // the buffer: models and walls as triangles, floors as polygons, and
  // the untextured, unlit wall caps and tops.
  void Surfaces(bool plain, GLuint texture) {
    // A store keeps what it first meets and draws it from its buffer once
    // that is brought up to date, which the next scope does.
    for (uGeometryStore* store : {static_cast<uGeometryStore*>(nullptr), &store_, &store_}) {
      const uGeometryStore::Scope scope(store);
      if (!plain) {
        if (texture) {
          glEnable(GL_TEXTURE_2D);
          glBindTexture(GL_TEXTURE_2D, texture);
        } else {
          glDisable(GL_TEXTURE_2D);
        }
        glColor3f(0.9f, 0.8f, 0.6f);
      }
      Floor(plain);
      ++draws_;
      if (plain)
        DrawMeshPlain(mesh_);
      else
        DrawMesh(mesh_);
      ++draws_;
      if (plain && !store) {
        // A wall's bands marked in a shadow pass: positions alone.
        glBegin(GL_TRIANGLES);
        glVertex3f(-50, -50, 10);
        glVertex3f(50, -50, 10);
        glVertex3f(0, 50, 80);
        glEnd();
        ++draws_;
      }
    }
  }

  void Outlines() {
    // The wall caps and the tops, and the plan's frame and corner mark.
    const GLboolean lighting = glIsEnabled(GL_LIGHTING);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glColor3f(0.3f, 0.35f, 0.3f);
    glBegin(GL_POLYGON);
    glVertex3f(-50, -50, 80);
    glVertex3f(50, -50, 80);
    glVertex3f(0, 50, 80);
    glEnd();
    glBegin(GL_QUAD_STRIP);
    for (int k = 0; k < 3; ++k) {
      glVertex3f(-60.0f + 40 * k, 60, 90);
      glVertex3f(-60.0f + 40 * k, 70, 90);
    }
    glEnd();
    ++draws_;
    for (const float width : {1.75f, 5.0f}) {
      glLineWidth(width);
      glBegin(width < 2 ? GL_LINE_LOOP : GL_LINE_STRIP);
      glVertex3f(-90, -90, 1);
      glVertex3f(90, -90, 1);
      glVertex3f(90, 90, 2);
      glEnd();
      ++draws_;
    }
    glLineWidth(1);
    if (lighting) glEnable(GL_LIGHTING);
  }

  // A room lit by the sun and lamps, with and without a texture: the
  // vertices' code depends on the number of lights, the fragments' does
  // not. Then each kind of texture under one lamp: the fragments' code
  // depends on how it is sampled.
  void LitRooms(int fewestLamps, int mostLamps) {
    for (int lamps = fewestLamps; lamps <= mostLamps; ++lamps) {
      Lights(lamps);
      Surfaces(false, 0);
      Surfaces(false, textures_.front());
      LightsOff();
    }
    Lights(1);
    for (const GLuint texture : textures_) Surfaces(false, texture);
    LightsOff();
    glDisable(GL_TEXTURE_2D);
  }

  // The live picture: floors drawn over whatever lies below them, then the
  // room contents tested against the depth.
  void LivePicture() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    for (const GLenum depth : {GL_ALWAYS, GL_LESS}) {
      glDepthFunc(depth);
      LitRooms(0, depth == GL_ALWAYS ? kCommonLamps : 0);
      Outlines();
    }
  }

  void ShadowQuads(const std::vector<Vec4>& quads) {
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glColor3f(1, 0, 0);
    glVertexPointer(4, GL_FLOAT, 0, quads.data());
    glEnableClientState(GL_VERTEX_ARRAY);
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(quads.size()));
    glDisableClientState(GL_VERTEX_ARRAY);
  }

  // A soft-shadowed picture: the scene, then a shadow pass of each step
  // (the surfaces marked in the stencil, the volume counted in and out,
  // the shadow gathered in the alpha), the colours darkened by what was
  // gathered and the picture made opaque again.
  void ShadowedPicture() {
    uSceneRenderer::SetSceneDrawState();
    glDepthFunc(GL_ALWAYS);
    LitRooms(0, 0);
    glDepthFunc(GL_LESS);
    LitRooms(0, 0);
    Outlines();
    uSceneRenderer::BeginGatheringShadow(view_);
    ++draws_;
    const std::vector<Vec4> quads{{-30, -30, 70, 1}, {30, -30, 70, 1}, {60, -60, 0, 0}, {-60, -60, 0, 0},
                                  {30, -30, 70, 1},  {30, 30, 70, 1},  {60, 60, 0, 0},   {60, -60, 0, 0}};
    for (const bool scissor : {false, true}) {
      if (scissor) {
        glScissor(4, 4, kWidth - 8, kHeight - 8);
        glEnable(GL_SCISSOR_TEST);
      }
      glClear(GL_STENCIL_BUFFER_BIT);
      glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
      glCullFace(GL_BACK);
      glDepthFunc(GL_EQUAL);
      glStencilFunc(GL_ALWAYS, 128, 128);
      for (const GLenum op : {GL_REPLACE, GL_ZERO}) {
        glStencilOp(GL_KEEP, GL_KEEP, op);
        Surfaces(true, 0);
      }
      glDepthFunc(GL_LESS);
      glStencilFunc(GL_EQUAL, 128, 128);
      glCullFace(GL_BACK);
      glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
      ShadowQuads(quads);
      ++draws_;
      glCullFace(GL_FRONT);
      glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
      ShadowQuads(quads);
      ++draws_;
      glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
      glDisable(GL_DEPTH_TEST);
      glStencilFunc(GL_LESS, 0, 127);
      glCullFace(GL_BACK);
      glColor4f(0, 0, 0, 0.01f);
      glEnable(GL_BLEND);
      uSceneRenderer::FullViewQuad(view_);
      ++draws_;
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(GL_LESS);
      glDisable(GL_BLEND);
      if (scissor) glDisable(GL_SCISSOR_TEST);
    }
    glDisable(GL_STENCIL_TEST);
    for (const bool scissor : {false, true}) {
      if (scissor) {
        glScissor(4, 4, kWidth - 8, kHeight - 8);
        glEnable(GL_SCISSOR_TEST);
      }
      uSceneRenderer::DarkenByGatheredShadow(view_);
      ++draws_;
      if (scissor) glDisable(GL_SCISSOR_TEST);
    }
    glDisable(GL_BLEND);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    glColor4f(0, 0, 0, 1);
    uSceneRenderer::FullViewQuad(view_);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    ++draws_;
  }

  // What becomes of a picture: read back, shown again (the finished one
  // over a repaint), copied to the view's framebuffer, which the toolkit
  // reads in its own layout.
  void ReadBack() {
    const std::vector<std::uint8_t> picture = uSceneRenderer::ReadPicture(kWidth, kHeight);
    uSceneRenderer::ShowPicture(picture, kWidth, kHeight);
    ++draws_;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, outer_);
    glBlitFramebuffer(0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, outer_);
    std::vector<std::uint32_t> words(static_cast<std::size_t>(kWidth) * kHeight);
    glReadPixels(0, 0, kWidth, kHeight, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, words.data());
    glBindFramebuffer(GL_FRAMEBUFFER, target_);
    glFinish();
    ++draws_;
  }

  void Free() {
    store_.Free();
    if (!textures_.empty()) glDeleteTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &target_);
    glDeleteRenderbuffers(2, targetBuffers_);
    glDeleteFramebuffers(1, &outer_);
    glDeleteTextures(1, &outerColour_);
    glDeleteRenderbuffers(1, &outerDepth_);
  }

  int draws_ = 0;
  RenderView view_;
  GLuint target_ = 0, targetBuffers_[2] = {0, 0};
  GLuint outer_ = 0, outerColour_ = 0, outerDepth_ = 0;
  std::vector<GLuint> textures_;
  uMesh3D mesh_;
  uGeometryStore store_;
  const int floorOwner_ = 0;
};

// The warm-up process: collected by a thread of its own the moment it ends,
// so it never stays behind as a zombie for the rest of the session. The
// thread waits on this one pid only, and without reaping it: the pid is
// reaped under the lock, so a kill under the same lock never reaches a
// process that has taken over the number.
struct WarmUpProcess {
  std::mutex lock;
  std::condition_variable ended;
  pid_t pid = 0;
  bool reaped = false;
  int status = -1;
};

// The last warm-up started; the watcher holds its own share, as the editor
// may end without ever asking.
std::shared_ptr<WarmUpProcess> gWarmUp;

void Collect(WarmUpProcess& process) {
  siginfo_t info{};
  int waited = 0;
  while ((waited = waitid(P_PID, static_cast<id_t>(process.pid), &info, WEXITED | WNOWAIT)) == -1 && errno == EINTR) {
  }
  std::lock_guard<std::mutex> hold(process.lock);
  int status = 0;
  process.status = waited == 0 && waitpid(process.pid, &status, 0) == process.pid ? status : -1;
  process.reaped = true;
  process.ended.notify_all();
}

bool Running() {
  if (!gWarmUp) return false;
  std::lock_guard<std::mutex> hold(gWarmUp->lock);
  return !gWarmUp->reaped;
}

std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

// As the driver reads its switches: 1, true, yes or y in any case.
bool SwitchOn(const std::optional<std::string>& value) {
  if (!value) return false;
  std::string v = *value;
  for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return v == "1" || v == "true" || v == "yes" || v == "y";
}

// Whether the driver could keep the warm-up's work in `folder`. The driver
// makes the folder and the one above it when they are missing, never more:
// the one above that (the variable's parent, the account's home) must be
// there. Write permission as the process holds it (a read-only mount
// refuses even the superuser), and room for what one warm-up leaves:
// without it every piece the driver compiles is thrown away again.
bool CacheCanKeep(const std::filesystem::path& folder) {
  std::error_code e;
  std::filesystem::path at = std::filesystem::absolute(folder, e);
  if (e) return false;
  struct stat info {};
  for (int made = 0; ::stat(at.c_str(), &info) != 0; ++made) {
    if (errno != ENOENT || made == 2 || !at.has_relative_path()) return false;
    at = at.parent_path();
  }
  if (!S_ISDIR(info.st_mode) || access(at.c_str(), W_OK | X_OK) != 0) return false;
  struct statvfs room {};
  if (statvfs(at.c_str(), &room) != 0) return true;
  const auto freeBytes = static_cast<std::uint64_t>(room.f_bavail) * room.f_frsize;
  // Folders that count no files (f_files 0) have no limit on them.
  const bool filesLeft = room.f_files == 0 || room.f_favail >= kWarmUpPieces;
  return freeBytes >= kWarmUpBytes && filesLeft;
}

// The program build the warm-up runs: the linker's build id of the program,
// else the size and time of its file.
std::string ProgramBuild() {
  std::string id;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* out) {
        // The program itself comes first.
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& header = info->dlpi_phdr[i];
          if (header.p_type != PT_NOTE) continue;
          const auto* at = reinterpret_cast<const char*>(info->dlpi_addr + header.p_vaddr);
          const char* const end = at + header.p_memsz;
          while (at + sizeof(ElfW(Nhdr)) <= end) {
            const auto* note = reinterpret_cast<const ElfW(Nhdr)*>(at);
            const char* name = at + sizeof(ElfW(Nhdr));
            const char* desc = name + ((note->n_namesz + 3) & ~3u);
            if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0) {
              static constexpr char kHex[] = "0123456789abcdef";
              auto& text = *static_cast<std::string*>(out);
              for (std::uint32_t k = 0; k < note->n_descsz; ++k) {
                const auto byte = static_cast<unsigned char>(desc[k]);
                text += kHex[byte >> 4];
                text += kHex[byte & 15];
              }
              return 1;
            }
            at = desc + ((note->n_descsz + 3) & ~3u);
          }
        }
        return 1;
      },
      &id);
  if (!id.empty()) return id;
  struct stat info {};
  if (::stat("/proc/self/exe", &info) != 0) return "unknown";
  return std::to_string(info.st_size) + "@" + std::to_string(info.st_mtim.tv_sec) + "." +
         std::to_string(info.st_mtim.tv_nsec);
}

// What the driver's cache holds once a warm-up has run: the code depends on
// the driver (its name and version, Mesa's with it), on the processors it
// may use and on what the program draws.
std::string MarkText() {
  const auto text = [](GLenum name) {
    const auto* s = reinterpret_cast<const char*>(glGetString(name));
    return std::string(s ? s : "");
  };
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  const int processors = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 0;
  return "renderer " + text(GL_RENDERER) + "\nversion " + text(GL_VERSION) + "\nprocessors " +
         std::to_string(processors) + "\nbuild " + ProgramBuild() + "\n";
}

// Empty when it cannot be read, whatever has its name.
std::string ReadWhole(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  char block[4096];
  for (;;) {
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) text.clear();
    if (n <= 0) break;
    text.append(block, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

// Whole or not at all: a warm-up killed while writing leaves no mark. Empty
// when written, else why not.
std::string WriteMark(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::path part = file;
  part += "." + std::to_string(getpid());
  const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return std::strerror(errno);
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  const int writeError = written == text.size() ? 0 : (errno ? errno : ENOSPC);
  const bool closed = ::close(fd) == 0;
  const int closeError = closed ? 0 : errno;
  std::error_code e;
  if (writeError != 0 || !closed) {
    std::filesystem::remove(part, e);
    return std::strerror(writeError != 0 ? writeError : closeError);
  }
  std::filesystem::rename(part, file, e);
  if (!e) return {};
  const std::string why = e.message();
  std::filesystem::remove(part, e);
  return why;
}

// A cache folder whose mark cannot be written is remembered in the editor's
// settings with the mark's text: the folder may belong to nobody the
// program can write as, or to a driver that keeps its code elsewhere, and
// only the settings go with the user from start to start.
std::string SettingsKey() { return std::string(kProductKey) + "\\" + kGLWarmUpSection; }

std::string UnmarkableNote(const std::string& folder, const std::string& mark) { return folder + "\n" + mark; }

bool RememberedUnmarkable(const std::string& folder, const std::string& mark) {
  std::string note;
  return settings::ReadValue(SettingsKey(), kGLWarmUpUnmarkable, &note) == settings::ReadStatus::Found &&
         note == UnmarkableNote(folder, mark);
}

void Log(const std::string& line) { std::fprintf(stderr, "%s: %s\n", kGLWarmUpProgram, line.c_str()); }

// A windowless context, current while it lives.
class WarmUpContext {
 public:
  WarmUpContext() {
    eglBindAPI(EGL_OPENGL_API);
    display_ = SurfacelessEglDisplay();
    if (display_ == EGL_NO_DISPLAY) return;
    context_ = eglCreateContext(display_, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, nullptr);
    if (context_ == EGL_NO_CONTEXT) return;
    current_ = eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_TRUE;
    if (current_) TOpenGLControl::HoldDriver();
  }
  ~WarmUpContext() {
    if (display_ == EGL_NO_DISPLAY) return;
    if (current_) {
      glFinish();
      eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
    // Ending the display waits for the driver's last writes to its cache.
    eglTerminate(display_);
    eglReleaseThread();
  }
  WarmUpContext(const WarmUpContext&) = delete;
  WarmUpContext& operator=(const WarmUpContext&) = delete;

  bool Current() const { return current_; }

 private:
  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLContext context_ = EGL_NO_CONTEXT;
  bool current_ = false;
};

int Draw(const std::string& programFolder) {
  Drawer drawer;
  return drawer.Run(programFolder) ? drawer.Draws() : 0;
}

}  // namespace

DriverCacheSettings CurrentDriverCacheSettings() {
  DriverCacheSettings s;
  s.shaderCacheDir = Variable("MESA_SHADER_CACHE_DIR");
  s.glslCacheDir = Variable("MESA_GLSL_CACHE_DIR");
  s.cacheHome = Variable("XDG_CACHE_HOME");
  // The driver's own look-up: $HOME does not enter into it.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
    s.accountHome = found->pw_dir;
  // The newer name wins whenever it is set, even empty.
  const std::optional<std::string> off = Variable("MESA_SHADER_CACHE_DISABLE");
  s.switchedOff = SwitchOn(off ? off : Variable("MESA_GLSL_CACHE_DISABLE"));
  s.singleFile = SwitchOn(Variable("MESA_DISK_CACHE_SINGLE_FILE"));
  s.database = SwitchOn(Variable("MESA_DISK_CACHE_DATABASE"));
  return s;
}

std::string DriverCacheFolder(const DriverCacheSettings& s) {
  if (s.switchedOff) return {};
  // The first variable set decides, even set to nothing: the driver then
  // fails to make a folder of that name and keeps no cache.
  std::string base;
  if (s.shaderCacheDir) {
    base = *s.shaderCacheDir;
  } else if (s.glslCacheDir) {
    base = *s.glslCacheDir;
  } else if (s.cacheHome) {
    base = *s.cacheHome;
  } else {
    if (!s.accountHome || s.accountHome->empty()) return {};
    base = *s.accountHome + "/.cache";
  }
  if (base.empty()) return {};
  const char* kind = s.singleFile ? "mesa_shader_cache_sf" : s.database ? "mesa_shader_cache_db" : "mesa_shader_cache";
  return base + "/" + kind;
}

std::string DriverCacheFolder() { return DriverCacheFolder(CurrentDriverCacheSettings()); }

int DrawGLWarmUp(const std::string& programFolder) {
  int draws = 0;
  {
    WarmUpContext context;
    if (context.Current()) draws = Draw(programFolder);
  }
  return draws;
}

GLWarmUpOutcome RunGLWarmUp(const std::string& programFolder) {
  const std::string folder = DriverCacheFolder();
  if (folder.empty()) return GLWarmUpOutcome::NoCache;
  const std::filesystem::path markFile = std::filesystem::path(folder) / kGLWarmUpMark;
  std::string mark;
  int draws = 0;
  {
    WarmUpContext context;
    if (!context.Current()) return GLWarmUpOutcome::NoContext;
    mark = MarkText();
    // Kept by an earlier start for this driver and this build: a second
    // pass would only find every piece there again.
    if (ReadWhole(markFile) == mark) return GLWarmUpOutcome::FoundMark;
    // Drawn by one where nothing could say so: drawing it at every start
    // would cost every start what only the first could gain.
    if (RememberedUnmarkable(folder, mark)) return GLWarmUpOutcome::FoundUnmarkable;
    draws = Draw(programFolder);
  }
  if (draws <= 0) return GLWarmUpOutcome::NothingDrawn;
  const std::string why = WriteMark(markFile, mark);
  if (why.empty()) return GLWarmUpOutcome::Drawn;
  const bool remembered = settings::WriteValue(SettingsKey(), kGLWarmUpUnmarkable, UnmarkableNote(folder, mark));
  Log("cannot write " + markFile.string() + " (" + why + "); " +
      (remembered ? std::string("later starts do not draw it again for this driver and build")
                  : "nor remember that in the settings, so the next start draws it again"));
  return GLWarmUpOutcome::DrawnUnmarked;
}

bool Succeeded(GLWarmUpOutcome outcome) {
  switch (outcome) {
    case GLWarmUpOutcome::FoundMark:
    case GLWarmUpOutcome::FoundUnmarkable:
    case GLWarmUpOutcome::Drawn:
    case GLWarmUpOutcome::DrawnUnmarked:
      return true;
    default:
      return false;
  }
}

void StartGLWarmUp(const std::string& programFolder) {
  if (Running()) return;
  gWarmUp.reset();
  const std::string folder = DriverCacheFolder();
  if (folder.empty() || !CacheCanKeep(folder)) return;
  const std::string path = programFolder + kGLWarmUpProgram;
  if (access(path.c_str(), X_OK) != 0) return;
  // Told who started it: it ends at once when that process is gone before
  // it can ask to be ended with it.
  const std::string editor = std::to_string(getpid());
  char* const argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>(programFolder.c_str()),
                        const_cast<char*>(editor.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0) return;
  auto process = std::make_shared<WarmUpProcess>();
  process->pid = pid;
  try {
    std::thread([process] { Collect(*process); }).detach();
  } catch (const std::system_error&) {
    // Nothing would collect it.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return;
  }
  gWarmUp = std::move(process);
}

void StopGLWarmUp() {
  if (!gWarmUp) return;
  std::unique_lock<std::mutex> hold(gWarmUp->lock);
  // Its work is only ever worth having: cut off in the middle, the driver
  // has written whole pieces of its cache or none.
  if (!gWarmUp->reaped) kill(gWarmUp->pid, SIGKILL);
  gWarmUp->ended.wait(hold, [] { return gWarmUp->reaped; });
}

bool AwaitGLWarmUp(std::chrono::milliseconds most) {
  if (!gWarmUp) return true;
  std::unique_lock<std::mutex> hold(gWarmUp->lock);
  return gWarmUp->ended.wait_for(hold, most, [] { return gWarmUp->reaped; });
}

bool GLWarmUpFinished() {
  if (!gWarmUp) return false;
  std::lock_guard<std::mutex> hold(gWarmUp->lock);
  return gWarmUp->reaped && gWarmUp->status >= 0 && WIFEXITED(gWarmUp->status) && WEXITSTATUS(gWarmUp->status) == 0;
}

}  // namespace ryn::roomsmith
