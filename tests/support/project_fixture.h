// Projects in tests: picture files written into a fresh folder, the settings
// store and the working folders pointed there too, and a way to give a
// project every derived result so that a test can see which ones a change
// forgets.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/project/StitchingProject.h"
#include "imagefiles/BitmapUtils.h"
#include "imagefiles/FileManager.h"
#include "settings/SettingsStore.h"
#include "support/synthetic_images.h"
#include "support/temp_folder.h"
#include "vcl/Graphics.h"

namespace rtest {

using namespace ryn::imagefiles;
using namespace ryn::stitcher;

using Bytes = std::vector<unsigned char>;

// The picture as a 24-bit bitmap.
inline std::unique_ptr<TBitmap> BitmapOf(const Image& img) {
  auto bitmap = std::make_unique<TBitmap>(img.width, img.height, pf24bit);
  for (int y = 0; y < img.height; ++y) std::copy(img.at(0, y), img.at(0, y) + img.width * 3, bitmap->ScanLine(y));
  return bitmap;
}

// The picture as a 24-bit BMP file.
inline void WriteBmp(const std::string& path, const Image& img) { BitmapOf(img)->SaveToFile(path); }

inline Bytes Turned(const Image& img, int turns, bool mirrorHorizontal = false, bool mirrorVertical = false) {
  std::unique_ptr<unsigned char[]> out(RotateFlipRGB(img.data(), img.width, img.height, turns, mirrorHorizontal,
                                                     mirrorVertical, nullptr, nullptr, nullptr));
  return Bytes(out.get(), out.get() + img.pixels.size());
}

inline Bytes Adjusted(const Bytes& pixels, int width, int height, double c, double b, double g, double s,
                      double r = 0.5, double gr = 0.5, double bl = 0.5) {
  std::unique_ptr<unsigned char[]> out(AdjustColorsRGB(pixels.data(), width, height, c, b, g, s, r, gr, bl, nullptr));
  return Bytes(out.get(), out.get() + pixels.size());
}

// Picture `index` of the project through GetImageRGB into a new array; empty
// when the project gives none.
inline Bytes ImageOf(StitchingProject& project, int index) {
  std::unique_ptr<unsigned char[]> out(project.GetImageRGB(index, nullptr));
  if (!out) return {};
  return Bytes(out.get(), out.get() + static_cast<size_t>(project.GetWidth()) * project.GetHeight() * 3);
}

// What is left of a stitched result: the result file, a cap, the crop.
struct ResultState {
  bool result, cap, crop;
  bool operator==(const ResultState&) const = default;
};

inline void GiveResult(StitchingProject& project) {
  const unsigned char pixels[6] = {1, 2, 3, 4, 5, 6};
  project.StoreResult(pixels, 2, 1, 360, 180, 0);
  project.SetCeilingCap("sky.jpg", 30, 0);
  project.SetCrop(0.1, 0.9, 0, 1);
}

inline ResultState ResultOf(StitchingProject& project) {
  unsigned char* buffer = nullptr;
  int w = 0, h = 0;
  double a, b, c;
  const bool result = project.LoadResult(buffer, w, h, a, b, c);
  delete[] buffer;
  return {result, project.HasCeilingCap(), project.HasCrop()};
}

inline constexpr ResultState kResultKept{true, true, true};
inline constexpr ResultState kResultGone{false, false, false};

class ProjectTest : public ::testing::Test {
 protected:
  void TearDown() override {
    FileManager::SetBaseFolder("");
    FileManager::SetFolderName("");
  }

  // Writes the picture as name.bmp in the test's folder and gives its path.
  std::string Picture(const std::string& name, const Image& img) {
    const std::string path = temp / (name + ".bmp");
    WriteBmp(path, img);
    return path;
  }
  std::string Missing() const { return temp / "missing.bmp"; }

  TempFolder temp;
  ScopedEnv settingsFolder{ryn::settings::kFolderVariable, temp / "settings"};
  ScopedEnv tmpdir{"TMPDIR", temp.path()};
};

}  // namespace rtest
