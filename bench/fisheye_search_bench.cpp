// The fisheye parameter searches at the sizes the stitching threads use them.
#include "stitcherRyn.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kCx = 760, kCy = 505, kR = 740;

// Matched pixel pairs of two back-to-back shots, made with the exact projection.
struct TwoShotPairs {
  std::vector<double> a1, a2, b1, b2;
  explicit TwoShotPairs(int perSet) {
    const double fov = 186.5;
    for (int side = 0; side < 2; ++side) {
      std::vector<double> dirs;
      for (int k = 0; k < perSet; ++k) {
        const double lat = -55 + 110.0 * k / perSet;
        dirs.push_back((side == 0 ? 1 : -1) * (89.0 + 0.07 * (k % 20)));
        dirs.push_back(lat);
      }
      std::vector<double> p1(dirs.size()), p2(dirs.size());
      panoToPhotoPoints_STCRyn(kCx, kCy, kR, 0, 0, fov, 0, 0, 0, dirs.data(), perSet, p1.data(), 0);
      panoToPhotoPoints_STCRyn(kCx, kCy, kR, 0, 0, fov, 178.5, 1.5, -2, dirs.data(), perSet,
                               p2.data(), 0);
      (side == 0 ? a1 : b1) = p1;
      (side == 0 ? a2 : b2) = p2;
    }
  }
};

void BM_BestParameters2FEPitchAndRoll(benchmark::State& state) {
  const TwoShotPairs pairs(static_cast<int>(state.range(0)) / 2);
  const int n = static_cast<int>(pairs.a1.size() / 2);
  double fov = 0;
  RynOrientation o{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(getBestParameters2FE_STCRyn(
        kCx, kCy, kR, 0, 0, pairs.a1.data(), n, pairs.a2.data(), n, pairs.b2.data(), n,
        pairs.b1.data(), n, false, 0, true, true, &fov, &o, nullptr, nullptr, nullptr));
  }
  state.SetLabel("fov " + std::to_string(fov) + " yaw " + std::to_string(o.yaw));
}
BENCHMARK(BM_BestParameters2FEPitchAndRoll)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
