// Whole stitching runs with the real libraries on shots cut out of the moon
// panorama of tests/data: the wall time a user waits for in the progress
// window.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/project/FEStitchingProject.h"
#include "core/project/ORStitchingProject.h"
#include "core/stitching/LibraryTable.h"
#include "core/stitching/StitchingThread.h"
#include "core/stitching/StitchingThreadFactory.h"
#include "settings/SettingsStore.h"
#include "support/synthetic_shots.h"
#include "support/temp_folder.h"
#include "vcl/Classes.h"
#include "vcl/Graphics.h"

using namespace ryn::stitcher;

namespace {

using rtest::Image;

void WriteBmp(const std::string& path, const Image& img) {
  TBitmap bitmap(img.width, img.height, pf24bit);
  for (int y = 0; y < img.height; ++y)
    std::copy(img.at(0, y), img.at(0, y) + img.width * 3, static_cast<unsigned char*>(bitmap.ScanLine(y)));
  bitmap.SaveToFile(path);
}

// Runs the thread to its end, serving its synchronized calls on this thread
// as promptly as a window thread that does nothing else would.
bool RunToEnd(StitchingThread* thread) {
  bool result = false;
  thread->OnFinish = [&](bool cancelled) {
    result = !cancelled && thread->GetResult();
  };
  thread->SetFreeOnTerminate(true);
  thread->Resume();
  while (StitchingThread::LiveCount() > 0)
    if (!CheckSynchronize()) std::this_thread::yield();
  return result;
}

struct TwoShotFiles {
  rtest::TempFolder folder;
  rtest::ScopedEnv settings{ryn::settings::kFolderVariable, folder / "settings"};
  rtest::ScopedEnv tmpdir{"TMPDIR", folder.path()};
  std::string front, back;
  int width, height;

  TwoShotFiles(int w, int h) : width(w), height(h) {
    const Image& pano = rtest::MoonPanorama();
    const double cx = w / 2.0, cy = h / 2.0, r = h / 2.0 - 10;
    front = folder / "front.bmp";
    back = folder / "back.bmp";
    WriteBmp(front, rtest::FisheyeShot(pano, w, h, cx, cy, r, 190, 0, 0, 0));
    WriteBmp(back, rtest::FisheyeShot(pano, w, h, cx, cy, r, 190, 180, 1, -2));
  }
};

// From the two files to a delivered panorama: circle, 21 rolls, panorama
// with seam correction.
void BM_TwoFisheyeRunFromScratch(benchmark::State& state) {
  TwoShotFiles files(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    TwoFEStitchingProject project;
    project.SetImage(files.front, files.front, 0);
    project.SetImage(files.back, files.back, 1);
    if (!RunToEnd(CreateStitchingThread(&project, StitchStepCreate))) state.SkipWithError("no panorama");
    // What the run found, against 190° and a second shot at (180, 1, -2).
    double fov = 0;
    Orientation second{};
    project.GetFisheyeFOV(&fov);
    project.GetImageParameters(1, &second);
    state.counters["fov"] = fov;
    state.counters["yaw"] = second.yaw;
    state.counters["pitch"] = second.pitch;
    state.counters["roll"] = second.roll;
  }
}
BENCHMARK(BM_TwoFisheyeRunFromScratch)->Args({3000, 2000})->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The panorama stage alone, parameters known.
void BM_TwoFisheyePanorama(benchmark::State& state) {
  TwoShotFiles files(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    TwoFEStitchingProject project;
    project.SetImage(files.front, files.front, 0);
    project.SetImage(files.back, files.back, 1);
    project.SetCircle(files.width / 2.0, files.height / 2.0, files.height / 2.0 - 10);
    const MatchPoint p[3] = {{0, 0}, {1, 1}, {2, 2}};
    project.SetControlPoints(p, 3, p, 3, p, 3, p, 3);
    project.SetImageParameters(0, 0, 0, 0);
    project.SetImageParameters(1, 180, 1, -2);
    project.SetFisheyeFOV(190);
    project.SetAutoColorCorrection(state.range(2) != 0);
    if (!RunToEnd(CreateStitchingThread(&project, StitchStepCreate))) state.SkipWithError("no panorama");
  }
}
BENCHMARK(BM_TwoFisheyePanorama)
    ->Args({3000, 2000, 0})
    ->Args({3000, 2000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// Eight ordinary pictures of 65° around a full turn, from the files to a
// delivered panorama: lens detection, matching, row search, tuning, blend.
void BM_RowOfEightFromScratch(benchmark::State& state) {
  rtest::TempFolder folder;
  rtest::ScopedEnv settings{ryn::settings::kFolderVariable, folder / "settings"};
  rtest::ScopedEnv tmpdir{"TMPDIR", folder.path()};
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  std::vector<std::string> files;
  for (int i = 0; i < 8; ++i) {
    files.push_back(folder / ("row" + std::to_string(i) + ".bmp"));
    WriteBmp(files.back(), rtest::RectilinearShot(rtest::MoonPanorama(), w, h, 65, 45.0 * i, 0, 0));
  }
  for (auto _ : state) {
    StandardORStitchingProject project;
    for (int i = 0; i < 8; ++i) project.SetImage(files[i], files[i], i);
    project.SetFullPanorama(true);
    if (!RunToEnd(CreateStitchingThread(&project, StitchStepCreate))) state.SkipWithError("no panorama");
    // Against a 65° lens and yaws 45° apart closing at 360°.
    double fov = 0, closing = 0;
    Orientation fourth{};
    project.GetLensHFOV(&fov);
    project.GetLoopClosingYaw(&closing);
    project.GetImageParameters(4, &fourth);
    state.counters["fov"] = fov;
    state.counters["yaw4"] = fourth.yaw;
    state.counters["closing"] = closing;
  }
}
BENCHMARK(BM_RowOfEightFromScratch)->Args({1600, 1200})->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// Three 190° shots 120° apart, from the files to a delivered panorama.
void BM_ThreeFisheyeFromScratch(benchmark::State& state) {
  rtest::TempFolder folder;
  rtest::ScopedEnv settings{ryn::settings::kFolderVariable, folder / "settings"};
  rtest::ScopedEnv tmpdir{"TMPDIR", folder.path()};
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  std::vector<std::string> files;
  for (int i = 0; i < 3; ++i) {
    files.push_back(folder / ("shot" + std::to_string(i) + ".bmp"));
    WriteBmp(files.back(),
             rtest::FisheyeShot(rtest::MoonPanorama(), w, h, w / 2.0, h / 2.0, h / 2.0 - 10, 190, 120.0 * i, 0, 0));
  }
  for (auto _ : state) {
    ThreeFEStitchingProject project(false);
    for (int i = 0; i < 3; ++i) project.SetImage(files[i], files[i], i);
    if (!RunToEnd(CreateStitchingThread(&project, StitchStepCreate))) state.SkipWithError("no panorama");
    // Against 190° and yaws 120 and 240.
    double fov = 0;
    Orientation o[3]{};
    project.GetFisheyeFOV(&fov);
    for (int i = 1; i < 3; ++i) project.GetImageParameters(i, &o[i]);
    state.counters["fov"] = fov;
    state.counters["yaw2"] = o[1].yaw;
    state.counters["yaw3"] = o[2].yaw;
  }
}
BENCHMARK(BM_ThreeFisheyeFromScratch)->Args({3000, 2000})->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
