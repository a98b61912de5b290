// The 3D view's faster ways of drawing the same pictures: shadow passes held
// to the squares their volumes can reach, shared among worker contexts, and
// the export's tiles drawn by the workers; each gives the bytes of the old
// way on the furnished flat. Also what those ways rest on: the GL's sums of
// shadow shares, and the workers' copies of the window's textures.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/roomsmith/decoration/egl_canvas.h"
// After the canvas, which asks for the GL's prototypes.
#include <GL/glu.h>
#include "tests/roomsmith/scene/FurnishedFlat.h"
#include "scene/GlWorkers.h"
#include "scene/SceneRenderer.h"
#include "views/ExportRender.h"

namespace ryn::roomsmith {
namespace {

using Pixels = std::vector<std::uint8_t>;

int DifferentPixels(const Pixels& a, const Pixels& b) {
  if (a.size() != b.size()) return -1;
  int n = 0;
  for (std::size_t i = 0; i < a.size(); i += 4)
    if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2] || a[i + 3] != b[i + 3]) ++n;
  return n;
}

// Each pass adds its share of shadow to the alpha channel, and the GL caps
// the sum at 255 whatever came before: the sum of a pixel's shares is the
// same in any order and any grouping, which lets workers gather shares apart.
TEST(GatheredShadow, EachShareAddsTheSameStepsWhateverTheAlphaBefore) {
  rtest::EglCanvas canvas(256, 4);
  if (!canvas.ok()) GTEST_SKIP() << "no surfaceless OpenGL context here";
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // Shares of lamps and of the sun, and some that lie half-way between steps.
  for (const float weight : {0.002f, 0.5f / 27 / 4, 0.5f / 27 * 0.85f * 0.8f, 0.5f / 8, 0.425f, 2.5f / 255, 100.5f / 255}) {
    SCOPED_TRACE(weight);
    glDisable(GL_BLEND);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBegin(GL_POINTS);
    for (int x = 0; x < 256; ++x) {
      glColor4f(0, 0, 0, static_cast<float>(x) / 255.0f);
      glVertex2f((static_cast<float>(x) + 0.5f) / 128.0f - 1, 0);
    }
    glEnd();
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    glColor4f(0, 0, 0, weight);
    glRectf(-1, -1, 1, 1);
    std::array<std::uint8_t, 256 * 4> row{};
    glReadPixels(0, 2, 256, 1, GL_RGBA, GL_UNSIGNED_BYTE, row.data());
    const int step = row[3];
    EXPECT_GT(step, 0);
    for (int x = 0; x < 256; ++x) ASSERT_EQ(row[static_cast<std::size_t>(x) * 4 + 3], std::min(255, x + step)) << x;
  }
  glDisable(GL_BLEND);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// The software renderer reads every context of a display whenever one of
// them binds a texture, unguarded: workers sharing a display crashed it now
// and then. Each worker draws on a display of its own, as many as there are.
TEST(GlWorkers, EveryWorkerRunsTheJobInAContextAndOnADisplayOfItsOwnWhileTheCallerTicks) {
  rtest::EglCanvas canvas(16, 16);
  if (!canvas.ok()) GTEST_SKIP() << "no surfaceless OpenGL context here";
  auto pool = GlWorkerPool::Create(3);
  ASSERT_TRUE(pool);
  const int count = pool->Count();
  ASSERT_GE(count, 1);
  ASSERT_LE(count, 3);
  std::array<std::atomic<const void*>, 3> contexts{}, displays{};
  std::atomic<int> ran = 0, ticks = 0;
  bool nested = true;
  EXPECT_TRUE(pool->Run(
      [&](int w) {
        contexts[static_cast<std::size_t>(w)] = eglGetCurrentContext();
        displays[static_cast<std::size_t>(w)] = eglGetCurrentDisplay();
        ++ran;
        // Wait long enough for the caller to tick.
        while (ticks == 0) std::this_thread::yield();
      },
      [&] {
        ++ticks;
        // A tick may not start the workers again under their running job.
        nested = pool->Run([](int) {});
      }));
  EXPECT_EQ(ran, count);
  EXPECT_GT(ticks, 0);
  EXPECT_FALSE(nested);
  const auto n = static_cast<std::size_t>(count);
  for (std::size_t w = 0; w < n; ++w) {
    EXPECT_NE(contexts[w].load(), nullptr);
    EXPECT_NE(contexts[w].load(), eglGetCurrentContext());
    for (std::size_t v = w + 1; v < n; ++v) {
      EXPECT_NE(contexts[w].load(), contexts[v].load());
      EXPECT_NE(displays[w].load(), displays[v].load());
    }
  }
  EXPECT_FALSE(pool->Run([count](int w) {
    if (w == count - 1) throw std::runtime_error("no memory");
  })) << "a job that throws fails the run";
  EXPECT_TRUE(pool->Run([](int) {})) << "and the next runs again";
}

TEST(GlWorkers, MirroredTexturesHaveTheWindowsNamesLevelsAndFilters) {
  rtest::EglCanvas canvas(16, 16);
  if (!canvas.ok()) GTEST_SKIP() << "no surfaceless OpenGL context here";
  auto pool = GlWorkerPool::Create(2);
  ASSERT_TRUE(pool);
  // An RGB picture of an odd size that GLU scales and reduces, and an RGBA one.
  GLuint names[2];
  glGenTextures(2, names);
  std::vector<std::uint8_t> rgb(37 * 21 * 3), rgba(8 * 8 * 4);
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 7 + i / 5);
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(255 - i);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glBindTexture(GL_TEXTURE_2D, names[0]);
  gluBuild2DMipmaps(GL_TEXTURE_2D, 3, 37, 21, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
  glBindTexture(GL_TEXTURE_2D, names[1]);
  gluBuild2DMipmaps(GL_TEXTURE_2D, 4, 8, 8, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
  glBindTexture(GL_TEXTURE_2D, 0);

  // Everything a texture holds, as the current context sees it.
  auto describe = [](GLuint name) {
    std::vector<std::int64_t> out;
    glBindTexture(GL_TEXTURE_2D, name);
    for (GLenum p : {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER, GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T}) {
      GLint v = 0;
      glGetTexParameteriv(GL_TEXTURE_2D, p, &v);
      out.push_back(v);
    }
    for (GLint level = 0;; ++level) {
      GLint w = 0, h = 0, format = 0;
      glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
      glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
      glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_INTERNAL_FORMAT, &format);
      if (w == 0) break;
      out.insert(out.end(), {w, h, format});
      std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
      out.insert(out.end(), pixels.begin(), pixels.end());
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    return out;
  };
  const std::vector<std::int64_t> window[2] = {describe(names[0]), describe(names[1])};
  GLint second = 0;
  glBindTexture(GL_TEXTURE_2D, names[0]);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &second);
  glBindTexture(GL_TEXTURE_2D, 0);
  ASSERT_GT(second, 0) << "levels below the first";

  pool->MirrorTextures({names[0], names[1]});
  std::array<std::vector<std::int64_t>, 2> seen[2];
  ASSERT_TRUE(pool->Run([&](int w) {
    for (std::size_t t = 0; t < 2; ++t) seen[w][t] = describe(names[t]);
  }));
  for (int w = 0; w < 2; ++w)
    for (std::size_t t = 0; t < 2; ++t) EXPECT_TRUE(seen[w][t] == window[t]) << "worker " << w << ", texture " << t;

  // A texture left out of the next mirroring goes from the workers.
  pool->MirrorTextures({names[1]});
  ASSERT_TRUE(pool->Run([&](int w) { seen[w][0] = {glIsTexture(names[0])}; }));
  EXPECT_EQ(seen[0][0], std::vector<std::int64_t>{GL_FALSE});
  glDeleteTextures(2, names);
}

// The furnished flat as the view and the export draw it, small.
constexpr int kFlatW = 420, kFlatH = 302;

class FlatPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!canvas_.ok()) GTEST_SKIP() << "no surfaceless OpenGL context here";
    pool_ = GlWorkerPool::Create(3);
    ASSERT_TRUE(pool_) << "no worker contexts";
    flat_ = std::make_unique<rtest::FurnishedFlat>(kFlatW, kFlatH);
    ASSERT_TRUE(flat_->ok) << flat_->error;
    flat_->workers = pool_.get();
    flat_->Enter();
  }
  void TearDown() override { flat_.reset(); }

  // The old way: every pass over its whole rectangle, in this context.
  static void Old(uSceneRenderer& r) {
    r.cellPasses = false;
    r.parallelPasses = false;
  }
  static void New(uSceneRenderer& r, bool parallel) {
    r.cellPasses = true;
    r.parallelPasses = parallel;
  }

  rtest::EglCanvas canvas_{kFlatW, kFlatH};
  std::unique_ptr<GlWorkerPool> pool_;
  std::unique_ptr<rtest::FurnishedFlat> flat_;
};

struct Camera {
  const char* name;
  double distance, tilt, heading;
  std::array<double, 3> pan;
};

// The camera the view opens with, nearer, nearly level, and from inside the
// kitchen (the plan's middle); one with the eye pushed below the ground,
// where no depth may be left out.
const Camera kCameras[] = {{"opening", 2252.8, 40, -70, {0, 0, 0}},
                           {"nearer", 1000, 50, -60, {0, 0, 0}},
                           {"level", 900, 65, 150, {0, 0, 0}},
                           {"kitchen", 120, 30, 20, {0, 0, 0}},
                           {"below", 900, 20, 30, {0, 0, 1400}}};

void Aim(RenderView& v, const Camera& c) {
  v.distance = c.distance;
  v.tilt = c.tilt;
  v.heading = c.heading;
  v.pan = c.pan;
}

TEST_F(FlatPictures, PassesInSquaresAndSharedAmongWorkersDrawTheOldBytes) {
  uSceneRenderer& r = *flat_->renderer;
  RenderView& v = flat_->view;
  long long oldPixels = 0, newPixels = 0;
  for (const Camera& c : kCameras) {
    SCOPED_TRACE(c.name);
    Aim(v, c);
    for (const int samples : {1, 2}) {
      SCOPED_TRACE(samples);
      r.samplesPerAxis = samples;
      Pixels pictures[3];
      for (int way = 0; way < 3; ++way) {
        if (way == 0)
          Old(r);
        else
          New(r, way == 2);
        r.TakePassCoverage();
        r.SetCamera(v);
        ASSERT_TRUE(r.RenderShadowed(v));
        pictures[way] = uSceneRenderer::ReadPicture(kFlatW, kFlatH);
        const long long pixels = r.TakePassCoverage().pixels;
        if (way == 0) oldPixels += pixels;
        if (way == 1) newPixels += pixels;
      }
      EXPECT_EQ(DifferentPixels(pictures[0], pictures[1]), 0) << "in squares";
      EXPECT_EQ(DifferentPixels(pictures[0], pictures[2]), 0) << "shared among workers";
    }
  }
  EXPECT_LT(newPixels, oldPixels) << "the squares cover fewer pixels than the rectangles";
}

// The surfaces drawn from the context's buffers (a pass's held to its
// pixels) and the shadow quads handed over as arrays, in the view's coarser
// squares, give the bytes of the drawing call by call in the finer ones:
// the live picture (each wall level cuts the walls elsewhere), the shadowed
// one, and the idle render's quick picture with a pump at every offer that
// meddles with the GL's state between two runs of quads.
TEST_F(FlatPictures, SurfacesFromBuffersDrawTheBytesDrawnCallByCall) {
  uSceneRenderer& r = *flat_->renderer;
  RenderView& v = flat_->view;
  New(r, false);
  auto draw = [&](bool buffers, const std::function<void()>& picture) {
    r.geometryBuffers = buffers;
    // The view's coarser squares with the buffers.
    r.passCell = buffers ? kViewPassCell : kPassCell;
    picture();
    return uSceneRenderer::ReadPicture(kFlatW, kFlatH);
  };
  for (const Camera& c : kCameras) {
    SCOPED_TRACE(c.name);
    Aim(v, c);
    for (const int level : {1, 3}) {
      SCOPED_TRACE(level);
      v.wallLevel = level;
      const auto live = [&] { r.PaintLive(v); };
      const Pixels expected = draw(false, live);
      draw(true, live);  // the first drawing keeps what it draws
      EXPECT_EQ(DifferentPixels(draw(true, live), expected), 0) << "live";
      r.samplesPerAxis = 1;
      const auto shadowed = [&] {
        r.SetCamera(v);
        ASSERT_TRUE(r.RenderShadowed(v));
      };
      EXPECT_EQ(DifferentPixels(draw(true, shadowed), draw(false, shadowed)), 0) << "shadowed";
    }
  }
  EXPECT_GT(r.KeptVertices(), 0u);
  Aim(v, kCameras[1]);
  int pumps = 0;
  r.pump = [&] {
    ++pumps;
    rtest::DisturbDrawingState();
  };
  r.pumpInterval = {};
  const auto quick = [&] {
    RenderView copy = v;
    EXPECT_FALSE(r.RenderPilot(copy, [&] { r.RequestAbort(); }));
  };
  EXPECT_EQ(DifferentPixels(draw(true, quick), draw(false, quick)), 0) << "quick, pumped";
  EXPECT_GT(pumps, 0);
  r.pump = {};
}

// A framebuffer as the window's view makes it: a texture for the colours,
// and a depth buffer of the format given (none: GL_NONE).
struct WindowLikeFramebuffer {
  WindowLikeFramebuffer(int width, int height, GLenum depth) {
    glGenFramebuffers(1, &name);
    glBindFramebuffer(GL_FRAMEBUFFER, name);
    glGenTextures(1, &colour);
    glBindTexture(GL_TEXTURE_2D, colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    if (depth != GL_NONE) {
      glGenRenderbuffers(1, &depthBuffer);
      glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
      glRenderbufferStorage(GL_RENDERBUFFER, depth, width, height);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER,
                                depth == GL_DEPTH24_STENCIL8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                GL_RENDERBUFFER, depthBuffer);
    }
    complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
  ~WindowLikeFramebuffer() {
    glDeleteFramebuffers(1, &name);
    glDeleteTextures(1, &colour);
    if (depthBuffer) glDeleteRenderbuffers(1, &depthBuffer);
  }
  GLuint name = 0, colour = 0, depthBuffer = 0;
  bool complete = false;
};

// The view draws its live picture straight into the window's framebuffer
// only when that has the renderer's own depth: then the picture is the one
// drawn in the renderer's framebuffer and copied over.
TEST_F(FlatPictures, TheLivePictureGoesStraightIntoAWindowsFramebufferOnlyWithTheSameDepth) {
  uSceneRenderer& r = *flat_->renderer;
  RenderView& v = flat_->view;
  Aim(v, kCameras[1]);
  GLint canvas = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &canvas);
  struct Case {
    const char* name;
    GLenum depth;
    bool fits;
  };
  for (const Case c : {Case{"depth and stencil", GL_DEPTH24_STENCIL8, true}, Case{"depth alone", GL_DEPTH_COMPONENT24, true},
                       Case{"16-bit depth", GL_DEPTH_COMPONENT16, false}, Case{"float depth", GL_DEPTH_COMPONENT32F, false},
                       Case{"no depth", GL_NONE, false}}) {
    SCOPED_TRACE(c.name);
    WindowLikeFramebuffer window(kFlatW, kFlatH, c.depth);
    ASSERT_TRUE(window.complete);
    EXPECT_EQ(uSceneRenderer::BoundFramebufferFitsLive(), c.fits);
    if (c.fits) {
      ASSERT_TRUE(r.UseTarget(kFlatW, kFlatH));
      r.PaintLive(v);
      r.ShowOnOuter();
      r.ReleaseTarget();
      const Pixels copied = uSceneRenderer::ReadPicture(kFlatW, kFlatH);
      r.PaintLive(v);
      EXPECT_EQ(DifferentPixels(uSceneRenderer::ReadPicture(kFlatW, kFlatH), copied), 0);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(canvas));
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  EXPECT_FALSE(uSceneRenderer::BoundFramebufferFitsLive()) << "the window system's own";
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(canvas));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The export in tiles of 200 x 150: after the first tile the workers take
// the rest, each drawing whole tiles into its own context; the picture is
// the old one byte for byte, at each wall level (the tiles see different
// slices of the walls' volumes), also for a picture narrower than a tile.
TEST_F(FlatPictures, ExportTilesDrawnByTheWorkersGiveTheOldPicture) {
  uSceneRenderer& r = *flat_->renderer;
  Export3DView v;
  v.view = flat_->view;
  v.camera.distance = 1500;
  v.camera.tilt = 45;
  v.camera.heading = -40;
  v.camera.canvasWidth = flat_->scene->GetPlanWidth();
  v.camera.canvasHeight = flat_->scene->GetPlanHeight();
  const auto samples = ExportShadowSamples(*flat_->scene, r.lighting.sun, 1, 0.8f);
  struct Case {
    int level, width, height;
    double distance;
  };
  // The last from inside the kitchen, close enough for the textures to be
  // magnified: the tiles' state setting changes the filter of a texture.
  for (const Case c : {Case{1, 640, 640, 1500}, Case{3, 640, 640, 1500}, Case{1, 130, 170, 1500}, Case{1, 600, 600, 150}}) {
    SCOPED_TRACE(std::to_string(c.level) + " " + std::to_string(c.width) + " " + std::to_string(c.distance));
    v.view.wallLevel = c.level;
    v.camera.distance = c.distance;
    Pixels pictures[2];
    for (int way = 0; way < 2; ++way) {
      if (way == 0)
        Old(r);
      else
        New(r, true);
      pictures[way].assign(static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height) * 4, 0);
      ASSERT_TRUE(Render3DTiles(r, v, samples, c.width, c.height, pictures[way].data(), {}));
    }
    EXPECT_EQ(DifferentPixels(pictures[0], pictures[1]), 0);
  }
}

// The dialog's export camera on the flat, as a whole-canvas view.
Export3DView FlatExportView(const rtest::FurnishedFlat& flat) {
  Export3DView v;
  v.view = flat.view;
  v.camera.distance = 1500;
  v.camera.tilt = 45;
  v.camera.heading = -40;
  v.camera.canvasWidth = flat.scene->GetPlanWidth();
  v.camera.canvasHeight = flat.scene->GetPlanHeight();
  return v;
}

// Worker contexts the view's shadow passes worked in last are left with
// their colour writes on alpha only and their depth writes off; an export
// given the same workers then drew each worker's first tile over an
// uncleared framebuffer: black where no floor covers it. From far off the
// bottom row's tiles, the workers' first, show only the background.
TEST_F(FlatPictures, AnExportOnWorkersTheViewUsedLastGivesTheOneContextPicture) {
  uSceneRenderer& view = *flat_->renderer;
  uSceneRenderer exporter(*flat_->scene);
  exporter.lighting = view.lighting;
  exporter.InitGLState();
  Export3DView v = FlatExportView(*flat_);
  v.camera.distance = 4000;
  const auto samples = ExportShadowSamples(*flat_->scene, exporter.lighting.sun, 1, 0.8f);
  constexpr int kSide = 640;  // 4 x 5 tiles: every worker draws some
  Pixels alone(static_cast<std::size_t>(kSide) * kSide * 4, 0), shared = alone;
  ASSERT_TRUE(Render3DTiles(exporter, v, samples, kSide, kSide, alone.data(), {}));

  New(view, true);
  view.samplesPerAxis = 1;
  view.SetCamera(flat_->view);
  ASSERT_TRUE(view.RenderShadowed(flat_->view));
  exporter.UseWorkers(pool_.get());
  ASSERT_TRUE(Render3DTiles(exporter, v, samples, kSide, kSide, shared.data(), {}));
  exporter.UseWorkers(nullptr);
  EXPECT_EQ(DifferentPixels(alone, shared), 0);
}

// The dialog's way: workers made for the export and gone after it, the
// picture the one the current context draws alone.
TEST_F(FlatPictures, AnExportOnWorkersOfItsOwnGivesTheOneContextPictureAndLetsThemGo) {
  uSceneRenderer exporter(*flat_->scene);
  exporter.lighting = flat_->renderer->lighting;
  exporter.InitGLState();
  const Export3DView v = FlatExportView(*flat_);
  const auto samples = ExportShadowSamples(*flat_->scene, exporter.lighting.sun, 1, 0.8f);
  constexpr int kSide = 520;
  Pixels alone(static_cast<std::size_t>(kSide) * kSide * 4, 0), own = alone;
  ASSERT_TRUE(Render3DExport(exporter, v, samples, kSide, kSide, alone.data(), {}, 0));
  std::vector<int> steps;
  ASSERT_TRUE(Render3DExport(exporter, v, samples, kSide, kSide, own.data(), [&steps](int index, int) {
    steps.push_back(index);
  }, 3));
  EXPECT_FALSE(exporter.HasWorkers());
  EXPECT_EQ(DifferentPixels(alone, own), 0);
  // 3 columns by 4 rows, each tile's step once and in order.
  ASSERT_EQ(steps.size(), 12u);
  for (std::size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(steps[i], static_cast<int>(i));
}

}  // namespace
}  // namespace ryn::roomsmith
