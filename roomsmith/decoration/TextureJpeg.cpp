// Texture pictures come through the suite's JPEG codec, whose error manager
// returns: a broken file is a notice in the editor, never the end of it.
#include <sys/stat.h>

#include <cstdio>
#include <vector>

#include "decoration/TextureCache.h"

#include "imagefiles/JpegCodec.h"

namespace ryn::roomsmith {

namespace {

using namespace ryn::imagefiles;

// Texture files are pictures of a few megabytes at most; anything far
// larger is not one of ours and is not read into memory.
constexpr long kMaxTextureFileBytes = 64L << 20;

class RgbSink : public JpegRowSink {
 public:
  bool Begin(int width, int height) override {
    if (width <= 0 || height <= 0) return false;
    width_ = width;
    height_ = height;
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 0);
    return true;
  }
  std::uint8_t* Row(int y) override {
    if (y < 0 || y >= height_) return nullptr;
    return pixels_.data() + static_cast<std::size_t>(y) * width_ * 3;
  }
  int width_ = 0, height_ = 0;
  std::vector<std::uint8_t> pixels_;
};

// The number of colour channels the frame header declares, 0 when the
// stream ends or scans begin before one is found.
int FrameComponents(const std::vector<std::uint8_t>& d) {
  if (d.size() < 4 || d[0] != 0xFF || d[1] != 0xD8) return 0;
  std::size_t i = 2;
  while (i + 1 < d.size()) {
    if (d[i] != 0xFF) return 0;
    std::uint8_t m = d[i + 1];
    while (m == 0xFF && i + 2 < d.size()) m = d[++i + 1];
    i += 2;
    if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) continue;
    if (m == 0xD9 || m == 0xDA || i + 1 >= d.size()) return 0;
    const std::size_t length = (static_cast<std::size_t>(d[i]) << 8) | d[i + 1];
    if (length < 2) return 0;
    const bool frame = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
    if (frame) return i + 7 < d.size() ? d[i + 7] : 0;
    i += length;
  }
  return 0;
}

}  // namespace

std::optional<uTexture> ReadJpegTexture(const std::string& path, TextureProblem* why) {
  auto fail = [&](TextureProblem p) -> std::optional<uTexture> {
    if (why) *why = p;
    return std::nullopt;
  };
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return fail(TextureProblem::Missing);
  // Folders, devices and pipes are no pictures (a pipe would block the editor).
  if (!S_ISREG(st.st_mode) || st.st_size > kMaxTextureFileBytes) return fail(TextureProblem::Unreadable);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return fail(TextureProblem::Unreadable);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
  const std::size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  bytes.resize(got);
  // CMYK and YCCK files would decode to colours the texture never had.
  const int components = FrameComponents(bytes);
  if (components != 1 && components != 3) return fail(TextureProblem::Unreadable);
  RgbSink sink;
  if (!DecodeJpegMemory(bytes.data(), bytes.size(), sink, nullptr) || sink.pixels_.empty())
    return fail(TextureProblem::Unreadable);
  for (std::size_t i = 0; i + 2 < sink.pixels_.size(); i += 3) std::swap(sink.pixels_[i], sink.pixels_[i + 2]);
  return uTexture(sink.width_, sink.height_, 3, std::move(sink.pixels_));
}

}  // namespace ryn::roomsmith
