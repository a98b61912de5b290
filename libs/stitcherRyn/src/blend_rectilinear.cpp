// Adds one ordinary photograph to the panorama under construction.
#include "blend.h"

#include <algorithm>

using namespace stitcherRyn;

extern "C" {

void blendOR_STCRyn(const unsigned char* source, int W, int H, double hfov, double yaw,
                    double pitch, double roll, unsigned char* panorama,
                    unsigned char* panoramaMask, int panoW, int panoH, int y0, int y1,
                    int colourCorrection, ProgressCallback progress, void* user,
                    const unsigned char* cancel) {
  cancel = cancelOrNever(cancel);
  const int sw = 2 * panoH;
  const int rows = y1 > y0 ? y1 - y0 : 0;
  std::vector<uint8_t> strip(static_cast<size_t>(sw) * rows * 3);
  std::vector<uint8_t> stripMask(static_cast<size_t>(sw) * rows);

  // The warp takes the first 70 % of the blend's progress.
  armBlendRelay(progress, 0, 70);
  const int x0 = std::clamp(roundHalfAway((180.0 - hfov / 2.0) * sw / 360.0), 0, sw);
  const int x1 = std::clamp(roundHalfAway((180.0 + hfov / 2.0) * sw / 360.0), x0, sw);
  int stripW = sw, stripH = panoH;
  unwrapORPart_STCRyn(source, W, H, hfov, 0.0, pitch, roll, strip.data(), &stripW, &stripH,
                      stripMask.data(), 0, x0, x1, y0, y0 + rows, &blendProgressRelay, user,
                      cancel);

  const BlendBand band{panorama, panoramaMask, panoW, rows};
  blendStripIntoBand(std::move(strip), std::move(stripMask), sw, hfov, yaw, band,
                     flagSet(colourCorrection), progress, user, cancel);
}

}  // extern "C"
