// Whole stitching runs at real picture sizes, from the files on disk to the
// delivered panorama, one kind per process so that an outside timer (or
// /usr/bin/time -v) sees the wall time and the peak memory of that run alone.
//
//   stitching_run make DIR [PANORAMA [KIND]]  cut the input shots (of one kind) into DIR
//   stitching_run KIND DIR             run one kind: row8, fisheye2, fisheye3, cube
//
// A run prints its own wall time, its peak resident memory and a checksum of
// the delivered panorama: two builds that deliver the same bytes print the
// same checksum.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/project/CubicStitchingProject.h"
#include "core/project/FEStitchingProject.h"
#include "core/project/ORStitchingProject.h"
#include "core/stitching/StitchingThread.h"
#include "core/stitching/StitchingThreadFactory.h"
#include "../bench_panorama.h"
#include "processors.h"
#include "settings/SettingsStore.h"
#include "support/synthetic_shots.h"
#include "support/temp_folder.h"
#include "vcl/Classes.h"
#include "vcl/Graphics.h"

using namespace ryn::stitcher;

namespace {

using rtest::Image;

// The moon panorama at its full 2048 x 1024 (see bench_panorama.h).
Image LoadPanorama(const std::string& given) {
  const std::string path = rbench::PanoramaPathOrExit(given);
  TPicture picture;
  picture.LoadFromFile(path);
  TBitmap* bitmap = picture.Bitmap();
  Image image(picture.Width(), picture.Height());
  for (int y = 0; y < image.height; ++y)
    std::copy_n(static_cast<const unsigned char*>(bitmap->ScanLine(y)), image.width * 3, image.at(0, y));
  return image;
}

void WriteBmp(const std::string& path, const Image& img) {
  TBitmap bitmap(img.width, img.height, pf24bit);
  for (int y = 0; y < img.height; ++y)
    std::copy(img.at(0, y), img.at(0, y) + img.width * 3, static_cast<unsigned char*>(bitmap.ScanLine(y)));
  bitmap.SaveToFile(path);
}

// Exposure differences between shots, in stops.
void Expose(Image& img, double stops) {
  const double gain = std::pow(2.0, stops);
  for (int y = 0; y < img.height; ++y)
    for (unsigned char *p = img.at(0, y), *e = p + img.width * 3; p < e; ++p)
      *p = static_cast<unsigned char>(std::min(255.0, std::floor(*p * gain + 0.5)));
}

std::string ShotPath(const std::string& dir, const std::string& kind, int i) {
  return dir + "/" + kind + std::to_string(i) + ".bmp";
}

// only: the kind whose inputs are cut (all when empty).
int Make(const std::string& dir, const std::string& panoramaPath, const std::string& only) {
  std::filesystem::create_directories(dir);
  const Image pano = LoadPanorama(panoramaPath);
  std::printf("panorama %dx%d\n", pano.width, pano.height);
  std::vector<std::function<void()>> jobs;
  // A hand-held row: 60 degrees lens, a shot every 45 degrees round the full
  // turn, a little pitch and roll (under half a degree: with more, the lens
  // detection misjudges the moon's shots and the row does not close its
  // turn), exposures within half a stop.
  const double pitch[8] = {0.24, -0.36, 0.09, 0.45, -0.18, 0.0, -0.45, 0.3};
  const double roll[8] = {-0.15, 0.21, 0.36, -0.3, 0.06, -0.24, 0.12, 0.3};
  const double stops[8] = {0.0, 0.2, -0.25, 0.1, 0.25, -0.1, 0.15, -0.2};
  for (int i = 0; i < 8 && (only.empty() || only == "row8"); ++i)
    jobs.push_back([&, i] {
      Image shot = rtest::RectilinearShot(pano, 2400, 1800, 60, 45.0 * i, pitch[i], roll[i]);
      Expose(shot, stops[i]);
      WriteBmp(ShotPath(dir, "row", i), shot);
    });
  // Two 190 degree shots back to back; three 185 degree shots 120 apart.
  const int fw = 4000, fh = 2667;
  const double r = fh / 2.0 - 10;
  if (only.empty() || only == "fisheye2") jobs.push_back([&] {
    WriteBmp(ShotPath(dir, "fisheye2_", 0), rtest::FisheyeShot(pano, fw, fh, fw / 2.0, fh / 2.0, r, 190, 0, 0, 0));
  });
  if (only.empty() || only == "fisheye2") jobs.push_back([&] {
    WriteBmp(ShotPath(dir, "fisheye2_", 1), rtest::FisheyeShot(pano, fw, fh, fw / 2.0, fh / 2.0, r, 190, 180, 1, -2));
  });
  for (int i = 0; i < 3 && (only.empty() || only == "fisheye3"); ++i)
    jobs.push_back([&, i] {
      WriteBmp(ShotPath(dir, "fisheye3_", i),
               rtest::FisheyeShot(pano, fw, fh, fw / 2.0, fh / 2.0, r, 185, 120.0 * i, 0.5 * i, -0.5 * i));
    });
  // The six faces of a cube, 90 degrees each: four round the horizon, then
  // the zenith and the nadir.
  const double faceYaw[6] = {0, 90, 180, 270, 0, 0};
  const double facePitch[6] = {0, 0, 0, 0, 90, -90};
  for (int f = 0; f < 6 && (only.empty() || only == "cube"); ++f)
    jobs.push_back([&, f] {
      WriteBmp(ShotPath(dir, "cube", f), rtest::RectilinearShot(pano, 1536, 1536, 90, faceYaw[f], facePitch[f], 0));
    });

  std::vector<std::thread> workers;
  const int lanes = ryn::usableProcessors();
  std::size_t next = 0;
  while (next < jobs.size()) {
    for (int k = 0; k < lanes && next < jobs.size(); ++k) workers.emplace_back(jobs[next++]);
    for (auto& w : workers) w.join();
    workers.clear();
  }
  return 0;
}

// The process's peak resident memory so far, MiB.
double PeakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

struct Delivered {
  bool ok = false;
  int width = 0, height = 0;
  std::uint64_t checksum = 0;
  std::string stages;  // seconds spent under each status text, in order
};

// FNV-1a over the delivered pixels.
std::uint64_t Checksum(const unsigned char* p, std::size_t n) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// Runs the thread to its end, serving its synchronized calls on this thread
// as promptly as a window thread that does nothing else would (every
// progress report of the worker waits for it).
Delivered RunToEnd(StitchingThread* thread) {
  Delivered d;
  thread->OnFinish = [&](bool cancelled) {
    const RgbBuffer result = thread->TakeResult();
    d.ok = !cancelled && result;
    if (d.ok) {
      d.width = result.Width();
      d.height = result.Height();
      d.checksum = Checksum(result.Data(), result.Bytes());
    }
  };
  using Clock = std::chrono::steady_clock;
  String stage;
  Clock::time_point since = Clock::now();
  const auto closeStage = [&] {
    if (stage.empty()) return;
    char seconds[64];
    std::snprintf(seconds, sizeof seconds, " %.2f s (peak so far %.0f MiB)",
                  std::chrono::duration<double>(Clock::now() - since).count(), PeakMiB());
    d.stages += (d.stages.empty() ? "" : ", ") + stage + seconds;
  };
  thread->OnProgress = [&](const String& text, int) {
    if (text == stage) return;
    closeStage();
    stage = text;
    since = Clock::now();
  };
  thread->SetFreeOnTerminate(true);
  thread->Resume();
  while (StitchingThread::LiveCount() > 0)
    if (!CheckSynchronize()) std::this_thread::yield();
  closeStage();
  return d;
}

Delivered Run(const std::string& kind, const std::string& dir) {
  if (kind == "row8") {
    StandardORStitchingProject project;
    for (int i = 0; i < 8; ++i) project.SetImage(ShotPath(dir, "row", i), ShotPath(dir, "row", i), i);
    project.SetFullPanorama(true);
    // Shots taken by hand: the pitch search, as the settings recommend for
    // them (left off, the row is searched level and misses its turn).
    project.SetFindPitch(true);
    Delivered d = RunToEnd(CreateStitchingThread(&project, StitchStepCreate));
    // What the run found, against a 60 degree lens and a turn closing at 360.
    double fov = 0, closing = 0;
    project.GetLensHFOV(&fov);
    project.GetLoopClosingYaw(&closing);
    char found[96];
    std::snprintf(found, sizeof found, "; lens %.2f, closing yaw %.2f", fov, closing);
    d.stages += found;
    return d;
  }
  if (kind == "fisheye2") {
    TwoFEStitchingProject project;
    for (int i = 0; i < 2; ++i) project.SetImage(ShotPath(dir, "fisheye2_", i), ShotPath(dir, "fisheye2_", i), i);
    return RunToEnd(CreateStitchingThread(&project, StitchStepCreate));
  }
  if (kind == "fisheye3") {
    ThreeFEStitchingProject project(false);
    for (int i = 0; i < 3; ++i) project.SetImage(ShotPath(dir, "fisheye3_", i), ShotPath(dir, "fisheye3_", i), i);
    return RunToEnd(CreateStitchingThread(&project, StitchStepCreate));
  }
  if (kind == "cube") {
    CubicStitchingProject project;
    for (int f = 0; f < 6; ++f) project.SetImage(ShotPath(dir, "cube", f), ShotPath(dir, "cube", f), f);
    return RunToEnd(CreateStitchingThread(&project, StitchStepCreate));
  }
  std::fprintf(stderr, "unknown kind %s\n", kind.c_str());
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s make DIR [PANORAMA [KIND]] | %s row8|fisheye2|fisheye3|cube DIR\n", argv[0], argv[0]);
    return 2;
  }
  const std::string what = argv[1], dir = argv[2];
  if (what == "make") return Make(dir, argc > 3 ? argv[3] : "", argc > 4 ? argv[4] : "");

  rtest::TempFolder work;
  rtest::ScopedEnv settings{ryn::settings::kFolderVariable, work / "settings"};
  rtest::ScopedEnv tmpdir{"TMPDIR", work.path()};
  const auto start = std::chrono::steady_clock::now();
  const Delivered d = Run(what, dir);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%s: %s %dx%d checksum %016llx wall %.2f s peak %.0f MiB\n", what.c_str(), d.ok ? "delivered" : "FAILED",
              d.width, d.height, static_cast<unsigned long long>(d.checksum), seconds, usage.ru_maxrss / 1024.0);
  std::printf("  %s\n", d.stages.c_str());
  return d.ok ? 0 : 1;
}
