// Full-size unwrap of a 3000 x 2000 fisheye frame with a 1000-pixel circle.
#include "stitcherRyn.h"

#include "support/synthetic_images.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// The noise frame is 3000 x 2000, with the circle centred at (1500, 1000) and a radius of 1000.
void BM_UnwrapFEFullSize(benchmark::State& state) {
  const rtest::Image src = rtest::noiseImage(3000, 2000, 7);
  int w = 0, h = 0;
  // Without a source or output, this call only yields the output size that sizes out and mask.
  unwrapFE_STCRyn(nullptr, 1500, 1000, 1000, 3000, 2000, 180, 0, 0, 0, nullptr, &w, &h, nullptr, 0,
                  nullptr, nullptr, nullptr);
  std::vector<unsigned char> out(static_cast<size_t>(w) * h * 3);
  std::vector<unsigned char> mask(static_cast<size_t>(w) * h);
  for (auto _ : state) {
    // Copies are passed so the timed call cannot alter w and h, which the counter and label use.
    int ww = w, hh = h;
    benchmark::DoNotOptimize(unwrapFE_STCRyn(src.data(), 1500, 1000, 1000, 3000, 2000, 180, 10, 5, 2,
                                             out.data(), &ww, &hh, mask.data(), 0, nullptr, nullptr,
                                             nullptr));
    benchmark::ClobberMemory();
  }
  // Output megapixels per iteration, turned by the iteration-invariant rate into megapixels per
  // second.
  state.counters["Mpx_out/s"] = benchmark::Counter(static_cast<double>(w) * h / 1e6,
                                                    benchmark::Counter::kIsIterationInvariantRate);
  state.SetLabel(std::to_string(w) + "x" + std::to_string(h));
}
BENCHMARK(BM_UnwrapFEFullSize)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
