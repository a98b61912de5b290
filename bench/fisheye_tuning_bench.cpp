// Fine tuning of one picture of a fisheye row against both neighbours, as the
// one-row fisheye thread runs it once per picture.
#include "stitcherRyn.h"

#include "support/synthetic_images.h"

#include <benchmark/benchmark.h>

namespace {

void BM_TuneOSFE(benchmark::State& state) {
  // Three 1500-pixel fisheye frames of textured content.
  const rtest::Image prev = rtest::noiseImage(1500, 1000, 1, 3);
  const rtest::Image cur = rtest::noiseImage(1500, 1000, 2, 3);
  const rtest::Image next = rtest::noiseImage(1500, 1000, 3, 3);
  const bool whole = state.range(0) != 0;
  RynOrientation out{};
  for (auto _ : state) {
    RynOrientation list[3] = {{-60, 0, 0}, {0, 0, 0}, {60, 0, 0}};
    tuneOSFE_STCRyn(prev.data(), cur.data(), next.data(), 750, 500, 490, 1500, 1000, 0.5, 0.5,
                    whole, 180, list, &out, nullptr, nullptr, nullptr, nullptr);
  }
}
BENCHMARK(BM_TuneOSFE)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
