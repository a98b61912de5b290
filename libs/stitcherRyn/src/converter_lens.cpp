// Converter-lens fisheye: unwraps, row range and point mapping with the cubic
// radius law in place of the equidistant one.
#include "converter_lens.h"
#include "fisheye_unwrap.h"

namespace stitcherRyn {

namespace {

// Panorama size that keeps the picture's resolution along the horizon; unlike
// the equidistant size the width is not forced to twice the height.
bool converterPanoramaSize(const ConverterLensPolynomial& poly, double radius, double lensFovDeg,
                           int* panoW, int* panoH) {
  // A missing output pointer fails the size query before anything is computed or written.
  if (!panoW || !panoH) return false;
  // k is the number of pixels per unit of the law's radius r. It is chosen so that r(lensFov / 2)
  // lands on the circle's rim.
  const double k = poly.scale(radius, lensFovDeg);
  // s equals k times sqrt(pi), the side of a square with the same area as a circle of radius k.
  // Each dimension is rounded on its own. For example, s*180/lensFov = 100.4 gives height 100 and
  // width round(200.8) = 201.
  const double s = std::sqrt(kPi * k * k);
  *panoW = roundHalfAway(s * 360.0 / lensFovDeg);
  *panoH = roundHalfAway(s * 180.0 / lensFovDeg);
  return true;
}

// With no output buffer this only reports the panorama size. Otherwise it hands the cubic radius
// law to the shared fisheye window unwrap, so only rho(theta) differs from the equidistant path.
bool unwrapConverterWindow(const ConverterLensPolynomial& poly, const unsigned char* source,
                           double cx, double cy, double radius, int width, int height,
                           double lensFov, double yaw, double pitch, double roll,
                           unsigned char* output, int* panoWidth, int* panoHeight, int x0, int x1,
                           int y0, int y1, unsigned char* mask, int withAlpha,
                           ProgressCallback progress, void* user, const unsigned char* cancel) {
  // A null output turns the call into a size query. The computed size is written through panoWidth
  // and panoHeight, and no pixels are touched.
  if (!output) return converterPanoramaSize(poly, radius, lensFov, panoWidth, panoHeight);
  // When drawing, the panorama size is read from these pointers, so the caller must have filled
  // them, usually by an earlier size query.
  if (!panoWidth || !panoHeight) return false;
  const FisheyeLens lens{cx, cy, radius, width, height, lensFov};
  // Only the window [x0, x1) by [y0, y1) of the panorama is produced. withAlpha is reduced to a
  // bool by flagSet.
  return unwrapFisheyeWindow(source, lens, ConverterLensRadius(poly, radius, lensFov), yaw, pitch,
                             roll, output, *panoWidth, *panoHeight, x0, x1, y0, y1, mask,
                             flagSet(withAlpha), progress, user, cancel);
}

}  // namespace

}  // namespace stitcherRyn

using namespace stitcherRyn;

extern "C" {

// Uses the built-in kConverterLens coefficients.
bool unwrapFERPart_STCRyn(const unsigned char* source, double cx, double cy, double radius,
                          int width, int height, double lensFov, double yaw, double pitch,
                          double roll, unsigned char* output, int* panoWidth, int* panoHeight,
                          int x0, int x1, int y0, int y1, unsigned char* mask, int withAlpha,
                          ProgressCallback progress, void* user, const unsigned char* cancel) {
  return unwrapConverterWindow(kConverterLens, source, cx, cy, radius, width, height, lensFov, yaw,
                               pitch, roll, output, panoWidth, panoHeight, x0, x1, y0, y1, mask,
                               withAlpha, progress, user, cancel);
}

// c1, c2 and c3 replace the built-in coefficients for this call only.
bool unwrapFERPartParams_STCRyn(const unsigned char* source, double cx, double cy, double radius,
                                int width, int height, double lensFov, double yaw, double pitch,
                                double roll, unsigned char* output, int* panoWidth,
                                int* panoHeight, int x0, int x1, int y0, int y1,
                                unsigned char* mask, int withAlpha, double /*c0*/, double c1,
                                double c2, double c3, ProgressCallback progress, void* user,
                                const unsigned char* cancel) {
  // The constant term would move the centre of the circle off the axis; r(0) stays 0.
  return unwrapConverterWindow(ConverterLensPolynomial{c1, c2, c3}, source, cx, cy, radius, width,
                               height, lensFov, yaw, pitch, roll, output, panoWidth, panoHeight,
                               x0, x1, y0, y1, mask, withAlpha, progress, user, cancel);
}

// Both pointers must be non-null even for a size query, and they are read before the call. The
// values read only set the full window 0..w by 0..h, which the size query ignores.
bool unwrapFER_STCRyn(const unsigned char* source, double cx, double cy, double radius, int width,
                      int height, double lensFov, double yaw, double pitch, double roll,
                      unsigned char* output, int* panoWidth, int* panoHeight, unsigned char* mask,
                      int withAlpha, ProgressCallback progress, void* user,
                      const unsigned char* cancel) {
  if (!panoWidth || !panoHeight) return false;
  const int w = *panoWidth;
  const int h = *panoHeight;
  return unwrapFERPart_STCRyn(source, cx, cy, radius, width, height, lensFov, yaw, pitch, roll,
                              output, panoWidth, panoHeight, 0, w, 0, h, mask, withAlpha,
                              progress, user, cancel);
}

// The row range is always computed with kConverterLens, whatever coefficients an unwrap call used.
void getUnwrapYRangeFER_STCRyn(double cx, double cy, double radius, int width, int height,
                               double lensFov, double yaw, double pitch, double roll, int* first,
                               int* last) {
  const FisheyeLens lens{cx, cy, radius, width, height, lensFov};
  fisheyeRowRange(lens, ConverterLensRadius(kConverterLens, radius, lensFov), yaw, pitch, roll,
                  first, last);
}

// Points are mapped with kConverterLens. The trailing int is ignored.
void panoToPhotoPointsFER_STCRyn(double cx, double cy, double radius, int width, int height,
                                 double lensFov, double yaw, double pitch, double roll,
                                 const double* points, int count, double* out, int /*unused*/) {
  const FisheyeLens lens{cx, cy, radius, width, height, lensFov};
  fisheyePanoToPhoto(lens, ConverterLensRadius(kConverterLens, radius, lensFov), yaw, pitch, roll,
                     points, count, out);
}

}  // extern "C"
