/*
 * Finds the run of panorama rows that its weights cover, gives the elevation of such a band's
 * centre row, and copies a window of columns and rows of a picture into a new array.
 */
#include "core/stitching/PanoramaBand.h"

#include <algorithm>
#include <cstring>

#include "large_pages.h"

namespace ryn::stitcher {

RowBand FindCoveredBand(const unsigned char* weights, int width, int rows) {
  auto covered = [&](int y) {
    const unsigned char* row = weights + static_cast<std::size_t>(y) * width;
    return std::any_of(row, row + width, [](unsigned char w) { return w != 0; });
  };
  RowBand band{0, rows};
  bool topFound = false, bottomFound = false;
  // Counts separate covered runs; a covered row 0 starts the first run and leaves top at 0.
  int runs = rows > 0 && covered(0) ? 1 : 0;
  bool previous = runs == 1;
  for (int y = 1; y < rows; ++y) {
    const bool now = covered(y);
    if (now && !previous) {
      ++runs;
      if (!topFound) {
        band.top = y;
        topFound = true;
      }
    }
    if (!now && previous && !bottomFound) {
      band.bottom = y;
      bottomFound = true;
    }
    previous = now;
  }
  // For example, 10 rows covered at 3 to 6 give {3, 7}; all rows empty also give {0, rows}.
  if (runs > 1 || band.bottom <= band.top) return RowBand{0, rows};
  return band;
}

double BandPitch(int top, int bottom, int fullRows, int height, double vfov) {
  if (top == 0) return 90 - vfov / 2;
  if (bottom == fullRows) return -90 + vfov / 2;
  // For example, fullRows 1000, top 200, height 400, vfov 60: (500 - 200) * 60 / 400 - 30 = 15
  // degrees.
  return (fullRows * 0.5 - top) * vfov / height - vfov / 2;
}

unsigned char* CutWindow(const unsigned char* pixels, int width, int bytesPerPixel, int x0, int newWidth, int top,
                         int bottom) {
  const std::size_t rowBytes = static_cast<std::size_t>(newWidth) * bytesPerPixel;
  // A window with bottom before top gets a zero-length array and copies nothing.
  auto* out = new unsigned char[rowBytes * static_cast<std::size_t>(std::max(bottom - top, 0))];
  ryn::adviseLargePages(out, rowBytes * static_cast<std::size_t>(std::max(bottom - top, 0)));
  for (int y = top; y < bottom; ++y)
    std::memcpy(out + (y - top) * rowBytes, pixels + (static_cast<std::size_t>(y) * width + x0) * bytesPerPixel,
                rowBytes);
  return out;
}

}  // namespace ryn::stitcher
