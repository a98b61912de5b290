// The rows of a blended panorama that its pictures cover, and the cut of a
// panorama to a window of its columns and rows.
#pragma once

#include <vector>

namespace ryn::stitcher {

struct RowBand {
  int top;     // first row of the band
  int bottom;  // row after its last row
};

// The run of rows holding a covered weight, found as the row where coverage
// starts after an empty row and the row where it ends after a covered one;
// rows touching the frame's top or bottom keep the frame's edge. Coverage
// broken into several runs keeps all rows, so nothing covered is dropped
// and the band never comes out empty or upside down.
RowBand FindCoveredBand(const unsigned char* weights, int width, int rows);

// Elevation of the band's centre row in degrees (up positive): a band that
// touches the zenith or the nadir is placed against it. top and bottom are
// rows of the full panorama of fullRows rows; height is the band's height.
double BandPitch(int top, int bottom, int fullRows, int height, double vfov);

// Columns [x0, x0 + newWidth) and rows [top, bottom) of a width-wide picture
// of `bytesPerPixel` bytes, as a new array (delete[]).
unsigned char* CutWindow(const unsigned char* pixels, int width, int bytesPerPixel, int x0, int newWidth, int top,
                         int bottom);

}  // namespace ryn::stitcher
