// Adds one fisheye picture to the panorama under construction: the fisheye
// warp, then the blend core of the ordinary photographs.
#include "blend.h"

#include <algorithm>

namespace stitcherRyn {
namespace {

using FisheyeWindowWarp = bool (*)(const unsigned char*, double, double, double, int, int, double,
                                   double, double, double, unsigned char*, int*, int*, int, int,
                                   int, int, unsigned char*, int, ProgressCallback, void*,
                                   const unsigned char*);

void blendFisheye(FisheyeWindowWarp warp, const unsigned char* source, double cx, double cy,
                  double radius, int W, int H, double lensFov, double yaw, double pitch,
                  double roll, unsigned char* panorama, unsigned char* panoramaMask, int panoW,
                  int panoH, int y0, int y1, int colourCorrection, ProgressCallback progress,
                  void* user, const unsigned char* cancel) {
  cancel = cancelOrNever(cancel);
  armBlendRelay(progress, 0, 70);
  const int sw = 2 * panoH;
  const int rows = y1 > y0 ? y1 - y0 : 0;
  std::vector<uint8_t> strip(static_cast<size_t>(sw) * rows * 3);
  std::vector<uint8_t> stripMask(static_cast<size_t>(sw) * rows);

  // At yaw 0 the lens axis lies on the strip's middle column.
  const int x0 = std::clamp(roundHalfAway((180.0 - lensFov / 2.0) * sw / 360.0), 0, sw);
  const int x1 = std::clamp(roundHalfAway((180.0 + lensFov / 2.0) * sw / 360.0), x0, sw);
  int stripW = sw, stripH = panoH;
  warp(source, cx, cy, radius, W, H, lensFov, 0.0, pitch, roll, strip.data(), &stripW, &stripH, x0,
       x1, y0, y0 + rows, stripMask.data(), 0, &blendProgressRelay, user, cancel);

  const BlendBand band{panorama, panoramaMask, panoW, rows};
  blendStripIntoBand(std::move(strip), std::move(stripMask), sw, lensFov, yaw, band,
                     flagSet(colourCorrection), progress, user, cancel);
}

}  // namespace
}  // namespace stitcherRyn

using namespace stitcherRyn;

extern "C" {

void blendOSFE_STCRyn(const unsigned char* source, double cx, double cy, double radius, int W,
                      int H, double lensFov, double yaw, double pitch, double roll,
                      unsigned char* panorama, unsigned char* panoramaMask, int panoW, int panoH,
                      int y0, int y1, int colourCorrection, ProgressCallback progress, void* user,
                      const unsigned char* cancel) {
  blendFisheye(&unwrapFEPart_STCRyn, source, cx, cy, radius, W, H, lensFov, yaw, pitch, roll,
               panorama, panoramaMask, panoW, panoH, y0, y1, colourCorrection, progress, user,
               cancel);
}

void blendOSFER_STCRyn(const unsigned char* source, double cx, double cy, double radius, int W,
                       int H, double lensFov, double yaw, double pitch, double roll,
                       unsigned char* panorama, unsigned char* panoramaMask, int panoW, int panoH,
                       int y0, int y1, int colourCorrection, ProgressCallback progress, void* user,
                       const unsigned char* cancel) {
  blendFisheye(&unwrapFERPart_STCRyn, source, cx, cy, radius, W, H, lensFov, yaw, pitch, roll,
               panorama, panoramaMask, panoW, panoH, y0, y1, colourCorrection, progress, user,
               cancel);
}

}  // extern "C"
