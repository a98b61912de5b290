// The 3D image export of the kitchen-sink sample at 3000 x 2000 pixels with
// soft shadows (27 samples per light), in tiles of 200 x 150 on the software
// renderer without a window; the peak resident memory is reported beside
// the time. The shadow volumes are built once per export or by every tile
// (arg 1). The row "OldVersusNew" draws the export with every shadow pass
// over the whole tile (old) and held to the pixels it can change (new) in
// one run and gives their ratio and whether the pictures are the same bytes.
// The row "OneContextVersusOwnWorkers" draws it as the export dialog did, on
// its one context (old), and as it does now, the tiles shared among worker
// contexts made for the export and let go after it (new), in one run.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/roomsmith/decoration/egl_canvas.h"
#include "decoration/DecorationContent.h"
#include "io/FloorPlanFile.h"
#include "scene/GlWorkers.h"
#include "scene/Scene3D.h"
#include "scene/SceneRenderer.h"
#include "views/ExportRender.h"

namespace rs = ryn::roomsmith;

namespace {

constexpr int kWidth = 3000, kHeight = 2000;

struct Seconds {
  double wall = 0, cpu = 0;
};

// Both ways' times per iteration, their ratio and whether they drew the same.
void CountOldAndNew(benchmark::State& state, const Seconds& oldTook, const Seconds& newTook, bool sameBytes) {
  const double n = static_cast<double>(state.iterations());
  state.counters["old_s"] = oldTook.wall / n;
  state.counters["new_s"] = newTook.wall / n;
  state.counters["old_cpu_s"] = oldTook.cpu / n;
  state.counters["new_cpu_s"] = newTook.cpu / n;
  state.counters["old_over_new"] = newTook.wall > 0 ? oldTook.wall / newTook.wall : 0;
  state.counters["same_bytes"] = sameBytes ? 1 : 0;
}

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The sample read, decorated, uploaded and set up as the export dialog does.
class KitchenSink {
 public:
  explicit KitchenSink(benchmark::State& state) {
    if (!canvas_.ok()) {
      state.SkipWithError("no surfaceless OpenGL context");
      return;
    }
    const std::string folder = ROOMSMITH_PROGRAM_DIR "/";
    read_ = rs::ReadDocument(folder + "Samples/KitchenSink.rsm", folder);
    if (!read_.document) {
      state.SkipWithError("the kitchen-sink sample does not read");
      return;
    }
    rs::FloorPlanDocument& doc = *read_.document;
    doc.decoration.content->MakeCurrent();
    rs::uTextureMode& model = doc.decoration.content->Model();
    rs::SetTextureGlCalls(rs::OpenGlTextureCalls());
    rs::DecorationSettings settings;
    settings.canvasWidth = doc.canvas.canvasWidth;
    settings.canvasHeight = doc.canvas.canvasHeight;
    settings.drawingScale = doc.canvas.scale;
    settings.programFolder = folder;
    model.BuildFromSketch(doc.sketch, settings);
    rs::SceneSettings sceneSettings;
    sceneSettings.programFolder = folder;
    scene_ = std::make_unique<rs::uScene3D>(model, doc.sketch, sceneSettings, &cache_);
    model.GetRoomTextures().UploadAll();
    model.GetFurnitureTextures().UploadAll();
    cache_.UploadAll();
    scene_->GetFurnitureTable().UploadTextures();
    scene_->GetOpeningTable().UploadTextures();
    renderer_ = std::make_unique<rs::uSceneRenderer>(*scene_);
    view_.camera.distance = doc.view.cameraDistance > 0 ? doc.view.cameraDistance : 1500;
    view_.camera.tilt = doc.view.cameraTilt;
    view_.camera.heading = doc.view.cameraHeading;
    view_.camera.canvasWidth = settings.canvasWidth * settings.drawingScale;
    view_.camera.canvasHeight = settings.canvasHeight * settings.drawingScale;
    view_.fieldOfView = doc.view.fieldOfView;
    view_.nearClip = doc.view.nearClip;
    view_.farClip = doc.view.farClip;
    samples_ = rs::ExportShadowSamples(*scene_, renderer_->lighting.sun, 3, doc.view.sunSlider);
    ok_ = true;
  }
  bool ok() const { return ok_; }

  // One export into picture; false (and the benchmark skipped) without a framebuffer.
  // workers > 0: the dialog's way, on that many worker contexts of the
  // export's own, with a progress step per tile as the dialog takes it.
  bool Export(benchmark::State& state, std::vector<std::uint8_t>& picture, bool volumesPerTile, Seconds* took,
              bool boundPasses = true, int workers = 0) {
    renderer_->boundPasses = boundPasses;
    renderer_->TakePassCoverage();
    picture.assign(static_cast<std::size_t>(kWidth) * kHeight * 4, 0);
    const auto wall0 = std::chrono::steady_clock::now();
    const double cpu0 = ProcessCpuSeconds();
    int steps = 0;
    const rs::ExportProgress progress = [&steps](int, int) { ++steps; };
    const bool drawn =
        workers > 0 ? rs::Render3DExport(*renderer_, view_, samples_, kWidth, kHeight, picture.data(), progress, workers)
                    : rs::Render3DTiles(*renderer_, view_, samples_, kWidth, kHeight, picture.data(), progress,
                                        volumesPerTile);
    if (!drawn) {
      state.SkipWithError("no framebuffer for the tiles");
      return false;
    }
    glFinish();
    coverage_ = renderer_->TakePassCoverage();
    if (took) {
      took->wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
      took->cpu += ProcessCpuSeconds() - cpu0;
    }
    return true;
  }

  void Report(benchmark::State& state) const {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    state.counters["rooms"] = scene_->GetRoomCount();
    state.counters["lamps"] = scene_->GetLampCount();
    state.counters["shadow_passes_per_tile"] = static_cast<double>(samples_.size());
  }
  // The shadow passes of the last export.
  const rs::uSceneRenderer::PassCoverage& Coverage() const { return coverage_; }

 private:
  rtest::EglCanvas canvas_{rs::kExportTileWidth, rs::kExportTileHeight};
  rs::ReadResult read_;
  rs::uTexLib cache_;
  std::unique_ptr<rs::uScene3D> scene_;
  std::unique_ptr<rs::uSceneRenderer> renderer_;
  rs::Export3DView view_;
  std::vector<rs::ExportShadowSample> samples_;
  rs::uSceneRenderer::PassCoverage coverage_;
  bool ok_ = false;
};

// Arg 1: the shadow volumes rebuilt by every tile, as before.
void KitchenSinkExport(benchmark::State& state) {
  KitchenSink sink(state);
  if (!sink.ok()) return;
  std::vector<std::uint8_t> picture;
  for (auto _ : state)
    if (!sink.Export(state, picture, state.range(0) != 0, nullptr)) return;
  sink.Report(state);
}

// Old (every pass over the whole tile) and new (each pass held to what it
// can change) in one run: wall and CPU seconds of each, the ratio, the
// passes' pixels, and whether the two pictures are the same bytes.
void KitchenSinkExportOldVersusNew(benchmark::State& state) {
  KitchenSink sink(state);
  if (!sink.ok()) return;
  std::vector<std::uint8_t> oldPicture, newPicture;
  Seconds oldTook, newTook;
  rs::uSceneRenderer::PassCoverage oldCoverage, newCoverage;
  for (auto _ : state) {
    if (!sink.Export(state, oldPicture, false, &oldTook, false)) return;
    oldCoverage = sink.Coverage();
    if (!sink.Export(state, newPicture, false, &newTook, true)) return;
    newCoverage = sink.Coverage();
  }
  CountOldAndNew(state, oldTook, newTook, oldPicture == newPicture);
  state.counters["old_Mpix"] = static_cast<double>(oldCoverage.pixels) / 1e6;
  state.counters["new_Mpix"] = static_cast<double>(newCoverage.pixels) / 1e6;
  state.counters["passes"] = static_cast<double>(newCoverage.passes);
  state.counters["left_out"] = static_cast<double>(newCoverage.leftOut);
  sink.Report(state);
}

// The dialog's old way (its one context) and its new one (worker contexts
// made for the export), in one run.
void KitchenSinkExportOneContextVersusOwnWorkers(benchmark::State& state) {
  KitchenSink sink(state);
  if (!sink.ok()) return;
  const int workers = rs::GlWorkerPool::DefaultCount();
  std::vector<std::uint8_t> oldPicture, newPicture;
  Seconds oldTook, newTook;
  for (auto _ : state) {
    if (!sink.Export(state, oldPicture, false, &oldTook)) return;
    if (!sink.Export(state, newPicture, false, &newTook, true, workers)) return;
  }
  CountOldAndNew(state, oldTook, newTook, oldPicture == newPicture);
  state.counters["workers"] = workers;
  sink.Report(state);
}

}  // namespace

BENCHMARK(KitchenSinkExportOneContextVersusOwnWorkers)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(KitchenSinkExport)->ArgName("old")->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(KitchenSinkExportOldVersusNew)->Unit(benchmark::kSecond)->Iterations(1);
