// What the runs of rows of ordinary shots share: the settings window's Ok
// as it hands its settings to the project, exposures as a camera on
// automatic gives them, and the field panorama whose shots look like a
// row held by hand outdoors.
#pragma once

#include <algorithm>
#include <cmath>

#include "core/project/ORStitchingProject.h"
#include "support/synthetic_shots.h"

namespace fieldrow {

using rtest::Image;

// What the settings window's Ok hands the project.
struct RowSettings {
  bool forceLens = false;
  double lens = 50;
  bool findRoll = true;
  bool findPitch = false;
  bool fineTuning = true;
  bool colourCorrection = true;
  bool operator==(const RowSettings&) const = default;
};

// In the window's order, and saved as its Ok saves them.
inline void ApplySettings(ryn::stitcher::StandardORStitchingProject& project, const RowSettings& s) {
  project.SetForceLens(s.forceLens, s.lens);
  project.SetFindRoll(s.findRoll);
  project.SetFindPitch(s.findPitch);
  project.SetApplyFineTuning(s.fineTuning);
  project.SetAutoColorCorrection(s.colourCorrection);
  project.SaveSettings();
}

inline Image Exposed(Image shot, double ev) {
  const double gain = std::pow(2.0, ev);
  for (unsigned char& b : shot.pixels) b = static_cast<unsigned char>(std::min(255.0, b * gain + 0.5));
  return shot;
}

// The field panorama at its own resolution around the horizon, as a whole
// sphere: the band from +11.25 down to -31 degrees of
// tests/data/field_row_pitch_band.jpg, the flat sky above it and its
// lowest row repeated below, where no shot of a row looks. Empty when the
// band cannot be read.
inline const Image& FieldBandPanorama() {
  static const Image pano = [] {
    const Image band = rtest::LoadJpeg(rtest::TestDataFolder() / "field_row_pitch_band.jpg");
    Image sphere(2048, 1024);
    if (band.width != sphere.width) return Image();
    const int top = static_cast<int>((90 - 11.25) * sphere.height / 180);
    const unsigned char sky[3] = {0xd6, 0xa6, 0x7a};
    for (int y = 0; y < sphere.height; ++y)
      for (int x = 0; x < sphere.width; ++x) {
        const unsigned char* from = y < top ? sky : band.at(x, std::min(y - top, band.height - 1));
        std::copy(from, from + 3, sphere.at(x, y));
      }
    return sphere;
  }();
  return pano;
}

}  // namespace fieldrow
