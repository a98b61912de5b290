#include "picture/PictureFiles.h"

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>

#include <jpeglib.h>

#include "model/Helpers.h"

namespace ryn::roomsmith {

namespace {

// Pictures above this many pixels are refused: a damaged header can claim
// 65500 x 65500, and the editor would rather lose one texture than its memory.
constexpr std::size_t kMaxPixels = std::size_t(1) << 28;

// libjpeg's own error manager prints and calls exit(); this one jumps back to
// the call that started the work, which then cleans up and answers false.
struct ReturningErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf resume;
};

[[noreturn]] void JumpBack(j_common_ptr info) {
  auto* manager = reinterpret_cast<ReturningErrorManager*>(info->err);
  std::longjmp(manager->resume, 1);
}

void Silent(j_common_ptr) {}

void InstallReturningErrors(ReturningErrorManager& manager) {
  jpeg_std_error(&manager.base);
  manager.base.error_exit = JumpBack;
  manager.base.output_message = Silent;
}

struct File {
  std::FILE* f = nullptr;
  ~File() {
    if (f) std::fclose(f);
  }
};

// Everything that must survive a longjmp lives outside the function that
// calls setjmp, so no destructor is skipped and no local is clobbered.
struct Source {
  std::FILE* file = nullptr;
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
};

bool Decode(const Source& source, RgbPicture& out) {
  ReturningErrorManager errors;
  jpeg_decompress_struct info;
  std::memset(&info, 0, sizeof info);
  info.err = &errors.base;
  InstallReturningErrors(errors);
  if (setjmp(errors.resume)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  if (source.file)
    jpeg_stdio_src(&info, source.file);
  else
    jpeg_mem_src(&info, const_cast<unsigned char*>(source.data), static_cast<unsigned long>(source.size));
  jpeg_read_header(&info, TRUE);
  // Grey and colour pictures both come out as RGB, so every row is width x 3
  // bytes; four-component (CMYK, YCCK) pictures have no faithful RGB here.
  if (info.num_components != 1 && info.num_components != 3) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  if (std::size_t(info.image_width) * info.image_height > kMaxPixels) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  const std::size_t width = info.output_width;
  const std::size_t height = info.output_height;
  if (info.output_components != 3 || width == 0 || height == 0 || width * height > kMaxPixels) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  out.pixels.resize(width * height * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = out.pixels.data() + std::size_t(info.output_scanline) * width * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  return true;
}

bool Encode(std::FILE* file, const std::uint8_t* rgb, int width, int height, int quality) {
  ReturningErrorManager errors;
  jpeg_compress_struct info;
  std::memset(&info, 0, sizeof info);
  info.err = &errors.base;
  InstallReturningErrors(errors);
  if (setjmp(errors.resume)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  const std::size_t stride = std::size_t(width) * 3;
  while (info.next_scanline < info.image_height) {
    auto row = const_cast<JSAMPROW>(rgb + std::size_t(info.next_scanline) * stride);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

// Writes through a temporary file beside the target and renames it into
// place, so a failed write leaves whatever was there before.
template <class WriteTo>
bool WriteWhole(const std::string& path, WriteTo write) {
  const std::string part = path + ".part";
  bool ok = false;
  {
    File out;
    out.f = std::fopen(part.c_str(), "wb");
    if (!out.f) return false;
    ok = write(out.f);
    ok = (std::fflush(out.f) == 0) && ok;
    ok = (std::fclose(out.f) == 0) && ok;
    out.f = nullptr;
  }
  std::error_code ec;
  if (ok) {
    std::filesystem::rename(part, path, ec);
    if (!ec) return true;
  }
  std::filesystem::remove(part, ec);
  return false;
}

bool ValidSize(int width, int height) {
  return width > 0 && height > 0 && std::size_t(width) * std::size_t(height) <= kMaxPixels;
}

// Bottom-up RGBA to top-down RGB.
std::vector<std::uint8_t> TopDownRgb(const std::uint8_t* rgba, int width, int height) {
  std::vector<std::uint8_t> rgb(std::size_t(width) * height * 3);
  for (int k = 0; k < height; ++k) {
    const std::uint8_t* src = rgba + std::size_t(height - 1 - k) * width * 4;
    std::uint8_t* dst = rgb.data() + std::size_t(k) * width * 3;
    for (int x = 0; x < width; ++x) {
      dst[3 * x + 0] = src[4 * x + 0];
      dst[3 * x + 1] = src[4 * x + 1];
      dst[3 * x + 2] = src[4 * x + 2];
    }
  }
  return rgb;
}

void PutLE(std::uint8_t* p, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

bool ReadJpegFile(const std::string& path, RgbPicture& picture) {
  File in;
  in.f = std::fopen(path.c_str(), "rb");
  if (!in.f) return false;
  RgbPicture decoded;
  if (!Decode(Source{in.f}, decoded)) return false;
  picture = std::move(decoded);
  return true;
}

bool DecodeJpegBytes(const std::uint8_t* data, std::size_t size, RgbPicture& picture) {
  if (!data || size == 0) return false;
  RgbPicture decoded;
  if (!Decode(Source{nullptr, data, size}, decoded)) return false;
  picture = std::move(decoded);
  return true;
}

bool WriteJpegFile(const std::string& path, const std::uint8_t* rgb, int width, int height, float compression) {
  if (!rgb || !ValidSize(width, height)) return false;
  const int quality = JpegQualityFromCompression(compression);
  return WriteWhole(path, [&](std::FILE* f) { return Encode(f, rgb, width, height, quality); });
}

bool SaveRgbaAsBmp(const std::uint8_t* rgba, int width, int height, const std::string& path) {
  if (!rgba || !ValidSize(width, height)) return false;
  const std::size_t rowBytes = (std::size_t(width) * 3 + 3) & ~std::size_t(3);
  const std::size_t imageBytes = rowBytes * height;
  if (imageBytes + 54 > std::numeric_limits<std::uint32_t>::max()) return false;
  std::uint8_t header[54] = {'B', 'M'};
  PutLE(header + 2, static_cast<std::uint32_t>(54 + imageBytes), 4);
  PutLE(header + 10, 54, 4);
  PutLE(header + 14, 40, 4);
  PutLE(header + 18, static_cast<std::uint32_t>(width), 4);
  PutLE(header + 22, static_cast<std::uint32_t>(height), 4);  // positive: bottom-up rows
  PutLE(header + 26, 1, 2);
  PutLE(header + 28, 24, 2);
  PutLE(header + 34, static_cast<std::uint32_t>(imageBytes), 4);
  PutLE(header + 38, 2835, 4);  // 72 dots per inch
  PutLE(header + 42, 2835, 4);
  return WriteWhole(path, [&](std::FILE* f) {
    if (std::fwrite(header, 1, sizeof header, f) != sizeof header) return false;
    std::vector<std::uint8_t> row(rowBytes, 0);
    // The read-back buffer is already bottom-up, the order BMP rows are stored in.
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* src = rgba + std::size_t(y) * width * 4;
      for (int x = 0; x < width; ++x) {
        row[3 * x + 0] = src[4 * x + 2];
        row[3 * x + 1] = src[4 * x + 1];
        row[3 * x + 2] = src[4 * x + 0];
      }
      if (std::fwrite(row.data(), 1, rowBytes, f) != rowBytes) return false;
    }
    return true;
  });
}

bool SaveRgbaAsJpeg(const std::uint8_t* rgba, int width, int height, const std::string& path) {
  if (!rgba || !ValidSize(width, height)) return false;
  const std::vector<std::uint8_t> rgb = TopDownRgb(rgba, width, height);
  return WriteWhole(path, [&](std::FILE* f) { return Encode(f, rgb.data(), width, height, kDefaultJpegQuality); });
}

}  // namespace ryn::roomsmith
