// The aligning view while the user drags one picture of a full row of 8
// (2000 x 1500 pictures, 60-degree lens, 45 degrees apart): every frame moves
// the picture a step and composes the view, overlaid as while dragging or
// merged as after the drag.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "core/project/ORStitchingProject.h"
#include "imagefiles/FileManager.h"
#include "support/synthetic_shots.h"
#include "vcl/Graphics.h"
#include "views/AligningChain.h"

using namespace ryn::stitcher;

namespace {

struct Row {
  std::filesystem::path folder;
  std::unique_ptr<StandardORStitchingProject> project;
  AligningChain chain;
  RynRect view{};

  Row() {
    folder = std::filesystem::temp_directory_path() / "aligning_view_bench";
    std::filesystem::create_directories(folder);
    project = std::make_unique<StandardORStitchingProject>();
    for (int i = 0; i < 8; ++i) {
      const auto path = (folder / ("shot" + std::to_string(i) + ".bmp")).string();
      if (!std::filesystem::exists(path)) {
        const rtest::Image shot = rtest::RectilinearShot(rtest::MoonPanorama(), 2000, 1500, 60, 45.0 * i, 0, 0);
        TBitmap bitmap(shot.width, shot.height, pf24bit);
        for (int y = 0; y < shot.height; ++y)
          std::copy(shot.at(0, y), shot.at(0, y) + shot.width * 3, bitmap.ScanLine(y));
        bitmap.SaveToFile(path);
      }
      project->SetImage(path, path, i);
    }
    project->SetFullPanorama(true);
    project->SetLensHFOV(60);
    for (int i = 0; i < 8; ++i) project->SetImageParameters(i, 45.0 * i, 0, 0);
    project->SetLoopClosingYaw(360);
    chain.BeginAligningChain(project.get());
    chain.chainLocked = false;
    // The window opens with the first picture 400 pixels wide; the view is
    // the window's working area, centred on the dragged picture.
    chain.SetChainPanoramaHeight(200);
    AligningImage* first = chain.GetChainImage(0);
    first->UpdateBounds();
    chain.SetChainPanoramaHeight(80000 / (first->GetBounds().right - first->GetBounds().left));
    AligningImage* dragged = chain.GetChainImage(3);
    dragged->UpdateBounds();
    const RynRect b = dragged->GetBounds();
    const int cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
    view = {cx - 632, cy - 350, cx + 632, cy + 350};
  }
};

Row& TheRow() {
  static Row row;
  return row;
}

void Drag(benchmark::State& state, bool merge) {
  Row& row = TheRow();
  auto* dragged = static_cast<AligningSORImage*>(row.chain.GetChainImage(3));
  const RynOrientation start = dragged->GetOrientation();
  std::vector<unsigned char> buffer(static_cast<size_t>(row.view.right - row.view.left) *
                                    (row.view.bottom - row.view.top) * 3);
  int step = 0;
  for (auto _ : state) {
    // A back-and-forth drag of a few pixels a frame.
    const double offset = ((step++ % 20) < 10 ? 1 : -1) * 0.2;
    const RynOrientation o = dragged->GetOrientation();
    dragged->SetOrientation(o.yaw + offset, o.pitch, o.roll, false);
    row.chain.RenderChain(buffer.data(), row.view.left, row.view.top, row.view.right, row.view.bottom, merge);
    benchmark::DoNotOptimize(buffer.data());
  }
  dragged->SetOrientation(start.yaw, start.pitch, start.roll, false);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_DragOverlay(benchmark::State& state) { Drag(state, false); }
void BM_DragMerged(benchmark::State& state) { Drag(state, true); }

BENCHMARK(BM_DragOverlay)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DragMerged)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
