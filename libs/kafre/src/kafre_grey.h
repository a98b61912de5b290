// Grey values of the matching library. The weights are evaluated in extended
// precision: the double nearest 0.6 lies just below it, and with the full
// 64-bit mantissa that shortfall survives the sum, so colours such as green 5
// give 2, not the 3 a plain double rounds to.
#pragma once

#include <cstddef>
#include <vector>

namespace kafre {

// first, second and third are the colour bytes in buffer order (blue, green,
// red for the projection library's pictures).
inline unsigned char greyOf(unsigned char first, unsigned char second, unsigned char third) {
  const long double v = static_cast<long double>(0.6) * second +
                        static_cast<long double>(0.15) * first +
                        static_cast<long double>(0.25) * third;
  return static_cast<unsigned char>(static_cast<int>(v));
}

// One grey byte per pixel from pixels of bytesPerPixel (3, or 4 with the
// coverage byte first, which is skipped).
std::vector<unsigned char> toGrey(const unsigned char* picture, int w, int h, int bytesPerPixel);

}  // namespace kafre
