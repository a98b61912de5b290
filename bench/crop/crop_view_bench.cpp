// What the crop window costs on an 8000 x 4000 panorama: making the view at a
// zoom (once per zoom), moving an edge while it is dragged (a swap of the
// band it crosses, the picture is not made again), and parking the panorama
// in the working folder and back around the preview and caps windows.
#include <benchmark/benchmark.h>

#include <memory>

#include "CropGeometry.h"
#include "ParkedPicture.h"
#include "core/project/CubicStitchingProject.h"
#include "imagefiles/ImageProcessing.h"
#include "support/temp_folder.h"

using namespace ryn::stitcher;

namespace {

constexpr int kWidth = 8000;
constexpr int kHeight = 4000;

RgbBuffer Panorama() {
  RgbBuffer b(kWidth, kHeight);
  unsigned char* p = b.Data();
  for (std::size_t i = 0; i < b.Bytes(); ++i) p[i] = static_cast<unsigned char>(i * 2654435761u >> 24);
  return b;
}

// The view at a zoom: the nearest-neighbour copy and its darkened twin.
void BM_MakeView(benchmark::State& state) {
  const RgbBuffer panorama = Panorama();
  const int width = static_cast<int>(state.range(0));
  const int height = width / 2;
  for (auto _ : state) {
    std::unique_ptr<unsigned char[]> bright(
        ryn::imagefiles::ResizeRGBNearest(panorama.Data(), kWidth, kHeight, width, height));
    std::unique_ptr<unsigned char[]> dark(new unsigned char[static_cast<std::size_t>(width) * height * 3]);
    ShadeView(bright.get(), dark.get(), static_cast<std::size_t>(width) * height * 3);
    benchmark::DoNotOptimize(dark.get());
  }
}
// Fitted to a 1260-pixel view, and at real size.
BENCHMARK(BM_MakeView)->Arg(1240)->Arg(kWidth)->Unit(benchmark::kMillisecond);

// One step of a drag at real size: the side edge crosses 8 columns of every
// row, the top edge 8 rows.
void BM_DragStep(benchmark::State& state) {
  RgbBuffer display = Panorama();
  RgbBuffer shade(kWidth, kHeight);
  ShadeView(display.Data(), shade.Data(), display.Bytes());
  const bool side = state.range(0) == 0;
  for (auto _ : state) {
    if (side)
      SwapViewBand(display.Data(), shade.Data(), kWidth, 1000, 1008, 0, kHeight);
    else
      SwapViewBand(display.Data(), shade.Data(), kWidth, 0, kWidth, 500, 508);
    benchmark::DoNotOptimize(display.Data());
  }
}
BENCHMARK(BM_DragStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The panorama out to a working-folder file and back, as around the preview.
void BM_ParkAndRestore(benchmark::State& state) {
  rtest::TempFolder folder;
  rtest::ScopedEnv tmp("TMPDIR", folder.path());
  CubicStitchingProject project;
  RgbBuffer panorama = Panorama();
  for (auto _ : state) {
    TParkedPicture parked;
    if (!parked.Park(&project, panorama, 360, 180, 0) || !parked.Restore(&project, panorama))
      state.SkipWithError("parking failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * kWidth * kHeight * 3);
}
BENCHMARK(BM_ParkAndRestore)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
