// The 3D view's pictures at 1024 x 768 on the software renderer: the quick
// shadowed redraw (one light sample per lamp) and the whole idle render
// (a soft-shadowed pass and four jittered ones), over a two-room plan with
// four lamps and ten furniture items.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>

#include "tests/roomsmith/decoration/egl_canvas.h"
#include "tests/roomsmith/scene/SamplePlan.h"
#include "scene/Scene3D.h"
#include "scene/SceneRenderer.h"

namespace rs = ryn::roomsmith;

namespace {

constexpr int kWidth = 1024, kHeight = 768;

struct Fixture {
  rtest::EglCanvas canvas{kWidth, kHeight};
  std::unique_ptr<rtest::SamplePlan> plan;
  rs::uTexLib cache;
  std::unique_ptr<rs::uScene3D> scene;
  std::unique_ptr<rs::uSceneRenderer> renderer;
  rs::RenderView view;

  bool Make() {
    if (!canvas.ok()) return false;
    rs::SetTextureGlCalls(rs::OpenGlTextureCalls());
    plan = std::make_unique<rtest::SamplePlan>(ROOMSMITH_PROGRAM_DIR "/");
    rs::SceneSettings settings;
    settings.programFolder = ROOMSMITH_PROGRAM_DIR "/";
    scene = std::make_unique<rs::uScene3D>(plan->mode, plan->sketch, settings, &cache);
    cache.UploadAll();
    scene->GetFurnitureTable().UploadTextures();
    scene->GetOpeningTable().UploadTextures();
    renderer = std::make_unique<rs::uSceneRenderer>(*scene);
    renderer->InitGLState();
    view.width = kWidth;
    view.height = kHeight;
    view.distance = 900;
    view.tilt = 45;
    view.heading = 20;
    return true;
  }
};

void QuickRender(benchmark::State& state) {
  Fixture f;
  if (!f.Make()) {
    state.SkipWithError("no surfaceless OpenGL context");
    return;
  }
  for (auto _ : state) {
    f.renderer->SetCamera(f.view);
    f.renderer->QuickRender(f.view);
    glFinish();
  }
  state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["lamps"] = f.scene->GetLampCount();
  state.counters["furniture"] = f.scene->GetFurnitureTable().GetItemCount();
}
BENCHMARK(QuickRender)->Unit(benchmark::kMillisecond)->UseRealTime();

void IdleRender(benchmark::State& state) {
  Fixture f;
  if (!f.Make()) {
    state.SkipWithError("no surfaceless OpenGL context");
    return;
  }
  for (auto _ : state) {
    rs::RenderView v = f.view;
    benchmark::DoNotOptimize(f.renderer->RenderPilot(v));
    glFinish();
  }
}
BENCHMARK(IdleRender)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(2);

}  // namespace
