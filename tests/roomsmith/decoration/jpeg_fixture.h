// Small JPEG files written by the suite's own encoder, for the readers' tests.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#if __has_include("imagefiles/JpegCodec.h")
#include "imagefiles/JpegCodec.h"
namespace jpegfixture {
using namespace ryn::imagefiles;
}
#else
#include "core/JpegCodec.h"
namespace jpegfixture {}
#endif

namespace rtest {

// Writes a width x height JPEG whose pixel (x, y) is rgb(x, y) = {r, g, b}.
inline bool WriteJpeg(const std::string& path, int width, int height,
                      const std::function<std::array<std::uint8_t, 3>(int, int)>& rgb, int quality = 100) {
  using namespace jpegfixture;
  // The encoder asks for each row y; one reused buffer is filled with that row's pixels and
  // returned.
  struct Rows : JpegRowSource {
    std::vector<std::uint8_t> row;
    int width = 0;
    std::function<std::array<std::uint8_t, 3>(int, int)> fn;
    const std::uint8_t* Row(int y) override {
      row.resize(static_cast<std::size_t>(width) * 3);
      for (int x = 0; x < width; ++x) {
        const auto c = fn(x, y);
        // Bytes go out in blue, green, red order, the reverse of the {r, g, b} that rgb returns.
        row[x * 3] = c[2];
        row[x * 3 + 1] = c[1];
        row[x * 3 + 2] = c[0];
      }
      return row.data();
    }
  } rows;
  rows.width = width;
  rows.fn = rgb;
  // After a successful EncodeJpeg, out.data holds the encoded bytes and out.size their count.
  JpegStream out;
  if (!EncodeJpeg(width, height, quality, rows, out, nullptr)) return false;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(out.data.get(), 1, out.size, f) == out.size;
  // False if encoding, opening, writing all bytes or closing fails; fclose runs even after a short
  // write.
  return std::fclose(f) == 0 && ok;
}

inline bool WriteFlatJpeg(const std::string& path, int width, int height, std::uint8_t r, std::uint8_t g,
                          std::uint8_t b) {
  // Every pixel gets the same colour at the default quality of 100.
  return WriteJpeg(path, width, height, [=](int, int) { return std::array<std::uint8_t, 3>{r, g, b}; });
}

}  // namespace rtest
