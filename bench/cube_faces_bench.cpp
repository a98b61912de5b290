// Saving a panorama as a cube: six 2000-pixel faces cut from an 8000 x 4000
// panorama, the size the save window meets with a full-resolution result.
#include "stitcherRyn.h"

#include "support/synthetic_images.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

void BM_CubicFacesOfFullPanorama(benchmark::State& state) {
  static const rtest::Image pano = rtest::noiseImage(8000, 4000, 21);
  int size = 0;
  getCubicFace_STCRyn(nullptr, pano.width, pano.height, 360, 180, 0, 0, nullptr, &size, 0, 0, 0);
  std::vector<unsigned char> face(static_cast<size_t>(size) * size * 3);
  for (auto _ : state) {
    for (int f = 0; f < 6; ++f) {
      getCubicFace_STCRyn(pano.data(), pano.width, pano.height, 360, 180, 0, f, face.data(), &size,
                          0, 0, 0);
      benchmark::ClobberMemory();
    }
  }
  state.counters["Mpx_out/s"] = benchmark::Counter(6.0 * size * size / 1e6,
                                                    benchmark::Counter::kIsIterationInvariantRate);
  state.SetLabel("6 faces of " + std::to_string(size));
}
BENCHMARK(BM_CubicFacesOfFullPanorama)->Unit(benchmark::kMillisecond)->UseRealTime();

// One face at a time: the side faces reuse their column directions, the top
// and bottom faces do not.
void BM_CubicFace(benchmark::State& state) {
  static const rtest::Image pano = rtest::noiseImage(8000, 4000, 21);
  const int f = static_cast<int>(state.range(0));
  int size = 0;
  getCubicFace_STCRyn(nullptr, pano.width, pano.height, 360, 180, 0, f, nullptr, &size, 0, 0, 0);
  std::vector<unsigned char> face(static_cast<size_t>(size) * size * 3);
  for (auto _ : state) {
    getCubicFace_STCRyn(pano.data(), pano.width, pano.height, 360, 180, 0, f, face.data(), &size, 0,
                        0, 0);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CubicFace)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
