// Adds one fisheye picture to the panorama under construction: the fisheye
// warp, then the blend core of the ordinary photographs.
#include "blend.h"

namespace stitcherRyn {
namespace {

using FisheyeWindowWarp = bool (*)(const unsigned char*, double, double, double, int, int, double,
                                   double, double, double, unsigned char*, int*, int*, int, int,
                                   int, int, unsigned char*, int, ProgressCallback, void*,
                                   const unsigned char*);

// Binds one fisheye unwrap into the strip-warp callback that blendPicture drives. The yaw never
// reaches the unwrap: it goes to blendPicture only, while every strip is warped with 0.0 in the
// unwrap's yaw slot. The caller's progress callback and user pointer also go to blendPicture;
// strip progress flows through BlendRelay::forward instead.
void blendFisheye(FisheyeWindowWarp unwrapPart, const unsigned char* source, double cx, double cy,
                  double radius, int W, int H, double lensFov, double yaw, double pitch,
                  double roll, unsigned char* panorama, unsigned char* panoramaMask, int panoW,
                  int panoH, int y0, int y1, int colourCorrection, ProgressCallback progress,
                  void* user, const unsigned char* cancel) {
  // The lambda captures by reference, so it can only be called while blendFisheye is still
  // running.
  const auto warp = [&](StripWindow& strip, int* stripW, int* stripH, int x0, int x1, int from,
                        int to, const unsigned char* stop, BlendRelay* relay) {
    // Pitch and roll pass straight through. The stop pointer and relay come from blendPicture per
    // strip, not from this function's cancel and user arguments.
    unwrapPart(source, cx, cy, radius, W, H, lensFov, 0.0, pitch, roll, strip.pixels.get(), stripW,
               stripH, x0, x1, from, to, strip.mask.get(), 0, &BlendRelay::forward, relay, stop);
  };
  blendPicture(warp, true, lensFov, yaw, panorama, panoramaMask, panoW, panoH, y0, y1, colourCorrection,
               progress, user, cancel);
}

}  // namespace
}  // namespace stitcherRyn

using namespace stitcherRyn;

extern "C" {

// Differs from blendOSFER_STCRyn only in the strip unwrap it hands to blendFisheye, which is
// unwrapFEPart_STCRyn here.
void blendOSFE_STCRyn(const unsigned char* source, double cx, double cy, double radius, int W,
                      int H, double lensFov, double yaw, double pitch, double roll,
                      unsigned char* panorama, unsigned char* panoramaMask, int panoW, int panoH,
                      int y0, int y1, int colourCorrection, ProgressCallback progress, void* user,
                      const unsigned char* cancel) {
  blendFisheye(&unwrapFEPart_STCRyn, source, cx, cy, radius, W, H, lensFov, yaw, pitch, roll,
               panorama, panoramaMask, panoW, panoH, y0, y1, colourCorrection, progress, user,
               cancel);
}

// Same as blendOSFE_STCRyn, but each strip is warped by unwrapFERPart_STCRyn.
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
