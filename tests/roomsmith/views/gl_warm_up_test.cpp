// The driver's warm-up for the 3D view: what it leaves in the driver's cache
// folder covers what the view's pictures then draw, and its program ends at
// once whenever the editor asks.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "scene/Scene3D.h"
#include "scene/SceneRenderer.h"
#include "tests/roomsmith/decoration/egl_canvas.h"
#include "tests/roomsmith/scene/SamplePlan.h"
#include "views/GLWarmUp.h"

namespace rs = ryn::roomsmith;
namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

// The machine code the driver keeps: a file per piece in its cache folder.
int KeptPieces(const fs::path& folder) {
  int n = 0;
  std::error_code e;
  for (fs::recursive_directory_iterator it(folder, e), end; it != end; it.increment(e))
    if (it->is_regular_file() && it->path().filename() != "index") ++n;
  return n;
}

// The driver writes its cache on a thread of each display; ending the
// display waits for what it still has to write.
void EndWindowlessDisplay() {
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay) return;
  const EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display != EGL_NO_DISPLAY) eglTerminate(display);
}

// A cache folder of the test's own, set before the driver first starts in
// this process (each case below runs in a process of its own).
struct FreshCache {
  FreshCache() {
    std::string name = (fs::temp_directory_path() / "roomsmith_warm_up_XXXXXX").string();
    if (mkdtemp(name.data())) folder = name;
    ::setenv("MESA_SHADER_CACHE_DIR", folder.c_str(), 1);
    ::unsetenv("MESA_SHADER_CACHE_DISABLE");
  }
  ~FreshCache() {
    std::error_code e;
    fs::remove_all(folder, e);
  }
  fs::path folder;
};

// The 3D view's pictures of the sample plan, drawn as the view draws them:
// the live one, the quick shadowed one and the whole idle render, shown on
// the view's framebuffer and read back.
void DrawTheViewsPictures() {
  constexpr int kWidth = 160, kHeight = 120;
  rtest::EglCanvas canvas(kWidth, kHeight);
  ASSERT_TRUE(canvas.ok());
  const rs::TextureGlCalls previous = rs::SetTextureGlCalls(rs::OpenGlTextureCalls());
  {
    rtest::SamplePlan plan(ROOMSMITH_PROGRAM_DIR "/");
    rs::uTexLib cache;
    rs::SceneSettings settings;
    settings.programFolder = ROOMSMITH_PROGRAM_DIR "/";
    rs::uScene3D scene(plan.mode, plan.sketch, settings, &cache);
    plan.mode.GetRoomTextures().UploadAll();
    cache.UploadAll();
    scene.GetFurnitureTable().UploadTextures();
    scene.GetOpeningTable().UploadTextures();
    rs::uSceneRenderer renderer(scene);
    renderer.InitGLState();
    rs::RenderView view;
    view.width = kWidth;
    view.height = kHeight;
    view.distance = 900;
    view.tilt = 45;
    view.heading = 20;
    renderer.PaintLive(view);
    ASSERT_TRUE(renderer.UseTarget(kWidth, kHeight));
    renderer.SetCamera(view);
    EXPECT_TRUE(renderer.QuickRender(view));
    renderer.ShowOnOuter();
    EXPECT_TRUE(renderer.RenderPilot(view));
    renderer.ShowFinishedPicture();
    renderer.ShowOnOuter();
    renderer.ReleaseTarget();
    (void)rs::uSceneRenderer::ReadPicture(kWidth, kHeight);
    glFinish();
    renderer.FreeTarget();
  }
  rs::SetTextureGlCalls(previous);
}

TEST(GLWarmUp, LeavesTheCodeOfEveryPictureOfTheViewInTheDriversCache) {
  FreshCache fresh;
  ASSERT_FALSE(fresh.folder.empty());
  ASSERT_GT(rs::DrawGLWarmUp(ROOMSMITH_PROGRAM_DIR "/"), 0) << "no windowless OpenGL context";
  const int warmed = KeptPieces(fresh.folder);
  ASSERT_GT(warmed, 0) << "the driver keeps no cache here";
  DrawTheViewsPictures();
  EndWindowlessDisplay();
  // What a context drawing the pictures compiled of its own: the warm-up
  // draws a furnished plan up to its quick picture and the rest of the
  // view's drawing in kind, not call for call, so it leaves a few pieces to
  // the view (a tenth of what it warms, of the finished picture's passes);
  // a warm-up that lost a kind of drawing leaves many more.
  const int own = KeptPieces(fresh.folder) - warmed;
  EXPECT_LE(own, warmed / 4) << warmed << " pieces warmed";
}

// The program beside the editor's, as the start runs it: at the idle
// priority it may take minutes on a busy machine, so it is only started
// and ended here (its drawing is the case above's).
TEST(GLWarmUp, EndsAtOnceWhenAsked) {
  FreshCache fresh;
  const std::string folder = ROOMSMITH_PROGRAM_DIR "/";
  for (const auto after : {0ms, 300ms}) {
    rs::StartGLWarmUp(folder);
    // A second start while one runs starts no second one.
    rs::StartGLWarmUp(folder);
    EXPECT_FALSE(rs::AwaitGLWarmUp(after)) << "nothing started";
    const auto asked = std::chrono::steady_clock::now();
    rs::StopGLWarmUp();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 5s);
    EXPECT_TRUE(rs::AwaitGLWarmUp(0ms));
    EXPECT_FALSE(rs::GLWarmUpFinished());
    // Asked again with none running: nothing happens.
    rs::StopGLWarmUp();
  }
}

TEST(GLWarmUp, NoneWithoutItsProgramOrWhereTheDriverKeepsNoCache) {
  FreshCache fresh;
  rs::StartGLWarmUp(fresh.folder.string() + "/");
  EXPECT_TRUE(rs::AwaitGLWarmUp(0ms));
  EXPECT_FALSE(rs::GLWarmUpFinished());
  ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
  rs::StartGLWarmUp(ROOMSMITH_PROGRAM_DIR "/");
  EXPECT_TRUE(rs::AwaitGLWarmUp(0ms));
  EXPECT_FALSE(rs::GLWarmUpFinished());
  ::unsetenv("MESA_SHADER_CACHE_DISABLE");
}

}  // namespace
