/*
 * Shows a packed RGB picture in a TImage at a power-of-two reduction and pans it. The caller fills
 * the buffer PictureBuffer returns, then ResetZoom or ApplyLevel picks a level, builds the reduced
 * copy and sizes the bitmap. Pan and the drag calls move the offsets, and Draw copies the visible
 * window into a fresh bitmap. Level 0 is full size, and level −n halves each side n times.
 */
#include "ZoomView.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "imagefiles/ImageProcessing.h"
#include "vcl/Graphics.h"

using ryn::imagefiles::ResizeRGBNearest;

namespace ryn::views {

namespace {
// Deep enough for any picture an int can size; keeps the shifts defined.
constexpr int kDeepestLevel = -30;
}  // namespace

// For example, 4000 at level −2 gives 1000.
int ReducedSide(int side, int level) {
  if (level >= 0) return side;
  if (level < kDeepestLevel) level = kDeepestLevel;
  return side >> -level;
}

// Deepens only while both sides exceed the control. For example, 4000 × 3000 in 800 × 600 stops at
// −3 (500 × 375).
int FittingLevel(int controlWidth, int controlHeight, int width, int height) {
  int level = 0;
  while (level > kDeepestLevel && controlWidth < ReducedSide(width, level) &&
         controlHeight < ReducedSide(height, level))
    --level;
  return level;
}

int UsableLevel(int level, int width, int height) {
  level = std::clamp(level, kDeepestLevel, 0);
  while (level < 0 && ReducedSide(width, level) < kMinReducedSide) ++level;
  while (level < 0 && ReducedSide(height, level) < kMinReducedSide) ++level;
  return level;
}

bool CanZoomOut(int level, int width, int height) {
  return ReducedSide(width, level - 1) >= kMinReducedSide && ReducedSide(height, level - 1) >= kMinReducedSide;
}

int PannedOffset(int offset, int delta, int bitmapSide, int reducedSide, int controlSide) {
  // Offsets are never positive. A reduced side of 1000 in an 800 bitmap allows −200 to 0, and a
  // picture smaller than the control stays at 0.
  if (reducedSide < controlSide) return 0;
  return std::clamp(offset + delta, bitmapSide - reducedSide, 0);
}

TCursor PanCursor(int bitmapWidth, int bitmapHeight, int reducedWidth, int reducedHeight) {
  const bool acrossX = reducedWidth > bitmapWidth;
  const bool acrossY = reducedHeight > bitmapHeight;
  if (acrossX && acrossY) return crSizeAll;
  if (acrossX) return crSizeWE;
  if (acrossY) return crSizeNS;
  return crDefault;
}

TZoomView::TZoomView(TImage* image) : image_(image) {}

unsigned char* TZoomView::PictureBuffer(int width, int height) {
  // A new size drops the reduced copy too, so it never outlives its picture. Negative sizes give
  // an empty buffer.
  if (width != width_ || height != height_) {
    full_.clear();
    reduced_.clear();
  }
  width_ = width;
  height_ = height;
  full_.resize(static_cast<std::size_t>(std::max(0, width)) * std::max(0, height) * 3);
  return full_.data();
}

void TZoomView::ResetZoom() {
  ApplyLevel(FittingLevel(image_->Width(), image_->Height(), width_, height_), true);
}

void TZoomView::ApplyLevel(int level, bool centre) {
  level_ = UsableLevel(level, width_, height_);
  reducedWidth_ = ReducedSide(width_, level_);
  reducedHeight_ = ReducedSide(height_, level_);
  reduced_.clear();
  // At level 0 no reduced copy is made.
  if (level_ < 0 && HasPicture()) {
    std::unique_ptr<unsigned char[]> small(
        ResizeRGBNearest(full_.data(), width_, height_, reducedWidth_, reducedHeight_));
    if (small) reduced_.assign(small.get(), small.get() + static_cast<std::size_t>(reducedWidth_) * reducedHeight_ * 3);
  }
  SizeBitmap();
  if (centre) {
    // Centring 1000 in an 800 bitmap gives −100.
    offsetX_ = (bitmapWidth_ - reducedWidth_) / 2;
    offsetY_ = (bitmapHeight_ - reducedHeight_) / 2;
  }
  Pan(0, 0);
}

void TZoomView::SizeBitmap() {
  // The bitmap takes the smaller of the control and the reduced picture on each axis.
  bitmapWidth_ = image_->Width() > reducedWidth_ ? reducedWidth_ : image_->Width();
  bitmapHeight_ = image_->Height() > reducedHeight_ ? reducedHeight_ : image_->Height();
  image_->SetCursor(PanCursor(bitmapWidth_, bitmapHeight_, reducedWidth_, reducedHeight_));
}

void TZoomView::Pan(int dx, int dy) {
  offsetX_ = PannedOffset(offsetX_, dx, bitmapWidth_, reducedWidth_, image_->Width());
  offsetY_ = PannedOffset(offsetY_, dy, bitmapHeight_, reducedHeight_, image_->Height());
  Draw();
}

void TZoomView::Draw() {
  TBitmap view;
  TBitmap* bitmap = &view;
  bitmap->SetPixelFormat(pf24bit);
  // If the reduced copy could not be made, an empty bitmap is drawn.
  const bool shown = HasPicture() && (level_ == 0 || !reduced_.empty());
  bitmap->SetSize(shown ? bitmapWidth_ : 0, shown ? bitmapHeight_ : 0);
  if (shown) {
    const unsigned char* source = Reduced();
    const std::size_t rowBytes = static_cast<std::size_t>(reducedWidth_) * 3;
    for (int r = 0; r < bitmapHeight_; ++r) {
      // Bitmap row r shows source row r − offsetY_ from column −offsetX_.
      const unsigned char* row = source + static_cast<std::size_t>(r - offsetY_) * rowBytes;
      std::memcpy(bitmap->ScanLine(r), row + static_cast<std::size_t>(-offsetX_) * 3,
                  static_cast<std::size_t>(bitmapWidth_) * 3);
    }
  }
  image_->Picture()->SetBitmap(bitmap);
}

void TZoomView::Clear() {
  full_.clear();
  full_.shrink_to_fit();
  reduced_.clear();
  reduced_.shrink_to_fit();
  width_ = height_ = reducedWidth_ = reducedHeight_ = bitmapWidth_ = bitmapHeight_ = 0;
  level_ = offsetX_ = offsetY_ = 0;
  dragging_ = false;
  image_->SetCursor(crDefault);
  Draw();
}

void TZoomView::StartDrag(int x, int y) {
  dragging_ = true;
  lastX_ = x;
  lastY_ = y;
}

void TZoomView::DragTo(int x, int y) {
  if (!dragging_) return;
  Pan(x - lastX_, y - lastY_);
  lastX_ = x;
  lastY_ = y;
}

void TZoomView::SwapWith(TZoomView& other) {
  // Bitmap sizes and drag state stay as they are; Redraw recomputes the bitmap from the swapped
  // picture.
  std::swap(full_, other.full_);
  std::swap(reduced_, other.reduced_);
  std::swap(width_, other.width_);
  std::swap(height_, other.height_);
  std::swap(level_, other.level_);
  std::swap(reducedWidth_, other.reducedWidth_);
  std::swap(reducedHeight_, other.reducedHeight_);
  std::swap(offsetX_, other.offsetX_);
  std::swap(offsetY_, other.offsetY_);
}

void TZoomView::Redraw() {
  SizeBitmap();
  Pan(0, 0);
}

}  // namespace ryn::views
