#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <numeric>

#include "core/project/CubicStitchingProject.h"
#include "core/project/FEStitchingProject.h"
#include "core/project/ORStitchingProject.h"
#include "core/project/OSStitchingProject.h"
#include "core/psd/PsdSavers.h"
#include "support/heap_meter.h"
#include "support/image_files_support.h"
#include "support/project_fixture.h"

using namespace ryn::imagefiles;
using namespace ryn::stitcher;

namespace {

using imgtest::be16;
using imgtest::be32;
using rtest::Bytes;

// A layer record as a reader finds it in the file.
struct FileLayer {
  std::string name;
  int left, top, right, bottom;
  int channels;
};

std::vector<FileLayer> ReadLayers(const Bytes& file) {
  std::vector<FileLayer> layers;
  std::size_t at = 26 + 4 + 42;  // header, colour mode data, resources
  if (be32(file, at) == 0) return layers;
  at += 8;  // section length, layer info length
  const int count = be16(file, at);
  at += 2;
  auto s32 = [&](std::size_t p) { return static_cast<int>(static_cast<std::int32_t>(be32(file, p))); };
  for (int i = 0; i < count; ++i) {
    FileLayer l;
    l.top = s32(at);
    l.left = s32(at + 4);
    l.bottom = s32(at + 8);
    l.right = s32(at + 12);
    l.channels = be16(file, at + 16);
    at += 18 + 6 * static_cast<std::size_t>(l.channels) + 12;
    const std::size_t end = at + 4 + be32(file, at);
    at += 4;
    at += 4 + be32(file, at);  // mask data
    at += 4 + be32(file, at);  // blending ranges
    l.name.assign(file.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                  file.begin() + static_cast<std::ptrdiff_t>(at) + 1 + file[at]);
    at = end;
    layers.push_back(l);
  }
  return layers;
}

Bytes LayerBytes(PSDSaverImage& layer, unsigned char* (PSDSaverImage::*get)(), int bytesPerPixel) {
  const unsigned char* p = (layer.*get)();
  if (p == nullptr) return {};
  return Bytes(p, p + static_cast<std::size_t>(layer.Width()) * layer.Height() * bytesPerPixel);
}
Bytes Colour(PSDSaverImage& layer) { return LayerBytes(layer, &PSDSaverImage::GetColorRGB, 3); }
Bytes Coverage(PSDSaverImage& layer) { return LayerBytes(layer, &PSDSaverImage::GetCoverage, 1); }
Bytes Mask(PSDSaverImage& layer) {
  const unsigned char* p = layer.GetMask();
  return Bytes(p, p + static_cast<std::size_t>(layer.Width()) * layer.Height());
}

bool SameRect(const RynRect& a, const RynRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Noise whose levels lie between lo and hi, smooth enough to have a histogram
// worth matching.
rtest::Image Levels(int size, unsigned seed, int lo, int hi) {
  rtest::Image img = rtest::noiseImage(size, size, seed, 1);
  for (auto& v : img.pixels) v = static_cast<unsigned char>(lo + v * (hi - lo) / 255);
  return img;
}

// A circle of radius 60 and a 180° lens: the library suggests a panorama of
// 254 × 127 for it, 127 columns to a layer.
constexpr int kShot = 120;
constexpr double kRadius = 60;
constexpr int kPanoW = 254, kPanoH = 127;
constexpr double kDegree = 3.14159265358979323846 / 180;

class PsdSavers : public rtest::ProjectTest {
 protected:
  // A fisheye project whose shots are the pictures given, placed at the yaws given.
  std::unique_ptr<FEStitchingProject> Fisheye(const std::vector<rtest::Image>& shots, const std::vector<double>& yaws,
                                              double fov = 180, double pitch = 0, bool raynox = false) {
    std::unique_ptr<FEStitchingProject> project;
    if (shots.size() == 1) project = std::make_unique<OneFEStitchingProject>(raynox);
    if (shots.size() == 2) project = std::make_unique<TwoFEStitchingProject>();
    if (shots.size() == 3) project = std::make_unique<ThreeFEStitchingProject>(raynox);
    for (std::size_t i = 0; i < shots.size(); ++i) {
      EXPECT_EQ(project->SetImage("s", Picture("shot" + std::to_string(i), shots[i]), static_cast<int>(i)), 0);
    }
    project->SetCircle(kShot / 2, kShot / 2, kRadius);
    project->SetFisheyeFOV(fov);
    for (std::size_t i = 0; i < yaws.size(); ++i) project->SetImageParameters(static_cast<int>(i), yaws[i], pitch, 0);
    return project;
  }

  // A row of fisheye pictures, 45° apart, each seeing 90°.
  std::unique_ptr<SigmaORStitchingProject> FisheyeRow(int count, bool full) {
    auto project = std::make_unique<SigmaORStitchingProject>(false);
    FillRow(*project, count, full, 48, 48);
    project->SetCircle(24, 24, 24);
    PlaceRow(*project, 90, 0, full);
    return project;
  }

  // A row of ordinary pictures, 45° apart, each seeing 60° across.
  std::unique_ptr<StandardORStitchingProject> OrdinaryRow(int count, bool full, double pitch = 0) {
    auto project = std::make_unique<StandardORStitchingProject>();
    FillRow(*project, count, full, 64, 48);
    PlaceRow(*project, 60, pitch, full);
    return project;
  }

  void FillRow(ORStitchingProject& project, int count, bool full, int width, int height) {
    for (int i = 0; i < count; ++i) {
      const auto picture = rtest::noiseImage(width, height, 10 + i, 1);
      EXPECT_EQ(project.SetImage("p", Picture("p" + std::to_string(i), picture), i), 0);
    }
    project.SetFullPanorama(full);
  }

  void PlaceRow(ORStitchingProject& project, double hfov, double pitch, bool full) {
    project.SetLensHFOV(hfov);
    for (int i = 0; i < project.GetImageCount(); ++i) project.SetImageParameters(i, 45.0 * i, pitch, 0);
    if (full) project.SetLoopClosingYaw(360);
  }

  std::vector<rtest::Image> NoiseShots(int n) {
    std::vector<rtest::Image> shots;
    for (int i = 0; i < n; ++i) shots.push_back(rtest::noiseImage(kShot, kShot, 30 + i, 1));
    return shots;
  }
};

TEST_F(PsdSavers, OnlyRowsAndFisheyesPlacedByARunGetASaver) {
  EXPECT_EQ(CreatePSDSaver(nullptr), nullptr);
  OSStitchingProject annular(0);
  EXPECT_EQ(CreatePSDSaver(&annular), nullptr);
  CubicStitchingProject cube;
  EXPECT_EQ(CreatePSDSaver(&cube), nullptr);

  // A project that lacks anything the layers are placed by has no document.
  const struct {
    const char* what;
    std::function<void(FEStitchingProject&)> spoil;
  } fisheyeCases[] = {
      {"complete", [](FEStitchingProject&) {}},
      {"no field of view", [](FEStitchingProject& p) { p.ClearFisheyeFOV(); }},
      {"no orientations", [](FEStitchingProject& p) { p.ClearImageParameters(); }},
      {"no circle", [](FEStitchingProject& p) { p.OnImagesChanged(); }},
  };
  for (const auto& c : fisheyeCases) {
    auto project = Fisheye(NoiseShots(2), {0, 180});
    c.spoil(*project);
    auto saver = CreatePSDSaver(project.get());
    EXPECT_EQ(saver != nullptr, std::string(c.what) == "complete") << c.what;
    if (saver) {
      EXPECT_NE(dynamic_cast<FishEyePSDSaver*>(saver.get()), nullptr);
    }
  }

  auto row = FisheyeRow(3, false);
  auto saver = CreatePSDSaver(row.get());
  ASSERT_NE(saver, nullptr);
  EXPECT_NE(dynamic_cast<OneRowPSDSaver*>(saver.get()), nullptr);
  row->ClearLensHFOV();
  EXPECT_EQ(CreatePSDSaver(row.get()), nullptr);
}

// Two shots back to back: a layer each and the first shot again at 360°, on a
// canvas one full turn wide from the middle of the first shot.
TEST_F(PsdSavers, TwoFisheyeShotsMakeThreeLayersOnAFullTurn) {
  auto project = Fisheye(NoiseShots(2), {0, 180});
  auto saver = CreatePSDSaver(project.get());
  ASSERT_NE(saver, nullptr);
  ASSERT_EQ(saver->GetPanoramaWidth(), kPanoW);
  ASSERT_EQ(saver->GetPanoramaHeight(), kPanoH);
  ASSERT_EQ(saver->GetLayerCount(), 3);

  const RynRect rects[3] = {{0, 0, 127, 127}, {127, 0, 254, 127}, {254, 0, 381, 127}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(SameRect(saver->GetLayer(i).GetRect(), rects[i])) << "layer " << i + 1;
    EXPECT_EQ(saver->GetLayer(i).GetPictureNumber(), i);
  }
  EXPECT_TRUE(SameRect(saver->GetCanvas(), {63, 0, 317, 127}));
  EXPECT_EQ(saver->GetWidth(), kPanoW);
  EXPECT_EQ(saver->GetHeight(), kPanoH);
  EXPECT_EQ(Colour(saver->GetLayer(2)), Colour(saver->GetLayer(0))) << "the closing layer shows the first shot";

  const std::string path = temp / "two.psd";
  ASSERT_TRUE(saver->Save(path));
  const Bytes file = imgtest::readFile(path);
  EXPECT_EQ(static_cast<std::int64_t>(file.size()), saver->GetFileSize());
  EXPECT_EQ(be32(file, 14), 127u) << "height";
  EXPECT_EQ(be32(file, 18), 254u) << "width";
  const auto layers = ReadLayers(file);
  ASSERT_EQ(layers.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(layers[i].name, "Layer " + std::to_string(i + 1));
    EXPECT_EQ(layers[i].left, rects[i].left - 63);
    EXPECT_EQ(layers[i].right, rects[i].right - 63);
    EXPECT_EQ(layers[i].top, 0);
    EXPECT_EQ(layers[i].bottom, 127);
    EXPECT_EQ(layers[i].channels, 5) << "colour, coverage and mask";
  }
}

// Each layer holds its shot as the panorama shows it at the shot's yaw: the
// layer's columns are the panorama's, shifted by the yaw. (The panorama's
// longitudes come out of other sums, so a last bit may tip a sample.)
TEST_F(PsdSavers, FisheyeLayerIsThePanoramaOfItsShotCutToItsRectangle) {
  const auto shots = NoiseShots(2);
  auto project = Fisheye(shots, {0, 180}, 180, 10);
  auto saver = CreatePSDSaver(project.get());
  ASSERT_NE(saver, nullptr);
  for (int i = 0; i < 2; ++i) {
    PSDSaverImage& layer = saver->GetLayer(i);
    const RynRect r = layer.GetRect();
    ASSERT_EQ(r.left, 127 * i);
    ASSERT_EQ(r.top, 0) << "a raised shot is cut at the zenith";
    ASSERT_EQ(r.bottom, 120);

    int W = kPanoW, H = kPanoH;
    Bytes panorama(static_cast<std::size_t>(W) * H * 3), covered(static_cast<std::size_t>(W) * H);
    ASSERT_TRUE(unwrapFE_STCRyn(shots[i].data(), kShot / 2, kShot / 2, kRadius, kShot, kShot, 180, 180.0 * i, 10, 0,
                                panorama.data(), &W, &H, covered.data(), 0, nullptr, nullptr, nullptr));
    const Bytes colour = Colour(layer), coverage = Coverage(layer);
    const int x0 = (kPanoW - layer.Width()) / 2;
    int coveredPixels = 0, mismatches = 0;
    for (int y = 0; y < layer.Height(); ++y) {
      for (int j = 0; j < layer.Width(); ++j) {
        const std::size_t p = static_cast<std::size_t>(y + r.top) * kPanoW + (x0 + j + r.left) % kPanoW;
        const std::size_t l = static_cast<std::size_t>(y) * layer.Width() + j;
        bool same = coverage[l] == covered[p];
        for (int b = 0; b < 3; ++b) same = same && std::abs(colour[l * 3 + b] - panorama[p * 3 + b]) <= 2;
        mismatches += !same;
        coveredPixels += coverage[l] != 0;
      }
    }
    EXPECT_LE(mismatches, layer.Width() * layer.Height() / 200) << "layer " << i + 1;
    EXPECT_GT(coveredPixels, layer.Width() * layer.Height() / 2);
  }
}

// An ordinary picture's layer is as high as the picture's vertical field of
// view and holds the panorama of the picture at its pitch.
TEST_F(PsdSavers, OrdinaryLayerIsThePanoramaOfItsPictureCutToItsRectangle) {
  auto project = OrdinaryRow(3, false, 10);
  auto saver = CreatePSDSaver(project.get());
  ASSERT_NE(saver, nullptr);
  PSDSaverImage& layer = saver->GetLayer(0);
  const RynRect r = layer.GetRect();
  int W = saver->GetPanoramaWidth(), H = saver->GetPanoramaHeight();
  ASSERT_GT(r.top, 0);
  ASSERT_LT(r.bottom, H);

  const Bytes picture = rtest::ImageOf(*project, 0);
  Bytes panorama(static_cast<std::size_t>(W) * H * 3), covered(static_cast<std::size_t>(W) * H);
  ASSERT_TRUE(unwrapOR_STCRyn(picture.data(), 64, 48, 60, 0, 10, 0, panorama.data(), &W, &H, covered.data(), 0, nullptr,
                              nullptr, nullptr));
  const int x0 = (W - layer.Width()) / 2;
  Bytes cut, cutCoverage;
  for (int y = r.top; y < r.bottom; ++y) {
    const std::size_t at = static_cast<std::size_t>(y) * W + x0;
    cut.insert(cut.end(), panorama.begin() + at * 3, panorama.begin() + (at + layer.Width()) * 3);
    cutCoverage.insert(cutCoverage.end(), covered.begin() + at, covered.begin() + at + layer.Width());
  }
  EXPECT_EQ(Colour(layer), cut);
  EXPECT_EQ(Coverage(layer), cutCoverage);
  // The picture's centre column reaches from the layer's top row to its bottom row.
  const int mid = layer.Width() / 2;
  EXPECT_NE(cutCoverage[static_cast<std::size_t>(1) * layer.Width() + mid], 0);
  EXPECT_NE(cutCoverage[static_cast<std::size_t>(layer.Height() - 2) * layer.Width() + mid], 0);
}

// Converter-lens shots are sized and projected by the converter's radius law,
// and the loop closes where the aligning found the first shot again.
TEST_F(PsdSavers, ConverterLensShotsFollowTheirOwnRadiusLaw) {
  const auto shots = NoiseShots(3);
  auto project = Fisheye(shots, {0, 120, 240}, 180, 0, true);
  auto* three = dynamic_cast<ThreeFEStitchingProject*>(project.get());
  three->SetLoopClosingYaw(355);
  auto saver = CreatePSDSaver(project.get());
  ASSERT_NE(dynamic_cast<RaynoxFishEyePSDSaver*>(saver.get()), nullptr);
  // 213 × 106 is the converter lens's own size for this circle.
  ASSERT_EQ(saver->GetPanoramaWidth(), 213);
  ASSERT_EQ(saver->GetPanoramaHeight(), 106);
  ASSERT_EQ(saver->GetLayerCount(), 4);
  EXPECT_EQ(saver->GetLayer(3).GetRect().left, 210);
  EXPECT_TRUE(SameRect(saver->GetCanvas(), {53, 0, 263, 106}));

  int W = 213, H = 106;
  Bytes converter(static_cast<std::size_t>(W) * H * 3), equidistant(converter.size());
  ASSERT_TRUE(unwrapFER_STCRyn(shots[0].data(), kShot / 2, kShot / 2, kRadius, kShot, kShot, 180, 0, 0, 0,
                               converter.data(), &W, &H, nullptr, 0, nullptr, nullptr, nullptr));
  ASSERT_TRUE(unwrapFE_STCRyn(shots[0].data(), kShot / 2, kShot / 2, kRadius, kShot, kShot, 180, 0, 0, 0,
                              equidistant.data(), &W, &H, nullptr, 0, nullptr, nullptr, nullptr));
  PSDSaverImage& first = saver->GetLayer(0);
  const Bytes colour = Colour(first);
  const int x0 = (W - first.Width()) / 2;
  Bytes cut, cutEquidistant;
  for (int y = 0; y < first.Height(); ++y) {
    const std::size_t at = (static_cast<std::size_t>(y) * W + x0) * 3;
    cut.insert(cut.end(), converter.begin() + at, converter.begin() + at + first.Width() * 3);
    cutEquidistant.insert(cutEquidistant.end(), equidistant.begin() + at, equidistant.begin() + at + first.Width() * 3);
  }
  EXPECT_EQ(colour, cut);
  EXPECT_NE(colour, cutEquidistant);

  // A single converter-lens shot keeps its lens too.
  auto single = Fisheye({shots[0]}, {}, 180, 0, true);
  auto one = CreatePSDSaver(single.get());
  ASSERT_NE(dynamic_cast<RaynoxFishEyePSDSaver*>(one.get()), nullptr);
  EXPECT_EQ(Colour(one->GetLayer(0)), colour);
}

// An overlap of 100 columns: the layer hides over its first 25 where the
// previous shot shows, fades in over the next 50 and shows fully after.
TEST_F(PsdSavers, MaskFadesInOverTheMiddleOfTheOverlap) {
  auto project = Fisheye(NoiseShots(2), {0, 38.4});
  auto saver = CreatePSDSaver(project.get());
  ASSERT_NE(saver, nullptr);
  PSDSaverImage& first = saver->GetLayer(0);
  PSDSaverImage& second = saver->GetLayer(1);
  ASSERT_EQ(first.GetRect().right, 127);
  ASSERT_EQ(second.GetRect().left, 27);

  EXPECT_EQ(Mask(first), Bytes(Mask(first).size(), 255));
  std::vector<int> ramp(127, 255);
  for (int c = 0; c < 25; ++c) ramp[c] = 0;
  for (int c = 25; c < 75; ++c) ramp[c] = (c - 25) * 255 / 50;
  EXPECT_EQ(ramp[26], 5);
  EXPECT_EQ(ramp[74], 249);

  const Bytes mask = Mask(second), behind = Coverage(first);
  int shown = 0, hidden = 0;
  for (int y = 0; y < second.Height(); ++y) {
    for (int c = 0; c < second.Width(); ++c) {
      const bool previousCovers = c < 100 && behind[static_cast<std::size_t>(y) * first.Width() + 27 + c] != 0;
      const int want = previousCovers ? ramp[c] : 255;
      ASSERT_EQ(mask[static_cast<std::size_t>(y) * second.Width() + c], want) << c << "," << y;
      if (c < 75) (previousCovers ? hidden : shown) += 1;
    }
  }
  EXPECT_GT(hidden, 0);
  EXPECT_GT(shown, 0) << "where the previous shot has nothing, the layer shows";
}

double Mean(const Bytes& colour, const Bytes& coverage, int width, int column) {
  double sum = 0;
  int n = 0;
  for (std::size_t y = 0; y < coverage.size() / width; ++y) {
    const std::size_t i = y * width + column;
    if (coverage[i] == 0) continue;
    sum += colour[i * 3] + colour[i * 3 + 1] + colour[i * 3 + 2];
    n += 3;
  }
  return n ? sum / n : 0;
}

// With automatic colour correction the left edge of a darker shot takes the
// levels of the brighter shot before it, fading back to its own by its middle;
// without, every layer keeps its shot's colours.
TEST_F(PsdSavers, ColourMatchBringsALayersLeftEdgeToThePreviousShot) {
  const std::vector<rtest::Image> shots = {Levels(kShot, 1, 140, 240), Levels(kShot, 2, 20, 120),
                                           Levels(kShot, 3, 20, 120)};
  auto plain = Fisheye(shots, {0, 120, 240});
  plain->SetAutoColorCorrection(false);
  auto asShot = CreatePSDSaver(plain.get());
  auto matchedProject = Fisheye(shots, {0, 120, 240});
  ASSERT_TRUE(matchedProject->GetAutoColorCorrection());
  auto matched = CreatePSDSaver(matchedProject.get());
  ASSERT_NE(asShot, nullptr);
  ASSERT_NE(matched, nullptr);
  ASSERT_EQ(matched->GetLayerCount(), 4);

  PSDSaverImage& raw = asShot->GetLayer(1);
  PSDSaverImage& fixed = matched->GetLayer(1);
  const int w = fixed.Width();
  const Bytes coverage = Coverage(fixed);
  // The first covered column of the layer.
  int edge = 0;
  while (edge < w && Mean(Colour(raw), coverage, w, edge) == 0) ++edge;
  ASSERT_LT(edge, w / 4);
  const double before = Mean(Colour(raw), coverage, w, edge);
  const double after = Mean(Colour(fixed), coverage, w, edge);
  EXPECT_LT(before, 80);
  EXPECT_GT(after, before + 40) << "the dark shot brightens towards the bright one";

  // From the middle of the layer on, nothing changes.
  const Bytes rawColour = Colour(raw), fixedColour = Colour(fixed);
  for (int y = 0; y < fixed.Height(); ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * w * 3;
    ASSERT_TRUE(std::equal(rawColour.begin() + row + w / 2 * 3, rawColour.begin() + row + w * 3,
                           fixedColour.begin() + row + w / 2 * 3))
        << "row " << y;
  }
  // Without correction the layers are the shots' unwraps, and the first layer
  // never changes.
  EXPECT_EQ(Colour(asShot->GetLayer(0)), Colour(matched->GetLayer(0)));
}

// Two shots are not matched: only rows of three shots are.
TEST_F(PsdSavers, TwoFisheyeShotsKeepTheirColours) {
  const std::vector<rtest::Image> shots = {Levels(kShot, 1, 140, 240), Levels(kShot, 2, 20, 120)};
  auto on = Fisheye(shots, {0, 180});
  auto off = Fisheye(shots, {0, 180});
  off->SetAutoColorCorrection(false);
  auto a = CreatePSDSaver(on.get());
  auto b = CreatePSDSaver(off.get());
  ASSERT_TRUE(a && b);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Colour(a->GetLayer(i)), Colour(b->GetLayer(i))) << i;
}

TEST_F(PsdSavers, LayerRowsStayInsideThePanorama) {
  const struct {
    double yaw, pitch, hfov, vfov;
    RynRect rect;
  } cases[] = {
      {0, 0, 90, 90, {0, 50, 100, 150}},     {90, 0, 90, 60, {100, 66, 200, 132}},
      {-45, 0, 90, 90, {-50, 50, 50, 150}},  {0, 70, 90, 90, {0, 0, 100, 73}},  // reaches past the zenith
      {0, -70, 90, 90, {0, 127, 100, 200}},                                     // reaches past the nadir
      {0, 200, 90, 90, {0, 0, 100, 0}},                                         // no row left at all
      {0, -200, 90, 90, {0, 200, 100, 200}},
  };
  for (const auto& c : cases) {
    const RynRect r = PSDSaverImage::LayerRect(400, 200, c.yaw, c.pitch, c.hfov, c.vfov);
    EXPECT_TRUE(SameRect(r, c.rect)) << c.yaw << " " << c.pitch << ": " << r.left << "," << r.top << "," << r.right
                                     << "," << r.bottom;
  }

  // Shots looking almost straight up and down render within their rows.
  for (const double pitch : {80.0, -80.0}) {
    auto project = Fisheye(NoiseShots(2), {0, 180}, 200, pitch);
    auto saver = CreatePSDSaver(project.get());
    ASSERT_NE(saver, nullptr);
    for (int i = 0; i < saver->GetLayerCount(); ++i) {
      const RynRect r = saver->GetLayer(i).GetRect();
      EXPECT_GE(r.top, 0);
      EXPECT_LE(r.bottom, kPanoH);
      EXPECT_NE(saver->GetLayer(i).GetColorRGB(), nullptr);
    }
    std::unique_ptr<unsigned char[]> composite(saver->GetCompositeRGB());
    EXPECT_NE(composite, nullptr);
  }
  // Ordinary pictures too: left as they were, their rows would run past the
  // panorama's and the unwrap would be asked for rows that do not exist.
  for (const double pitch : {75.0, -75.0}) {
    auto project = OrdinaryRow(3, false, pitch);
    auto saver = CreatePSDSaver(project.get());
    ASSERT_NE(saver, nullptr);
    const int H = saver->GetPanoramaHeight();
    const double halfHeight = std::atan(std::tan(30 * kDegree) * 48 / 64) / kDegree;
    const double top = (90 - (halfHeight + pitch)) * H / 180;
    EXPECT_TRUE(top < 0 || top + 2 * halfHeight * H / 180 > H) << "the picture reaches past a pole";
    for (int i = 0; i < saver->GetLayerCount(); ++i) {
      const RynRect r = saver->GetLayer(i).GetRect();
      EXPECT_GE(r.top, 0);
      EXPECT_LE(r.bottom, H);
      EXPECT_GT(r.bottom, r.top);
      EXPECT_NE(saver->GetLayer(i).GetColorRGB(), nullptr);
    }
    EXPECT_TRUE(saver->Save(temp / "steep.psd"));
  }
}

// The acceptance loop: eight pictures make nine layers, the ninth the first
// picture again, one full turn wide, and a real image tool reads every layer.
TEST_F(PsdSavers, FullRowOfEightPicturesMakesNineLayers) {
  const bool canConvert = imgtest::programOnPath("convert");
  for (const bool fisheye : {false, true}) {
    SCOPED_TRACE(fisheye ? "fisheye row" : "ordinary row");
    std::unique_ptr<ORStitchingProject> project;
    if (fisheye) {
      project = FisheyeRow(8, true);
    } else {
      project = OrdinaryRow(8, true);
    }
    project->SetAutoColorCorrection(false);
    auto saver = CreatePSDSaver(project.get());
    ASSERT_NE(saver, nullptr);
    ASSERT_EQ(saver->GetLayerCount(), 9);
    EXPECT_EQ(saver->GetLayer(8).GetPictureNumber() % project->GetImageCount(), 0);
    EXPECT_EQ(Colour(saver->GetLayer(8)), Colour(saver->GetLayer(0)));
    EXPECT_EQ(saver->GetWidth(), saver->GetPanoramaWidth());
    const RynRect first = saver->GetLayer(0).GetRect();
    EXPECT_EQ(saver->GetCanvas().left, (first.left + first.right) / 2);

    const std::string path = temp / "row.psd";
    ASSERT_TRUE(saver->Save(path));
    const Bytes file = imgtest::readFile(path);
    EXPECT_EQ(static_cast<std::int64_t>(file.size()), saver->GetFileSize());
    const auto layers = ReadLayers(file);
    ASSERT_EQ(layers.size(), 9u);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(layers[i].name, "Layer " + std::to_string(i + 1));

    if (!canConvert) continue;
    for (const int i : {0, 4, 8}) {
      PSDSaverImage& layer = saver->GetLayer(i);
      const std::string png = temp / ("layer" + std::to_string(i + 1) + ".png");
      ASSERT_EQ(imgtest::runProgram({"convert", path + "[" + std::to_string(i + 1) + "]", png}), 0);
      QImage image(QString::fromStdString(png));
      ASSERT_FALSE(image.isNull());
      ASSERT_EQ(image.width(), layer.Width());
      ASSERT_EQ(image.height(), layer.Height());
      const Bytes colour = Colour(layer), coverage = Coverage(layer), mask = Mask(layer);
      int compared = 0;
      for (int y = 0; y < layer.Height(); ++y) {
        for (int x = 0; x < layer.Width(); ++x) {
          const std::size_t k = static_cast<std::size_t>(y) * layer.Width() + x;
          if (coverage[k] != 255 || mask[k] != 255) continue;
          const QRgb p = image.pixel(x, y);
          ASSERT_EQ(qBlue(p), colour[k * 3]) << "layer " << i + 1 << " at " << x << "," << y;
          ASSERT_EQ(qGreen(p), colour[k * 3 + 1]);
          ASSERT_EQ(qRed(p), colour[k * 3 + 2]);
          ++compared;
        }
      }
      EXPECT_GT(compared, layer.Width() * layer.Height() / 4);
    }
  }
  if (!canConvert) GTEST_SKIP() << "ImageMagick is not installed";
}

TEST_F(PsdSavers, PartialRowKeepsTheUnionOfItsLayers) {
  auto project = FisheyeRow(3, false);
  auto saver = CreatePSDSaver(project.get());
  ASSERT_NE(saver, nullptr);
  ASSERT_EQ(saver->GetLayerCount(), 3);
  RynRect expected = saver->GetLayer(0).GetRect();
  for (int i = 1; i < 3; ++i) {
    const RynRect r = saver->GetLayer(i).GetRect();
    expected = {std::min(expected.left, r.left), std::min(expected.top, r.top), std::max(expected.right, r.right),
                std::max(expected.bottom, r.bottom)};
  }
  EXPECT_TRUE(SameRect(saver->GetCanvas(), expected));
  EXPECT_GT(saver->GetWidth(), saver->GetLayer(0).Width());
  EXPECT_LT(saver->GetWidth(), saver->GetPanoramaWidth());
  EXPECT_TRUE(saver->Save(temp / "partial.psd"));
}

// A single shot closes no loop: its document is the shot's own columns, as
// high as the panorama, rather than an empty strip.
TEST_F(PsdSavers, SingleFisheyeShotFillsItsOwnLayer) {
  auto project = Fisheye(NoiseShots(1), {});
  auto saver = CreatePSDSaver(project.get());
  ASSERT_NE(saver, nullptr);
  ASSERT_EQ(saver->GetLayerCount(), 1);
  EXPECT_TRUE(SameRect(saver->GetCanvas(), {0, 0, 127, kPanoH}));
  const std::string path = temp / "one.psd";
  ASSERT_TRUE(saver->Save(path));
  EXPECT_EQ(static_cast<std::int64_t>(imgtest::readFile(path).size()), saver->GetFileSize());
}

// The finished panorama, centred on the canvas, replaces the layers' pixels
// except where it holds the grey of uncovered places.
TEST_F(PsdSavers, PanoramaOverlaysTheLayersExceptItsGrey) {
  auto project = Fisheye(NoiseShots(2), {0, 180});
  auto saver = CreatePSDSaver(project.get());
  ASSERT_NE(saver, nullptr);
  const int a = 200, b = 100;  // smaller than the canvas of 254 × 127
  Bytes panorama(static_cast<std::size_t>(a) * b * 3);
  for (std::size_t i = 0; i < panorama.size(); ++i) panorama[i] = static_cast<unsigned char>(i % 251);
  // Grey on the left half of every row.
  for (int y = 0; y < b; ++y) std::memset(panorama.data() + static_cast<std::size_t>(y) * a * 3, 126, a / 2 * 3);

  std::vector<Bytes> before;
  for (int i = 0; i < 3; ++i) before.push_back(Colour(saver->GetLayer(i)));
  saver->FillLayersFromPanorama(panorama.data(), a, b);

  // Canvas 63 .. 317 and 0 .. 127: the panorama spans columns 90 .. 290 and rows 13 .. 113.
  const int left = (63 + 317 - a) / 2, top = (0 + 127 - b) / 2;
  ASSERT_EQ(left, 90);
  ASSERT_EQ(top, 13);
  int replaced = 0;
  for (int i = 0; i < 3; ++i) {
    PSDSaverImage& layer = saver->GetLayer(i);
    const RynRect r = layer.GetRect();
    const Bytes after = Colour(layer);
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) {
        const std::size_t l = (static_cast<std::size_t>(y - r.top) * layer.Width() + (x - r.left)) * 3;
        const bool inside = x >= left && x < left + a && y >= top && y < top + b;
        const bool grey = inside && x - left < a / 2;
        const Bytes got(after.begin() + l, after.begin() + l + 3);
        if (inside && !grey) {
          const std::size_t p = (static_cast<std::size_t>(y - top) * a + (x - left)) * 3;
          ASSERT_EQ(got, Bytes(panorama.begin() + p, panorama.begin() + p + 3)) << i << ": " << x << "," << y;
          ++replaced;
        } else {
          ASSERT_EQ(got, Bytes(before[i].begin() + l, before[i].begin() + l + 3)) << i << ": " << x << "," << y;
        }
      }
    }
  }
  EXPECT_EQ(replaced, a / 2 * b);
}

TEST_F(PsdSavers, ColourSettingsApplyToEveryLayer) {
  auto project = Fisheye(NoiseShots(2), {0, 180});
  auto saver = CreatePSDSaver(project.get());
  ASSERT_NE(saver, nullptr);
  std::vector<Bytes> expected;
  for (int i = 0; i < saver->GetLayerCount(); ++i) {
    PSDSaverImage& layer = saver->GetLayer(i);
    expected.push_back(
        rtest::Adjusted(Colour(layer), layer.Width(), layer.Height(), 0.6, 0.7, 0.4, 0.3, 0.5, 0.55, 0.45));
  }
  saver->AdjustColors(0.6, 0.7, 0.4, 0.3, 0.5, 0.55, 0.45);
  for (int i = 0; i < saver->GetLayerCount(); ++i) EXPECT_EQ(Colour(saver->GetLayer(i)), expected[i]) << i;
}

TEST_F(PsdSavers, SavingReplacesTheFileOnlyWhenTheWholeDocumentIsWritten) {
  auto project = Fisheye(NoiseShots(2), {0, 180});
  auto saver = CreatePSDSaver(project.get());
  ASSERT_NE(saver, nullptr);
  EXPECT_FALSE(saver->Save(temp / "missing/doc.psd"));

  const std::string path = temp / "doc.psd";
  imgtest::writeFile(path, {'o', 'l', 'd'});
  ASSERT_TRUE(saver->Save(path));
  EXPECT_EQ(static_cast<std::int64_t>(imgtest::readFile(path).size()), saver->GetFileSize());

  // A single shot is rendered only when written. Once it can no longer be
  // read, the save fails and the document written before stays.
  auto single = Fisheye(NoiseShots(1), {});
  auto broken = CreatePSDSaver(single.get());
  ASSERT_NE(broken, nullptr);
  single->ReleasePixels();
  ASSERT_EQ(std::remove((temp / "shot0.bmp").c_str()), 0);
  const Bytes kept = imgtest::readFile(path);
  EXPECT_FALSE(broken->Save(path));
  EXPECT_EQ(imgtest::readFile(path), kept);
  EXPECT_EQ(broken->GetLayer(0).GetColorRGB(), nullptr);
}


// The documents and composites of every saver kind, byte for byte as they
// were when every layer was rendered at once and kept: rendering the layers
// one at a time, in bands of rows, and letting each go once written must
// not change a byte. Each case is saved plain and after colour settings.
std::uint64_t Fnv(const unsigned char* p, std::size_t n) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

TEST_F(PsdSavers, DocumentsKeepTheirBytes) {
  const std::vector<rtest::Image> levels = {Levels(kShot, 1, 140, 240), Levels(kShot, 2, 20, 120),
                                            Levels(kShot, 3, 60, 200)};
  const struct {
    const char* what;
    std::function<std::unique_ptr<StitchingProject>()> make;
    std::uint64_t composite, plain, adjusted;
  } cases[] = {
      {"ordinary full row", [&] { return std::unique_ptr<StitchingProject>(OrdinaryRow(8, true, 5)); }, 0xd8badfc0b67ffed5ull, 0x4657cdd33ad679dull, 0xc3f969d6b1362153ull},
      {"fisheye partial row", [&] { return std::unique_ptr<StitchingProject>(FisheyeRow(5, false)); }, 0xe3cc0eed2c9f61f3ull, 0x59ec39c292066f17ull, 0x1bd1984b5831b938ull},
      {"three fisheyes matched", [&] { return std::unique_ptr<StitchingProject>(Fisheye(levels, {0, 120, 240}, 185, 4)); },
       0x535a8bb53179908cull, 0xf9774021d7f541abull, 0xb32bf4674040c5efull},
      {"three converter-lens shots",
       [&] {
         auto project = Fisheye(levels, {0, 118, 242}, 180, 0, true);
         dynamic_cast<ThreeFEStitchingProject&>(*project).SetLoopClosingYaw(356);
         return std::unique_ptr<StitchingProject>(std::move(project));
       },
       0x9c4807e3ceb1c75full, 0x319591424144845dull, 0x1127d861e93b7814ull},
      {"two fisheyes", [&] { return std::unique_ptr<StitchingProject>(Fisheye(NoiseShots(2), {0, 175})); }, 0x9fe679a6aa402312ull, 0x9f069c3e58bf809eull, 0x8d228f133a97b5feull},
  };
  for (const auto& c : cases) {
   // Bands of one row, of a few rows and of the whole layer.
   for (const std::size_t band : {std::size_t{1}, std::size_t{5000}, std::size_t{0}}) {
    SCOPED_TRACE(std::string(c.what) + ", band of " + std::to_string(band) + " bytes");
    SetPSDRenderBandBytes(band);
    auto project = c.make();
    auto saver = CreatePSDSaver(project.get());
    ASSERT_NE(saver, nullptr);
    EXPECT_EQ(saver->LayersHeld(), 0) << "the document is made, no layer yet";
    std::unique_ptr<unsigned char[]> composite(saver->GetCompositeRGB());
    EXPECT_LE(saver->MostLayersHeldInAWalk(), 2) << "a layer goes once the next is made";
    EXPECT_EQ(saver->LayersHeld(), 0);
    ASSERT_NE(composite, nullptr);
    const std::uint64_t compositeHash =
        Fnv(composite.get(), static_cast<std::size_t>(saver->GetWidth()) * saver->GetHeight() * 3);
    const std::string path = temp / "kept.psd";
    ASSERT_TRUE(saver->Save(path));
    const Bytes plain = imgtest::readFile(path);
    saver->AdjustColors(0.6, 0.7, 0.4, 0.3, 0.5, 0.55, 0.45);
    ASSERT_TRUE(saver->Save(path));
    const Bytes adjusted = imgtest::readFile(path);
    EXPECT_EQ(compositeHash, c.composite);
    EXPECT_EQ(Fnv(plain.data(), plain.size()), c.plain);
    EXPECT_EQ(Fnv(adjusted.data(), adjusted.size()), c.adjusted);
    EXPECT_LE(saver->MostLayersHeldInAWalk(), 2);
    EXPECT_EQ(saver->LayersHeld(), 0);
   }
  }
  SetPSDRenderBandBytes(0);
}

}  // namespace

// Each layer reads its picture from the project, which keeps what it read
// until told to let it go: a walk through eight layers must not leave the
// eight pictures in memory beside the document (at the named size, the
// whole row again), rows and fisheyes alike.
TEST_F(PsdSavers, ALayeredSaveLeavesNoPictureInMemory) {
  const int width = 320, height = 240;
  for (const bool fisheye : {false, true}) {
    SCOPED_TRACE(fisheye ? "fisheye row" : "ordinary row");
    std::unique_ptr<ORStitchingProject> project;
    if (fisheye) {
      auto row = std::make_unique<SigmaORStitchingProject>(false);
      FillRow(*row, 8, true, width, height);
      row->SetCircle(width / 2, height / 2, height / 2);
      PlaceRow(*row, 90, 0, true);
      project = std::move(row);
    } else {
      project = std::make_unique<StandardORStitchingProject>();
      FillRow(*project, 8, true, width, height);
      PlaceRow(*project, 60, 0, true);
    }
    project->SetAutoColorCorrection(false);
    auto saver = CreatePSDSaver(project.get());
    ASSERT_NE(saver, nullptr);
    project->ReleasePixels();
    const std::int64_t before = rtest::HeapInUse();
    ASSERT_TRUE(saver->Save(temp / "row.psd"));
    // One picture may stay read for the work after the walk; never the row.
    EXPECT_LT(rtest::HeapInUse() - before, 2 * std::int64_t{width} * height * 3);
  }
}
