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
// How a panorama is laid on the scene: its own angles (horizontal and
// vertical field of view, pitch of its centre row, from the file's panorama
// data) place its rows and columns; only its turn about the vertical is free
// (nothing fixes where a road starts its turn), and is the one that fits
// best. The PSNR counts the pixels that show photographed ground (every
// scene pixel the sample reads was opaque in the panorama: the flat sky,
// which any panorama matches, is left out) and that the stitcher covered
// (not the black it leaves where no shot reaches). A hole shows as a lower
// share, a misplaced shot as a lower PSNR.
#include <QApplication>
#include <QImage>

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

constexpr const char* kFieldPanorama =
    "the colour panorama field-grossmugl.png (2048 x 512, see the shared panoramas' README)";
// Where the band of the field panorama lies.
constexpr double kBandTop = 11.25, kBandBottom = -90;
// The sky above the band (#7aa6d6), in the pictures' byte order: blue, green, red.
constexpr unsigned char kSky[3] = {0xd6, 0xa6, 0x7a};

// The scene every shot is rendered from and every panorama is held against:
// a whole 360 x 180 degree panorama, and which of its pixels were photographed.
struct Scene {
  Image pixels;
  std::vector<unsigned char> photographed;  // 1 where the picture was opaque
  bool Photographed(int x, int y) const { return photographed[static_cast<size_t>(y) * pixels.width + x] != 0; }
};

// The picture's rows spread over the latitudes of its band on a sphere as
// wide as the picture, its alpha laid over the sky.
Scene LoadScene(const std::string& path) {
  QImage picture(QString::fromStdString(path));
  if (picture.isNull()) {
    std::fprintf(stderr, "cannot read %s as a picture\n", path.c_str());
    std::exit(2);
  }
  picture = picture.convertToFormat(QImage::Format_RGBA8888);
  const int width = picture.width(), height = width / 2;
  const bool wholeSphere = picture.width() == 2 * picture.height();
  const double top = wholeSphere ? 90 : kBandTop, bottom = wholeSphere ? -90 : kBandBottom;
  Scene scene{Image(width, height), std::vector<unsigned char>(static_cast<size_t>(width) * height, 0)};
  for (int y = 0; y < height; ++y) {
    const double latitude = 90 - (y + 0.5) * 180 / height;
    // The picture's rows, bilinearly between the two nearest.
    const double at = (top - latitude) / (top - bottom) * picture.height() - 0.5;
    const bool inBand = latitude <= top && latitude >= bottom;
    const int r0 = std::clamp(static_cast<int>(std::floor(at)), 0, picture.height() - 1);
    const int r1 = std::min(r0 + 1, picture.height() - 1);
    const double f = std::clamp(at - r0, 0.0, 1.0);
    const uchar* row0 = picture.constScanLine(r0);
    const uchar* row1 = picture.constScanLine(r1);
    for (int x = 0; x < width; ++x) {
      unsigned char* out = scene.pixels.at(x, y);
      if (!inBand) {
        std::copy_n(kSky, 3, out);
        continue;
      }
      const uchar* p0 = row0 + 4 * x;
      const uchar* p1 = row1 + 4 * x;
      for (int c = 0; c < 3; ++c) {
        // RGBA in the picture, blue first here.
        const auto over = [&](const uchar* p) { return (p[2 - c] * p[3] + kSky[c] * (255 - p[3])) / 255.0; };
        out[c] = static_cast<unsigned char>(over(p0) * (1 - f) + over(p1) * f + 0.5);
      }
      scene.photographed[static_cast<size_t>(y) * width + x] = p0[3] == 255 && (f == 0 || p1[3] == 255);
    }
  }
  return scene;
}

// Uniform in [low, high) from the generator's raw words, the same with every
// standard library.
double Draw(std::mt19937& rng, double low, double high) { return low + (high - low) * (rng() / 4294967296.0); }

// Exposure in stops, on the pixel values.
void Expose(Image& shot, double stops) {
  const double gain = std::pow(2.0, stops);
  for (unsigned char& v : shot.pixels) v = static_cast<unsigned char>(std::min(255.0, std::floor(v * gain + 0.5)));
}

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

struct Fit {
  double sumSquares = 0;
  long values = 0;
  double Mse() const { return values ? sumSquares / values : 1e9; }
};

// The panorama laid on the scene with its left edge at longitude turn,
// sampled every stride pixels: the squared differences over what counts.
Fit Compare(const Scene& scene, const Saved& saved, double turn, int stride) {
  const Image& pano = saved.pixels;
  const auto& a = saved.angles;
  const int W = scene.pixels.width, H = scene.pixels.height;
  Fit fit;
  for (int y = stride / 2; y < pano.height; y += stride) {
    const double latitude = a.Pitch + a.VerticalFOV / 2 - (y + 0.5) * a.VerticalFOV / pano.height;
    const double sy = std::clamp((90 - latitude) * H / 180 - 0.5, 0.0, H - 1.001);
    const int y0 = static_cast<int>(sy), y1 = y0 + 1;
    const double fy = sy - y0;
    for (int x = stride / 2; x < pano.width; x += stride) {
      const unsigned char* p = pano.at(x, y);
      if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;  // not covered
      const double longitude = turn + (x + 0.5) * a.HorizontalFOV / pano.width;
      double sx = std::fmod((longitude + 180) * W / 360 - 0.5, W);
      if (sx < 0) sx += W;
      const int x0 = static_cast<int>(sx), x1 = (x0 + 1) % W;
      const double fx = sx - x0;
      if (!scene.Photographed(x0, y0) || !scene.Photographed(x1, y0) || !scene.Photographed(x0, y1) ||
          !scene.Photographed(x1, y1))
        continue;
      for (int c = 0; c < 3; ++c) {
        const double top = scene.pixels.at(x0, y0)[c] * (1 - fx) + scene.pixels.at(x1, y0)[c] * fx;
        const double bottom = scene.pixels.at(x0, y1)[c] * (1 - fx) + scene.pixels.at(x1, y1)[c] * fx;
        const double d = p[c] - (top * (1 - fy) + bottom * fy);
        fit.sumSquares += d * d;
      }
      fit.values += 3;
    }
  }
  return fit;
}

struct Quality {
  double psnr = 0, share = 0, turn = 0;
};

// The turn that fits best: whole degrees on a sparse grid, then finer steps
// about the best on denser ones; the PSNR over every pixel at that turn.
Quality Measure(const Scene& scene, const Saved& saved) {
  const Image& pano = saved.pixels;
  // Grids of about 40,000, 160,000 and 640,000 pixels.
  const auto strideFor = [&](double pixels) {
    return std::max(1, static_cast<int>(std::sqrt(static_cast<double>(pano.width) * pano.height / pixels)));
  };
  double best = 0;
  const auto search = [&](double from, double to, double step, int stride) {
    double bestMse = 1e18, at = best;
    for (double turn = from; turn <= to + step / 2; turn += step)
      if (const double mse = Compare(scene, saved, turn, stride).Mse(); mse < bestMse) bestMse = mse, at = turn;
    best = at;
  };
  search(-180, 179, 1, strideFor(4e4));
  search(best - 1, best + 1, 0.05, strideFor(1.6e5));
  search(best - 0.05, best + 0.05, 0.005, strideFor(6.4e5));
  const Fit fit = Compare(scene, saved, best, 1);
  Quality q;
  q.turn = std::remainder(best, 360.0);
  q.share = static_cast<double>(fit.values / 3) / (static_cast<double>(pano.width) * pano.height);
  q.psnr = fit.values ? 10 * std::log10(255.0 * 255.0 / fit.Mse()) : 0;
  return q;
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

  const Scene scene = LoadScene(panorama);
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
        const Quality q = Measure(scene, *saved);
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
