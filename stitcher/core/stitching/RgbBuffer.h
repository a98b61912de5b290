// A picture of packed blue, green, red bytes that owns its pixels, so a
// stitching result changes hands by moving, and whoever ends up with it
// frees it by letting it go.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

namespace ryn::stitcher {

namespace detail {
// Frees pixels with whatever made them.
struct RgbRelease {
  bool fromMalloc = false;
  void operator()(unsigned char* p) const {
    if (fromMalloc)
      std::free(p);
    else
      delete[] p;
  }
};
}  // namespace detail

class RgbBuffer {
 public:
  RgbBuffer() = default;
  // width x height pixels, cleared. Fresh pages from the system are already
  // zero, so a large picture costs no clearing pass of its own.
  RgbBuffer(int width, int height) : width_(width), height_(height) {
    void* p = std::calloc(ByteCount(width, height) ? ByteCount(width, height) : 1, 1);
    if (!p) throw std::bad_alloc();
    pixels_ = Pixels(static_cast<unsigned char*>(p), detail::RgbRelease{true});
  }
  // Takes over pixels already made with new[]: at least width x height of
  // them; a larger allocation is fine, only its start is the picture.
  RgbBuffer(std::unique_ptr<unsigned char[]> pixels, int width, int height)
      : pixels_(pixels.release(), detail::RgbRelease{false}),
        width_(pixels_ ? width : 0),
        height_(pixels_ ? height : 0) {}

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

  // Becomes the width x height picture whose rows the caller has already
  // packed at the start of the pixels (a picture cut in place), with no
  // second buffer. The rest of the allocation goes back to the system where
  // that needs no copy (the buffer's own cleared allocations); pixels taken
  // over from new[] keep their size until the buffer is let go.
  void ShrinkTo(int width, int height) {
    if (width < 0 || height < 0 || ByteCount(width, height) > Bytes())
      throw std::length_error("RgbBuffer::ShrinkTo: larger than the picture");
    width_ = width;
    height_ = height;
    if (!pixels_ || !pixels_.get_deleter().fromMalloc) return;
    const std::size_t keep = ByteCount(width, height) ? ByteCount(width, height) : 1;
    // Shrinking a block in place is what realloc does; should it ever move
    // the block instead, the picture moves with it.
    if (void* p = std::realloc(pixels_.get(), keep)) {
      pixels_.release();
      pixels_.reset(static_cast<unsigned char*>(p));
    }
  }

  // Becomes a width x height picture at least as large, its present bytes
  // kept at the start and the rest left for the caller to fill: the buffer's
  // own allocations grow where they lie or are moved by the system without
  // a second copy beside them; pixels taken over from new[] are copied into
  // a new allocation. Throws std::bad_alloc, the picture unchanged, when no
  // memory is left for it.
  void GrowTo(int width, int height) {
    if (width < 0 || height < 0 || ByteCount(width, height) < Bytes())
      throw std::length_error("RgbBuffer::GrowTo: smaller than the picture");
    const std::size_t bytes = ByteCount(width, height) ? ByteCount(width, height) : 1;
    if (pixels_ && bytes == Bytes()) {
      // Already that large: nothing to take, nothing to refuse.
      width_ = width;
      height_ = height;
      return;
    }
    if (pixels_ && pixels_.get_deleter().fromMalloc) {
      void* p = std::realloc(pixels_.get(), bytes);
      if (!p) throw std::bad_alloc();
      pixels_.release();
      pixels_.reset(static_cast<unsigned char*>(p));
    } else {
      void* p = std::malloc(bytes);
      if (!p) throw std::bad_alloc();
      Pixels grown(static_cast<unsigned char*>(p), detail::RgbRelease{true});
      if (pixels_) std::memcpy(grown.get(), pixels_.get(), Bytes());
      pixels_ = std::move(grown);
    }
    width_ = width;
    height_ = height;
  }

 private:
  using Pixels = std::unique_ptr<unsigned char[], detail::RgbRelease>;

  static std::size_t ByteCount(int width, int height) {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
  }

  Pixels pixels_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace ryn::stitcher
