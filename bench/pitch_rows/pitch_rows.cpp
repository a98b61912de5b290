// "Find Pitch values" on and off on rows held by hand: whether the option
// ever costs a row its panorama, a level horizon or its sharpness.
//
//   pitch_rows [--rows NAME,...] [--lens MM] [--no-roll] [--jobs N] [--shots DIR] [DIR]
//   pitch_rows --measure PANORAMA.bmp [--moon] [DIR]
//
// DIR (or RYN_PANORAMAS) is the folder of the shared photo panoramas, with
// field-grossmugl.png (colour, a band from +11.25 degrees down to the nadir
// under a flat sky) and moon-apollo17.png (grey, the whole sphere, its sky
// black). Each row is eight shots of 2400 x 1800 through a 60 degree lens
// round a full turn, rendered from one of them, saved as JPEGs of quality 95
// and loaded as the loading window loads them at its recommended half size
// (1200 x 900); then the one-row run, from the lens detection to the
// delivered panorama, once with "Find Pitch values" ticked and once without,
// the lens left to the run (or forced to MM, as typed in the settings
// window), "Find Roll values" ticked (unless --no-roll), fine tuning and
// automatic colour correction on, as a new project has them.
//
// The rows: field1 to field6 and moon1 to moon6 are held by hand as seeds
// draw them (pitch and roll within 2 degrees, each yaw within 1.5 degrees of
// its 45-degree step from a start anywhere on the turn, exposures within
// 0.3 EV); even, uneven, moonhand and moontilted are the aims of the tilted
// rows of the tests, and road the hand-held row of the roads' quality tool,
// at this size.
//
// Per row and option it prints whether a panorama was delivered, the lens
// and closing yaw found, the largest pitch or roll the run gave a picture,
// the horizon (how far off level the panorama shows the true horizon, per
// 6-degree bin of yaw, from the run's angles against the shots' aims: the
// worst bin and the largest step from one bin to the next), the PSNR
// against the scene (see ../scene_quality.h) with the share of pixels it
// counts, and the run's time; then, per row, whether the option on is as
// good as off: a panorama wherever off gives one, a horizon no further from
// level than off's and no larger step (0.2 degrees of measuring tolerance
// each), a PSNR at most 0.3 dB lower. At the end the counts. --jobs runs that many rows at once, each in a process of its own
// (the libraries serve one caller at a time); --shots keeps each row's
// shots and panoramas in DIR.
//
// --measure holds a panorama saved by the program (a BMP with its angles),
// of shots cut from the field panorama (or with --moon the moon's), against
// that scene: its PSNR, and where it shows the horizon in each 6-degree bin
// of its width, found in the picture itself (the shift of the scene that
// best matches the panorama within 12 degrees of level), with the worst
// bin and the largest step between neighbours.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../scene_quality.h"
#include "core/project/ORStitchingProject.h"
#include "core/stitching/StitchingThread.h"
#include "core/stitching/StitchingThreadFactory.h"
#include "imagefiles/BitmapUtils.h"
#include "imagefiles/ImagePlayer.h"
#include "imagefiles/SmartImage.h"
#include "processors.h"
#include "settings/SettingsStore.h"
#include "support/row_horizon.h"
#include "support/synthetic_shots.h"
#include "support/temp_folder.h"
#include "vcl/Classes.h"
#include "vcl/Graphics.h"

using namespace ryn::stitcher;

namespace {

using rtest::Image;

constexpr int kShots = 8;
constexpr int kShotWidth = 2400, kShotHeight = 1800, kLoadedWidth = 1200, kLoadedHeight = 900;
constexpr double kLens = 60;
// What the option on may lose against off before the row counts as worse.
constexpr double kHorizonTolerance = 0.2, kPsnrTolerance = 0.3;

struct Shot {
  Orientation aim;
  double ev;
};

struct Row {
  std::string name;
  bool moon = false;
  std::vector<Shot> shots;
};

// A row held by hand as a seed draws it.
Row Seeded(const std::string& name, bool moon, unsigned seed) {
  std::mt19937 rng(seed);
  Row row{name, moon, {}};
  const double start = rbench::Draw(rng, -180, 180);
  for (int i = 0; i < kShots; ++i) {
    const double yaw = start + 45.0 * i + rbench::Draw(rng, -1.5, 1.5);
    const double pitch = rbench::Draw(rng, -2, 2), roll = rbench::Draw(rng, -2, 2);
    row.shots.push_back({{yaw, pitch, roll}, rbench::Draw(rng, -0.3, 0.3)});
  }
  return row;
}

std::vector<Row> Rows() {
  std::vector<Row> rows;
  for (unsigned k = 1; k <= 6; ++k) rows.push_back(Seeded("field" + std::to_string(k), false, 8000 + k));
  for (unsigned k = 1; k <= 6; ++k) rows.push_back(Seeded("moon" + std::to_string(k), true, 9000 + k));
  // The tilted rows of the tests: within 1.3 degrees of level, and held
  // unevenly, on the field; tilted by up to a degree and by up to two on the
  // moon.
  {
    constexpr double pitches[kShots] = {0.3, -0.4, 0.5, -0.2, 0.35, -0.5, 0.25, -0.3};
    constexpr double rolls[kShots] = {-0.6, 1.1, -0.25, 0.9, -1.2, 0.35, -0.85, 1.3};
    Row even{"even", false, {}};
    for (int i = 0; i < kShots; ++i) even.shots.push_back({{45.0 * i, pitches[i], rolls[i]}, -0.25 + 0.55 * i / 7});
    rows.push_back(even);
  }
  rows.push_back({"uneven",
                  false,
                  {{{0.037, 0.699, 0.552}, -0.241},
                   {{43.240, 0.965, -1.069}, 0.101},
                   {{91.128, 0.048, 1.290}, -0.193},
                   {{134.034, -0.207, 0.104}, 0.248},
                   {{180.885, 0.300, 1.013}, 0.090},
                   {{223.028, 0.679, -1.183}, 0.059},
                   {{268.986, 0.079, 0.616}, 0.176},
                   {{315.879, 1.088, 1.245}, -0.151}}});
  {
    constexpr double pitches[kShots] = {0, 1, -0.5, 0.5, -1, 0.75, -0.25, 0.5};
    constexpr double rolls[kShots] = {0, -0.5, 1, 0.5, -1, 0.25, 0.75, -0.5};
    Row one{"moonhand", true, {}}, two{"moontilted", true, {}};
    for (int i = 0; i < kShots; ++i) {
      one.shots.push_back({{45 + 45.0 * i, pitches[i], rolls[i]}, 0});
      two.shots.push_back({{90 + 45.0 * i, 2 * pitches[i], rolls[i]}, 0});
    }
    rows.push_back(one);
    rows.push_back(two);
  }
  {
    std::mt19937 rng(2801);
    Row road{"road", false, {}};
    for (int i = 0; i < kShots; ++i) {
      const double yaw = 45.0 * i + rbench::Draw(rng, -2, 2);
      const double pitch = rbench::Draw(rng, -1.3, 1.3), roll = rbench::Draw(rng, -1.3, 1.3);
      road.shots.push_back({{yaw, pitch, roll}, rbench::Draw(rng, -0.25, 0.30)});
    }
    rows.push_back(road);
  }
  return rows;
}

struct Settings {
  double forcedLens = 0;  // millimetres; 0: left to the run
  bool findRoll = true;
};

// What one run gave.
struct Outcome {
  bool delivered = false;
  double lens = 0, closing = 0, tilt = 0;
  rtest::HorizonFigures horizon;
  double psnr = 0, share = 0, seconds = 0;
};

// Runs the thread to its end, serving its synchronized calls on this thread
// as a window thread that does nothing else would.
Outcome RunRow(const rbench::Scene& scene, const Row& row, const std::vector<std::string>& files, bool findPitch,
               const Settings& settings, const std::string& keep) {
  StandardORStitchingProject project;
  for (int i = 0; i < kShots; ++i) project.SetImage(files[i], files[i], i);
  project.SetFullPanorama(true);
  project.SetForceLens(settings.forcedLens > 0, settings.forcedLens > 0 ? settings.forcedLens : 50);
  project.SetFindRoll(settings.findRoll);
  project.SetFindPitch(findPitch);
  project.SetApplyFineTuning(true);
  project.SetAutoColorCorrection(true);

  Outcome out;
  StitchingThread* thread = CreateStitchingThread(&project, StitchStepCreate);
  Image pano;
  double hfov = 0, vfov = 0, pitch = 0;
  thread->OnFinish = [&](bool cancelled) {
    const RgbBuffer result = thread->TakeResult();
    if (cancelled || !result) return;
    pano = Image(result.Width(), result.Height());
    std::copy_n(result.Data(), result.Bytes(), pano.at(0, 0));
    hfov = thread->GetResultHFOV();
    vfov = thread->GetResultVFOV();
    pitch = thread->GetResultPitch();
  };
  const auto start = std::chrono::steady_clock::now();
  thread->SetFreeOnTerminate(true);
  thread->Resume();
  while (StitchingThread::LiveCount() > 0)
    if (!CheckSynchronize()) std::this_thread::yield();
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (pano.width == 0 || !project.HasAllImageParameters()) return out;

  out.delivered = true;
  double fov = 0;
  project.GetLensHFOV(&fov);
  project.GetLoopClosingYaw(&out.closing);
  out.lens = project.HFOVToFocalLength(fov);
  std::vector<Orientation> found(kShots), aims;
  for (int i = 0; i < kShots; ++i) {
    project.GetImageParameters(i, &found[i]);
    out.tilt = std::max({out.tilt, std::abs(found[i].pitch), std::abs(found[i].roll)});
    aims.push_back(row.shots[i].aim);
  }
  out.horizon = rtest::Figures(rtest::HorizonPerBin(found, fov, project.GetWidth(), aims, kLens));
  const rbench::Quality q = rbench::Measure(scene, {pano, hfov, vfov, pitch});
  out.psnr = q.psnr;
  out.share = q.share;

  if (!keep.empty())
    rtest::SaveJpeg(keep + "/" + row.name + (findPitch ? "-on" : "-off") + ".jpg", pano, 90);
  return out;
}

// The row's shots as a camera saves them, loaded at half size as the loading
// window loads them; the loaded copies' paths.
std::vector<std::string> ShootRow(const rbench::Scene& scene, const Row& row, const std::string& folder) {
  std::vector<std::string> loaded(kShots);
  std::vector<std::thread> lanes;
  const int count = std::min(ryn::usableProcessors(), kShots);
  for (int lane = 0; lane < count; ++lane)
    lanes.emplace_back([&, lane] {
      for (int i = lane; i < kShots; i += count) {
        const Shot& s = row.shots[i];
        Image shot = rtest::RectilinearShot(scene.pixels, kShotWidth, kShotHeight, kLens, s.aim.yaw, s.aim.pitch,
                                            s.aim.roll);
        rbench::Expose(shot, s.ev);
        const std::string jpeg = folder + "/" + row.name + std::to_string(i) + ".jpg";
        rtest::SaveJpeg(jpeg, shot, 95);
        auto player = ryn::imagefiles::CreateImagePlayer(jpeg);
        std::unique_ptr<TBitmap> half(
            ryn::imagefiles::ResizeBitmap(1, player->Bitmap(), kLoadedWidth, kLoadedHeight));
        loaded[i] = folder + "/" + row.name + std::to_string(i) + ".bmp";
        half->SaveToFile(loaded[i]);
      }
    });
  for (std::thread& t : lanes) t.join();
  return loaded;
}

std::string Line(const std::string& row, bool on, const Outcome& o) {
  char text[256];
  if (!o.delivered)
    std::snprintf(text, sizeof text, "%-11s %-3s %-9s %6s %7s %5s %6s %6s %7s %7s %7.1f", row.c_str(), on ? "on" : "off",
                  "none", "-", "-", "-", "-", "-", "-", "-", o.seconds);
  else
    std::snprintf(text, sizeof text, "%-11s %-3s %-9s %6.2f %7.2f %5.2f %6.2f %6.2f %7.2f %6.1f%% %7.1f", row.c_str(),
                  on ? "on" : "off", "panorama", o.lens, o.closing, o.tilt, o.horizon.Worst(), o.horizon.largestStep,
                  o.psnr, 100 * o.share, o.seconds);
  return text;
}

// Whether the option on is as good as off on this row, and if not, why.
std::string Verdict(const Outcome& on, const Outcome& off) {
  if (!off.delivered) return on.delivered ? "ok (off: none)" : "ok (none either way)";
  if (!on.delivered) return "WORSE: no panorama";
  std::string worse;
  if (on.horizon.Worst() > off.horizon.Worst() + kHorizonTolerance) worse += " horizon";
  if (on.horizon.largestStep > off.horizon.largestStep + kHorizonTolerance) worse += " step";
  if (on.psnr < off.psnr - kPsnrTolerance) worse += " PSNR";
  return worse.empty() ? "ok" : "WORSE:" + worse;
}

// One row, both ways: the two outcomes as written into `out`.
void RunBothWays(const rbench::Scene& scene, const Row& row, const Settings& settings, const std::string& keep,
                 const std::string& out) {
  rtest::TempFolder work;
  rtest::ScopedEnv store{ryn::settings::kFolderVariable, work / "settings"};
  rtest::ScopedEnv tmpdir{"TMPDIR", work.path()};
  const std::string folder = keep.empty() ? work.path() : keep;
  const std::vector<std::string> files = ShootRow(scene, row, folder);
  std::ofstream file(out);
  for (const bool on : {true, false}) {
    const Outcome o = RunRow(scene, row, files, on, settings, keep);
    file << o.delivered << ' ' << o.lens << ' ' << o.closing << ' ' << o.tilt << ' ' << o.horizon.lowest << ' '
         << o.horizon.highest << ' ' << o.horizon.largestStep << ' ' << o.psnr << ' ' << o.share << ' ' << o.seconds
         << '\n';
  }
}

bool ReadBoth(const std::string& path, Outcome& on, Outcome& off) {
  std::ifstream file(path);
  for (Outcome* o : {&on, &off})
    if (!(file >> o->delivered >> o->lens >> o->closing >> o->tilt >> o->horizon.lowest >> o->horizon.highest >>
          o->horizon.largestStep >> o->psnr >> o->share >> o->seconds))
      return false;
  return true;
}

int Usage(const char* program) {
  std::fprintf(stderr,
               "usage: %s [--rows NAME,...] [--lens MM] [--no-roll] [--jobs N] [--shots DIR] [DIR]\n"
               "       %s --measure PANORAMA.bmp [--moon] [DIR]\n",
               program, program);
  return 2;
}

// A saved panorama held against its scene: PSNR and the horizon per bin.
int MeasureSaved(const rbench::Scene& scene, const std::string& path) {
  TSmartBMP_SIRyn bmp;
  try {
    bmp.LoadFromFile(path);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), e.what());
    return 2;
  }
  Image pano(bmp.Width(), bmp.Height());
  for (int y = 0; y < bmp.Height(); ++y)
    std::copy_n(static_cast<const unsigned char*>(bmp.ScanLine(y)), bmp.Width() * 3, pano.at(0, y));
  const rbench::Laid laid{pano, bmp.HorizontalFOV, bmp.VerticalFOV, bmp.Pitch};
  const rbench::Quality q = rbench::Measure(scene, laid);
  const std::vector<double> bins = rbench::HorizonInBins(scene, laid, q.turn);
  std::vector<double> seen;
  std::printf("%s: %dx%d, %.1f x %.1f deg, pitch %+.2f; PSNR %.2f dB over %.1f%%, laid at %.2f deg\nhorizon per 6 deg:",
              path.c_str(), pano.width, pano.height, laid.hfov, laid.vfov, laid.pitch, q.psnr, 100 * q.share, q.turn);
  for (double b : bins) {
    std::printf(" %.2f", b);
    if (std::isfinite(b)) seen.push_back(b);
  }
  const rtest::HorizonFigures f = rtest::Figures(seen);
  std::printf("\nhorizon %.2f to %.2f, worst %.2f, largest step %.2f (%zu of %zu bins measured)\n", f.lowest,
              f.highest, f.Worst(), f.largestStep, seen.size(), bins.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder, keep, measure;
  bool measureMoon = false;
  std::vector<std::string> chosen;
  Settings settings;
  int jobs = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool valued = arg == "--rows" || arg == "--lens" || arg == "--jobs" || arg == "--shots" || arg == "--measure";
    if (valued && i + 1 >= argc) return Usage(argv[0]);
    if (arg == "--rows") {
      std::stringstream list(argv[++i]);
      for (std::string name; std::getline(list, name, ',');) chosen.push_back(name);
    } else if (arg == "--lens") {
      settings.forcedLens = std::atof(argv[++i]);
    } else if (arg == "--jobs") {
      jobs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--shots") {
      keep = argv[++i];
    } else if (arg == "--no-roll") {
      settings.findRoll = false;
    } else if (arg == "--measure") {
      measure = argv[++i];
    } else if (arg == "--moon") {
      measureMoon = true;
    } else if (!arg.empty() && arg[0] != '-' && folder.empty()) {
      folder = arg;
    } else {
      return Usage(argv[0]);
    }
  }
  if (folder.empty())
    if (const char* given = std::getenv("RYN_PANORAMAS")) folder = given;
  const std::string field = folder + "/field-grossmugl.png", moon = folder + "/moon-apollo17.png";
  if (folder.empty() || !std::filesystem::is_regular_file(field) || !std::filesystem::is_regular_file(moon)) {
    std::fprintf(stderr, "no panoramas: give the folder of field-grossmugl.png and moon-apollo17.png (or set "
                         "RYN_PANORAMAS)\n");
    return 2;
  }
  const unsigned char black[3] = {0, 0, 0};
  if (!measure.empty()) return MeasureSaved(measureMoon ? rbench::LoadScene(moon, black) : rbench::LoadScene(field), measure);

  std::vector<Row> rows;
  for (const Row& row : Rows())
    if (chosen.empty() || std::count(chosen.begin(), chosen.end(), row.name)) rows.push_back(row);
  if (rows.empty() || (!chosen.empty() && rows.size() != chosen.size())) return Usage(argv[0]);
  if (!keep.empty()) std::filesystem::create_directories(keep);

  const rbench::Scene fieldScene = rbench::LoadScene(field);
  const rbench::Scene moonScene = rbench::LoadScene(moon, black);

  // Each row in a process of its own, `jobs` at once; what each found is
  // read back from its file in the order of the rows.
  rtest::TempFolder results;
  std::vector<pid_t> running;
  const auto reap = [&] {
    int status = 0;
    const pid_t done = wait(&status);
    running.erase(std::remove(running.begin(), running.end(), done), running.end());
  };
  for (std::size_t r = 0; r < rows.size(); ++r) {
    while (static_cast<int>(running.size()) >= jobs) reap();
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
      RunBothWays(rows[r].moon ? moonScene : fieldScene, rows[r], settings, keep, results / std::to_string(r));
      std::fflush(nullptr);
      _exit(0);
    }
    if (child > 0) running.push_back(child);
  }
  while (!running.empty()) reap();

  std::printf("8 shots of %dx%d, %.0f deg, loaded at %dx%d; lens %s; Find Roll values %s\n", kShotWidth, kShotHeight,
              kLens, kLoadedWidth, kLoadedHeight,
              settings.forcedLens > 0 ? ("forced to " + std::to_string(settings.forcedLens) + " mm").c_str()
                                      : "left to the run",
              settings.findRoll ? "on" : "off");
  std::printf("%-11s %-3s %-9s %6s %7s %5s %6s %6s %7s %7s %7s  %s\n", "row", "opt", "result", "lens", "closing",
              "tilt", "worst", "step", "PSNR", "counted", "time s", "on against off");
  int panoramas[2] = {0, 0}, worse = 0;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    Outcome on, off;
    if (!ReadBoth(results / std::to_string(r), on, off)) {
      std::printf("%-11s the run did not end normally\n", rows[r].name.c_str());
      ++worse;
      continue;
    }
    const std::string verdict = Verdict(on, off);
    worse += verdict.rfind("WORSE", 0) == 0;
    panoramas[0] += on.delivered;
    panoramas[1] += off.delivered;
    std::printf("%s  %s\n%s\n", Line(rows[r].name, true, on).c_str(), verdict.c_str(),
                Line(rows[r].name, false, off).c_str());
  }
  std::printf("panoramas: option on %d of %zu, option off %d of %zu; rows where on is worse than off: %d\n",
              panoramas[0], rows.size(), panoramas[1], rows.size(), worse);
  std::printf("lens in mm; tilt: the largest pitch or roll the run gave a picture; worst: the horizon's bin furthest "
              "from level, where the run's angles put the true horizon; step: its largest step between neighbouring "
              "6-degree bins (degrees); PSNR against the scene over the photographed pixels covered (counted: their "
              "share)\n");
  return worse ? 1 : 0;
}
