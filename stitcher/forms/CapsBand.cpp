/*
 * Places a stitched band of known vertical field and pitch inside a panorama covering the full 180
 * degrees of height, copies it into a black full-height buffer, and works out which rows a capped
 * result keeps and the angles of those rows. It also blends a rendered cap into the picture. All
 * buffers are packed 3 bytes a pixel.
 */
#include "CapsBand.h"

#include <algorithm>
#include <cmath>
#include <cstring>

TCapsLayout CapsLayoutFor(int width, int height, double verticalFov, double pitch) {
  TCapsLayout l;
  l.fullWidth = width;
  // Rows per degree stay those of the band. For example, 1000 rows over 90 degrees give a full
  // height of 2000 rows, and a pitch of 0 then puts the top edge at (90 - 45) * 2000 / 180 = row
  // 500.
  l.fullHeight = static_cast<int>(std::trunc(height * 180.0 / verticalFov + 0.5));
  l.top = static_cast<int>(std::trunc((90.0 - (verticalFov * 0.5 + pitch)) * l.fullHeight / 180.0 + 0.5));
  l.bottom = l.top + height;
  return l;
}

std::unique_ptr<unsigned char[]> MakeFullPanorama(const unsigned char* band, const TCapsLayout& l) {
  const size_t rowBytes = static_cast<size_t>(l.fullWidth) * 3;
  std::unique_ptr<unsigned char[]> full(new unsigned char[rowBytes * l.fullHeight]());
  // A band whose pitch and field put it partly beyond a pole would otherwise
  // be written outside the buffer.
  const int first = std::max(l.top, 0);
  const int end = std::min(l.bottom, l.fullHeight);
  for (int y = first; y < end; ++y) std::memcpy(full.get() + y * rowBytes, band + (y - l.top) * rowBytes, rowBytes);
  return full;
}

TCapsResultBand CapsResultBandFor(const TCapsLayout& l, bool ceiling, bool tripod) {
  TCapsResultBand r;
  // Both edges are clamped, so a band running past a pole yields a result inside the panorama.
  r.first = ceiling ? 0 : std::clamp(l.top, 0, l.fullHeight);
  r.end = tripod ? l.fullHeight : std::clamp(l.bottom, r.first, l.fullHeight);
  // For example, first 0 and end 1500 of 2000 rows give 135 degrees, with the centre at 90 - 1500
  // * 90 / 2000 = 22.5 degrees.
  r.verticalFov = (r.end - r.first) * 180.0 / l.fullHeight;
  r.pitch = 90.0 - (r.end + r.first) * 90.0 / l.fullHeight;
  return r;
}

void BlendCapRows(unsigned char* target, int width, int firstRow, const unsigned char* cap, const unsigned char* weight,
                  int rows) {
  unsigned char* t = target + static_cast<size_t>(firstRow) * width * 3;
  const size_t pixels = static_cast<size_t>(rows) * width;
  for (size_t i = 0; i < pixels; ++i) {
    // A higher weight keeps more of the target, and a lower one takes more of the cap.
    const int w = weight[i];
    for (int c = 0; c < 3; ++c) t[i * 3 + c] = static_cast<unsigned char>((cap[i * 3 + c] * (255 - w) + t[i * 3 + c] * w) >> 8);
  }
}
