// The fisheye parameter searches at the sizes the stitching threads use them.
#include "stitcherRyn.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// The circle centre and radius used both to make the points and to search, so the search works on
// the geometry that produced them.
constexpr double kCx = 760, kCy = 505, kR = 740;

// Matched pixel pairs of two back-to-back shots, made with the exact projection.
struct TwoShotPairs {
  // a1 and a2 are side 0's points in shot one and shot two; b1 and b2 are side 1's. Each holds x,
  // y pairs.
  std::vector<double> a1, a2, b1, b2;
  explicit TwoShotPairs(int perSet) {
    const double fov = 186.5;
    for (int side = 0; side < 2; ++side) {
      std::vector<double> dirs;
      for (int k = 0; k < perSet; ++k) {
        // Latitudes run from -55 up to just below 55, in steps of 110 / perSet.
        const double lat = -55 + 110.0 * k / perSet;
        // Yaw near +89 on side 0 and -89 on side 1, spread over 0 to 1.33 degrees by k % 20, where
        // back-to-back shots overlap.
        dirs.push_back((side == 0 ? 1 : -1) * (89.0 + 0.07 * (k % 20)));
        dirs.push_back(lat);
      }
      std::vector<double> p1(dirs.size()), p2(dirs.size());
      panoToPhotoPoints_STCRyn(kCx, kCy, kR, 0, 0, fov, 0, 0, 0, dirs.data(), perSet, p1.data(), 0);
      // Shot two sits at yaw 178.5, pitch 1.5 and roll -2: the angles the search should recover.
      panoToPhotoPoints_STCRyn(kCx, kCy, kR, 0, 0, fov, 178.5, 1.5, -2, dirs.data(), perSet,
                               p2.data(), 0);
      (side == 0 ? a1 : b1) = p1;
      (side == 0 ? a2 : b2) = p2;
    }
  }
};

void BM_BestParameters2FEPitchAndRoll(benchmark::State& state) {
  // Arg 100 gives 50 directions per side; n counts points, not doubles.
  const TwoShotPairs pairs(static_cast<int>(state.range(0)) / 2);
  const int n = static_cast<int>(pairs.a1.size() / 2);
  double fov = 0;
  RynOrientation o{};
  for (auto _ : state) {
    // Side 1's sets are passed second shot first (b2, then b1), the reverse of side 0's order.
    benchmark::DoNotOptimize(getBestParameters2FE_STCRyn(
        kCx, kCy, kR, 0, 0, pairs.a1.data(), n, pairs.a2.data(), n, pairs.b2.data(), n,
        pairs.b1.data(), n, false, 0, true, true, &fov, &o, nullptr, nullptr, nullptr));
  }
  // The label shows the last result, to compare with 186.5 and 178.5.
  state.SetLabel("fov " + std::to_string(fov) + " yaw " + std::to_string(o.yaw));
}
BENCHMARK(BM_BestParameters2FEPitchAndRoll)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

// A full circle of 8 shots 45 degrees apart, 30 matched points per pair.
struct RowPairs {
  std::vector<std::vector<double>> first, second;
  std::vector<RynPicturePairPoints> pairs;
  // Pair i joins shot i with shot i + 1. The last pair's second shot is at yaw 360, closing the
  // circle.
  explicit RowPairs(int pictures, int perPair) {
    const double fov = 178.5;
    const double step = 360.0 / pictures;
    for (int i = 0; i < pictures; ++i) {
      std::vector<double> dirs;
      for (int k = 0; k < perPair; ++k) {
        // Yaws centre on the midpoint between the two shots, over seven values from -10 to about
        // +7.1, shifted by -180. For i = 0: -167.5 to about -150.4.
        dirs.push_back(step * i + step / 2 - 10 + 20.0 * (k % 7) / 7 - 180);
        dirs.push_back(-50 + 100.0 * k / perPair);
      }
      std::vector<double> a(dirs.size()), b(dirs.size());
      // Neighbouring shots alternate pitch 0 and 0.5, so every pair differs in pitch.
      const double pitchA = i % 2 ? 0.5 : 0, pitchB = (i + 1) % 2 ? 0.5 : 0;
      panoToPhotoPoints_STCRyn(kCx, kCy, kR, 0, 0, fov, step * i, pitchA, 0,
                               dirs.data(), perPair, a.data(), 0);
      panoToPhotoPoints_STCRyn(kCx, kCy, kR, 0, 0, fov, step * (i + 1), pitchB, 0, dirs.data(),
                               perPair, b.data(), 0);
      first.push_back(a);
      second.push_back(b);
    }
    // Pointers are taken only after first and second are complete, so no later push_back can move
    // the data they point at.
    for (int i = 0; i < pictures; ++i) {
      pairs.push_back({first[i].data(), perPair, second[i].data(), perPair});
    }
  }
};

void BM_RowChainSearch8(benchmark::State& state) {
  const RowPairs row(8, 30);
  // Arg 0 searches without pitch and roll; Arg 1 searches with both.
  const bool pitchAndRoll = state.range(0) != 0;
  double fov = 0, closing = 0;
  std::vector<RynOrientation> out(8);
  for (auto _ : state) {
    benchmark::DoNotOptimize(getBestParametersFEOneSense_STCRyn(
        kCx, kCy, kR, 0, 0, row.pairs.data(), 8, true, &fov, out.data(), false, 0, pitchAndRoll,
        pitchAndRoll, &closing, nullptr, nullptr, nullptr));
  }
  state.SetLabel("fov " + std::to_string(fov) + " closing " + std::to_string(closing));
}
BENCHMARK(BM_RowChainSearch8)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
