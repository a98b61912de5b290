#include "imagefiles/LzwBound.h"

#include <algorithm>

namespace ryn::imagefiles {

std::uint64_t LzwMostSymbols(std::uint64_t bytes, int firstWidth, int firstFreeCode) {
  constexpr int kTableSize = 4096;
  constexpr int kWidestCode = 12;
  // Beyond this every picture under the pixel cap fits many times over, and
  // the products below stay far from overflowing.
  bytes = std::min<std::uint64_t>(bytes, std::uint64_t{1} << 48);
  std::uint64_t bits = bytes * 8;
  std::uint64_t symbols = 0;
  std::uint64_t longest = 0;
  int width = std::max(firstWidth, 1);
  for (int next = firstFreeCode; next < kTableSize; ++next) {
    if (bits < static_cast<std::uint64_t>(width)) return symbols;
    bits -= static_cast<std::uint64_t>(width);
    symbols += ++longest;
    if (next + 1 > (1 << width) && width < kWidestCode) ++width;
  }
  return symbols + bits / kWidestCode * kTableSize;
}

}  // namespace ryn::imagefiles
