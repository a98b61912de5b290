/*
 * Converts a 3- or 4-byte picture to one grey byte per pixel.
 */
#include "kafre_grey.h"

namespace kafre {

std::vector<unsigned char> toGrey(const unsigned char* picture, int w, int h, int bytesPerPixel) {
  const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  std::vector<unsigned char> grey(n);
  // Skipping the 4-byte form's coverage byte leaves colour[0..2] on the colours.
  const unsigned char* colour = picture + (bytesPerPixel == 4 ? 1 : 0);
  for (size_t i = 0; i < n; ++i, colour += bytesPerPixel) {
    grey[i] = greyOf(colour[0], colour[1], colour[2]);
  }
  return grey;
}

}  // namespace kafre
