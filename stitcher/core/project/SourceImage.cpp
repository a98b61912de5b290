#include "core/project/SourceImage.h"

#include <atomic>
#include <cstring>
#include <exception>
#include <new>
#include <utility>

#include "imagefiles/BitmapUtils.h"
#include "imagefiles/ImagePlayer.h"
#include "imagefiles/ImageProcessing.h"
#include "vcl/Graphics.h"

namespace ryn::stitcher {

using namespace ryn::imagefiles;

namespace {

// Ids of one-row pictures; 1 is the first picture of a program run.
std::atomic<int> nextPictureId{1};

// A buffer of width × height pixels, or null when memory is short, so that a
// huge picture makes a request fail instead of ending the program.
// Memory refused throws: a picture held without its pixels would pass for
// one that cannot be read, and whoever asked for it would go on without it.
std::unique_ptr<unsigned char[]> NewPixels(int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  return std::unique_ptr<unsigned char[]>(
      new unsigned char[static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3]);
}

void CopyPoints(MatchPointList& list, const MatchPoint* points, int count) {
  if (!points || count < 0) count = 0;
  list.assign(points, points + count);
}

}  // namespace

double ClampColorParameter(double value) {
  if (value > 1) return 1;
  if (!(value >= 0)) return 0;
  return value;
}

bool AreColorParametersNeutral(const ColorParameters& parameters) {
  for (const double p : parameters)
    if (p != 0.5) return false;
  return true;
}

unsigned char* ApplyColorParameters(const unsigned char* source, int width, int height,
                                    const ColorParameters& parameters, unsigned char* target) {
  if (AreColorParametersNeutral(parameters)) {
    const std::size_t bytes =
        width > 0 && height > 0 ? static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3 : 0;
    if (!target) target = new unsigned char[bytes];
    if (bytes != 0 && target != source) std::memcpy(target, source, bytes);
    return target;
  }
  return AdjustColorsRGB(source, width, height, parameters[ColorContrast], parameters[ColorBrightness],
                         parameters[ColorGamma], parameters[ColorSaturation], parameters[ColorRed],
                         parameters[ColorGreen], parameters[ColorBlue], target);
}

// ---- SourceImage ----

SourceImage::SourceImage(const String& path, const String& displayName) : path_(path), displayName_(displayName) {
  colors_.fill(0.5);
}

SourceImage::~SourceImage() = default;

bool SourceImage::Load() {
  if (pixels_ || turned_) return true;
  loadFailure_.clear();
  try {
    const auto player = CreateImagePlayer(path_, nullptr, false);
    TBitmap* bitmap = player->Bitmap();
    if (!bitmap || bitmap->Width() <= 0 || bitmap->Height() <= 0) {
      loadFailure_ = PictureFaultText(PictureFault::NotPicture);
      return false;
    }
    // The buffer is read from the bitmap's rows, so the bitmap's own size is
    // the one that describes it.
    std::unique_ptr<unsigned char[]> pixels(RGBFromBitmap(bitmap));
    if (!pixels) {
      loadFailure_ = PictureFaultText(PictureFault::TooLarge);
      return false;
    }
    pixels_ = std::move(pixels);
    width_ = bitmap->Width();
    height_ = bitmap->Height();
    return true;
  } catch (const PlayerException& e) {
    loadFailure_ = e.Reason.empty() ? e.Message : e.Reason;
  } catch (const std::bad_alloc&) {
    // No fault of the picture's: the caller says that memory ran out.
    throw;
  } catch (const std::exception&) {
    // A file kind without a player.
    loadFailure_ = PictureFaultText(PictureFault::Unsupported);
  }
  return false;
}

void SourceImage::TakePixels(PicturePixels pixels) {
  if (!pixels.data || pixels.width <= 0 || pixels.height <= 0 || pixels_ || turned_) return;
  loadFailure_.clear();
  pixels_ = std::move(pixels.data);
  width_ = pixels.width;
  height_ = pixels.height;
}

int SourceImage::GetWidth() {
  if (!pixels_ && !turned_ && !Load()) return 0;
  return width_;
}

int SourceImage::GetHeight() {
  if (!pixels_ && !turned_ && !Load()) return 0;
  return height_;
}

const unsigned char* SourceImage::GetRGB(int turn, bool mirrorHorizontal, bool mirrorVertical) {
  turn = ((turn % 4) + 4) % 4;
  if (turned_) {
    if (turn == turn_ && mirrorHorizontal == mirrorHorizontal_ && mirrorVertical == mirrorVertical_)
      return turned_.get();
    // Turn the copy held further instead of reading the file again. A
    // mirror of the held copy lies the other way once turned by an odd count.
    const int more = (turn - turn_ + 4) % 4;
    const bool heldHorizontal = more % 2 ? mirrorVertical_ : mirrorHorizontal_;
    const bool heldVertical = more % 2 ? mirrorHorizontal_ : mirrorVertical_;
    auto next = NewPixels(width_, height_);
    if (!next) return nullptr;
    RotateFlipRGB(turned_.get(), TurnedWidth(), TurnedHeight(), more, mirrorHorizontal != heldHorizontal,
                  mirrorVertical != heldVertical, nullptr, nullptr, next.get());
    turned_ = std::move(next);
  } else {
    if (!pixels_ && !Load()) return nullptr;
    if (turn == 0 && !mirrorHorizontal && !mirrorVertical) {
      // Unturned: the loaded pixels are the turned copy; a second buffer
      // would only cost a copy and its memory.
      turned_ = std::move(pixels_);
    } else {
      auto next = NewPixels(width_, height_);
      if (!next) return nullptr;
      RotateFlipRGB(pixels_.get(), width_, height_, turn, mirrorHorizontal, mirrorVertical, nullptr, nullptr,
                    next.get());
      turned_ = std::move(next);
      pixels_.reset();
    }
  }
  turn_ = turn;
  mirrorHorizontal_ = mirrorHorizontal;
  mirrorVertical_ = mirrorVertical;
  TurnedCopyChanged();
  return turned_.get();
}

const unsigned char* SourceImage::GetOriginalRGB() {
  if (turned_) {
    if (turn_ == 0 && !mirrorHorizontal_ && !mirrorVertical_) {
      pixels_ = std::move(turned_);
    } else {
      auto original = NewPixels(width_, height_);
      if (!original) return nullptr;
      // Undo the turn; the held mirrors lie the other way for an odd turn.
      const bool odd = turn_ % 2;
      RotateFlipRGB(turned_.get(), TurnedWidth(), TurnedHeight(), (4 - turn_) % 4,
                    odd ? mirrorVertical_ : mirrorHorizontal_, odd ? mirrorHorizontal_ : mirrorVertical_, nullptr,
                    nullptr, original.get());
      pixels_ = std::move(original);
      turned_.reset();
    }
    TurnedCopyChanged();
  } else if (!pixels_ && !Load()) {
    return nullptr;
  }
  return pixels_.get();
}

void SourceImage::ReleasePixels() {
  pixels_.reset();
  turned_.reset();
  TurnedCopyChanged();
}

void SourceImage::SetColorParameter(int index, double value) {
  if (index < 0 || index >= kColorParameterCount) return;
  colors_[index] = ClampColorParameter(value);
}

double SourceImage::GetColorParameter(int index) const {
  if (index < 0 || index >= kColorParameterCount) return 0.5;
  return colors_[index];
}

// ---- ORSourceImage ----

ORSourceImage::ORSourceImage(const String& path, const String& displayName)
    : SourceImage(path, displayName), id_(nextPictureId++) {}

ORSourceImage::~ORSourceImage() = default;

const unsigned char* ORSourceImage::GetRGB(int turn, bool mirrorHorizontal, bool mirrorVertical) {
  const unsigned char* turned = SourceImage::GetRGB(turn, mirrorHorizontal, mirrorVertical);
  if (!turned || AreColorParametersNeutral(GetColorParameters())) return turned;
  if (!corrected_) {
    auto corrected = NewPixels(TurnedWidth(), TurnedHeight());
    if (!corrected) return nullptr;
    ApplyColorParameters(turned, TurnedWidth(), TurnedHeight(), GetColorParameters(), corrected.get());
    corrected_ = std::move(corrected);
  }
  return corrected_.get();
}

void ORSourceImage::ReleasePixels() { SourceImage::ReleasePixels(); }

void ORSourceImage::SetColorParameter(int index, double value) {
  if (index < 0 || index >= kColorParameterCount) return;
  value = ClampColorParameter(value);
  if (value == GetColorParameter(index)) return;
  SourceImage::SetColorParameter(index, value);
  corrected_.reset();
}

void ORSourceImage::SetLeftMatches(const MatchPoint* points, int count) {
  CopyPoints(left_, points, count);
  leftSet_ = true;
}

void ORSourceImage::SetRightMatches(const MatchPoint* points, int count) {
  CopyPoints(right_, points, count);
  rightSet_ = true;
}

bool ORSourceImage::GetLeftMatches(MatchPointList* points) const {
  if (!leftSet_) return false;
  if (points) *points = left_;
  return true;
}

bool ORSourceImage::GetRightMatches(MatchPointList* points) const {
  if (!rightSet_) return false;
  if (points) *points = right_;
  return true;
}

void ORSourceImage::ClearLeftMatches() {
  leftSet_ = false;
  MatchPointList().swap(left_);
}

void ORSourceImage::ClearRightMatches() {
  rightSet_ = false;
  MatchPointList().swap(right_);
}

void ORSourceImage::SetParameters(double yaw, double pitch, double roll) {
  orientation_ = Orientation{yaw, pitch, roll};
  orientationSet_ = true;
}

bool ORSourceImage::GetParameters(Orientation* orientation) const {
  if (!orientationSet_) return false;
  if (orientation) *orientation = orientation_;
  return true;
}

}  // namespace ryn::stitcher
