// JPEG decoding and encoding between files, memory and rows of blue, green,
// red pixels. A corrupt stream is an error return with the library's message,
// never the end of the process.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "imagefiles/ImageProcessing.h"
#include "imagefiles/PictureFault.h"
#include "vcl/SysUtils.h"

namespace ryn::imagefiles {

// Where decoded rows go (see PictureRowSink); rows arrive top to bottom, once each.
using JpegRowSink = PictureRowSink;

// Where rows to encode come from: the 3 * width bytes of row y.
class JpegRowSource {
 public:
  virtual ~JpegRowSource() = default;
  virtual const std::uint8_t* Row(int y) = 0;
};

// Grey files give three equal bytes per pixel, colour files blue, green, red;
// CMYK and YCCK files are converted to blue, green, red. Pictures larger than
// MaxPicturePixels, or than their stream could ever paint (see StreamCanFill),
// are refused before anything is allocated; a stream cut off before its
// picture ends is refused as soon as that shows, never filled in. On refusal
// `error` gets the reason's words and `fault` the reason.
bool DecodeJpegFile(std::FILE* file, JpegRowSink& sink, String* error = nullptr, PictureFault* fault = nullptr);
bool DecodeJpegMemory(const std::uint8_t* data, std::size_t size, JpegRowSink& sink, String* error = nullptr,
                      PictureFault* fault = nullptr);

struct JpegStream {
  std::unique_ptr<std::uint8_t[]> data;
  std::size_t size = 0;
};

// Baseline tables at the given quality (0 to 100), default settings otherwise.
// Memory refused to the encoder or its stream throws std::bad_alloc: that is
// no fault of the picture.
bool EncodeJpeg(int width, int height, int quality, JpegRowSource& rows, JpegStream& out, String* error = nullptr);

}  // namespace ryn::imagefiles
