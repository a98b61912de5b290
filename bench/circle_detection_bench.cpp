// Image-circle detection on a 4000 x 3000 fisheye frame: textured content in
// the circle, a dark surround, at the stitcher's work sizes.
#include "stitcherRyn.h"

#include "support/synthetic_images.h"

#include <benchmark/benchmark.h>

namespace {

rtest::Image fisheyeFrame(int w, int h, double cx, double cy, double r) {
  rtest::Image img = rtest::noiseImage(w, h, 11);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double dx = x - cx, dy = y - cy;
      unsigned char* p = img.at(x, y);
      if (dx * dx + dy * dy > r * r) {
        p[0] = p[1] = p[2] = 6;
      } else {
        // Large smooth shapes with some grain, like a scene.
        const int v = 90 + ((x / 97 + y / 61) % 5) * 25 + p[0] / 16;
        p[0] = p[1] = p[2] = static_cast<unsigned char>(v);
      }
    }
  }
  return img;
}

void BM_DetectCircle4000x3000(benchmark::State& state) {
  static const rtest::Image img = fisheyeFrame(4000, 3000, 2010, 1490, 1450);
  const int work = static_cast<int>(state.range(0));
  double cx = 0, cy = 0, r = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(detectCircle_STCRyn(img.data(), 4000, 3000, work, work, 0, &cx, &cy,
                                                 &r, nullptr, nullptr, nullptr));
  }
  state.SetLabel("found " + std::to_string(static_cast<int>(cx)) + "," +
                 std::to_string(static_cast<int>(cy)) + " r " + std::to_string(static_cast<int>(r)));
}
BENCHMARK(BM_DetectCircle4000x3000)->Arg(300)->Arg(350)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
