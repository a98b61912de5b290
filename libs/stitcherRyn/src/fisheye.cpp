// Equidistant fisheye: unwraps, row range and point mapping.
#include "fisheye_unwrap.h"

namespace stitcherRyn {

// Panorama size that keeps the picture's resolution along the horizon.
bool fisheyePanoramaSize(double radius, double lensFovDeg, int* panoW, int* panoH) {
  if (!panoW || !panoH) return false;
  // k is the image radius a 90-degree ray would have under the equidistant law, which is radius
  // scaled by 90 / (lensFov / 2).
  const double k = radius * 180.0 / lensFovDeg;
  // The area-equivalent side k*sqrt(pi) is scaled to a half turn. For example, radius 1000 at
  // lensFov 180 gives k = 1000 and n = round(1772.45) = 1772.
  const int n = roundHalfAway(std::sqrt(kPi * k * k) * 180.0 / lensFovDeg);
  // The height is n enlarged by 1.2 and truncated, and the width is exactly twice it. Continuing
  // the example, 2126.4 becomes 2126 and the width is 4252.
  const int h = truncToInt(1.2 * n);
  *panoH = h;
  *panoW = 2 * h;
  return true;
}

}  // namespace stitcherRyn

using namespace stitcherRyn;

extern "C" {

bool unwrapFEPart_STCRyn(const unsigned char* source, double cx, double cy, double radius,
                         int width, int height, double lensFov, double yaw, double pitch,
                         double roll, unsigned char* output, int* panoWidth, int* panoHeight,
                         int x0, int x1, int y0, int y1, unsigned char* mask, int withAlpha,
                         ProgressCallback progress, void* user, const unsigned char* cancel) {
  // A null output makes the call a size query and writes only the two sizes.
  if (!output) return fisheyePanoramaSize(radius, lensFov, panoWidth, panoHeight);
  // When drawing, the panorama size is taken from the pointers.
  if (!panoWidth || !panoHeight) return false;
  const FisheyeLens lens{cx, cy, radius, width, height, lensFov};
  return unwrapFisheyeWindow(source, lens, EquidistantRadius(radius, lensFov), yaw, pitch, roll,
                             output, *panoWidth, *panoHeight, x0, x1, y0, y1, mask,
                             flagSet(withAlpha), progress, user, cancel);
}

// Both pointers must be non-null even when output is null, because they are read first to set the
// full window 0..w by 0..h.
bool unwrapFE_STCRyn(const unsigned char* source, double cx, double cy, double radius, int width,
                     int height, double lensFov, double yaw, double pitch, double roll,
                     unsigned char* output, int* panoWidth, int* panoHeight, unsigned char* mask,
                     int withAlpha, ProgressCallback progress, void* user,
                     const unsigned char* cancel) {
  if (!panoWidth || !panoHeight) return false;
  const int w = *panoWidth;
  const int h = *panoHeight;
  return unwrapFEPart_STCRyn(source, cx, cy, radius, width, height, lensFov, yaw, pitch, roll,
                             output, panoWidth, panoHeight, 0, w, 0, h, mask, withAlpha, progress,
                             user, cancel);
}

void getUnwrapYRangeFE_STCRyn(double cx, double cy, double radius, int width, int height,
                              double lensFov, double yaw, double pitch, double roll, int* first,
                              int* last) {
  const FisheyeLens lens{cx, cy, radius, width, height, lensFov};
  // The returned first and last rows are computed with the same equidistant law the unwrap uses,
  // so windows chosen from them match its output.
  fisheyeRowRange(lens, EquidistantRadius(radius, lensFov), yaw, pitch, roll, first, last);
}

void panoToPhotoPoints_STCRyn(double cx, double cy, double radius, int width, int height,
                              double lensFov, double yaw, double pitch, double roll,
                              const double* points, int count, double* out, int /*unused*/) {
  const FisheyeLens lens{cx, cy, radius, width, height, lensFov};
  // The trailing int argument is ignored.
  fisheyePanoToPhoto(lens, EquidistantRadius(radius, lensFov), yaw, pitch, roll, points, count,
                     out);
}

}  // extern "C"
