// Full-size converter-lens unwraps: a 3000 x 2000 frame with a 1000-pixel
// circle, as the equidistant benchmark, and a 4000 x 3000 frame with a
// 1450-pixel circle.
#include "stitcherRyn.h"

#include "support/synthetic_images.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// The arguments are frame width, frame height and circle radius, with the circle centred in the
// frame.
void BM_UnwrapFERFullSize(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const double radius = static_cast<double>(state.range(2));
  const rtest::Image src = rtest::noiseImage(width, height, 7);
  const double cx = width / 2.0, cy = height / 2.0;
  int w = 0, h = 0;
  // Called without a source or output, this only fills w and h, which size the output and mask
  // buffers.
  unwrapFER_STCRyn(nullptr, cx, cy, radius, width, height, 180, 0, 0, 0, nullptr, &w, &h, nullptr,
                   0, nullptr, nullptr, nullptr);
  std::vector<unsigned char> out(static_cast<size_t>(w) * h * 3);
  std::vector<unsigned char> mask(static_cast<size_t>(w) * h);
  for (auto _ : state) {
    // Copies are passed so anything the call writes back cannot change w and h, which the counter
    // and label use.
    int ww = w, hh = h;
    benchmark::DoNotOptimize(unwrapFER_STCRyn(src.data(), cx, cy, radius, width, height, 180, 10,
                                              5, 2, out.data(), &ww, &hh, mask.data(), 0, nullptr,
                                              nullptr, nullptr));
    benchmark::ClobberMemory();
  }
  // An iteration-invariant rate is multiplied by the iteration count and divided by the time,
  // giving output megapixels per second.
  state.counters["Mpx_out/s"] = benchmark::Counter(static_cast<double>(w) * h / 1e6,
                                                    benchmark::Counter::kIsIterationInvariantRate);
  state.SetLabel(std::to_string(w) + "x" + std::to_string(h));
}
BENCHMARK(BM_UnwrapFERFullSize)
    ->Args({3000, 2000, 1000})
    ->Args({4000, 3000, 1450})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
