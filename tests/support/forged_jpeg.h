// JPEG streams whose frame header claims another size than their data holds,
// for the readers' tests of forged and cut-off files: a 16 x 16 picture of one
// flat colour, coded as asked, then told to be larger.
#pragma once

#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace rtest {

using JpegBytes = std::vector<std::uint8_t>;

// 16 x 16 pixels of one grey (1 component) or one colour (3).
inline JpegBytes FlatJpeg(int components, bool progressive, bool arithmetic) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = cinfo.image_height = 16;
  cinfo.input_components = components;
  cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  if (progressive) jpeg_simple_progression(&cinfo);
  cinfo.arith_code = arithmetic ? TRUE : FALSE;
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(16 * components), 120);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  JpegBytes bytes(out, out + size);
  std::free(out);
  return bytes;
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
