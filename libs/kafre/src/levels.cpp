// Automatic levels: the darkest and brightest well-populated grey levels
// become black and white.
#include "kafre.h"

#include <cstddef>

extern "C" void automaticLevels(unsigned char* picture, int w, int h) {
  if (picture == nullptr || w <= 0 || h <= 0) return;
  const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);

  size_t histogram[256] = {};
  for (size_t i = 0; i < n; ++i) {
    const unsigned char* p = picture + i * 3;
    ++histogram[(p[0] + p[1] + p[2]) / 3];
  }

  // A level counts when it alone holds 0.05 % of the pixels; level 0 never does,
  // so a black border does not pin the black point.
  const double threshold = 0.0005 * static_cast<double>(n);
  int lo = -1;
  for (int level = 1; level <= 255; ++level) {
    if (static_cast<double>(histogram[level]) >= threshold) {
      lo = level;
      break;
    }
  }
  int hi = -1;
  for (int level = 255; level >= 1; --level) {
    if (static_cast<double>(histogram[level]) >= threshold) {
      hi = level;
      break;
    }
  }
  // No populated level, or a single one: there is no range to stretch, and any
  // choice would invent contrast, so the picture stays as it is.
  if (lo < 0 || hi <= lo) return;

  unsigned char table[256];
  for (int j = 0; j < 256; ++j) {
    const int v = static_cast<int>(static_cast<double>(j - lo) / static_cast<double>(hi - lo) * 255.0);
    table[j] = static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v));
  }
  for (size_t i = 0; i < n * 3; ++i) picture[i] = table[picture[i]];
}
