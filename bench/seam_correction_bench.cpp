// Seam correction of two 4252 x 2126 panorama layers that close a full turn:
// picture 1 covers the left half and wraps round to the right edge, picture 2
// the middle, so both seams are found and blended.
#include "kafre.h"

#include "support/synthetic_images.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int kW = 4252, kH = 2126;

std::vector<unsigned char> layer(const rtest::Image& scene, int from, int to, bool wraps, double gain) {
  std::vector<unsigned char> out(static_cast<size_t>(kW) * kH * 4, 0);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const bool inside = wraps ? (x <= from || x >= to) : (x >= from && x <= to);
      if (!inside) continue;
      unsigned char* p = &out[(static_cast<size_t>(y) * kW + x) * 4];
      p[0] = 255;
      for (int c = 0; c < 3; ++c) {
        p[c + 1] = static_cast<unsigned char>(std::min(255.0, scene.at(x, y)[c] * gain));
      }
    }
  }
  return out;
}

void BM_SeamCorrectionTwoLayers(benchmark::State& state) {
  const rtest::Image scene = rtest::noiseImage(kW, kH, 21, 1);
  const std::vector<unsigned char> picture1 = layer(scene, 2300, 3950, true, 0.85);
  const std::vector<unsigned char> picture2 = layer(scene, 1900, 4100, false, 1.0);
  std::vector<unsigned char> work(picture1.size());
  for (auto _ : state) {
    state.PauseTiming();
    work = picture1;
    state.ResumeTiming();
    benchmark::DoNotOptimize(
        seamCorrection(work.data(), picture2.data(), kW, kH, nullptr, nullptr, nullptr));
    benchmark::ClobberMemory();
  }
  state.counters["Mpx/s"] = benchmark::Counter(static_cast<double>(kW) * kH / 1e6,
                                               benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SeamCorrectionTwoLayers)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
