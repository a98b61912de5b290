// The 3D view's pictures at 1024 x 768 on the software renderer: the quick
// shadowed redraw (one light sample per lamp) and the whole idle render
// (a soft-shadowed pass and four jittered ones), over a two-room plan with
// four lamps and ten furniture items. The rows "OldVersusNew" draw each
// picture with the surfaces and shadow quads handed to the GL call by call
// in squares of 64 pixels (old) and drawn from buffers of the context and
// arrays in the 3D view's squares of 256 (new) in one run,
// and give the ratio, the pixels the passes covered and whether the
// pictures are the same bytes.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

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

// One picture drawn the old way and the new way in turn; the times, the
// ratio, the passes' pixels per picture and whether the bytes agree.
template <typename Draw>
void OldVersusNew(benchmark::State& state, Fixture& f, Draw draw) {
  double took[2] = {0, 0};
  long long pixels[2] = {0, 0}, passes[2] = {0, 0}, leftOut[2] = {0, 0};
  std::vector<std::uint8_t> pictures[2];
  for (auto _ : state)
    for (int k = 0; k < 2; ++k) {
      f.renderer->geometryBuffers = k == 1;
      f.renderer->passCell = k == 1 ? rs::kViewPassCell : rs::kPassCell;
      f.renderer->TakePassCoverage();
      const auto t0 = std::chrono::steady_clock::now();
      draw();
      glFinish();
      took[k] += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      const auto c = f.renderer->TakePassCoverage();
      pixels[k] += c.pixels;
      passes[k] += c.passes;
      leftOut[k] += c.leftOut;
      pictures[k] = rs::uSceneRenderer::ReadPicture(kWidth, kHeight);
    }
  const double n = static_cast<double>(state.iterations());
  state.counters["old_ms"] = took[0] / n * 1000;
  state.counters["new_ms"] = took[1] / n * 1000;
  state.counters["old_over_new"] = took[1] > 0 ? took[0] / took[1] : 0;
  state.counters["old_Mpix_per_picture"] = static_cast<double>(pixels[0]) / n / 1e6;
  state.counters["new_Mpix_per_picture"] = static_cast<double>(pixels[1]) / n / 1e6;
  state.counters["passes"] = static_cast<double>(passes[1]) / n;
  state.counters["left_out"] = static_cast<double>(leftOut[1]) / n;
  state.counters["same_bytes"] = pictures[0] == pictures[1] ? 1 : 0;
}

void QuickRenderOldVersusNew(benchmark::State& state) {
  Fixture f;
  if (!f.Make()) {
    state.SkipWithError("no surfaceless OpenGL context");
    return;
  }
  OldVersusNew(state, f, [&] {
    f.renderer->SetCamera(f.view);
    f.renderer->QuickRender(f.view);
  });
}
BENCHMARK(QuickRenderOldVersusNew)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void IdleRenderOldVersusNew(benchmark::State& state) {
  Fixture f;
  if (!f.Make()) {
    state.SkipWithError("no surfaceless OpenGL context");
    return;
  }
  OldVersusNew(state, f, [&] {
    rs::RenderView v = f.view;
    benchmark::DoNotOptimize(f.renderer->RenderPilot(v));
  });
}
BENCHMARK(IdleRenderOldVersusNew)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(2);

}  // namespace
