// Grey values of the matching library: 0.6 x the second + 0.15 x the first +
// 0.25 x the third colour byte, evaluated in that order in extended precision
// and truncated. The double nearest 0.6 lies just below it, and with the full
// 64-bit mantissa that shortfall survives the sum, so colours such as green 5
// give 2, not the 3 a plain double rounds to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kafre {

// The definition, in the x87 extended format. first, second and third are
// the colour bytes in buffer order (blue, green, red for the projection
// library's pictures).
inline unsigned char greyOfExtended(unsigned char first, unsigned char second,
                                    unsigned char third) {
  const long double v = static_cast<long double>(0.6) * second +
                        static_cast<long double>(0.15) * first +
                        static_cast<long double>(0.25) * third;
  return static_cast<unsigned char>(static_cast<int>(v));
}

// The same bytes in integer arithmetic, several times faster than the x87
// unit. The double 0.6 is M / 2^53 and the double 0.15 is exactly a quarter of
// it, M / 2^55, so the first two terms add up to M (4 second + first) / 2^55,
// which needs at most 64 significant bits and is exact in extended precision.
// Adding third / 4 = third 2^53 / 2^55 gives an integer N over 2^55 that may
// need 65 bits; extended precision then rounds it to 64 bits, to even on a tie.
inline unsigned char greyOf(unsigned char first, unsigned char second, unsigned char third) {
  constexpr unsigned __int128 kM = 0x13333333333333u;  // 0.6 = kM / 2^53
  unsigned __int128 n = kM * (4u * second + first) + (static_cast<unsigned __int128>(third) << 53);
  if (n >> 64) {
    const unsigned __int128 half = n >> 1;
    const bool up = (n & 1) != 0 && (half & 1) != 0;  // a tie goes to the even neighbour
    n = (half + (up ? 1 : 0)) << 1;
  }
  return static_cast<unsigned char>(static_cast<uint64_t>(n >> 55));
}

// One grey byte per pixel from pixels of bytesPerPixel (3, or 4 with the
// coverage byte first, which is skipped).
std::vector<unsigned char> toGrey(const unsigned char* picture, int w, int h, int bytesPerPixel);

// The grey bytes a picture is worked on: a converted copy for 3 or 4 bytes per
// pixel, the caller's buffer itself for 1. Moving keeps the copy where the
// pointer leads; a copy of the object would not, so there is none.
class GreyPicture {
 public:
  GreyPicture(const unsigned char* picture, int w, int h, int bytesPerPixel)
      : grey_(picture) {
    if (bytesPerPixel != 1) {
      own_ = toGrey(picture, w, h, bytesPerPixel);
      grey_ = own_.data();
    }
  }
  GreyPicture(GreyPicture&&) noexcept = default;
  GreyPicture& operator=(GreyPicture&&) noexcept = default;
  GreyPicture(const GreyPicture&) = delete;
  GreyPicture& operator=(const GreyPicture&) = delete;

  const unsigned char* data() const { return grey_; }

 private:
  std::vector<unsigned char> own_;
  const unsigned char* grey_;
};

}  // namespace kafre
