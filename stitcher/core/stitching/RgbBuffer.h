// A picture of packed blue, green, red bytes that owns its pixels, so a
// stitching result changes hands by moving, and whoever ends up with it
// frees it by letting it go.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>

namespace ryn::stitcher {

class RgbBuffer {
 public:
  RgbBuffer() = default;
  // width x height pixels, cleared.
  RgbBuffer(int width, int height)
      : pixels_(new unsigned char[ByteCount(width, height)]()), width_(width), height_(height) {}
  // Takes over width x height pixels already made.
  RgbBuffer(std::unique_ptr<unsigned char[]> pixels, int width, int height)
      : pixels_(std::move(pixels)), width_(pixels_ ? width : 0), height_(pixels_ ? height : 0) {}

  RgbBuffer(RgbBuffer&& other) noexcept { *this = std::move(other); }
  RgbBuffer& operator=(RgbBuffer&& other) noexcept {
    pixels_ = std::move(other.pixels_);
    width_ = std::exchange(other.width_, 0);
    height_ = std::exchange(other.height_, 0);
    return *this;
  }

  unsigned char* Data() { return pixels_.get(); }
  const unsigned char* Data() const { return pixels_.get(); }
  int Width() const { return width_; }
  int Height() const { return height_; }
  std::size_t Bytes() const { return pixels_ ? ByteCount(width_, height_) : 0; }
  explicit operator bool() const { return pixels_ != nullptr; }

 private:
  static std::size_t ByteCount(int width, int height) {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
  }

  std::unique_ptr<unsigned char[]> pixels_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace ryn::stitcher
