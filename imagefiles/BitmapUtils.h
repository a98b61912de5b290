// Quarter turns, mirrors, sharpening and colour correction of pictures, both
// as bitmaps for the windows and as packed pixel buffers for the projects.
//
// Buffers are packed rows of 3 bytes per pixel, top row first; no function
// here reorders the bytes of a pixel. A turn is a number of clockwise quarter
// turns: one turn moves the top-left pixel to the top-right corner. Buffers a
// function allocates are freed with delete[], bitmaps with delete.
#pragma once

class TBitmap;

namespace ryn::imagefiles {

// A new 24-bit bitmap turned by `turns` clockwise quarter turns; a negative
// count gives an empty bitmap.
TBitmap* RotateBitmap(TBitmap* bitmap, int turns);
// A new 24-bit bitmap mirrored left to right.
TBitmap* MirrorBitmap(TBitmap* bitmap);

// Turns the picture, then mirrors the turned picture (horizontally: columns
// read right to left; vertically: rows read bottom to top). The result is
// height × width for an odd turn, width × height otherwise; both sizes go to
// the outputs that are given. `target` must not be `source`; null allocates.
unsigned char* RotateFlipRGB(const unsigned char* source, int width, int height, int turns, bool mirrorHorizontal,
                             bool mirrorVertical, int* newWidth, int* newHeight, unsigned char* target);

// Steepens horizontal edges: where a byte's right neighbour (same colour)
// differs by more than threshold × 127.5, the byte moves away from it by
// amount × the difference. The last pixel of every row stays. `target` may
// be `source`; null allocates.
unsigned char* SharpenRGB(const unsigned char* source, int width, int height, double amount, double threshold,
                          unsigned char* target);

// Colour correction with seven parameters from 0 to 1, 0.5 meaning no change.
// Mind the order: gamma before saturation, so a picture's parameters 0 to 6
// (contrast, brightness, saturation, gamma, red, green, blue) go in as
// 0, 1, 3, 2, 4, 5, 6. `target` may be `source`; null allocates.
unsigned char* AdjustColorsRGB(const unsigned char* source, int width, int height, double contrast,
                               double brightness, double gamma, double saturation, double red, double green,
                               double blue, unsigned char* target);

}  // namespace ryn::imagefiles
