// Adds one ordinary photograph to the panorama under construction.
#include "blend.h"
#include "rectilinear_model.h"

using namespace stitcherRyn;

extern "C" {

void blendOR_STCRyn(const unsigned char* source, int W, int H, double hfov, double yaw,
                    double pitch, double roll, unsigned char* panorama,
                    unsigned char* panoramaMask, int panoW, int panoH, int y0, int y1,
                    int colourCorrection, ProgressCallback progress, void* user,
                    const unsigned char* cancel) {
  // Only the mask needs clearing: uncovered strip pixels are never read.
  const auto warp = [&](StripWindow& strip, int* stripW, int* stripH, int x0, int x1, int from,
                        int to, const unsigned char* stop, BlendRelay* relay) {
    rectilinearWarp(source, W, H, hfov, 0.0, pitch, roll, strip.pixels.get(), strip.origin,
                    strip.width, false, *stripW, *stripH, strip.mask.get(), false, x0, x1, from, to,
                    &BlendRelay::forward, relay, stop);
  };
  blendPicture(warp, false, hfov, yaw, panorama, panoramaMask, panoW, panoH, y0, y1, colourCorrection,
               progress, user, cancel);
}

}  // extern "C"
