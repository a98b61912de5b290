// JPEG streams written with libjpeg as the readers' tests need them: any
// component count, colour space and coding; and forged ones, whose frame
// header claims another size than their data holds.
#pragma once

#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "support/image_files_support.h"

namespace imgtest {

struct JpegLayout {
  int width = 8;
  int height = 8;
  int components = 3;
  J_COLOR_SPACE input = JCS_RGB;       // what the samples are
  J_COLOR_SPACE stored = JCS_UNKNOWN;  // colour space in the file; UNKNOWN keeps the library's choice
  bool progressive = false;
  bool arithmetic = false;  // arithmetic coding in place of Huffman tables
  bool optimize = false;    // Huffman tables made for the picture, as small as it gets
  int quality = 95;
};

// Samples are interleaved rows in the input colour space.
inline Bytes encodeJpeg(const JpegLayout& layout, const Bytes& samples) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = static_cast<JDIMENSION>(layout.width);
  cinfo.image_height = static_cast<JDIMENSION>(layout.height);
  cinfo.input_components = layout.components;
  cinfo.in_color_space = layout.input;
  jpeg_set_defaults(&cinfo);
  if (layout.stored != JCS_UNKNOWN || layout.input == JCS_UNKNOWN) jpeg_set_colorspace(&cinfo, layout.stored);
  jpeg_set_quality(&cinfo, layout.quality, TRUE);
  if (layout.progressive) jpeg_simple_progression(&cinfo);
  if (layout.arithmetic) cinfo.arith_code = TRUE;
  if (layout.optimize) cinfo.optimize_coding = TRUE;
  jpeg_start_compress(&cinfo, TRUE);
  const std::size_t rowBytes = static_cast<std::size_t>(layout.width) * layout.components;
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPLE*>(samples.data() + cinfo.next_scanline * rowBytes);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes result(out, out + size);
  std::free(out);
  return result;
}

}  // namespace imgtest

namespace rtest {

using JpegBytes = imgtest::Bytes;

// 16 x 16 pixels of one grey (1 component) or one colour (3).
inline JpegBytes FlatJpeg(int components, bool progressive, bool arithmetic) {
  imgtest::JpegLayout layout;
  layout.width = layout.height = 16;
  layout.components = components;
  layout.input = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  layout.progressive = progressive;
  layout.arithmetic = arithmetic;
  return imgtest::encodeJpeg(layout, JpegBytes(std::size_t{16} * 16 * static_cast<std::size_t>(components), 120));
}

// The frame header's height and width replaced, big-endian after the marker,
// length and precision; any start-of-frame marker (C4, C8 and CC are others).
// Empty when there is no frame header.
inline JpegBytes JpegWithSize(JpegBytes jpeg, int width, int height) {
  for (std::size_t i = 0; i + 9 < jpeg.size(); ++i) {
    const std::uint8_t m = jpeg[i + 1];
    if (jpeg[i] == 0xFF && m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
      jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
      jpeg[i + 6] = static_cast<std::uint8_t>(height);
      jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
      jpeg[i + 8] = static_cast<std::uint8_t>(width);
      return jpeg;
    }
  }
  return {};
}

// The file grown to `size` bytes with zeros after its end: padding is no
// picture data, whatever a bound counts.
inline JpegBytes Padded(JpegBytes file, std::size_t size) {
  if (file.size() < size) file.resize(size, 0);
  return file;
}

// The 1,020-byte arithmetic-coded grey JPEG claiming 5776 x 5776 pixels (33
// million, 100 MB as colour rows) that a bound of 64 blocks a bit let through.
inline JpegBytes ForgedArithmeticGreyJpeg(bool progressive = false) {
  return Padded(JpegWithSize(FlatJpeg(1, progressive, true), 5776, 5776), 1020);
}

}  // namespace rtest
