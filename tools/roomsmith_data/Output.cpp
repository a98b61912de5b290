/*
 * Turns Image pictures into PNG and JPEG bytes and writes bytes or text to files, reporting
 * failures as GenerationError. JPEG encoding first converts rows into the target colour layout,
 * then runs libjpeg inside Compress, whose errors come back through longjmp to a setjmp there. PNG
 * encoding builds the raw rows, deflates them with zlib and wraps them in CRC-checked chunks.
 */
#include "Output.h"

#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <fstream>

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

namespace ryn::datagen {

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::error_code ec;
  const std::filesystem::path p(path);
  // Directory creation errors stay in ec; a missing folder then shows up as the open failure
  // below.
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw GenerationError("cannot create " + path);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw GenerationError("cannot write " + path);
}

void WriteText(const std::string& path, const std::string& text) {
  WriteBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

namespace {

struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void OnJpegError(j_common_ptr info) {
  // The cast holds because mgr is JpegError's first member, so the error manager pointer libjpeg
  // holds is also the JpegError's address.
  auto* err = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, err->message);
  // Jumps back into Compress instead of returning, since libjpeg does not expect error_exit to
  // return.
  std::longjmp(err->jump, 1);
}

// Fills `rows` (one per picture row) before libjpeg runs, so nothing that
// owns memory lives across the setjmp.
std::vector<std::uint8_t> ConvertRows(const Image& image, JpegKind kind, int components) {
  std::vector<std::uint8_t> data(static_cast<std::size_t>(image.width) * image.height * components);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const std::uint8_t* p = image.At(x, y);
      std::uint8_t* d = &data[(static_cast<std::size_t>(y) * image.width + x) * components];
      if (kind == JpegKind::Colour) {
        d[0] = p[0];
        d[1] = p[1];
        d[2] = p[2];
      } else if (kind == JpegKind::Grey) {
        // The weights 77, 150 and 29 sum to 256, so the shift by 8 yields a weighted average in
        // 0..255, and white stays 255.
        d[0] = static_cast<std::uint8_t>((p[0] * 77 + p[1] * 150 + p[2] * 29) >> 8);
      } else {
        // Adobe's CMYK JPEGs store the inks inverted; the picture still
        // shows its colours in viewers that honour that.
        const int k = std::min({255 - p[0], 255 - p[1], 255 - p[2]});
        // Each stored byte equals 255 minus the ink: for pixel (200, 100, 50), k is 55, cyan 0,
        // magenta 100, yellow 150, stored as 255, 155, 105 and black as 200.
        d[0] = static_cast<std::uint8_t>(255 - (255 - p[0] - k));
        d[1] = static_cast<std::uint8_t>(255 - (255 - p[1] - k));
        d[2] = static_cast<std::uint8_t>(255 - (255 - p[2] - k));
        d[3] = static_cast<std::uint8_t>(255 - k);
      }
    }
  return data;
}

bool Compress(const std::vector<std::uint8_t>& data, int width, int height, int components, J_COLOR_SPACE space,
              int quality, unsigned char** buffer, unsigned long* size, char* message) {
  jpeg_compress_struct info;
  JpegError err;
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = OnJpegError;
  // setjmp returns non-zero when OnJpegError jumps back; the partly built compressor is then
  // destroyed and the message copied out for the caller.
  if (setjmp(err.jump)) {
    std::snprintf(message, JMSG_LENGTH_MAX, "%s", err.message);
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  // jpeg_mem_dest allocates and grows the output buffer itself; EncodeJpeg copies it and releases
  // it with free.
  jpeg_mem_dest(&info, buffer, size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = components;
  info.in_color_space = space;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    // Rows are fed one at a time from the contiguous buffer, each width*components bytes long.
    JSAMPROW row = const_cast<JSAMPROW>(&data[static_cast<std::size_t>(info.next_scanline) * width * components]);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

}  // namespace

std::vector<std::uint8_t> EncodeJpeg(const Image& image, int quality, JpegKind kind) {
  const int components = kind == JpegKind::Colour ? 3 : kind == JpegKind::Grey ? 1 : 4;
  const J_COLOR_SPACE space = kind == JpegKind::Colour ? JCS_RGB : kind == JpegKind::Grey ? JCS_GRAYSCALE : JCS_CMYK;
  const std::vector<std::uint8_t> data = ConvertRows(image, kind, components);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  char message[JMSG_LENGTH_MAX] = {0};
  const bool ok = Compress(data, image.width, image.height, components, space, quality, &buffer, &size, message);
  std::vector<std::uint8_t> out;
  if (ok) out.assign(buffer, buffer + size);
  // Freed on both paths before the throw, so the libjpeg buffer is released when encoding fails
  // too.
  std::free(buffer);
  if (!ok) throw GenerationError(std::string("JPEG encoding failed: ") + message);
  return out;
}

void WriteJpeg(const std::string& path, const Image& image, int quality) {
  WriteBytes(path, EncodeJpeg(image, quality));
}

namespace {

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

void PutChunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& body) {
  PutU32(out, static_cast<std::uint32_t>(body.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
  // The PNG CRC covers the chunk type and body but not the length, which is why start is taken
  // after the length is written.
  const uLong crc = crc32(0L, &out[start], static_cast<uInt>(out.size() - start));
  PutU32(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const Image& image) {
  std::vector<std::uint8_t> raw;
  raw.reserve(static_cast<std::size_t>(image.width * 3 + 1) * image.height);
  for (int y = 0; y < image.height; ++y) {
    // Each scanline starts with its filter-type byte; 0 stores the row's bytes unchanged.
    raw.push_back(0);  // no filter
    raw.insert(raw.end(), image.At(0, y), image.At(0, y) + image.width * 3);
  }
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK)
    throw GenerationError("PNG compression failed");
  packed.resize(packedSize);

  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  PutU32(header, static_cast<std::uint32_t>(image.width));
  PutU32(header, static_cast<std::uint32_t>(image.height));
  // Bit depth 8 and colour type 2 (truecolour), then compression, filter and interlace methods 0.
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, no interlace
  PutChunk(out, "IHDR", header);
  PutChunk(out, "IDAT", packed);
  PutChunk(out, "IEND", {});
  return out;
}

void WritePng(const std::string& path, const Image& image) { WriteBytes(path, EncodePng(image)); }

}  // namespace ryn::datagen
