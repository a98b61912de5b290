// Moving pictures between bitmaps and packed pixel buffers, fitting them into
// boxes and resampling them.
//
// Buffers are packed rows of 3 bytes per pixel, top row first, in the byte
// order of a 24-bit bitmap row (blue, green, red); no function here reorders
// the bytes of a pixel. Every function leaves its input alone and returns new
// memory: buffers are freed with delete[], bitmaps with delete.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class TBitmap;

namespace ryn::imagefiles {

// A decoded picture as packed rows of blue, green, red.
struct RGBPicture {
  int Width = 0;
  int Height = 0;
  std::unique_ptr<unsigned char[]> Pixels;
};

// Where a reader puts decoded rows. Begin receives the picture's size before
// any row; Row hands out the 3 * width bytes (blue, green, red) of row y, in
// any order and as often as the reader needs. Neither may throw: they answer
// false / null when they cannot take the picture.
class PictureRowSink {
 public:
  virtual ~PictureRowSink() = default;
  virtual bool Begin(int width, int height) = 0;
  virtual std::uint8_t* Row(int y) = 0;
};

// Rows into a new packed buffer.
class RGBPictureRows : public PictureRowSink {
 public:
  explicit RGBPictureRows(RGBPicture& picture) : picture_(picture) {}
  bool Begin(int width, int height) override;
  std::uint8_t* Row(int y) override;

 private:
  RGBPicture& picture_;
};

// Rows straight into a 24-bit bitmap's scan lines, so a reader that decodes
// into it never holds a second copy of the picture. A bitmap refused its
// memory is remembered, so that the reader's caller can tell memory that
// ran out from a picture too large.
class BitmapRows : public PictureRowSink {
 public:
  explicit BitmapRows(TBitmap& bitmap) : bitmap_(bitmap) {}
  bool Begin(int width, int height) override;
  std::uint8_t* Row(int y) override;
  bool MemoryRefused() const { return memoryRefused_; }

 private:
  TBitmap& bitmap_;
  bool memoryRefused_ = false;
};

// The largest picture any reader of outside files will allocate (about 268
// million pixels, 805 MB as packed pixels): far beyond a real photograph or
// panorama, well below what a forged header can ask for.
std::int64_t MaxPicturePixels();
// Lowers or restores the limit, for tools and tests that feed forged files.
void SetMaxPicturePixels(std::int64_t pixels);
// True when a picture of that size may be allocated.
bool PictureSizeAllowed(std::int64_t width, std::int64_t height);

TBitmap* BitmapFromRGB(const unsigned char* buffer, int width, int height);
unsigned char* RGBFromBitmap(TBitmap* bitmap);
// The bitmap itself when its rows are 24-bit, else a 24-bit copy that
// `holder` owns, so unlike the rest of this file it hands the caller nothing
// to free. Rows of another depth would be misread as 3 bytes per pixel.
const TBitmap* As24Bit(TBitmap* bitmap, std::unique_ptr<TBitmap>& holder);

// Output column i samples the source at sourceWidth * i / targetWidth, row j
// at sourceHeight * j / targetHeight; no half-pixel offset. Null when a size
// is not positive.
unsigned char* ResizeRGBNearest(const unsigned char* buffer, int sourceWidth, int sourceHeight, int targetWidth,
                                int targetHeight);
// Weights in 1/1024, each truncated; no rounding term, so a uniform 255 may
// come out as 254.
unsigned char* ResizeRGBBilinear(const unsigned char* buffer, int sourceWidth, int sourceHeight, int targetWidth,
                                 int targetHeight);
// Cubic B-spline over the 4 x 4 neighbours, the picture extended by its edge
// pixels; it smooths even at an unchanged size.
unsigned char* ResizeRGBBicubic(const unsigned char* buffer, int sourceWidth, int sourceHeight, int targetWidth,
                                int targetHeight);
float CubicBSplineWeight(float distance);

// The largest size of the picture's aspect that fits the box; never enlarges.
// Non-positive sizes give 0 x 0.
void FitSizeInside(int boxWidth, int boxHeight, int width, int height, int& newWidth, int& newHeight);

// Mode 0 bilinear, 1 bicubic, anything else nearest neighbour; an unchanged
// size gives a plain copy.
TBitmap* ResizeBitmap(int mode, TBitmap* bitmap, int targetWidth, int targetHeight);
// Asked before each row of a long piece of work on a picture; false stops
// it. A large picture takes seconds, and whoever waits for it may be told to
// stop meanwhile.
using ResizeRowCheck = std::function<bool()>;
// The pixels ResizeBitmap gives, as a packed buffer, asking keepGoing
// between the rows of the resampling; null, with nothing left behind, when
// it said stop. No bitmap of the target size is made.
unsigned char* ResizeBitmapPixels(int mode, TBitmap* bitmap, int targetWidth, int targetHeight,
                                  const ResizeRowCheck& keepGoing);

}  // namespace ryn::imagefiles
