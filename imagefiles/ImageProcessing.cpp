#include "imagefiles/ImageProcessing.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "large_pages.h"
#include "vcl/Graphics.h"

namespace ryn::imagefiles {

namespace {

constexpr std::int64_t kDefaultMaxPicturePixels = std::int64_t{1} << 28;
std::atomic<std::int64_t> maxPicturePixels{kDefaultMaxPicturePixels};

// A target beyond the picture cap (a size typed by hand) is refused before
// its buffer is asked for, not left to the allocation to fail.
bool SizesUsable(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight) {
  return sourceWidth > 0 && sourceHeight > 0 && PictureSizeAllowed(targetWidth, targetHeight);
}

std::size_t BufferBytes(int width, int height) {
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
}

// The source position of output index i as whole pixels. The product is taken
// in 64 bits so that it stays exact for sizes whose product passes 2^31.
int SourceIndex(int sourceSize, int i, int targetSize) {
  return static_cast<int>(static_cast<std::int64_t>(sourceSize) * i / targetSize);
}

// The same position with its fraction, as the single-precision value the
// filters' weights are made from.
float SourcePosition(int sourceSize, int i, int targetSize) {
  return static_cast<float>(static_cast<double>(static_cast<std::int64_t>(sourceSize) * i) / targetSize);
}

}  // namespace

std::int64_t MaxPicturePixels() { return maxPicturePixels.load(std::memory_order_relaxed); }

void SetMaxPicturePixels(std::int64_t pixels) {
  maxPicturePixels.store(pixels > 0 ? pixels : kDefaultMaxPicturePixels, std::memory_order_relaxed);
}

bool PictureSizeAllowed(std::int64_t width, std::int64_t height) {
  if (width <= 0 || height <= 0) return false;
  const std::int64_t limit = MaxPicturePixels();
  return width <= limit && height <= limit / width;
}

// The filter, asking keepGoing (when given) before each output row.
static unsigned char* ResizeNearestRows(const unsigned char* buffer, int sourceWidth, int sourceHeight,
                                        int targetWidth, int targetHeight, const ResizeRowCheck* keepGoing) {
  if (!SizesUsable(sourceWidth, sourceHeight, targetWidth, targetHeight)) return nullptr;
  std::vector<std::size_t> columnOffset(static_cast<std::size_t>(targetWidth));
  for (int i = 0; i < targetWidth; ++i) {
    columnOffset[i] = 3 * static_cast<std::size_t>(SourceIndex(sourceWidth, i, targetWidth));
  }
  std::unique_ptr<unsigned char[]> out(new unsigned char[BufferBytes(targetWidth, targetHeight)]);
  const std::size_t sourceRow = static_cast<std::size_t>(sourceWidth) * 3;
  unsigned char* dst = out.get();
  for (int j = 0; j < targetHeight; ++j) {
    if (keepGoing && !(*keepGoing)()) return nullptr;
    const unsigned char* row = buffer + static_cast<std::size_t>(SourceIndex(sourceHeight, j, targetHeight)) * sourceRow;
    for (int i = 0; i < targetWidth; ++i, dst += 3) std::memcpy(dst, row + columnOffset[i], 3);
  }
  return out.release();
}

// The filter, asking keepGoing (when given) before each output row.
static unsigned char* ResizeBilinearRows(const unsigned char* buffer, int sourceWidth, int sourceHeight,
                                         int targetWidth, int targetHeight, const ResizeRowCheck* keepGoing) {
  if (!SizesUsable(sourceWidth, sourceHeight, targetWidth, targetHeight)) return nullptr;

  struct Tap {
    std::size_t near;  // byte offset (column) or row index of the sample
    std::size_t far;   // its right (lower) neighbour, or near at the edge
    bool hasFar;
    int w0, w1;
  };
  auto taps = [](int sourceSize, int targetSize, std::size_t scale) {
    std::vector<Tap> t(static_cast<std::size_t>(targetSize));
    for (int i = 0; i < targetSize; ++i) {
      const float x = SourcePosition(sourceSize, i, targetSize);
      // Guards against a float position rounding up onto the size itself.
      const int ix = std::min(static_cast<int>(x), sourceSize - 1);
      const float fx = x - static_cast<float>(ix);
      Tap& tap = t[i];
      tap.hasFar = ix + 1 < sourceSize;
      tap.near = static_cast<std::size_t>(ix) * scale;
      tap.far = tap.hasFar ? tap.near + scale : tap.near;
      tap.w1 = static_cast<int>(1024.0f * fx);
      tap.w0 = static_cast<int>(1024.0f * (1.0f - fx));
    }
    return t;
  };
  const std::size_t sourceRow = static_cast<std::size_t>(sourceWidth) * 3;
  const std::vector<Tap> columns = taps(sourceWidth, targetWidth, 3);
  const std::vector<Tap> rows = taps(sourceHeight, targetHeight, sourceRow);

  std::unique_ptr<unsigned char[]> out(new unsigned char[BufferBytes(targetWidth, targetHeight)]);
  unsigned char* dst = out.get();
  for (const Tap& r : rows) {
    if (keepGoing && !(*keepGoing)()) return nullptr;
    const unsigned char* row0 = buffer + r.near;
    const unsigned char* row1 = buffer + r.far;
    for (const Tap& c : columns) {
      const unsigned char* p00 = row0 + c.near;
      const unsigned char* p10 = row0 + c.far;
      const unsigned char* p01 = row1 + c.near;
      // The diagonal neighbour counts only when both of its sides exist.
      const unsigned char* p11 = (r.hasFar && c.hasFar) ? row1 + c.far : p00;
      for (int b = 0; b < 3; ++b) {
        const int top = c.w0 * p00[b] + c.w1 * p10[b];
        const int bottom = c.w0 * p01[b] + c.w1 * p11[b];
        *dst++ = static_cast<unsigned char>((r.w0 * top + r.w1 * bottom) >> 20);
      }
    }
  }
  return out.release();
}

float CubicBSplineWeight(float distance) {
  // The four-term sum is the spline only up to 2; past that it would turn
  // negative instead of staying 0. The filters never ask beyond 2.
  if (distance >= 2.0f) return 0.0f;
  auto cube = [](float t) { return t > 0.0f ? static_cast<float>(static_cast<double>(t) * t * t) : 0.0f; };
  const float a = cube(distance + 2.0f);
  const float b = cube(distance + 1.0f);
  const float c = cube(distance);
  const float d = cube(distance - 1.0f);
  return (a - 4.0f * b + 6.0f * c - 4.0f * d) * 0.16666667f;
}

// The filter, asking keepGoing (when given) before each output row.
static unsigned char* ResizeBicubicRows(const unsigned char* buffer, int sourceWidth, int sourceHeight,
                                        int targetWidth, int targetHeight, const ResizeRowCheck* keepGoing) {
  if (!SizesUsable(sourceWidth, sourceHeight, targetWidth, targetHeight)) return nullptr;

  // The picture with two pixels of its own edge around it, so every 4 x 4
  // neighbourhood lies inside.
  const int paddedWidth = sourceWidth + 4;
  const std::size_t paddedRow = static_cast<std::size_t>(paddedWidth) * 3;
  // Every byte of it is written below: it is not cleared first.
  const std::size_t paddedBytes = paddedRow * static_cast<std::size_t>(sourceHeight + 4);
  const std::unique_ptr<unsigned char[]> paddedPixels(new unsigned char[paddedBytes]);
  ryn::adviseLargePages(paddedPixels.get(), paddedBytes);
  unsigned char* const padded = paddedPixels.get();
  for (int y = 0; y < sourceHeight + 4; ++y) {
    const int sy = std::clamp(y - 2, 0, sourceHeight - 1);
    const unsigned char* src = buffer + static_cast<std::size_t>(sy) * sourceWidth * 3;
    unsigned char* dst = padded + static_cast<std::size_t>(y) * paddedRow;
    for (int k = 0; k < 2; ++k) std::memcpy(dst + 3 * k, src, 3);
    std::memcpy(dst + 6, src, static_cast<std::size_t>(sourceWidth) * 3);
    for (int k = 0; k < 2; ++k) {
      std::memcpy(dst + 3 * (sourceWidth + 2 + k), src + 3 * static_cast<std::size_t>(sourceWidth - 1), 3);
    }
  }

  struct Taps {
    std::size_t first;  // offset of the first of the four samples
    float w[4];
  };
  // Rows weigh R(k - 1 - f), columns R(f + 1 - k): equal in theory, not
  // always to the last bit in single precision, so each axis keeps its form.
  auto taps = [](int sourceSize, int targetSize, std::size_t scale, bool rowsForm) {
    std::vector<Taps> t(static_cast<std::size_t>(targetSize));
    for (int i = 0; i < targetSize; ++i) {
      const float x = SourcePosition(sourceSize, i, targetSize);
      const int ix = std::min(static_cast<int>(x), sourceSize - 1);
      const float fx = x - static_cast<float>(ix);
      // Source index ix - 1 is padded index ix + 1.
      t[i].first = static_cast<std::size_t>(ix + 1) * scale;
      for (int k = 0; k < 4; ++k) {
        t[i].w[k] = CubicBSplineWeight(rowsForm ? static_cast<float>(k - 1) - fx : fx + static_cast<float>(1 - k));
      }
    }
    return t;
  };
  const std::vector<Taps> rows = taps(sourceHeight, targetHeight, paddedRow, true);
  const std::vector<Taps> columns = taps(sourceWidth, targetWidth, 3, false);

  std::unique_ptr<unsigned char[]> out(new unsigned char[BufferBytes(targetWidth, targetHeight)]);
  unsigned char* dst = out.get();
  for (const Taps& r : rows) {
    if (keepGoing && !(*keepGoing)()) return nullptr;
    const unsigned char* base = padded + r.first;
    for (const Taps& c : columns) {
      float weight[4][4];
      for (int m = 0; m < 4; ++m) {
        for (int n = 0; n < 4; ++n) weight[m][n] = r.w[m] * c.w[n];
      }
      const unsigned char* corner = base + c.first;
      for (int b = 0; b < 3; ++b) {
        float sum = 0.0f;
        for (int m = 0; m < 4; ++m) {
          const unsigned char* p = corner + static_cast<std::size_t>(m) * paddedRow + b;
          for (int n = 0; n < 4; ++n) sum += weight[m][n] * static_cast<float>(p[3 * n]);
        }
        *dst++ = static_cast<unsigned char>(static_cast<int>(sum));
      }
    }
  }
  return out.release();
}

void FitSizeInside(int boxWidth, int boxHeight, int width, int height, int& newWidth, int& newHeight) {
  if (boxWidth <= 0 || boxHeight <= 0 || width <= 0 || height <= 0) {
    newWidth = 0;
    newHeight = 0;
    return;
  }
  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  const float boxAspect = static_cast<float>(boxWidth) / static_cast<float>(boxHeight);
  newWidth = width;
  newHeight = height;
  if (aspect >= boxAspect) {
    if (width > boxWidth) {
      newWidth = boxWidth;
      newHeight = static_cast<int>(static_cast<float>(boxWidth) / aspect);
    }
  } else if (height > boxHeight) {
    newWidth = static_cast<int>(static_cast<float>(boxHeight) * aspect);
    newHeight = boxHeight;
  }
}

// ---- row sinks -----------------------------------------------------------------

bool RGBPictureRows::Begin(int width, int height) {
  if (width <= 0 || height <= 0) return false;
  std::unique_ptr<unsigned char[]> pixels(new (std::nothrow) unsigned char[BufferBytes(width, height)]);
  if (!pixels) return false;
  picture_.Width = width;
  picture_.Height = height;
  picture_.Pixels = std::move(pixels);
  return true;
}

std::uint8_t* RGBPictureRows::Row(int y) {
  if (!picture_.Pixels || y < 0 || y >= picture_.Height) return nullptr;
  return picture_.Pixels.get() + static_cast<std::size_t>(y) * static_cast<std::size_t>(picture_.Width) * 3;
}

bool BitmapRows::Begin(int width, int height) {
  try {
    // The format first, so the pixels are allocated once, as 24-bit rows.
    bitmap_.SetPixelFormat(pf24bit);
    bitmap_.SetSize(width, height);
    return bitmap_.Width() == width && bitmap_.Height() == height;
  } catch (const std::bad_alloc&) {
    memoryRefused_ = true;
    return false;
  } catch (...) {
    return false;
  }
}

std::uint8_t* BitmapRows::Row(int y) {
  try {
    return bitmap_.ScanLine(y);
  } catch (const std::bad_alloc&) {
    memoryRefused_ = true;
    return nullptr;
  } catch (...) {
    return nullptr;
  }
}

// ---- bitmaps ------------------------------------------------------------------

TBitmap* BitmapFromRGB(const unsigned char* buffer, int width, int height) {
  auto bitmap = std::make_unique<TBitmap>();
  // The format first, so the pixels are allocated once, as 24-bit rows.
  bitmap->SetPixelFormat(pf24bit);
  bitmap->SetSize(width, height);
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
  for (int y = 0; y < height; ++y) {
    std::memcpy(bitmap->ScanLine(y), buffer + static_cast<std::size_t>(y) * rowBytes, rowBytes);
  }
  return bitmap.release();
}

const TBitmap* As24Bit(TBitmap* bitmap, std::unique_ptr<TBitmap>& holder) {
  if (bitmap->PixelFormat() == pf24bit) return bitmap;
  holder = std::make_unique<TBitmap>();
  holder->Assign(bitmap);
  holder->SetPixelFormat(pf24bit);
  return holder.get();
}

unsigned char* RGBFromBitmap(TBitmap* bitmap) {
  std::unique_ptr<TBitmap> converted;
  const TBitmap* source = As24Bit(bitmap, converted);
  const int width = source->Width();
  const int height = source->Height();
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
  auto* out = new unsigned char[rowBytes * static_cast<std::size_t>(height)];
  ryn::adviseLargePages(out, rowBytes * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    std::memcpy(out + static_cast<std::size_t>(y) * rowBytes, source->ScanLine(y), rowBytes);
  }
  return out;
}

unsigned char* ResizeRGBNearest(const unsigned char* buffer, int sourceWidth, int sourceHeight, int targetWidth,
                                int targetHeight) {
  return ResizeNearestRows(buffer, sourceWidth, sourceHeight, targetWidth, targetHeight, nullptr);
}

unsigned char* ResizeRGBBilinear(const unsigned char* buffer, int sourceWidth, int sourceHeight, int targetWidth,
                                 int targetHeight) {
  return ResizeBilinearRows(buffer, sourceWidth, sourceHeight, targetWidth, targetHeight, nullptr);
}

unsigned char* ResizeRGBBicubic(const unsigned char* buffer, int sourceWidth, int sourceHeight, int targetWidth,
                                int targetHeight) {
  return ResizeBicubicRows(buffer, sourceWidth, sourceHeight, targetWidth, targetHeight, nullptr);
}

TBitmap* ResizeBitmap(int mode, TBitmap* bitmap, int targetWidth, int targetHeight) {
  if (bitmap->Width() == targetWidth && bitmap->Height() == targetHeight) {
    auto copy = std::make_unique<TBitmap>();
    copy->Assign(bitmap);
    return copy.release();
  }
  std::unique_ptr<unsigned char[]> resized(ResizeBitmapPixels(mode, bitmap, targetWidth, targetHeight, {}));
  return BitmapFromRGB(resized.get(), targetWidth, targetHeight);
}

unsigned char* ResizeBitmapPixels(int mode, TBitmap* bitmap, int targetWidth, int targetHeight,
                                  const ResizeRowCheck& keepGoing) {
  std::unique_ptr<unsigned char[]> rgb(RGBFromBitmap(bitmap));
  // An unchanged size is the picture itself, as ResizeBitmap copies it.
  if (bitmap->Width() == targetWidth && bitmap->Height() == targetHeight) return rgb.release();
  unsigned char* (*resize)(const unsigned char*, int, int, int, int, const ResizeRowCheck*) =
      mode == 0 ? ResizeBilinearRows : mode == 1 ? ResizeBicubicRows : ResizeNearestRows;
  unsigned char* resized = resize(rgb.get(), bitmap->Width(), bitmap->Height(), targetWidth, targetHeight,
                                  keepGoing ? &keepGoing : nullptr);
  // A size no picture may have is an error; at any other, only a stop
  // leaves the resize empty-handed.
  if (!resized && !SizesUsable(bitmap->Width(), bitmap->Height(), targetWidth, targetHeight))
    throw EInvalidGraphic("Cannot resize a picture to " + std::to_string(targetWidth) + " x " +
                          std::to_string(targetHeight));
  return resized;
}

}  // namespace ryn::imagefiles
