// Ceiling and floor caps: a flat picture looking straight up or down is turned
// into the strip of panorama rows around the pole it covers, with a
// transparency byte per pixel so the caller can paste it over the panorama.
#include "fisheye_model.h"
#include "frame.h"

#include <cmath>
#include <vector>

namespace stitcherRyn {
namespace {

constexpr double kRadPerDeg = 0.017453292519943295;

// Longitude span of the strip in radians: 2 pi for a panorama twice as wide as high.
double stripSpan(int panoW, int panoH) { return panoW * kPi / panoH; }

bool fillCap(int panoW, int panoH, const unsigned char* cap, int capW, int capH,
             double capAngleDeg, double rotation, bool bottom, bool keyColour,
             unsigned char* out, unsigned char* transparency, int W, int H,
             ProgressCallbackPercentFirst progress, void* user, const unsigned char* cancel) {
  if (W <= 0 || H <= 0) return !isCancelled(cancel);
  const double capAngle = capAngleDeg * kRadPerDeg;
  const double k = stripSpan(panoW, panoH);
  const double f = (std::sqrt(static_cast<double>(capW) * capW + static_cast<double>(capH) * capH) *
                    0.5) /
                   std::tan(capAngle);
  const double cx = capW * 0.5;
  const double cy = capH * 0.5;
  const double sigma = bottom ? 1.0 : -1.0;

  int offset = roundHalfAway((360 - rotation) * W * (1.0 / 360)) % W;
  if (offset < 0) offset += W;  // a turn below 0 degrees still lands in the table

  std::vector<double> sinAz(W), cosAz(W);
  for (int j = 0; j < W; ++j) {
    const double az = k / 2 - j * k / W;
    sinAz[j] = std::sin(az);
    cosAz[j] = std::cos(az);
  }

  const size_t capPixels = static_cast<size_t>(capW > 0 ? capW : 0) * (capH > 0 ? capH : 0);
  std::vector<unsigned char> key(capPixels, 0);
  if (keyColour && capPixels > 0) {
    const unsigned char* first = cap;
    for (size_t i = 0; i < capPixels; ++i) {
      const unsigned char* p = cap + i * 3;
      if (p[0] == first[0] && p[1] == first[1] && p[2] == first[2]) key[i] = 255;
    }
  }

  const double maxX = capW - 1;
  const double maxY = capH - 1;
  const double firstLat = bottom ? capAngle - kPi / 2 : kPi / 2;
  for (int r = 0; r < H; ++r) {
    if (isCancelled(cancel)) break;
    const double lat = firstLat - (r + 0.5) * capAngle / H;
    const double rho = f / std::tan(lat);
    const double signedRho = sigma * rho;
    unsigned char* row = out + static_cast<size_t>(r) * W * 3;
    unsigned char* alpha = transparency + static_cast<size_t>(r) * W;
    for (int j = 0; j < W; ++j) {
      int turned = j + offset;
      if (turned >= W) turned -= W;
      const double x = signedRho * sinAz[turned] + cx;
      const double y = rho * cosAz[turned] + cy;
      unsigned char* px = row + static_cast<size_t>(j) * 3;
      if (x > 0 && x < maxX && y > 0 && y < maxY) {
        sampleBilinear1024(cap, capW, x, y, px);
        // Sampled like the pixel, so the cut-out's edge follows the picture's.
        sampleBilinear1024<1>(key.data(), capW, x, y, &alpha[j]);
      } else {
        px[0] = px[1] = px[2] = 0;
        alpha[j] = 255;
      }
    }
    // A strip of one row has no span to divide by: it is complete at once.
    if (progress) progress(H > 1 ? static_cast<int>(100L * r / (H - 1)) : 100, user);
  }
  return !isCancelled(cancel);
}

}  // namespace
}  // namespace stitcherRyn

using namespace stitcherRyn;

extern "C" {

bool createCap_STCRyn(int panoramaWidth, int panoramaHeight, const unsigned char* cap,
                      int capWidth, int capHeight, double capAngle, double rotation, int bottom,
                      int keyColour, unsigned char* output, unsigned char* transparency,
                      int* stripWidth, int* stripHeight, ProgressCallbackPercentFirst progress,
                      void* user, const unsigned char* cancel) {
  if (!output) {
    if (stripWidth) *stripWidth = panoramaWidth;
    if (stripHeight) {
      const double k = stripSpan(panoramaWidth, panoramaHeight);
      *stripHeight = truncToInt(panoramaWidth * (capAngle * kRadPerDeg) / k);
    }
    return true;
  }
  if (!stripWidth || !stripHeight || !transparency) return false;
  return fillCap(panoramaWidth, panoramaHeight, cap, capWidth, capHeight, capAngle, rotation,
                 flagSet(bottom), flagSet(keyColour), output, transparency, *stripWidth,
                 *stripHeight, progress, user, cancelOrNever(cancel));
}

}  // extern "C"
