// JPEG decoding and encoding between files, memory and rows of blue, green,
// red pixels. A corrupt stream is an error return with the library's message,
// never the end of the process.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "vcl/SysUtils.h"

namespace ryn::imagefiles {

// Where decoded rows go. Begin receives the picture's size before any row;
// Row hands out the 3 * width bytes of one row. Neither may throw: they
// answer false / null when they cannot take the picture.
class JpegRowSink {
 public:
  virtual ~JpegRowSink() = default;
  virtual bool Begin(int width, int height) = 0;
  virtual std::uint8_t* Row(int y) = 0;
};

// Where rows to encode come from: the 3 * width bytes of row y.
class JpegRowSource {
 public:
  virtual ~JpegRowSource() = default;
  virtual const std::uint8_t* Row(int y) = 0;
};

// Grey files give three equal bytes per pixel, colour files blue, green, red;
// CMYK and YCCK files are converted to blue, green, red. A stream that ends
// early decodes as far as it goes, as the library's own sources do. Pictures
// larger than MaxPicturePixels are refused before anything is allocated.
bool DecodeJpegFile(std::FILE* file, JpegRowSink& sink, String* error = nullptr);
bool DecodeJpegMemory(const std::uint8_t* data, std::size_t size, JpegRowSink& sink, String* error = nullptr);

struct JpegStream {
  std::unique_ptr<std::uint8_t[]> data;
  std::size_t size = 0;
};

// Baseline tables at the given quality (0 to 100), default settings otherwise.
bool EncodeJpeg(int width, int height, int quality, JpegRowSource& rows, JpegStream& out, String* error = nullptr);

}  // namespace ryn::imagefiles
