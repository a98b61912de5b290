// The 3D image export of the kitchen-sink sample at 3000 x 2000 pixels with
// soft shadows (27 samples per light), in tiles of 200 x 150 on the software
// renderer without a window; the peak resident memory is reported beside
// the time.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "tests/roomsmith/decoration/egl_canvas.h"
#include "decoration/DecorationContent.h"
#include "io/FloorPlanFile.h"
#include "scene/Scene3D.h"
#include "scene/SceneRenderer.h"
#include "views/ExportRender.h"

namespace rs = ryn::roomsmith;

namespace {

constexpr int kWidth = 3000, kHeight = 2000;

void KitchenSinkExport(benchmark::State& state) {
  rtest::EglCanvas canvas{rs::kExportTileWidth, rs::kExportTileHeight};
  if (!canvas.ok()) {
    state.SkipWithError("no surfaceless OpenGL context");
    return;
  }
  const std::string folder = ROOMSMITH_PROGRAM_DIR "/";
  rs::ReadResult read = rs::ReadDocument(folder + "Samples/KitchenSink.rsm", folder);
  if (!read.document) {
    state.SkipWithError("the kitchen-sink sample does not read");
    return;
  }
  rs::FloorPlanDocument& doc = *read.document;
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
  rs::uTexLib cache;
  rs::uScene3D scene(model, doc.sketch, sceneSettings, &cache);
  model.GetRoomTextures().UploadAll();
  model.GetFurnitureTextures().UploadAll();
  cache.UploadAll();
  scene.GetFurnitureTable().UploadTextures();
  scene.GetOpeningTable().UploadTextures();
  rs::uSceneRenderer renderer(scene);

  rs::Export3DView view;
  view.camera.distance = doc.view.cameraDistance > 0 ? doc.view.cameraDistance : 1500;
  view.camera.tilt = doc.view.cameraTilt;
  view.camera.heading = doc.view.cameraHeading;
  view.camera.canvasWidth = settings.canvasWidth * settings.drawingScale;
  view.camera.canvasHeight = settings.canvasHeight * settings.drawingScale;
  view.fieldOfView = doc.view.fieldOfView;
  view.nearClip = doc.view.nearClip;
  view.farClip = doc.view.farClip;
  const auto samples = rs::ExportShadowSamples(scene, renderer.lighting.sun, 3, doc.view.sunSlider);
  std::vector<std::uint8_t> picture(static_cast<std::size_t>(kWidth) * kHeight * 4);
  for (auto _ : state) {
    if (!rs::Render3DTiles(renderer, view, samples, kWidth, kHeight, picture.data(), {})) {
      state.SkipWithError("no framebuffer for the tiles");
      return;
    }
    glFinish();
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  state.counters["rooms"] = scene.GetRoomCount();
  state.counters["lamps"] = scene.GetLampCount();
  state.counters["shadow_passes_per_tile"] = static_cast<double>(samples.size());
}

}  // namespace

BENCHMARK(KitchenSinkExport)->Unit(benchmark::kSecond)->Iterations(1);
