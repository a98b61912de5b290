// The arithmetic of the caps dialog: where the stitched band lies in the
// panorama of the whole sphere's height, the band a capped result keeps and
// its angles, and the blend of a rendered cap. Plain functions on plain
// buffers, so that they are tested without the window.
#pragma once

#include <memory>

// The panorama of the whole 180 degrees of height the band is placed in.
struct TCapsLayout {
  int fullWidth = 0;
  int fullHeight = 0;
  int top = 0;     // first row of the band; may lie above row 0 for a band tilted past the pole
  int bottom = 0;  // top + band height; may lie below the last row
};

TCapsLayout CapsLayoutFor(int width, int height, double verticalFov, double pitch);

// A black full panorama with the band copied in; rows of the band outside the
// panorama are left out.
std::unique_ptr<unsigned char[]> MakeFullPanorama(const unsigned char* band, const TCapsLayout& layout);

// The rows first ... end - 1 a result keeps, and its angles.
struct TCapsResultBand {
  int first = 0;
  int end = 0;
  double verticalFov = 0;
  double pitch = 0;
};

// With a ceiling cap the result starts at the top row, with a tripod cap it
// ends at the bottom row; otherwise at the band's own rows, kept inside the
// panorama.
TCapsResultBand CapsResultBandFor(const TCapsLayout& layout, bool ceiling, bool tripod);

// Blends a rendered cap of width x rows into `rows` rows of target starting at
// firstRow: channel = (cap * (255 - weight) + target * weight) >> 8.
void BlendCapRows(unsigned char* target, int width, int firstRow, const unsigned char* cap, const unsigned char* weight,
                  int rows);
