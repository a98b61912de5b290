/*
 * Renders views of panoramas whose pixels encode their own column or row, decodes each view pixel
 * back to the panorama position it shows, and compares that with expectedPosition, which traces
 * the pixel's ray from the camera's axes on its own. The cases cover the centre pixel, a grid over
 * many orientations, a pitched partial picture with black outside it, the seam of a full turn, the
 * caching Renderer against the pure renderView, and the output stride.
 */
#include "viewer/render.h"

#include "position_panorama.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using panoryn::Panorama;
using panoryn::ViewSpec;
using vtest::Axis;

constexpr double kRenderPi = 3.14159265358979323846;
double rad(double d) { return d * kRenderPi / 180; }
double deg(double r) { return r * 180 / kRenderPi; }

Panorama makePanorama(const vtest::BgrPicture& p, double hfov, double vfov, double pitch, bool full) {
  return Panorama::fromBgr(p.bgr.data(), p.width, p.height, hfov, vfov, pitch, full);
}

std::vector<std::uint32_t> render(const Panorama& pano, const ViewSpec& view) {
  // Prefilled with a value no check accepts, so a pixel the renderer leaves unwritten fails rather
  // than passing as black.
  std::vector<std::uint32_t> out(static_cast<size_t>(view.width) * view.height, 0x12345678u);
  // The last argument is the row pitch in pixels, which RowsOfTheOutputHonourTheStride sets wider
  // than the view.
  panoryn::renderView(pano, view, out.data(), view.width);
  return out;
}

ViewSpec viewOf(int w, int h, double yaw, double pitch, double vfov) {
  ViewSpec v;
  v.width = w;
  v.height = h;
  v.yaw = yaw;
  v.pitch = pitch;
  v.vfov = vfov;
  return v;
}

// Where the ray through the middle of window pixel (i, j) meets the panorama,
// worked out from the camera's own axes rather than the renderer's formulas.
struct Expected {
  double column;
  double row;
};
// Column: the panorama's middle column, W/2 - 0.5, lies at longitude 0, with W/hfov pixels per
// degree; for W = 1024 and 360 degrees, longitude 90 gives 511.5 + 256 = 767.5. Row: the picture's
// top edge lies at pitch + vfov/2, going down H/vfov pixels per degree, less half a pixel for
// pixel centres.
Expected expectedPosition(const ViewSpec& v, int panoW, int panoH, double panoHfov, double panoVfov,
                          double panoPitch, double i, double j) {
  const double y0 = rad(v.yaw);
  const double p0 = rad(v.pitch);
  const double fwd[3] = {std::cos(p0) * std::sin(y0), std::sin(p0), std::cos(p0) * std::cos(y0)};
  const double right[3] = {std::cos(y0), 0, -std::sin(y0)};
  const double up[3] = {-std::sin(p0) * std::sin(y0), std::cos(p0), -std::sin(p0) * std::cos(y0)};
  // Offsets of the pixel's centre from the window's centre; y is flipped because j counts
  // downwards.
  const double x = i + 0.5 - v.width / 2.0;
  const double y = v.height / 2.0 - j - 0.5;
  // Focal length in window pixels: for h = 120 and vfov = 90 it is 60 / tan 45 = 60.
  const double f = v.height / 2.0 / std::tan(rad(v.vfov / 2));
  double d[3];
  for (int k = 0; k < 3; ++k) d[k] = x * right[k] + y * up[k] + f * fwd[k];
  const double lon = deg(std::atan2(d[0], d[2]));
  const double lat = deg(std::asin(d[1] / std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2])));
  double column = panoW / 2.0 - 0.5 + lon * panoW / panoHfov;
  // A full turn wraps negative columns into the picture: longitude -180 gives -0.5, which becomes
  // 1023.5 for W = 1024.
  if (panoHfov == 360) column = std::fmod(column + panoW, panoW);
  // For pitch -20, vfov 60 and H = 300: latitude 10 gives -0.5 (the top edge), latitude -50 gives
  // 299.5 (the bottom edge).
  const double row = (panoPitch + panoVfov / 2 - lat) * panoH / panoVfov - 0.5;
  return {column, row};
}

TEST(PanoramaRender, CentrePixelShowsThePanoramasCentre) {
  // A 4000 x 2000 panorama, grey but for its middle 2 x 2 pixels.
  const int W = 4000;
  const int H = 2000;
  // Grey 90 is 0x5A in each channel, the value the neighbours of the centre must show.
  std::vector<unsigned char> bgr(static_cast<size_t>(W) * H * 3, 90);
  for (int y = H / 2 - 1; y <= H / 2; ++y) {
    for (int x = W / 2 - 1; x <= W / 2; ++x) {
      unsigned char* p = bgr.data() + (static_cast<size_t>(y) * W + x) * 3;
      p[0] = 0;
      p[1] = 0;
      // Bytes are blue, green, red, so this pure red comes out as 0xFFFF0000 in the view's
      // 0xFFRRGGBB pixels.
      p[2] = 255;
    }
  }
  const Panorama pano = Panorama::fromBgr(bgr.data(), W, H, 360, 180, 0, true);
  // With odd window sizes pixel (512, 384) is centred on the view axis, which expectedPosition
  // puts at column 1999.5, row 999.5, exactly between the four red pixels, so bilinear sampling
  // still gives pure red.
  const ViewSpec view = viewOf(1025, 769, 0, 0, 73.74);
  const auto out = render(pano, view);
  const std::uint32_t centre = out[384 * 1025 + 512];
  EXPECT_EQ(centre, 0xFFFF0000u) << std::hex << centre;
  // Two window pixels away the view already shows the grey around it.
  for (auto [i, j] : {std::pair{510, 384}, {514, 384}, {512, 382}, {512, 386}}) {
    EXPECT_EQ(out[j * 1025 + i], 0xFF5A5A5Au) << i << "," << j;
  }
}

TEST(PanoramaRender, EveryViewPixelShowsWhereItsRayMeetsThePanorama) {
  const int W = 1024;
  const int H = 512;
  const auto cols = vtest::positionPanorama(W, H, Axis::Column);
  const auto rows = vtest::positionPanorama(W, H, Axis::Row);
  struct Case {
    double yaw, pitch, vfov;
  } cases[] = {
      {0, 0, 60}, {90, 0, 60}, {-135, 20, 75}, {30, 45, 90}, {-60, -70, 40}, {170, 10, 100},
  };
  const int w = 160;
  const int h = 120;
  for (const Case& c : cases) {
    const ViewSpec view = viewOf(w, h, c.yaw, c.pitch, c.vfov);
    // Each position picture encodes one coordinate, so the same view is rendered once for columns
    // and once for rows.
    const auto outC = render(makePanorama(cols, 360, 180, 0, true), view);
    const auto outR = render(makePanorama(rows, 360, 180, 0, true), view);
    int checked = 0;
    // Every 7th row and 9th column: 18 x 18 = 324 sample points per case before the seam and pole
    // skips.
    for (int j = 0; j < h; j += 7) {
      for (int i = 0; i < w; i += 9) {
        const Expected e = expectedPosition(view, W, H, 360, 180, 0, i, j);
        // Near the seam or the poles the encoding itself is blended with the
        // far side; the seam has its own test.
        if (e.column < 1 || e.column > W - 2 || e.row < 1 || e.row > H - 2) continue;
        const double col = vtest::decodePosition(outC[j * w + i], W);
        const double row = vtest::decodePosition(outR[j * w + i], H);
        EXPECT_NEAR(col, e.column, 0.75) << "yaw " << c.yaw << " pitch " << c.pitch << " at " << i << "," << j;
        EXPECT_NEAR(row, e.row, 0.75) << "yaw " << c.yaw << " pitch " << c.pitch << " at " << i << "," << j;
        ++checked;
      }
    }
    // Guards against the skips leaving almost nothing checked in a case.
    EXPECT_GT(checked, 200);
  }
}

TEST(PanoramaRender, PicturePitchAndPartialFieldOfViewPlaceThePicture) {
  // A 120 x 60 degree picture whose middle row lies 20 degrees below the horizon.
  const int W = 600;
  const int H = 300;
  const auto cols = vtest::positionPanorama(W, H, Axis::Column);
  const auto rows = vtest::positionPanorama(W, H, Axis::Row);
  const ViewSpec view = viewOf(200, 150, 40, -10, 50);
  const auto outC = render(makePanorama(cols, 120, 60, -20, false), view);
  const auto outR = render(makePanorama(rows, 120, 60, -20, false), view);
  for (int j = 0; j < 150; j += 10) {
    for (int i = 0; i < 200; i += 10) {
      const Expected e = expectedPosition(view, W, H, 120, 60, -20, i, j);
      const double col = vtest::decodePosition(outC[j * 200 + i], W);
      const double row = vtest::decodePosition(outR[j * 200 + i], H);
      // Points within a pixel of an edge, where the picture blends with black, are checked in
      // neither branch.
      const bool clearlyInside = e.column > 1 && e.column < W - 2 && e.row > 1 && e.row < H - 2;
      // The picture's edges lie at -0.5 and W - 0.5 (or H - 0.5); these bounds are one pixel
      // beyond them.
      const bool clearlyOutside = e.column < -1.5 || e.column > W + 0.5 || e.row < -1.5 || e.row > H + 0.5;
      if (clearlyInside) {
        EXPECT_NEAR(col, e.column, 0.75) << i << "," << j;
        EXPECT_NEAR(row, e.row, 0.75) << i << "," << j;
      } else if (clearlyOutside) {
        // Outside the picture the view is opaque black, a colour no position picture encodes.
        EXPECT_EQ(outC[j * 200 + i], 0xFF000000u) << i << "," << j;
      }
    }
  }
  // The view reaches past the picture's top (at -20 + 30 = 10 degrees) and its right edge.
  EXPECT_EQ(outC[0], 0xFF000000u);
  // The middle row's last pixel looks past the picture's right edge at 60 degrees yaw.
  EXPECT_EQ(outC[75 * 200 + 199], 0xFF000000u);
}

TEST(PanoramaRender, FullPanoramaWrapsAcrossItsSeamWithoutAGap) {
  const int W = 1024;
  const int H = 512;
  const auto cols = vtest::positionPanorama(W, H, Axis::Column);
  const Panorama pano = makePanorama(cols, 360, 180, 0, true);
  // 180, -180 and 540 all look straight at the seam, so yaw beyond a turn must be reduced; -179.9
  // lies just off it.
  for (double yaw : {180.0, -180.0, 540.0, -179.9}) {
    const auto out = render(pano, viewOf(101, 41, yaw, 0, 30));
    for (int i = 0; i < 101; ++i) {
      // A single black pixel in the middle row would be a gap at the seam.
      ASSERT_NE(out[20 * 101 + i], 0xFF000000u) << "yaw " << yaw << " column " << i;
    }
    // Left of the middle the view shows the panorama's right end, right of it the left end.
    for (int i : {5, 30, 45, 55, 70, 95}) {
      // expectedPosition wraps its column, so left of the middle it expects values near W and
      // right of it values near 0.
      const Expected e = expectedPosition(viewOf(101, 41, yaw, 0, 30), W, H, 360, 180, 0, i, 20);
      EXPECT_NEAR(vtest::decodePosition(out[20 * 101 + i], W), e.column, 0.75) << "yaw " << yaw << " column " << i;
    }
  }
}

// Each step changes one thing from the step before, so a table kept across a change it depends on
// would show up as a mismatch with renderView.
TEST(PanoramaRender, RendererReusingItsTableDrawsWhatThePureFunctionDraws) {
  const auto pic = vtest::positionPanorama(800, 400, Axis::Column);
  const Panorama full = makePanorama(pic, 360, 180, 0, true);
  const Panorama partial = makePanorama(pic, 200, 100, 5, false);
  panoryn::Renderer renderer;
  // Yaw-only steps reuse the table; pitch, field of view, size and picture changes must not.
  const struct Step {
    const Panorama* pano;
    ViewSpec view;
  } steps[] = {
      {&full, viewOf(64, 48, 0, 0, 60)},      {&full, viewOf(64, 48, 13.7, 0, 60)},
      {&full, viewOf(64, 48, -170, 0, 60)},   {&full, viewOf(64, 48, -170, 12.5, 60)},
      {&full, viewOf(64, 48, -170, 12.5, 45)}, {&full, viewOf(80, 48, -170, 12.5, 45)},
      {&partial, viewOf(80, 48, -170, 12.5, 45)}, {&partial, viewOf(80, 48, 20, 12.5, 45)},
  };
  for (const Step& s : steps) {
    std::vector<std::uint32_t> cached(static_cast<size_t>(s.view.width) * s.view.height);
    renderer.render(*s.pano, s.view, cached.data(), s.view.width);
    EXPECT_EQ(cached, render(*s.pano, s.view)) << "yaw " << s.view.yaw << " pitch " << s.view.pitch;
  }
}

TEST(PanoramaRender, RowsOfTheOutputHonourTheStride) {
  const auto pic = vtest::positionPanorama(256, 128, Axis::Column);
  const Panorama pano = makePanorama(pic, 360, 180, 0, true);
  const ViewSpec view = viewOf(10, 4, 0, 0, 40);
  // Rows of 16 pixels of which the 10-pixel view fills the first 10; columns 10 to 15 must keep
  // the sentinel.
  std::vector<std::uint32_t> wide(16 * 4, 0xDEADBEEFu);
  panoryn::renderView(pano, view, wide.data(), 16);
  const auto tight = render(pano, view);
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 16; ++i) {
      if (i < 10) {
        EXPECT_EQ(wide[j * 16 + i], tight[j * 10 + i]);
      } else {
        EXPECT_EQ(wide[j * 16 + i], 0xDEADBEEFu);
      }
    }
  }
}

}  // namespace
