// The 54 bytes that open an uncompressed 24-bit BMP file whose rows run
// bottom-up, each padded to four bytes: what the saved pictures and the
// working copies both start with.
#pragma once

#include <array>
#include <cstdint>

namespace ryn::imagefiles {

// Bytes of one padded row of `width` pixels.
inline std::uint64_t BmpRowBytes(int width) { return (static_cast<std::uint64_t>(width > 0 ? width : 0) * 3 + 3) / 4 * 4; }

// The file's header for `width` x `height` pixels; `imageBytesField` goes in
// the pixel data's size, which an uncompressed file may leave 0. The caller
// has checked that the file's size fits 32 bits.
inline std::array<std::uint8_t, 54> BmpHead24(int width, int height, std::uint32_t imageBytesField) {
  std::array<std::uint8_t, 54> head{};
  const auto put = [&head](int at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) head[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  head[0] = 'B';
  head[1] = 'M';
  put(2, static_cast<std::uint32_t>(54 + BmpRowBytes(width) * static_cast<std::uint64_t>(height > 0 ? height : 0)), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, static_cast<std::uint32_t>(width), 4);
  put(22, static_cast<std::uint32_t>(height), 4);  // positive: rows run bottom-up
  put(26, 1, 2);
  put(28, 24, 2);
  put(34, imageBytesField, 4);
  return head;
}

}  // namespace ryn::imagefiles
