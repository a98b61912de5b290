// matches on two unwrapped back-to-back fisheye shots of one textured scene:
// 1500 x 1500 crops from 1500-pixel frames, and the 600 x 600 crops the
// two-shot stitching run actually passes.
#include "kafre.h"

#include "support/fisheye_pair.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void BM_MatchesUnwrappedFisheye(benchmark::State& state) {
  const int crop = static_cast<int>(state.range(0));
  const int frame = static_cast<int>(state.range(1));
  const rtest::FisheyeCrops crops = rtest::unwrappedFisheyePair(crop, frame, 6);
  int x1[100], x2[100], y1[100], y2[100], count = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(matches(crops.first.data(), crops.second.data(), crops.width,
                                     crops.height, 1, x1, x2, y1, y2, &count));
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::to_string(crop) + "x" + std::to_string(crop) + ", " + std::to_string(count) +
                 " pairs");
}
BENCHMARK(BM_MatchesUnwrappedFisheye)
    ->Args({1500, 1500})
    ->Args({600, 1500})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
