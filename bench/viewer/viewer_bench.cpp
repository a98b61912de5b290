// Frames per second of the viewer while a 4000 x 2000 panorama is dragged in
// a 1024 x 768 window: each iteration is one frame (camera step and drawing),
// so items_per_second reads as frames per second.
#include "viewer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kPanoW = 4000;
constexpr int kPanoH = 2000;
constexpr int kViewW = 1024;
constexpr int kViewH = 768;

const std::vector<unsigned char>& pictureBytes() {
  static const std::vector<unsigned char> bytes = [] {
    std::vector<unsigned char> b(static_cast<size_t>(kPanoW) * kPanoH * 3);
    for (int y = 0; y < kPanoH; ++y) {
      for (int x = 0; x < kPanoW; ++x) {
        unsigned char* p = b.data() + (static_cast<size_t>(y) * kPanoW + x) * 3;
        p[0] = static_cast<unsigned char>(x * 7 + y);
        p[1] = static_cast<unsigned char>(x ^ y);
        p[2] = static_cast<unsigned char>(y * 3);
      }
    }
    return b;
  }();
  return bytes;
}

panoryn::Viewer makeViewer() {
  constexpr double kPi = 3.14159265358979323846;
  auto H = [&](double v) { return 2 * std::atan(std::tan(v / 2 * kPi / 180) * 4 / 3) * 180 / kPi; };
  panoryn::FovLimits limits;
  limits.start = H(90);
  limits.minimum = H(5);
  limits.maximum = H(110);
  limits.unit = H(1);
  return panoryn::Viewer(
      panoryn::Panorama::fromBgr(pictureBytes().data(), kPanoW, kPanoH, 360, 180, 0, true), limits, 640, 480,
      0, 0);
}

// dy = 0: a sideways drag, which only shifts the panorama under the view.
// dy != 0: every frame also tilts the view, so every frame recomputes its rays.
void dragFrames(benchmark::State& state, int dx, int dy) {
  panoryn::Viewer viewer = makeViewer();
  int fw = 0;
  int fh = 0;
  viewer.renderFrame(kViewW, kViewH, fw, fh);
  viewer.mouseDown(1, kViewW / 2, kViewH / 2);
  int sign = 1;
  viewer.mouseMove(kViewW / 2 + dx, kViewH / 2 + dy);
  for (auto _ : state) {
    const double before = viewer.camera().pitch();
    viewer.camera().tick();
    if (dy != 0 && viewer.camera().pitch() == before) {
      // At a pole limit: drag back the other way.
      sign = -sign;
      viewer.mouseMove(kViewW / 2 + dx, kViewH / 2 + sign * dy);
    }
    benchmark::DoNotOptimize(viewer.renderFrame(kViewW, kViewH, fw, fh));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_ViewerDragSideways(benchmark::State& state) { dragFrames(state, 200, 0); }
void BM_ViewerDragDiagonally(benchmark::State& state) { dragFrames(state, 200, 60); }

// The pure function, which builds its ray table for every frame.
void BM_RenderViewFromScratch(benchmark::State& state) {
  const panoryn::Panorama pano =
      panoryn::Panorama::fromBgr(pictureBytes().data(), kPanoW, kPanoH, 360, 180, 0, true);
  std::vector<std::uint32_t> out(static_cast<size_t>(kViewW) * kViewH);
  panoryn::ViewSpec view;
  view.width = kViewW;
  view.height = kViewH;
  view.vfov = 90;
  for (auto _ : state) {
    view.yaw += 1.5;
    panoryn::renderView(pano, view, out.data(), kViewW);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_ViewerDragSideways)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerDragDiagonally)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderViewFromScratch)->Unit(benchmark::kMillisecond);

}  // namespace
