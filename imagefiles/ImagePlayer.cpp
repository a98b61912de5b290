/*
 * Builds a player for a picture file chosen by its extension and loads the picture into a bitmap.
 * Each player's constructor first runs Player's, which opens the file and records its size, then
 * calls Finish, which runs the derived Load, makes scaled copies when sizes were given and drops
 * the full bitmap when asked. JPEG, BMP and panorama files go through smart image classes; GIF and
 * TIFF decode straight into the bitmap through BitmapRows. Picture failures become PlayerException
 * carrying a PictureFault and its text, while std::bad_alloc passes through so callers can tell
 * memory from a bad file.
 */
#include "imagefiles/ImagePlayer.h"

#include <new>

#include "files/InputFile.h"
#include "imagefiles/GifReader.h"
#include "imagefiles/ImageProcessing.h"
#include "imagefiles/SmartImage.h"
#include "imagefiles/SmartTrailer.h"
#include "imagefiles/TiffReader.h"

namespace ryn::imagefiles {

// The table holds lowercase extensions only, so the match depends on LowerCaseExtension;
// "Photo.JPEG" gives ".jpeg" and kMediaJPG, and no match gives 0.
int GetMediaType(const String& fileName) {
  static const struct {
    const char* extension;
    int code;
  } table[] = {
      {".jpg", kMediaJPG},  {".jpeg", kMediaJPG}, {".bmp", kMediaBMP}, {".gif", kMediaGIF}, {".qmi", kMediaQMI},
      {".smp", kMediaSMP},  {".tif", kMediaTIFF}, {".tiff", kMediaTIFF}, {".avi", kMediaAVI}, {".qmv", kMediaQMV},
      {".wmv", kMediaWMV},  {".wav", kMediaWAV},  {".qma", kMediaQMA}, {".wma", kMediaWMA}, {".mp3", kMediaMP3},
  };
  const String extension = LowerCaseExtension(fileName);
  for (const auto& row : table) {
    if (extension == row.extension) return row.code;
  }
  return 0;
}

namespace {

// The player's words for a failure, the reason after them.
PlayerException Refusal(const String& words, PictureFault fault) {
  // The message is the words with the reason appended, e.g. "Error loading image: " plus the
  // fault's text; the reason also travels alone.
  const String reason = PictureFaultText(fault);
  return PlayerException(words + reason, fault, reason);
}

}  // namespace

// ---- Player ---------------------------------------------------------------------

Player::Player(const String& fileName, int mediaType) : mediaType_(mediaType), fileName_(fileName) {
  // Only a regular file is a picture: a named pipe would hold the reader
  // until a writer came, and is refused without waiting.
  const files::InputFile file = files::InputFile::Open(fileName);
  // The file is opened only to check it and to measure it.
  if (!file.IsOpen()) throw Refusal("Error creating player for resource: ", PictureFaultOf(file.Failure()));
  fileSize_ = static_cast<decltype(fileSize_)>(file.Size());
}

// ---- ImagePlayer_IPRyn ----------------------------------------------------------

ImagePlayer_IPRyn::ImagePlayer_IPRyn(const String& fileName, int mediaType, const RequestedSizes* sizes)
    : Player(fileName, mediaType), sizes_(sizes) {}

ImagePlayer_IPRyn::~ImagePlayer_IPRyn() {
  FreeBitmap();
  FreeScaledCopies();
}

// Copies are made before the drop, so with drop and sizes both set only the scaled copies remain.
void ImagePlayer_IPRyn::Finish(bool drop) {
  Load();
  if (sizes_ != nullptr) MakeScaledCopies();
  if (drop) FreeBitmap();
}

void ImagePlayer_IPRyn::MakeScaledCopies() {
  // Nothing is done when the bitmap is gone, whether dropped or never loaded.
  if (!bitmap_ || sizes_ == nullptr) return;
  std::unique_ptr<unsigned char[]> rgb(RGBFromBitmap(bitmap_.get()));
  for (const auto& [boxWidth, boxHeight] : *sizes_) {
    int width = 0, height = 0;
    // Example: a 400 x 200 picture in a 100 x 100 box has aspect 2 ≥ 1 and is wider than the box,
    // so it becomes 100 x 50.
    FitSizeInside(boxWidth, boxHeight, width_, height_, width, height);
    std::unique_ptr<unsigned char[]> scaled(ResizeRGBNearest(rgb.get(), width_, height_, width, height));
    // ResizeRGBNearest returns null for a zero size from FitSizeInside; each box pushes exactly
    // one entry, so scaled_[i] lines up with (*sizes_)[i].
    if (scaled) {
      scaled_.emplace_back(BitmapFromRGB(scaled.get(), width, height));
    } else {
      // A box of no size still takes its place in the list.
      scaled_.push_back(std::make_unique<TBitmap>(0, 0));
    }
  }
}

void ImagePlayer_IPRyn::FreeBitmap() { bitmap_.reset(); }

void ImagePlayer_IPRyn::FreeScaledCopies() { scaled_.clear(); }

namespace {

// Loads a JPEG or BMP through a smart image and hands over its picture and trailer.
void LoadSmart(std::unique_ptr<TSmartImage_SIRyn> image, const String& fileName, std::unique_ptr<TBitmap>& bitmap,
               int& width, int& height, float& horizontalFOV, float& verticalFOV, std::uint8_t& extra) {
  // Made before the try so that every failure path can reset it, leaving the player without a
  // bitmap.
  bitmap = std::make_unique<TBitmap>();
  try {
    image->LoadFromFile(fileName);
    height = image->Height();
    width = image->Width();
    bitmap->Assign(image.get());
    // Without a trailer the angles keep their -1 defaults and extra stays 0.
    if (image->HasSmartData()) {
      horizontalFOV = image->HorizontalFOV;
      verticalFOV = image->VerticalFOV;
      extra = image->Extra;
    }
  } catch (const EPictureFault& e) {
    bitmap.reset();
    throw Refusal("Error loading image: ", e.Fault);
  } catch (const std::bad_alloc&) {
    // Memory, not the picture: the caller says so in its own words.
    bitmap.reset();
    throw;
  } catch (const std::exception&) {
    bitmap.reset();
    throw Refusal("Error loading image: ", PictureFault::NotPicture);
  }
}

}  // namespace

// ---- JPEG, BMP, smart panorama ------------------------------------------------------

JPGImagePlayer_IPRyn::JPGImagePlayer_IPRyn(const String& fileName, const RequestedSizes* sizes, bool drop)
    : ImagePlayer_IPRyn(fileName, kMediaJPG, sizes) {
  // Called from the derived constructor, not the base one: only once the derived part exists does
  // Load dispatch to this class's override.
  Finish(drop);
}

void JPGImagePlayer_IPRyn::Load() {
  LoadSmart(std::make_unique<TSmartJPG_SIRyn>(), FileName(), bitmap_, width_, height_, horizontalFOV_, verticalFOV_,
            extra_);
}

BMPImagePlayer_IPRyn::BMPImagePlayer_IPRyn(const String& fileName, const RequestedSizes* sizes, bool drop)
    : ImagePlayer_IPRyn(fileName, kMediaBMP, sizes) {
  Finish(drop);
}

void BMPImagePlayer_IPRyn::Load() {
  LoadSmart(std::make_unique<TSmartBMP_SIRyn>(), FileName(), bitmap_, width_, height_, horizontalFOV_, verticalFOV_,
            extra_);
}

SMPImagePlayer_IPRyn::SMPImagePlayer_IPRyn(const String& fileName, const RequestedSizes* sizes, bool drop)
    : ImagePlayer_IPRyn(fileName, kMediaSMP, sizes) {
  Finish(drop);
}

void SMPImagePlayer_IPRyn::Load() {
  std::unique_ptr<TSmartImage_SIRyn> image;
  // Any kind other than JPG is read as BMP.
  if (GetSmartImageKind(FileName()) == kSmartKindJPG) {
    image = std::make_unique<TSmartJPG_SIRyn>();
  } else {
    image = std::make_unique<TSmartBMP_SIRyn>();
  }
  LoadSmart(std::move(image), FileName(), bitmap_, width_, height_, horizontalFOV_, verticalFOV_, extra_);
}

// ---- GIF ------------------------------------------------------------------------------

GIFImagePlayer_IPRyn::GIFImagePlayer_IPRyn(const String& fileName, const RequestedSizes* sizes, bool drop)
    : ImagePlayer_IPRyn(fileName, kMediaGIF, sizes) {
  Finish(drop);
}

void GIFImagePlayer_IPRyn::Load() {
  // Cleared first, so a failed load leaves no earlier picture behind.
  bitmap_.reset();
  // The default stands if the reader throws before setting a fault.
  PictureFault fault = PictureFault::NotPicture;
  try {
    // Decoded straight into the bitmap: a small frame on a large screen must
    // not cost the screen twice.
    auto bitmap = std::make_unique<TBitmap>();
    BitmapRows rows(*bitmap);
    if (ReadGifFile(FileName(), rows, &fault)) {
      height_ = bitmap->Height();
      width_ = bitmap->Width();
      bitmap_ = std::move(bitmap);
      return;
    }
    // BitmapRows swallows bad_alloc inside Begin and Row, so a refused allocation is re-raised
    // here; the bad_alloc handler comes before std::exception, or it would be reported as
    // NotPicture.
    if (rows.MemoryRefused()) throw std::bad_alloc();
  } catch (const std::bad_alloc&) {
    // Memory, not the picture: the caller says so in its own words.
    throw;
  } catch (const std::exception&) {
    fault = PictureFault::NotPicture;
  }
  // E.g. "Error loading image a.gif: " followed by the fault's text.
  throw Refusal("Error loading image " + ExtractFileName(FileName()) + ": ", fault);
}

// ---- TIFF -----------------------------------------------------------------------------

TIFFImagePlayer_IPRyn::TIFFImagePlayer_IPRyn(const String& fileName, const RequestedSizes* sizes, bool drop)
    : ImagePlayer_IPRyn(fileName, kMediaTIFF, sizes) {
  Finish(drop);
}

std::unique_ptr<TBitmap> TIFFImagePlayer_IPRyn::ReadTIFF(const String& fileName, int& width, int& height) {
  auto bitmap = std::make_unique<TBitmap>();
  BitmapRows rows(*bitmap);
  String reason;
  PictureFault fault = PictureFault::NotPicture;
  // On failure ReadTiffFile's reason becomes both the message and the reason of the exception.
  if (!ReadTiffFile(fileName, rows, reason, &fault)) {
    if (rows.MemoryRefused()) throw std::bad_alloc();
    throw PlayerException(reason, fault, reason);
  }
  width = bitmap->Width();
  height = bitmap->Height();
  return bitmap;
}

void TIFFImagePlayer_IPRyn::Load() {
  bitmap_.reset();
  const String words = "Error loading TIFF image " + ExtractFileName(FileName()) + ". ";
  try {
    bitmap_ = ReadTIFF(FileName(), width_, height_);
  } catch (const PlayerException& e) {
    // PlayerException is caught before its base Exception; the fault is kept, and an empty reason
    // falls back to the inner message.
    throw PlayerException(words + e.Message, e.Fault, e.Reason.empty() ? e.Message : e.Reason);
  } catch (const Exception& e) {
    throw PlayerException(words + e.Message, PictureFault::NotPicture, e.Message);
  }
}

// ---- CreateImagePlayer ------------------------------------------------------------------

std::unique_ptr<ImagePlayer_IPRyn> CreateImagePlayer(const String& fileName, const RequestedSizes* sizes, bool drop) {
  // Only five image codes have players; QMI, video, audio and unknown codes throw before the file
  // is touched.
  switch (GetMediaType(fileName)) {
    case kMediaJPG:
      return std::make_unique<JPGImagePlayer_IPRyn>(fileName, sizes, drop);
    case kMediaBMP:
      return std::make_unique<BMPImagePlayer_IPRyn>(fileName, sizes, drop);
    case kMediaGIF:
      return std::make_unique<GIFImagePlayer_IPRyn>(fileName, sizes, drop);
    case kMediaSMP:
      return std::make_unique<SMPImagePlayer_IPRyn>(fileName, sizes, drop);
    case kMediaTIFF:
      return std::make_unique<TIFFImagePlayer_IPRyn>(fileName, sizes, drop);
    default:
      throw EInOutError("Error creating image player");
  }
}

}  // namespace ryn::imagefiles
