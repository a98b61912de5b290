// Warp of a 4000 x 3000 photograph at 60 degrees into the panorama its size
// query answers, and the row search over eight pictures.
#include "stitcherRyn.h"

#include "libs/stitcherRyn/rectilinear_fixtures.h"
#include "support/synthetic_images.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

struct BigPicture {
  static constexpr int W = 4000, H = 3000;
  static constexpr double hfov = 60;
  rtest::Image src = rtest::noiseImage(W, H, 7);
  int panoW = 0, panoH = 0, y0 = 0, y1 = 0;
  BigPicture() {
    unwrapORPart_STCRyn(nullptr, W, H, hfov, 0, 0, 0, nullptr, &panoW, &panoH, nullptr, 0, 0, 0, 0,
                        0, nullptr, nullptr, nullptr);
    int first = 0, last = 0;
    getUnwrapYRange_STCRyn(W, H, hfov, 0, 3, 2, &first, &last);
    // Widened by a sample each way, as the row estimate is coarse.
    y0 = std::max(first - 1, 0) * panoH / 100;
    y1 = std::min(last + 1, 100) * panoH / 100;
  }
};

const BigPicture& bigPicture() {
  static const BigPicture p;
  return p;
}

// Warps columns x0 .. x1 - 1 of the picture's row band on every iteration.
void unwrapColumns(benchmark::State& state, int x0, int x1) {
  const BigPicture& p = bigPicture();
  const size_t rows = p.y1 - p.y0;
  std::vector<unsigned char> out(rows * p.panoW * 3), mask(rows * p.panoW);
  for (auto _ : state) {
    int w = p.panoW, h = p.panoH;
    benchmark::DoNotOptimize(unwrapORPart_STCRyn(p.src.data(), BigPicture::W, BigPicture::H,
                                                 BigPicture::hfov, 0, 3, 2, out.data(), &w, &h,
                                                 mask.data(), 0, x0, x1, p.y0, p.y1, nullptr,
                                                 nullptr, nullptr));
    benchmark::ClobberMemory();
  }
  state.counters["Mpx_window/s"] = benchmark::Counter(static_cast<double>(rows) * (x1 - x0) / 1e6,
                                                       benchmark::Counter::kIsIterationInvariantRate);
  state.SetLabel("pano " + std::to_string(p.panoW) + "x" + std::to_string(p.panoH) + ", window " +
                 std::to_string(x1 - x0) + "x" + std::to_string(rows));
}

// The columns within the picture's field of view around its yaw, as the blend warps them.
void BM_UnwrapORPartFootprint(benchmark::State& state) {
  const BigPicture& p = bigPicture();
  unwrapColumns(state, static_cast<int>((180 - BigPicture::hfov / 2) * p.panoW / 360),
                static_cast<int>((180 + BigPicture::hfov / 2) * p.panoW / 360) + 1);
}
BENCHMARK(BM_UnwrapORPartFootprint)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every column of the row band: the cost of the directions behind the camera too.
void BM_UnwrapORPartFullRows(benchmark::State& state) { unwrapColumns(state, 0, bigPicture().panoW); }
BENCHMARK(BM_UnwrapORPartFullRows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Eight pictures of a partial row, 50 matched points per pair; argument 0
// searches the pitch only, 1 the pitch and the roll.
void BM_GetBestParametersORRowOfEight(benchmark::State& state) {
  const int W = 2000, H = 1500;
  const double hfov = 50;
  std::vector<RynOrientation> o;
  const double pitches[8] = {0, 1, 2, 1.5, 0.5, -1, -0.5, 0};
  for (int i = 0; i < 8; ++i) o.push_back({40.0 * i, pitches[i], 0});
  std::vector<rtest::PairPoints> points;
  std::vector<RynPicturePairPoints> pairs;
  for (int i = 0; i < 7; ++i) points.push_back(rtest::makePairPoints(W, H, hfov, o[i], o[i + 1]));
  for (const auto& pp : points) pairs.push_back({pp.first.data(), pp.count(), pp.second.data(), pp.count()});
  const int findRoll = static_cast<int>(state.range(0));
  std::vector<RynOrientation> out(9);
  double fov = 0, closing = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(getBestParametersOR_STCRyn(W, H, pairs.data(), 8, 0, &fov, out.data(),
                                                        0, 0, 1, findRoll, &closing, nullptr,
                                                        nullptr, nullptr));
  }
  state.SetLabel("fov " + std::to_string(fov) + (findRoll ? ", pitch and roll" : ", pitch"));
}
BENCHMARK(BM_GetBestParametersORRowOfEight)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
