// Frames per second of the stitcher's immersive preview while the user drags:
// the viewer made with the preview's limits over a 4000 x 2000 and an
// 8000 x 4000 panorama, drawn into a 1024 x 768 view. One iteration is one
// frame (camera step and drawing), so items_per_second reads as frames per
// second.
#include <benchmark/benchmark.h>

#include <vector>

#include "PanoViewerTable.h"
#include "viewer.h"

namespace {

constexpr int kViewW = 1024;
constexpr int kViewH = 768;

std::vector<unsigned char> Picture(int w, int h) {
  std::vector<unsigned char> b(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned char* p = b.data() + (static_cast<size_t>(y) * w + x) * 3;
      p[0] = static_cast<unsigned char>(x * 7 + y);
      p[1] = static_cast<unsigned char>(x ^ y);
      p[2] = static_cast<unsigned char>(y * 3);
    }
  return b;
}

void BM_PreviewDrag(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0));
  const int h = w / 2;
  const bool diagonal = state.range(1) != 0;
  const std::vector<unsigned char> bytes = Picture(w, h);
  const PreviewFovLimits l = PreviewFovLimitsFor(180);
  panoryn::FovLimits limits;
  limits.start = l.start;
  limits.minimum = l.minimum;
  limits.maximum = l.maximum;
  limits.unit = l.unit;
  panoryn::Viewer viewer(panoryn::Panorama::fromBgr(bytes.data(), w, h, 360, 180, 0, true), limits, 640, 480, 0, 0);
  int fw = 0;
  int fh = 0;
  viewer.renderFrame(kViewW, kViewH, fw, fh);
  viewer.mouseDown(1, kViewW / 2, kViewH / 2);
  int sign = 1;
  const int dy = diagonal ? 60 : 0;
  viewer.mouseMove(kViewW / 2 + 200, kViewH / 2 + dy);
  for (auto _ : state) {
    const double before = viewer.camera().pitch();
    viewer.camera().tick();
    if (dy != 0 && viewer.camera().pitch() == before) {
      sign = -sign;
      viewer.mouseMove(kViewW / 2 + 200, kViewH / 2 + sign * dy);
    }
    benchmark::DoNotOptimize(viewer.renderFrame(kViewW, kViewH, fw, fh));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_PreviewDrag)->ArgNames({"width", "diagonal"})->Args({4000, 0})->Args({4000, 1})->Args({8000, 0})->Args({8000, 1})->Unit(benchmark::kMillisecond);

}  // namespace
