// Whole roads of the stitcher through its windows at the picture sizes users
// bring: what a user waits for from the Continue that starts the stitching
// run to the saved panorama (through the crop window's Continue and the save
// window's Save), and the peak memory over that span. The windows are made
// afresh by the start sequence for every iteration, and the road is walked
// from the optics selection as in the road tests.
//
// The shots are cut at start from the moon panorama RYN_PANORAMA names (see
// bench_panorama.h); without it the benchmark says so and stops.
//
// Each road is one benchmark function; its argument is the resize window's
// preset (0 keeps the real size, 3 takes the recommended quarter).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../bench_panorama.h"
#include "fisheye_road_shots.h"
#include "fisheye_roads.h"
#include "support/Harness.h"
#include "support/temp_folder.h"
#include "vcl/Forms.h"
#include "vcl/Graphics.h"

namespace {

using rtest::Image;

constexpr int kShotWidth = 4000, kShotHeight = 2667;

Image Panorama() {
  const std::string path = rbench::PanoramaPathOrExit("");
  TPicture picture;
  picture.LoadFromFile(path);
  TBitmap* bitmap = picture.Bitmap();
  Image image(picture.Width(), picture.Height());
  for (int y = 0; y < image.height; ++y) {
    const unsigned char* row = bitmap->ScanLine(y);
    unsigned char* out = image.at(0, y);
    // The shared panorama's sky is empty; a grey sky, as in the repository's
    // copy, lets the image circle's rim show against the black outside it.
    for (int x = 0; x < image.width * 3; ++x) out[x] = row[x] < 2 ? 40 : row[x];
  }
  return image;
}

void WriteBmp(const std::string& path, const Image& img) {
  TBitmap bitmap(img.width, img.height, pf24bit);
  for (int y = 0; y < img.height; ++y) std::copy_n(img.at(0, y), img.width * 3, bitmap.ScanLine(y));
  bitmap.SaveToFile(path);
}

roads::ShotGeometry RealSize(double fov, double yaw, double pitch, double roll) {
  roads::ShotGeometry g;
  g.width = kShotWidth;
  g.height = kShotHeight;
  g.cx = kShotWidth / 2.0;
  g.cy = kShotHeight / 2.0;
  g.radius = kShotHeight / 2.0 - 10;
  g.lensFov = fov;
  g.yaw = yaw;
  g.pitch = pitch;
  g.roll = roll;
  return g;
}

// The shots of a road, cut once per process, in parallel.
std::vector<std::string> CutShots(const std::string& name, const std::vector<roads::ShotGeometry>& shots) {
  static rtest::TempFolder folder;
  static const Image pano = Panorama();
  std::vector<std::string> files(shots.size());
  std::vector<std::thread> cutters;
  for (size_t i = 0; i < shots.size(); ++i) {
    files[i] = folder / (name + std::to_string(i) + ".bmp");
    if (std::filesystem::exists(files[i])) continue;
    cutters.emplace_back([&, i] { WriteBmp(files[i], roads::Shot(pano, shots[i])); });
  }
  for (auto& c : cutters) c.join();
  return files;
}

// A fresh program per iteration (roads::FreshProgram).
// plan: the road's shots and choices; the save and resize answers are the
// benchmark's.
void WalkRoad(benchmark::State& state, roads::RoadPlan plan,
              const std::function<roads::RoadOutcome(const roads::RoadPlan&)>& road) {
  double peak = 0, toCrop = 0, toSaveWindow = 0;
  for (auto _ : state) {
    const roads::FreshProgram program;
    plan.screenshots = false;
    plan.saveAs = program.PathOf("panorama.jpg");
    plan.resizePreset = static_cast<int>(state.range(0));
    const roads::RoadOutcome out = road(plan);
    if (!out.saved) {
      state.SkipWithError("the road did not reach a saved panorama");
      break;
    }
    state.SetIterationTime(out.toSaved);
    peak = std::max(peak, out.peakMiB);
    toCrop += out.toCrop;
    toSaveWindow += out.toSaveWindow;
  }
  const double n = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
  state.counters["peak_MiB"] = peak;
  state.counters["to_crop_s"] = toCrop / n;
  state.counters["to_save_window_s"] = toSaveWindow / n;
}

// Road 1: two 190-degree shots back to back from a tripod, stitched automatically.
void BM_Road1TwoFisheyeShots(benchmark::State& state) {
  roads::RoadPlan plan;
  for (const std::string& shot : CutShots("two", {RealSize(190, 0, 0, 0), RealSize(190, 180, 0, 0)}))
    plan.shots.push_back(shot);
  WalkRoad(state, plan, roads::TwoFisheyeRoad);
}
BENCHMARK(BM_Road1TwoFisheyeShots)->Arg(0)->Arg(3)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Road 3: three hand-held 185-degree shots 120 degrees apart, stitched automatically.
void BM_Road3ThreeFisheyeShots(benchmark::State& state) {
  roads::RoadPlan plan;
  for (const std::string& shot :
       CutShots("three", {RealSize(185, 0, 0, 0), RealSize(185, 120, 0.5, 0), RealSize(185, 240, -0.5, 0)}))
    plan.shots.push_back(shot);
  // Hand-held: the pitch is searched too.
  plan.findPitch = true;
  WalkRoad(state, plan, roads::ThreeFisheyeRoad);
}
BENCHMARK(BM_Road3ThreeFisheyeShots)->Arg(0)->Arg(3)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  // Before any window exists: a missing panorama ends the program at once.
  rbench::PanoramaPathOrExit("");
  vcltest::UseOffscreenScreen();
  QApplication app(argc, argv);
  Application->Initialize(argc, argv);
  vcltest::Install();
  // A real-size run keeps the progress window open for a long while.
  vcltest::SetModalDeadline(30 * 60 * 1000);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
