// A flat sky shot in a row at exposures from -0.3 to +0.3 EV: wherever two
// pictures meet, the blend may only go from one picture's colour to the
// other's, in every channel.
#include "stitcherRyn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using Colour = std::array<int, 3>;  // blue, green, red

Colour Exposed(const Colour& sky, double ev) {
  Colour c;
  for (int i = 0; i < 3; ++i) c[i] = std::min(255, static_cast<int>(std::lround(sky[i] * std::pow(2.0, ev))));
  return c;
}

std::vector<uint8_t> FlatPicture(int W, int H, const Colour& c) {
  std::vector<uint8_t> p(static_cast<size_t>(W) * H * 3);
  for (size_t i = 0; i < p.size(); i += 3)
    for (int k = 0; k < 3; ++k) p[i + k] = static_cast<uint8_t>(c[k]);
  return p;
}

class SkySeams : public ::testing::TestWithParam<bool> {};

TEST_P(SkySeams, EveryChannelStaysWithinItsTwoPictures) {
  // Shots of 60 degrees every 45 (15-degree overlaps), blended whole: the
  // band holds every row the shots reach, so the overlaps keep their curved
  // tops and bottoms.
  const int W = 400, H = 300, panoH = 1200, shots = 5;
  const double hfov = 60, step = 45;
  const double ev[shots] = {-0.3, 0.1, -0.1, 0.3, 0.0};
  const Colour sky{176, 132, 92};
  const int panoW = static_cast<int>(std::lround((step * (shots - 1) + hfov) * 2 * panoH / 360));
  const int y0 = panoH / 2 - panoH / 6, y1 = panoH / 2 + panoH / 6;
  const int rows = y1 - y0;
  std::vector<uint8_t> band(static_cast<size_t>(panoW) * rows * 3, 0), mask(static_cast<size_t>(panoW) * rows, 0);
  Colour colours[shots];
  for (int i = 0; i < shots; ++i) {
    colours[i] = Exposed(sky, ev[i]);
    const std::vector<uint8_t> picture = FlatPicture(W, H, colours[i]);
    blendOR_STCRyn(picture.data(), W, H, hfov, step * i, 0, 0, band.data(), mask.data(), panoW, panoH, y0, y1,
                   GetParam(), nullptr, nullptr, nullptr);
  }

  // How far a pixel lies outside the colours of the shots that reach its
  // longitude (a degree of slack at the shots' edges).
  int worst = 0, worstX = 0, worstY = 0, overlapPixels = 0;
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < panoW; ++x) {
      if (!mask[static_cast<size_t>(y) * panoW + x]) continue;
      const double longitude = x * 360.0 / (2 * panoH);
      Colour lo{255, 255, 255}, hi{0, 0, 0};
      int reaching = 0;
      for (int i = 0; i < shots; ++i) {
        if (longitude < step * i - 1 || longitude > step * i + hfov + 1) continue;
        ++reaching;
        for (int c = 0; c < 3; ++c) lo[c] = std::min(lo[c], colours[i][c]), hi[c] = std::max(hi[c], colours[i][c]);
      }
      overlapPixels += reaching > 1;
      const uint8_t* p = &band[(static_cast<size_t>(y) * panoW + x) * 3];
      for (int c = 0; c < 3; ++c) {
        const int outside = std::max(lo[c] - p[c], p[c] - hi[c]);
        if (outside > worst) worst = outside, worstX = x, worstY = y;
      }
    }
  }
  EXPECT_GT(overlapPixels, 20000);
  const uint8_t* p = &band[(static_cast<size_t>(worstY) * panoW + worstX) * 3];
  EXPECT_LE(worst, 2) << "at band row " << worstY << ", column " << worstX << " (" << worstX * 360.0 / (2 * panoH)
                      << " deg): blue " << int(p[0]) << ", green " << int(p[1]) << ", red " << int(p[2]);
}

INSTANTIATE_TEST_SUITE_P(ColourCorrection, SkySeams, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "corrected" : "plain"); });

}  // namespace
