// The quality of every road of the stitcher, so that a change to the
// stitching core can be shown not to worsen any of them: run it on two builds
// with the same panorama and compare the figures line by line.
//
//   roads_quality [--shots DIR] [--roads row,levelrow,three,pair,one,cube] [PANORAMA]
//
// PANORAMA (or RYN_PANORAMA) is the colour panorama field-grossmugl.png, a
// band from +11.25 degrees down to the nadir (a picture twice as wide as high
// is taken as the whole sphere instead). Above the band the scene is a flat
// sky blue. Each road's shots are rendered from that scene with fixed aims,
// lenses and exposures (drawn from fixed seeds: every build gets the same
// shots, JPEGs of quality 95) and walked through the windows as a user walks
// them, from the optics selection at the size the resize window recommends
// to Continue, Continue and Save; the panorama is saved as a BMP, so that
// the figures are the stitcher's and not a JPEG encoder's. --shots keeps
// the shots in DIR with a list of how each was taken (shots.txt), to load
// them by hand, and each road's saved panorama (<road>-panorama.bmp).
//
// Per road it prints the size of the saved panorama and the angles behind
// it, its PSNR against the scene, the share of its pixels that PSNR counts,
// the turn at which it was laid on the scene, the time from the Continue
// that starts the run to the saved file, and a checksum of the saved file:
// two builds that deliver the same bytes print the same checksum.
//
// How a panorama is laid on the scene and what its PSNR counts: see
// ../scene_quality.h.
#include <QApplication>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../bench_panorama.h"
#include "../scene_quality.h"
#include "fisheye_road_shots.h"
#include "fisheye_roads.h"
#include "frmMessageBox.h"
#include "imagefiles/SmartImage.h"
#include "processors.h"
#include "support/Harness.h"
#include "support/image_files_support.h"
#include "support/synthetic_shots.h"
#include "support/temp_folder.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace {

using rtest::Image;
using rbench::Draw;
using rbench::Expose;
using rbench::Scene;

constexpr const char* kFieldPanorama =
    "the colour panorama field-grossmugl.png (2048 x 512, see the shared panoramas' README)";
// One shot of a road: how it was taken and how it is rendered.
struct ShotPlan {
  std::string name;
  std::string how;  // a line of the shot list
  std::function<Image(const Image& scene)> render;
};

// A road: its shots, the walker, and the choices the user makes on it.
struct Road {
  using Walker = std::function<roads::RoadOutcome(const roads::RoadPlan&)>;
  Road(std::string name, std::string what, Walker walk)
      : name(std::move(name)), what(std::move(what)), walk(std::move(walk)) {}
  std::string name;
  std::string what;
  Walker walk;
  std::vector<ShotPlan> shots;
  bool findPitch = false;
  double typedFov = 0;
  double typedFocalLength = 0;
};

std::string Format(const char* format, auto... values) {
  char text[256];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

ShotPlan Ordinary(const std::string& name, int width, int height, double hfov, double yaw, double pitch, double roll,
                  double stops) {
  return {name,
          Format("%dx%d ordinary %.0f deg, yaw %.3f pitch %.3f roll %.3f, %+.3f EV", width, height, hfov, yaw, pitch,
                 roll, stops),
          [=](const Image& scene) {
            Image shot = rtest::RectilinearShot(scene, width, height, hfov, yaw, pitch, roll);
            if (stops != 0) Expose(shot, stops);
            return shot;
          }};
}

ShotPlan Fisheye(const std::string& name, double lens, double yaw, double pitch, double roll) {
  roads::ShotGeometry g;
  g.width = 4000;
  g.height = 2667;
  g.cx = g.width / 2.0;
  g.cy = g.height / 2.0;
  g.radius = g.height / 2.0 - 10;
  g.lensFov = lens;
  g.yaw = yaw;
  g.pitch = pitch;
  g.roll = roll;
  return {name,
          Format("%dx%d fisheye %.0f deg, circle (%.1f, %.1f) radius %.1f, yaw %.3f pitch %.3f roll %.3f", g.width,
                 g.height, lens, g.cx, g.cy, g.radius, yaw, pitch, roll),
          [g](const Image& scene) { return roads::Shot(scene, g); }};
}

std::vector<Road> Roads() {
  std::vector<Road> all;
  // Rows held by hand: a 60 degree lens every 45 degrees, each shot a little
  // off its aim, exposures from -0.25 to +0.30 EV. levelrow is shot level,
  // as the automatic search expects of a row; row is tilted by up to 1.3
  // degrees in pitch and roll.
  const auto row = [](const std::string& name, unsigned seed, double tilt) {
    std::mt19937 rng(seed);
    const std::string held = tilt > 0 ? Format("pitch and roll within %.1f deg", tilt) : "level";
    Road r(name, "8 ordinary 2400x1800, 60 deg, " + held + ", full turn, automatic", roads::FullRowRoad);
    for (int i = 0; i < 8; ++i) {
      const double yaw = 45.0 * i + Draw(rng, -2, 2), pitch = Draw(rng, -tilt, tilt), roll = Draw(rng, -tilt, tilt);
      const double stops = Draw(rng, -0.25, 0.30);
      r.shots.push_back(Ordinary(name + std::to_string(i) + ".jpg", 2400, 1800, 60, yaw, pitch, roll, stops));
    }
    // As the settings recommend for pictures taken without a tripod.
    r.findPitch = true;
    return r;
  };
  all.push_back(row("row", 2801, 1.3));
  all.push_back(row("levelrow", 2804, 0));
  {
    // Three hand-held shots a third of a turn apart.
    std::mt19937 rng(2802);
    Road three("three", "3 fisheyes 185 deg 4000x2667, automatic, pitch searched", roads::ThreeFisheyeRoad);
    for (int i = 0; i < 3; ++i) {
      const double yaw = 120.0 * i + (i ? Draw(rng, -2, 2) : 0);
      const double pitch = i ? Draw(rng, -0.5, 0.5) : 0, roll = i ? Draw(rng, -0.5, 0.5) : 0;
      three.shots.push_back(Fisheye("three" + std::to_string(i) + ".jpg", 185, yaw, pitch, roll));
    }
    three.findPitch = true;
    all.push_back(three);
  }
  {
    // Two shots back to back from a tripod; the second turned a little on it.
    std::mt19937 rng(2803);
    Road pair("pair", "2 fisheyes 195 deg 4000x2667, back to back, automatic", roads::TwoFisheyeRoad);
    pair.shots.push_back(Fisheye("pair0.jpg", 195, 0, 0, 0));
    const double yaw = 180 + Draw(rng, -1, 1), roll = Draw(rng, -2, 2);
    pair.shots.push_back(Fisheye("pair1.jpg", 195, yaw, 0, roll));
    all.push_back(pair);
  }
  {
    Road one("one", "1 fisheye 190 deg 4000x2667, lens typed", roads::OneFisheyeRoad);
    one.shots.push_back(Fisheye("one0.jpg", 190, 0, 0, 0));
    one.typedFov = 190;
    all.push_back(one);
  }
  {
    // Four faces round the horizon, then the zenith and the nadir; 90
    // degrees each, an 18 mm lens on 36 mm film.
    const double yaw[6] = {0, 90, 180, 270, 0, 0};
    const double pitch[6] = {0, 0, 0, 0, 90, -90};
    const char* const names[6] = {"front", "right", "back", "left", "top", "bottom"};
    Road cube("cube", "6 cube faces 1536x1536, 90 deg, lens typed", roads::CubeFacesRoad);
    for (int f = 0; f < 6; ++f)
      cube.shots.push_back(Ordinary(std::string("cube_") + names[f] + ".jpg", 1536, 1536, 90, yaw[f], pitch[f], 0, 0));
    cube.typedFocalLength = 18;
    all.push_back(cube);
  }
  return all;
}

// Renders a road's shots into folder, a few at once; false when one cannot
// be written.
bool RenderShots(const Scene& scene, const Road& road, const std::string& folder, std::vector<String>& files) {
  files.clear();
  for (const ShotPlan& s : road.shots) files.push_back(folder + "/" + s.name);
  std::vector<char> written(road.shots.size(), 0);
  const size_t lanes = static_cast<size_t>(ryn::usableProcessors());
  for (size_t first = 0; first < road.shots.size(); first += lanes) {
    std::vector<std::thread> renderers;
    for (size_t i = first; i < std::min(first + lanes, road.shots.size()); ++i)
      renderers.emplace_back([&, i] { written[i] = rtest::SaveJpeg(files[i], road.shots[i].render(scene.pixels), 95); });
    for (std::thread& t : renderers) t.join();
  }
  return std::all_of(written.begin(), written.end(), [](char w) { return w != 0; });
}

// FNV-1a, 64 bits.
std::uint64_t Checksum(const std::vector<unsigned char>& bytes) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

struct Saved {
  Image pixels;
  ryn::imagefiles::SmartPanoramaData angles;
};

std::optional<Saved> ReadSaved(const std::string& path) {
  TSmartBMP_SIRyn bmp;
  try {
    bmp.LoadFromFile(path);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), e.what());
    return std::nullopt;
  }
  Saved saved{Image(bmp.Width(), bmp.Height()), bmp.SmartData()};
  for (int y = 0; y < bmp.Height(); ++y) std::copy_n(bmp.ScanLine(y), bmp.Width() * 3, saved.pixels.at(0, y));
  return saved;
}

struct Options {
  std::string panorama, shots;
  std::vector<std::string> roads;
};

int Usage(const char* program) {
  std::fprintf(stderr, "usage: %s [--shots DIR] [--roads row,levelrow,three,pair,one,cube] [PANORAMA]\n", program);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--shots" || arg == "--roads") && i + 1 < argc) {
      const std::string value = argv[++i];
      if (arg == "--shots") options.shots = value;
      std::stringstream list(value);
      for (std::string name; arg == "--roads" && std::getline(list, name, ',');) options.roads.push_back(name);
    } else if (!arg.empty() && arg[0] != '-' && options.panorama.empty()) {
      options.panorama = arg;
    } else {
      return Usage(argv[0]);
    }
  }
  std::vector<Road> roads;
  for (Road& road : Roads())
    if (options.roads.empty() || std::count(options.roads.begin(), options.roads.end(), road.name)) roads.push_back(road);
  if (roads.size() != (options.roads.empty() ? Roads().size() : options.roads.size())) return Usage(argv[0]);
  // Before any window exists: a missing panorama ends the program at once.
  const std::string panorama = rbench::PanoramaPathOrExit(options.panorama, kFieldPanorama);

  vcltest::UseOffscreenScreen();
  QApplication app(argc, argv);
  Application->Initialize(argc, argv);
  vcltest::Install();
  // A run at the recommended size keeps the progress window open a while.
  vcltest::SetModalDeadline(30 * 60 * 1000);

  const Scene scene = rbench::LoadScene(panorama);
  rtest::TempFolder scratch;
  const std::string shotFolder = options.shots.empty() ? scratch.path() : options.shots;
  std::filesystem::create_directories(shotFolder);
  std::ofstream list;
  if (!options.shots.empty()) list.open(shotFolder + "/shots.txt");

  std::printf("scene %s: %dx%d\n", panorama.c_str(), scene.pixels.width, scene.pixels.height);
  std::printf("%-9s %-11s %-22s %8s %7s %8s %8s  %s\n", "road", "size", "angles h x v, pitch", "PSNR dB", "counted",
              "turn", "time s", "checksum");
  int failed = 0;
  for (const Road& road : roads) {
    std::vector<String> files;
    if (!RenderShots(scene, road, shotFolder, files)) {
      std::printf("%-9s shots could not be written into %s\n", road.name.c_str(), shotFolder.c_str());
      ++failed;
      continue;
    }
    if (list.is_open()) {
      list << road.name << ": " << road.what << "\n";
      for (const ShotPlan& s : road.shots) list << "  " << s.name << ": " << s.how << "\n";
    }
    std::string line;
    {
      const roads::FreshProgram program;
      roads::RoadPlan plan;
      plan.screenshots = false;
      plan.shots = files;
      plan.saveAs = program.PathOf(road.name + ".bmp");
      plan.findPitch = road.findPitch;
      plan.typedFov = road.typedFov;
      plan.typedFocalLength = road.typedFocalLength;
      const roads::RoadOutcome out = road.walk(plan);
      const std::optional<Saved> saved = out.saved ? ReadSaved(plan.saveAs) : std::nullopt;
      if (saved && list.is_open())
        std::filesystem::copy_file(plan.saveAs, shotFolder + "/" + road.name + "-panorama.bmp",
                                   std::filesystem::copy_options::overwrite_existing);
      if (!saved) {
        // What the stitcher said last, when it said something.
        std::string said = frmMessageBox->LabelMessage->Caption();
        std::replace(said.begin(), said.end(), '\n', ' ');
        line = Format("%-9s did not reach a saved panorama", road.name.c_str()) + (said.empty() ? "" : ": " + said);
        ++failed;
      } else {
        const rbench::Quality q = rbench::Measure(
            scene, {saved->pixels, saved->angles.HorizontalFOV, saved->angles.VerticalFOV, saved->angles.Pitch});
        const auto& a = saved->angles;
        line = Format("%-9s %-11s %-22s %8.2f %6.1f%% %8.2f %8.1f  %016llx", road.name.c_str(),
                      Format("%dx%d", saved->pixels.width, saved->pixels.height).c_str(),
                      Format("%.1f x %.1f, %+.2f", a.HorizontalFOV, a.VerticalFOV, a.Pitch).c_str(), q.psnr,
                      100 * q.share, q.turn, out.toSaved,
                      static_cast<unsigned long long>(Checksum(imgtest::readFile(plan.saveAs))));
      }
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  }
  std::printf("PSNR over the panorama's pixels that show photographed ground and that a shot covered (counted: their "
              "share); laid on the scene by the saved angles at the best turn; time from the Continue that starts "
              "the run to the saved file; checksum: FNV-1a of the saved BMP\n");
  return failed ? 1 : 0;
}
