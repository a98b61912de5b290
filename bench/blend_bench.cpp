// Eight 2000 x 1500 photographs of a row blended into a 6000 x 3000 panorama,
// as the one-row thread does, with and without colour correction.
#include "stitcherRyn.h"

#include "libs/stitcherRyn/rectilinear_fixtures.h"
#include "support/synthetic_images.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

// Eight pictures cut from one noise scene at yaws 0 to 315 in steps of 45, with pitch cycling 0,
// 0.5 and 1 degree. It also keeps the panorama rows any picture reaches (y0 to y1) and a band
// width that holds the whole row.
struct RowOfEight {
  static constexpr int W = 2000, H = 1500, panoWidth = 6000, panoH = 3000;
  static constexpr double hfov = 60, step = 45;
  std::vector<rtest::Image> pictures;
  std::vector<RynOrientation> orientations;
  int y0 = 0, y1 = 0, bandW = 0;

  RowOfEight() {
    const rtest::Image scene = rtest::noiseImage(3600, 1800, 31, 1);
    // Starting first above and last below any possible value lets the first picture's range
    // replace both. The range is in hundredths of the panorama height, as the scaling below treats
    // it.
    int first = 100, last = 0;
    for (int i = 0; i < 8; ++i) {
      const RynOrientation o{step * i, (i % 3) * 0.5, 0};
      orientations.push_back(o);
      rtest::Image pic = rtest::cutPicture(scene, W, H, hfov, o);
      // Exposures that differ, so the tone fit has work to do.
      for (auto& v : pic.pixels) v = static_cast<unsigned char>(v * (90 + 3 * i) / 100);
      pictures.push_back(std::move(pic));
      int f = 0, l = 0;
      getUnwrapYRange_STCRyn(W, H, hfov, o.yaw, o.pitch, o.roll, &f, &l);
      first = std::min(first, f);
      last = std::max(last, l);
    }
    // Each end widens by one hundredth and stays within 0 to 100. For example, first = 30 gives y0
    // = 29 * 3000 / 100 = 870.
    y0 = std::max(first - 1, 0) * panoH / 100;
    y1 = std::min(last + 1, 100) * panoH / 100;
    // Wide enough for the last picture: its closing yaw plus a field of view.
    bandW = static_cast<int>((step * 7 + hfov) * panoWidth / 360 + 0.5);
  }
};

// Built on the first call and shared by both arguments, so cutting the pictures is never timed.
const RowOfEight& row() {
  static const RowOfEight r;
  return r;
}

void BM_BlendRowOfEight(benchmark::State& state) {
  const RowOfEight& r = row();
  const int rows = r.y1 - r.y0;
  std::vector<unsigned char> band(static_cast<size_t>(r.bandW) * rows * 3);
  std::vector<unsigned char> mask(static_cast<size_t>(r.bandW) * rows);
  const int colour = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // Band and mask are cleared with timing paused, so every iteration blends into an empty band
    // and only the blending is measured.
    state.PauseTiming();
    std::fill(band.begin(), band.end(), 0);
    std::fill(mask.begin(), mask.end(), 0);
    state.ResumeTiming();
    for (int i = 0; i < 8; ++i) {
      const RynOrientation& o = r.orientations[i];
      // All eight pictures blend in order into the same band and mask, so each later picture meets
      // the pixels already laid. The argument 0 or 1 turns colour correction off or on.
      blendOR_STCRyn(r.pictures[i].data(), RowOfEight::W, RowOfEight::H, RowOfEight::hfov, o.yaw,
                     o.pitch, o.roll, band.data(), mask.data(), r.bandW, RowOfEight::panoH, r.y0,
                     r.y1, colour, nullptr, nullptr, nullptr);
    }
    benchmark::ClobberMemory();
  }
  state.SetLabel("band " + std::to_string(r.bandW) + "x" + std::to_string(rows) +
                 (colour ? ", colour correction" : ""));
}
BENCHMARK(BM_BlendRowOfEight)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
