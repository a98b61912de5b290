/*
 * Carries the toolkit's pictures, fonts, pens, brushes and canvases over to Qt. A TBitmap keeps
 * its pixels in a QImage of one of three formats, 8-bit indexed, 24-bit BGR or 32-bit RGB. Every
 * allocation passes through NewImage, Converted or OwnPixels, where the allocation hook may refuse
 * it and any refusal becomes std::bad_alloc. A TCanvas draws either through the painter of a
 * control that is painting (active_) or straight into its bitmap, and the bitmap's Changed and
 * then the canvas's OnChange follow each drawing. Bitmaps are read from BMP files directly or
 * through Qt's decoders under a per-file allocation limit, and written back as uncompressed BMP.
 */
#include "vcl/Graphics.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QThread>
#include <QImageReader>
#include <QPainter>
#include <QSaveFile>
#include <QString>
#include <sys/stat.h>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "large_pages.h"
#include "vcl/internal/QtGraphics.h"

namespace {

// Strings hold UTF-8 bytes; the size is passed so that embedded zero bytes survive the conversion.
QString qstr(const String& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
String str(const QString& s) { return s.toStdString(); }

// pfDevice and pf32bit both land on Format_RGB32 through the default branch, so they share one
// pixel layout.
QImage::Format QtFormat(TPixelFormat f) {
  switch (f) {
    case pf8bit:
      return QImage::Format_Indexed8;
    case pf24bit:
      return QImage::Format_BGR888;
    default:
      return QImage::Format_RGB32;
  }
}

// Read with acquire and written with release in SetImageAllocationHook, so a hook stored on one
// thread is seen whole on another.
std::atomic<ImageAllocationHook> gImageHook{nullptr};

// Covers only the three formats this file creates; any other format counts as 32 bits.
std::size_t BitsPerPixel(QImage::Format f) {
  switch (f) {
    case QImage::Format_Indexed8: return 8;
    case QImage::Format_BGR888: return 24;
    default: return 32;
  }
}

// What the toolkit allocates for a picture: its lines padded to 32 bits.
std::size_t ImageBytes(int width, int height, QImage::Format f) {
  // Example: 10 x 5 at 24 bits gives (240 + 31) / 32 = 8 words, or 32 bytes a line, and 160 bytes
  // in all; an empty size costs nothing and is never refused.
  if (width <= 0 || height <= 0) return 0;
  return static_cast<std::size_t>(height) * (((static_cast<std::size_t>(width) * BitsPerPixel(f) + 31) / 32) * 4);
}

// With no hook set, nothing is refused and only the toolkit's own failure can end an allocation.
bool ImageRefused(std::size_t bytes) {
  const ImageAllocationHook hook = gImageHook.load(std::memory_order_acquire);
  return hook && hook(bytes);
}

// The toolkit answers a picture it cannot allocate with an empty one, and
// so does the hook: memory, not a bad picture, and said as such.
QImage NewImage(int width, int height, QImage::Format f) {
  // The hook is asked first, so it can refuse before the toolkit allocates anything.
  if (ImageRefused(ImageBytes(width, height, f))) throw std::bad_alloc();
  QImage image(width, height, f);
  if (image.isNull()) throw std::bad_alloc();
  return image;
}

// Converts to format f and reports failure as std::bad_alloc; a null image passes through
// unchanged.
QImage Converted(const QImage& image, QImage::Format f,
                 Qt::ImageConversionFlags flags = Qt::AutoColor) {
  if (image.isNull()) return image;
  // The hook is only asked when a new buffer is needed; converting to the image's own format costs
  // it nothing.
  if (image.format() != f && ImageRefused(ImageBytes(image.width(), image.height(), f))) throw std::bad_alloc();
  QImage next = image.convertToFormat(f, flags);
  if (next.isNull()) throw std::bad_alloc();
  return next;
}

// Pixels shared with another bitmap are copied before they are written;
// the copy is made here, so that a copy that fails leaves the pixels as
// they were.
void OwnPixels(QImage& image) {
  // A detached image already owns its pixels, so writing to it copies nothing and needs no check.
  if (image.isNull() || image.isDetached()) return;
  if (ImageRefused(static_cast<std::size_t>(image.sizeInBytes()))) throw std::bad_alloc();
  QImage own = image.copy();
  if (own.isNull()) throw std::bad_alloc();
  // Assignment happens only after the copy succeeded, so on failure the image still shares the old
  // pixels untouched.
  image = own;
}

// The palette a new 8-bit bitmap starts with: entry i is the grey of level i.
QList<QRgb> GreyRamp() {
  QList<QRgb> table(256);
  for (int i = 0; i < 256; ++i) table[i] = qRgb(i, i, i);
  return table;
}

// Little-endian writers and readers, the byte order of the BMP headers they fill and parse.
void PutU16(std::uint8_t* p, unsigned v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void PutU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t GetU32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
unsigned GetU16(const std::uint8_t* p) { return unsigned(p[0]) | (unsigned(p[1]) << 8); }

// What the file's headers promise, checked before the pixels are decoded so
// that a cut-off or inconsistent file is refused instead of half read.
struct BmpHeader {
  int bitCount = 0;
  unsigned compression = 0;
  std::uint32_t offBits = 0;
  std::uint32_t infoSize = 0;
  int width = 0;
  int height = 0;
  bool topDown = false;
  std::uint32_t colorsUsed = 0;
};

// Parses the file header and the info header without trusting either, and leaves the file
// positioned at its start for whoever reads next. Throws EInvalidGraphic naming the file and the
// reason.
BmpHeader CheckBmpHeader(QFile& file, const String& name) {
  const qint64 size = file.size();
  std::uint8_t h[30] = {};
  const qint64 got = file.read(reinterpret_cast<char*>(h), sizeof h);
  // Rewinds whatever was read, so both ReadDirectly and Qt's reader start from byte 0.
  file.seek(0);
  auto invalid = [&](const String& why) { return EInvalidGraphic("\"" + name + "\" is not a valid bitmap: " + why); };
  // A file shorter than the file header plus the start of the core header (26 bytes) cannot be
  // told apart from a cut-off one.
  if (got < 2 || h[0] != 'B' || h[1] != 'M') throw invalid("it does not start with a bitmap file header");
  if (got < 26) throw invalid("the file ends inside its header");
  // In the BMP file header, the offset of the pixels sits at byte 10 and the size of the info
  // header at byte 14.
  const std::uint32_t offBits = GetU32(h + 10);
  const std::uint32_t infoSize = GetU32(h + 14);
  long long width = 0;
  long long height = 0;
  BmpHeader out;
  unsigned compression = 0;
  // A 12-byte info header stores width and height as 16-bit values; the longer headers accepted
  // below store signed 32-bit ones, so a negative height marks a top-down file.
  if (infoSize == 12) {
    width = GetU16(h + 18);
    height = GetU16(h + 20);
    out.bitCount = static_cast<int>(GetU16(h + 24));
  } else if ((infoSize == 40 || infoSize == 52 || infoSize == 56 || infoSize == 64 || infoSize == 108 || infoSize == 124) &&
             got >= 30) {
    // Read as signed so that a negative height survives; kept in long long so that negating the
    // smallest int32 cannot overflow.
    width = static_cast<std::int32_t>(GetU32(h + 18));
    height = static_cast<std::int32_t>(GetU32(h + 22));
    out.bitCount = static_cast<int>(GetU16(h + 28));
    std::uint8_t c[20] = {};
    file.seek(30);
    // Compression and the count of colours used lie past the first 30 bytes, so a second read
    // fetches them; a file that ends before them is refused.
    if (file.read(reinterpret_cast<char*>(c), 20) != 20) throw invalid("the file ends inside its header");
    file.seek(0);
    compression = GetU32(c);
    out.colorsUsed = GetU32(c + 16);
  } else {
    throw invalid("unknown header size " + std::to_string(infoSize));
  }
  // Example: a height of -100 gives a top-down picture 100 rows high.
  out.topDown = height < 0;
  if (height < 0) height = -height;
  if (width <= 0 || height <= 0) throw invalid("its size is " + std::to_string(width) + " x " + std::to_string(height));
  switch (out.bitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32:
      break;
    default:
      throw invalid(std::to_string(out.bitCount) + " bits per pixel");
  }
  // The pixel offset must lie inside the file; this also refuses files whose pixels would be
  // empty.
  if (offBits >= static_cast<std::uint64_t>(size)) throw invalid("its pixel data lies past the end of the file");
  // The info header begins at byte 14, so the pixels cannot start before it ends.
  if (14ull + infoSize > offBits) throw invalid("its header overlaps the pixels");
  // Uncompressed and bit-field files have a known length; run-length ones do not.
  if (compression == 0 || compression == 3) {
    // Example: 10 pixels at 24 bits need 32 bytes a row; 100 such rows after an offset of 54 need
    // a file of at least 3254 bytes.
    const std::uint64_t rowBytes = ((static_cast<std::uint64_t>(width) * out.bitCount + 31) / 32) * 4;
    if (offBits + rowBytes * static_cast<std::uint64_t>(height) > static_cast<std::uint64_t>(size))
      throw invalid("the file is truncated");
  }
  out.compression = compression;
  out.offBits = offBits;
  out.infoSize = infoSize;
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  return out;
}

// Uncompressed 8-, 24- and 32-bit files, the depths this library writes, are
// read row by row straight into the bitmap's format. Their length was checked
// against the header, so their size is bounded by the file and needs no cap.
bool ReadsDirectly(const BmpHeader& h) {
  // 8-bit files need an info header of 40 bytes or more, since only those carry the colours-used
  // count the palette read depends on.
  return h.compression == 0 && (h.bitCount == 24 || h.bitCount == 32 || (h.bitCount == 8 && h.infoSize >= 40));
}

QImage ReadDirectly(QFile& file, const BmpHeader& h, const String& name) {
  auto invalid = [&](const String& why) { return EInvalidGraphic("\"" + name + "\" is not a valid bitmap: " + why); };
  const QImage::Format format = h.bitCount == 8 ? QImage::Format_Indexed8 : h.bitCount == 24 ? QImage::Format_BGR888 : QImage::Format_RGB32;
  QImage img = NewImage(h.width, h.height, format);
  ryn::adviseLargePages(img.bits(), static_cast<std::size_t>(img.sizeInBytes()));
  if (h.bitCount == 8) {
    // A count of 0 means a full 256-entry palette, and a count above 256 is held to 256, so the
    // table below is never overrun.
    const std::uint32_t entries = h.colorsUsed == 0 || h.colorsUsed > 256 ? 256 : h.colorsUsed;
    const std::uint64_t paletteStart = 14ull + h.infoSize;
    if (paletteStart + entries * 4ull > h.offBits) throw invalid("its palette overlaps the pixels");
    std::vector<std::uint8_t> pal(entries * 4);
    if (!file.seek(static_cast<qint64>(paletteStart)) || file.read(reinterpret_cast<char*>(pal.data()), static_cast<qint64>(pal.size())) != static_cast<qint64>(pal.size()))
      throw EInOutError("Cannot read file \"" + name + "\": " + str(file.errorString()));
    // Indices past the palette show black rather than reading beyond it.
    QList<QRgb> table(256, qRgb(0, 0, 0));
    // Palette entries are stored blue, green, red, reserved.
    for (std::uint32_t i = 0; i < entries; ++i) table[i] = qRgb(pal[i * 4 + 2], pal[i * 4 + 1], pal[i * 4]);
    img.setColorTable(table);
  }
  const qint64 pixelBytes = static_cast<qint64>(h.width) * (h.bitCount / 8);
  // Rows are padded to a multiple of 4 bytes: 10 pixels at 24 bits take 30 bytes of data in a
  // 32-byte row.
  const qint64 rowBytes = (pixelBytes + 3) & ~qint64(3);
  std::vector<char> row(static_cast<size_t>(rowBytes));
  if (!file.seek(h.offBits)) throw EInOutError("Cannot read file \"" + name + "\": " + str(file.errorString()));
  for (int i = 0; i < h.height; ++i) {
    if (file.read(row.data(), rowBytes) != rowBytes) throw EInOutError("Cannot read file \"" + name + "\": " + str(file.errorString()));
    // Bottom-up files hold the last row first, so row i of the file is line height - 1 - i of the
    // picture.
    const int y = h.topDown ? i : h.height - 1 - i;
    // Only the data bytes are copied; the padding stays in the row buffer.
    std::memcpy(img.scanLine(y), row.data(), static_cast<size_t>(pixelBytes));
  }
  return img;
}

// Opening a named pipe or a device waits or reads without end; only regular
// files are pictures. A missing file is left to the open that follows, which
// says why in its own words.
void RefuseNonRegular(const String& name) {
  struct stat info {};
  // A name that cannot be stat'ed passes here, so the open that follows reports the real error.
  if (::stat(name.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
    throw EInOutError("Cannot open file \"" + name + "\": not a regular file");
}

// The largest picture read through Qt's decoders: 2^28 pixels, the pixel cap
// of the suite's own readers.
constexpr std::uint64_t kMaxDecodedPixels = std::uint64_t{1} << 28;

// No format read through the toolkit packs more than 8256 pixels into a byte
// of its file (a 1-bit PNG at deflate's utmost: 1032 bytes out of each byte
// in, 8 pixels in each; LZW, run-length and JPEG data pack far fewer), so a
// header claiming more is a forged or cut-off file.
constexpr qint64 kMostPixelsPerByte = 1032 * 8;

bool DataCanHold(qint64 width, qint64 height, qint64 fileBytes) {
  // Example: 10000 x 10000 needs at least 100000000 / 8256 = 12112 bytes of file; sizes that are
  // not positive pass, as they are not this check's business.
  return width <= 0 || height <= 0 || fileBytes <= 0 || width * height / kMostPixelsPerByte <= fileBytes;
}

// The toolkit's decoders allocate the picture a header claims before they
// read its data, up to an allocation limit of the toolkit's that is the same
// for the whole process. While one file is read the limit is what that file
// can hold (at 32 bits a pixel, what the decoders allocate at most per pixel
// of it), never more than the pixel cap: a header that some format's decoder
// takes its size from without showing it beforehand cannot cost more either.
// Reads through the toolkit take turns under the lock, so one read's limit is
// never another's.
class DecoderLimit {
 public:
  // The lock is taken in the member initialiser, before the current limit is read, so the saved
  // value is never another read's temporary one.
  explicit DecoderLimit(qint64 fileBytes) : hold_(Lock()), previous_(QImageReader::allocationLimit()) {
    // Example: a file of 1000 bytes may hold 8256000 pixels; a large file stops at the cap of 2^28
    // pixels.
    const std::uint64_t pixels =
        std::min<std::uint64_t>(static_cast<std::uint64_t>(std::max<qint64>(fileBytes, 1)) * kMostPixelsPerByte,
                                kMaxDecodedPixels);
    // Qt's limit is in megabytes: 8256000 pixels at 4 bytes make 33024000 bytes, 31 after the
    // shift, so 32 once 1 is added; the cap gives 1025.
    QImageReader::setAllocationLimit(static_cast<int>((pixels * 4) >> 20) + 1);
  }
  // Puts the previous limit back before the lock is released, since members are destroyed after
  // the destructor's body.
  ~DecoderLimit() { QImageReader::setAllocationLimit(previous_); }
  DecoderLimit(const DecoderLimit&) = delete;
  DecoderLimit& operator=(const DecoderLimit&) = delete;

 private:
  static std::mutex& Lock() {
    static std::mutex lock;
    return lock;
  }
  // Declared first, so it is taken first and released last, around previous_ and the limit it
  // guards.
  std::lock_guard<std::mutex> hold_;
  int previous_;
};

}  // namespace

// Passing null removes the hook, after which every allocation is tried.
void SetImageAllocationHook(ImageAllocationHook hook) { gImageHook.store(hook, std::memory_order_release); }

TColor ColorToRGB(TColor color) {
  // Non-negative values are already RGB; negative ones are system colours whose low byte picks the
  // entry, and unknown entries get the button face grey.
  if (color >= 0) return color;
  switch (color & 0xFF) {
    case 5: return clWhite;               // window
    case 8: return clBlack;               // window text
    case 13: return RGB(0, 120, 215);     // highlight
    case 14: return clWhite;              // highlight text
    case 15: return RGB(240, 240, 240);   // button face
    case 16: return RGB(160, 160, 160);   // button shadow
    case 17: return RGB(109, 109, 109);   // grey text
    case 18: return clBlack;              // button text
    case 20: return clWhite;              // button highlight
    case 23: return clBlack;              // tooltip text
    case 24: return RGB(255, 255, 225);   // tooltip background
    default: return RGB(240, 240, 240);
  }
}

// The resulting QColor is always opaque.
QColor ColorToQColor(TColor color) {
  const TColor c = ColorToRGB(color);
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

TColor QColorToColor(const QColor& color) { return RGB(color.red(), color.green(), color.blue()); }

void TGraphic::SetTransparent(bool value) {
  // Setting the same value again sends no change notice.
  if (value == transparent_) return;
  transparent_ = value;
  Changed();
}

void TGraphic::Changed() {
  if (OnChange) OnChange(this);
}

TBitmap::TBitmap() : px_(std::make_unique<Pixels>()) {}

TBitmap::TBitmap(int width, int height, TPixelFormat format) : px_(std::make_unique<Pixels>()) {
  SetPixelFormat(format);
  SetSize(width, height);
}

TBitmap::~TBitmap() = default;

TCanvas* TBitmap::Canvas() {
  if (!canvas_) canvas_ = std::make_unique<TCanvas>(this);
  return canvas_.get();
}

// Keeps the top-left part that both sizes share and fills the rest with white; a zero width or
// height leaves a null image. Throws on negative sizes and, through NewImage, when memory is
// refused.
void TBitmap::Reallocate(int width, int height) {
  if (width < 0 || height < 0) throw EInvalidGraphic("Invalid bitmap size " + std::to_string(width) + " x " + std::to_string(height));
  // The same size costs nothing and sends no notice.
  if (width == width_ && height == height_) return;
  QImage next;
  if (width > 0 && height > 0) {
    next = NewImage(width, height, QtFormat(format_));
    // An 8-bit bitmap keeps its palette across the resize, and starts with the grey ramp when it
    // had no pixels before.
    if (format_ == pf8bit) next.setColorTable(px_->image.isNull() ? GreyRamp() : px_->image.colorTable());
    next.fill(Qt::white);
    if (!px_->image.isNull()) {
      const int rows = std::min(height, px_->image.height());
      // Bytes, not pixels, since memcpy copies raw scan lines: 10 pixels at 24 bits are 30 bytes.
      const int bytes = std::min(width, px_->image.width()) * next.depth() / 8;
      for (int y = 0; y < rows; ++y) std::memcpy(next.scanLine(y), px_->image.constScanLine(y), static_cast<size_t>(bytes));
    }
  }
  // Assigned only after the new image was made and filled, so a failed allocation leaves the old
  // pixels and size in place.
  px_->image = next;
  width_ = width;
  height_ = height;
  Changed();
}

void TBitmap::SetWidth(int value) { Reallocate(value, height_); }
void TBitmap::SetHeight(int value) { Reallocate(width_, value); }
void TBitmap::SetSize(int width, int height) { Reallocate(width, height); }

// Converts the pixels to the new format; a bitmap without pixels only records the format for the
// next Reallocate.
void TBitmap::SetPixelFormat(TPixelFormat value) {
  if (value != pfDevice && value != pf8bit && value != pf24bit && value != pf32bit)
    throw EInvalidGraphic("Pixel format " + std::to_string(static_cast<int>(value)) + " is not supported");
  if (value == format_) return;
  // pfDevice and pf32bit share a Qt format, so switching between them converts nothing.
  if (!px_->image.isNull() && QtFormat(value) != px_->image.format()) {
    // Turning to 8 bits picks the nearest palette colours without dithering, so plain areas stay
    // plain.
    QImage next = value == pf8bit ? Converted(px_->image, QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither)
                                  : Converted(px_->image, QtFormat(value));
    px_->image = next;
  }
  format_ = value;
  Changed();
}

std::uint8_t* TBitmap::ScanLine(int row) {
  if (row < 0 || row >= height_) throw EInvalidOperation("Scan line index " + std::to_string(row) + " out of range");
  // The caller may write through the returned pointer, so shared pixels are copied first and
  // another bitmap holding them stays as it was.
  OwnPixels(px_->image);
  return px_->image.scanLine(row);
}

const std::uint8_t* TBitmap::ScanLine(int row) const {
  if (row < 0 || row >= height_) throw EInvalidOperation("Scan line index " + std::to_string(row) + " out of range");
  // The read-only version needs no copy and never detaches.
  return px_->image.constScanLine(row);
}

int TBitmap::BytesPerLine() const { return px_->image.isNull() ? 0 : static_cast<int>(px_->image.bytesPerLine()); }

TColor TBitmap::TransparentColor() const {
  // tmFixed returns the stored colour; tmAuto takes the colour of the bottom-left pixel.
  if (transparentMode_ == tmFixed) return transparentColor_;
  if (px_->image.isNull()) return clDefault;
  return QColorToColor(QColor(px_->image.pixel(0, height_ - 1)));
}

void TBitmap::SetTransparentColor(TColor value) {
  transparentColor_ = value;
  // clDefault is the sign of automatic mode; any other colour fixes the mode.
  transparentMode_ = value == clDefault ? tmAuto : tmFixed;
  Changed();
}

void TBitmap::SetTransparentMode(TTransparentMode value) {
  if (value == transparentMode_) return;
  // Switching to tmFixed freezes the colour automatic mode showed at that moment, so the look does
  // not change.
  if (value == tmAuto) {
    SetTransparentColor(clDefault);
  } else {
    SetTransparentColor(TransparentColor());
  }
}

void TBitmap::Assign(TPersistent* Source) {
  // A null source empties the bitmap but keeps its pixel format.
  if (!Source) {
    px_->image = QImage();
    width_ = height_ = 0;
    Changed();
    return;
  }
  // Sources that are not bitmaps are left to TPersistent::Assign.
  auto* other = dynamic_cast<TBitmap*>(Source);
  if (!other) {
    TPersistent::Assign(Source);
    return;
  }
  if (other == this) return;
  // Qt's implicit sharing makes both bitmaps hold the same pixels until one of them writes, when
  // OwnPixels gives the writer its own copy.
  px_->image = other->px_->image;
  width_ = other->width_;
  height_ = other->height_;
  format_ = other->format_;
  transparentMode_ = other->transparentMode_;
  transparentColor_ = other->transparentColor_;
  // SetTransparent sends its own notice only when the flag changes; Changed follows in every case.
  SetTransparent(other->Transparent());
  Changed();
}

// Indexed and RGB32 images are taken as they are, 32-bit images with alpha lose it, and everything
// else becomes 24-bit. A null image empties the bitmap and keeps its format.
void VclAccess::SetImage(TBitmap& bitmap, const QImage& image) {
  QImage next;
  TPixelFormat format = pf24bit;
  if (!image.isNull()) {
    if (image.format() == QImage::Format_Indexed8) {
      next = image;
      format = pf8bit;
    } else if (image.format() == QImage::Format_RGB32) {
      next = image;
      format = pf32bit;
    } else if (image.hasAlphaChannel() && image.depth() == 32) {
      next = Converted(image, QImage::Format_RGB32);
      format = pf32bit;
    } else {
      next = Converted(image, QImage::Format_BGR888);
    }
  } else {
    format = bitmap.format_;
  }
  bitmap.px_->image = next;
  bitmap.width_ = next.width();
  bitmap.height_ = next.height();
  bitmap.format_ = format;
  bitmap.Changed();
}

// The returned bitmap owns a Qt-shared reference to image's pixels, or a converted copy.
std::unique_ptr<TBitmap> BitmapFromImage(const QImage& image) {
  auto bitmap = std::make_unique<TBitmap>();
  VclAccess::SetImage(*bitmap, image);
  return bitmap;
}

// Without transparency the stored image is returned as is; otherwise a 32-bit copy with alpha
// whose pixels of the transparent colour, compared without alpha, are made fully transparent.
QImage VclAccess::DrawableImage(const TBitmap& bitmap) {
  const QImage& image = bitmap.px_->image;
  if (!bitmap.Transparent() || image.isNull()) return image;
  QImage out = image.convertToFormat(QImage::Format_ARGB32);
  const QRgb key = ColorToQColor(bitmap.TransparentColor()).rgb() & 0xFFFFFFu;
  for (int y = 0; y < out.height(); ++y) {
    auto* p = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x)
      if ((p[x] & 0xFFFFFFu) == key) p[x] = 0;
  }
  return out;
}

void TBitmap::LoadFromFile(const String& FileName) {
  // Refuses pipes and devices before the open, which on such a file might wait without end.
  RefuseNonRegular(FileName);
  QFile file(qstr(FileName));
  if (!file.open(QIODevice::ReadOnly)) throw EInOutError("Cannot open file \"" + FileName + "\": " + str(file.errorString()));
  const BmpHeader header = CheckBmpHeader(file, FileName);
  // The depths this library writes are read straight into the bitmap; the others go through Qt's
  // BMP decoder.
  if (ReadsDirectly(header)) {
    QImage direct = ReadDirectly(file, header, FileName);
    px_->image = direct;
    width_ = direct.width();
    height_ = direct.height();
    // The format follows the file's depth, so a loaded 8-bit file stays indexed.
    format_ = header.bitCount == 8 ? pf8bit : header.bitCount == 24 ? pf24bit : pf32bit;
    Changed();
    return;
  }
  // Both dimensions are below 2^31, so their product fits in 64 bits without overflow.
  const std::uint64_t pixels = static_cast<std::uint64_t>(header.width) * static_cast<std::uint64_t>(header.height);
  if (pixels > kMaxDecodedPixels)
    throw EInvalidGraphic("\"" + FileName + "\" is not a valid bitmap: its size " + std::to_string(header.width) +
                          " x " + std::to_string(header.height) + " is too large");
  if (!DataCanHold(header.width, header.height, file.size()))
    throw EInvalidGraphic("\"" + FileName + "\" is not a valid bitmap: its data cannot hold a picture of " +
                          std::to_string(header.width) + " x " + std::to_string(header.height));
  // Held until the end of the function, so the decoder's allocation limit and the lock cover the
  // whole read.
  const DecoderLimit limit(file.size());
  QImageReader reader(&file, "bmp");
  QImage loaded;
  if (!reader.read(&loaded) || loaded.isNull()) {
    if (reader.error() == QImageReader::DeviceError)
      throw EInOutError("Cannot read file \"" + FileName + "\": " + str(file.errorString()));
    throw EInvalidGraphic("\"" + FileName + "\" is not a valid bitmap: " + str(reader.errorString()));
  }
  QImage next;
  TPixelFormat format;
  // Any other depth, and 8-bit files Qt did not read as indexed, become 24-bit; only 32-bit files
  // stay 32-bit.
  if (header.bitCount == 8 && loaded.format() == QImage::Format_Indexed8) {
    next = loaded;
    format = pf8bit;
  } else if (header.bitCount == 32) {
    next = Converted(loaded, QImage::Format_RGB32);
    format = pf32bit;
  } else {
    next = Converted(loaded, QImage::Format_BGR888);
    format = pf24bit;
  }
  px_->image = next;
  width_ = next.width();
  height_ = next.height();
  format_ = format;
  Changed();
}

void TBitmap::SaveToFile(const String& FileName) {
  if (px_->image.isNull()) throw EInvalidGraphic("Cannot save an empty bitmap to \"" + FileName + "\"");
  // pfDevice is written as 32 bits, like pf32bit.
  const int bits = format_ == pf8bit ? 8 : format_ == pf24bit ? 24 : 32;
  const int pixelBytes = width_ * bits / 8;
  const int rowBytes = (pixelBytes + 3) & ~3;
  const int paletteEntries = bits == 8 ? 256 : 0;
  // The file header (14) and a 40-byte info header, plus a 1024-byte palette for 8 bits: 54 or
  // 1078.
  const std::uint32_t offBits = 14 + 40 + paletteEntries * 4;
  const std::uint64_t imageBytes = static_cast<std::uint64_t>(rowBytes) * height_;

  std::uint8_t head[54] = {};
  head[0] = 'B';
  head[1] = 'M';
  PutU32(head + 2, static_cast<std::uint32_t>(offBits + imageBytes));
  PutU32(head + 10, offBits);
  PutU32(head + 14, 40);
  PutU32(head + 18, static_cast<std::uint32_t>(width_));
  // A positive height marks the rows as stored bottom-up, which the row loop below follows.
  PutU32(head + 22, static_cast<std::uint32_t>(height_));
  PutU16(head + 26, 1);
  PutU16(head + 28, static_cast<unsigned>(bits));
  PutU32(head + 34, static_cast<std::uint32_t>(imageBytes));
  if (paletteEntries) PutU32(head + 46, static_cast<std::uint32_t>(paletteEntries));

  // QSaveFile writes aside and replaces the file only at commit, so a failed save leaves any
  // earlier file as it was.
  QSaveFile file(qstr(FileName));
  auto fail = [&]() { return EInOutError("Cannot write file \"" + FileName + "\": " + str(file.errorString())); };
  if (!file.open(QIODevice::WriteOnly)) throw fail();
  bool ok = file.write(reinterpret_cast<const char*>(head), sizeof head) == sizeof head;
  if (ok && paletteEntries) {
    std::uint8_t palette[256 * 4] = {};
    const QList<QRgb> table = px_->image.colorTable();
    for (int i = 0; i < 256 && i < table.size(); ++i) {
      palette[i * 4] = static_cast<std::uint8_t>(qBlue(table[i]));
      palette[i * 4 + 1] = static_cast<std::uint8_t>(qGreen(table[i]));
      palette[i * 4 + 2] = static_cast<std::uint8_t>(qRed(table[i]));
    }
    ok = file.write(reinterpret_cast<const char*>(palette), sizeof palette) == sizeof palette;
  }
  std::vector<char> row(static_cast<size_t>(rowBytes), 0);
  // The row buffer's padding stays zero, since only the data bytes are copied into it.
  for (int y = height_ - 1; ok && y >= 0; --y) {
    std::memcpy(row.data(), px_->image.constScanLine(y), static_cast<size_t>(pixelBytes));
    ok = file.write(row.data(), rowBytes) == rowBytes;
  }
  // Any failed write or a failed commit throws; without commit the target file is not replaced.
  if (!ok || !file.commit()) throw fail();
}

// ---------------------------------------------------------------------------

TFont::TFont() = default;

void TFont::Changed() {
  if (OnChange) OnChange(this);
}
void TFont::SetName(const String& value) {
  if (value == name_) return;
  name_ = value;
  Changed();
}
void TFont::SetSize(int value) {
  if (value == size_) return;
  size_ = value;
  Changed();
}
// Points to pixels at 96 per inch, rounded: size 8 gives (768 + 36) / 72 = 11, returned as -11.
int TFont::Height() const { return -((size_ * 96 + 36) / 72); }
// The inverse with rounding, taking either sign: -11 gives (792 + 48) / 96 = 8, so Height and
// SetHeight round-trip.
void TFont::SetHeight(int value) { SetSize(((value < 0 ? -value : value) * 72 + 48) / 96); }
void TFont::SetColor(TColor value) {
  if (value == color_) return;
  color_ = value;
  Changed();
}
void TFont::SetStyle(TFontStyles value) {
  if (value == style_) return;
  style_ = value;
  Changed();
}
void TFont::Assign(TPersistent* Source) {
  auto* f = dynamic_cast<TFont*>(Source);
  if (!f) return TPersistent::Assign(Source);
  name_ = f->name_;
  size_ = f->size_;
  color_ = f->color_;
  style_ = f->style_;
  Changed();
}
namespace {

// Wine's Tahoma (Debian's fonts-wine), drawn to Tahoma's widths. It lies
// outside the folders the system's font list covers, so the program adds it.
constexpr const char* kTahomaFiles[] = {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"};

// The windows are laid out for Arial and Tahoma; where a face is missing the
// toolkit would fall back to a wider one and cut captions off. Arial:
// Liberation Sans has its widths, glyph for glyph. Tahoma, the class
// library's default face: Wine's Tahoma where installed, else Liberation
// Sans, within a pixel of Wine's Tahoma on the captions at the sizes the
// windows use (a substitute is only taken when the face itself is missing).
void MapFaces() {
  // The static initialiser runs once per process, so the substitutions are inserted only on the
  // first call.
  static const bool substituted = [] {
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"));
    return true;
  }();
  (void)substituted;
  // Adding a face needs the application object and its thread; a font made
  // before it, or on another thread, leaves that to a later one.
  static std::atomic<bool> tahomaAdded{false};
  // Once the faces were added, later calls return at once.
  if (tahomaAdded.load(std::memory_order_acquire)) return;
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  // Without an application, or off its thread, nothing is marked as done, so a later call on the
  // right thread still adds the faces.
  if (!app || QThread::currentThread() != app->thread()) return;
  tahomaAdded.store(true, std::memory_order_release);
  for (const char* file : kTahomaFiles)
    if (QFile::exists(QString::fromUtf8(file))) QFontDatabase::addApplicationFont(QString::fromUtf8(file));
}

}  // namespace

QFont ToQFont(const TFont& font) {
  MapFaces();
  QFont f(QString::fromStdString(font.Name()));
  // Sizes in pixels, never below 1, so a size of 0 still yields a usable font.
  f.setPixelSize(std::max(1, -font.Height()));
  f.setBold(font.Style() & fsBold);
  f.setItalic(font.Style() & fsItalic);
  f.setUnderline(font.Style() & fsUnderline);
  f.setStrikeOut(font.Style() & fsStrikeOut);
  return f;
}

void TPen::Changed() {
  if (OnChange) OnChange(this);
}
void TPen::SetColor(TColor value) { color_ = value; Changed(); }
// Widths below 1 are raised to 1.
void TPen::SetWidth(int value) { width_ = std::max(1, value); Changed(); }
void TPen::SetStyle(TPenStyle value) { style_ = value; Changed(); }
void TPen::SetMode(TPenMode value) { mode_ = value; Changed(); }
void TPen::Assign(TPersistent* Source) {
  auto* p = dynamic_cast<TPen*>(Source);
  if (!p) return TPersistent::Assign(Source);
  color_ = p->color_;
  width_ = p->width_;
  style_ = p->style_;
  mode_ = p->mode_;
  Changed();
}

void TBrush::Changed() {
  if (OnChange) OnChange(this);
}
void TBrush::SetColor(TColor value) {
  color_ = value;
  // Giving a clear brush a colour makes it solid, so the colour shows.
  if (style_ == bsClear) style_ = bsSolid;
  Changed();
}
void TBrush::SetStyle(TBrushStyle value) { style_ = value; Changed(); }
void TBrush::Assign(TPersistent* Source) {
  auto* b = dynamic_cast<TBrush*>(Source);
  if (!b) return TPersistent::Assign(Source);
  color_ = b->color_;
  style_ = b->style_;
  Changed();
}

// ---------------------------------------------------------------------------

namespace {

// Pen modes with no raster operation listed here draw normally, over the destination.
QPainter::CompositionMode ModeFor(TPenMode m) {
  switch (m) {
    case pmNot: return QPainter::RasterOp_NotDestination;
    case pmXor: return QPainter::RasterOp_SourceXorDestination;
    case pmNotXor: return QPainter::RasterOp_NotSourceXorDestination;
    default: return QPainter::CompositionMode_SourceOver;
  }
}

Qt::BrushStyle QtBrushStyle(TBrushStyle s) {
  switch (s) {
    case bsClear: return Qt::NoBrush;
    case bsHorizontal: return Qt::HorPattern;
    case bsVertical: return Qt::VerPattern;
    case bsFDiagonal: return Qt::FDiagPattern;
    case bsBDiagonal: return Qt::BDiagPattern;
    case bsCross: return Qt::CrossPattern;
    case bsDiagCross: return Qt::DiagCrossPattern;
    default: return Qt::SolidPattern;
  }
}

// Visits the pixels of a one-pixel line from a towards b, b itself left out.
template <class Plot>
void WalkLinePixels(TPoint a, TPoint b, Plot plot) {
  // Bresenham's algorithm: err tracks the distance from the ideal line. Example: from (0,0) to
  // (3,1) it visits (0,0), (1,0) and (2,1).
  int x = a.X;
  int y = a.Y;
  const int dx = std::abs(b.X - a.X);
  const int dy = -std::abs(b.Y - a.Y);
  const int sx = a.X < b.X ? 1 : -1;
  const int sy = a.Y < b.Y ? 1 : -1;
  int err = dx + dy;
  // Stops on reaching b before plotting it, so a line from a point to itself visits nothing.
  while (x != b.X || y != b.Y) {
    plot(x, y);
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

void LinePixels(TPoint a, TPoint b, QList<QPoint>& out) {
  WalkLinePixels(a, b, [&out](int x, int y) { out.append(QPoint(x, y)); });
}

QRect QR(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

}  // namespace

TCanvas::TCanvas() = default;
TCanvas::TCanvas(TBitmap* bitmap) : bitmap_(bitmap) {}
TCanvas::~TCanvas() = default;

// On a painting control, draws with its painter and saves and restores the painter's state around
// draw, so settings do not leak into the control's later painting. Otherwise draws into the
// bitmap, then reports the change.
template <class F>
void TCanvas::Paint(F&& draw) {
  if (active_) {
    QPainter& painter = active_->painter;
    painter.save();
    draw(painter);
    painter.restore();
    return;
  }
  // A canvas with neither a painting control nor a bitmap cannot draw.
  if (!bitmap_) throw EInvalidOperation("This canvas draws only while its control paints");
  if (bitmap_->px_->image.isNull()) return;
  // QPainter cannot paint on indexed images, so 8-bit bitmaps refuse drawing.
  if (bitmap_->format_ == pf8bit) throw EInvalidGraphic("Cannot draw on an 8-bit bitmap");
  // Copying shared pixels before the painter opens keeps other bitmaps that share them unchanged.
  OwnPixels(bitmap_->px_->image);
  {
    QPainter p(&bitmap_->px_->image);
    draw(p);
  }
  // The painter's scope has ended, so the pixels are complete when the notices run.
  bitmap_->Changed();
  if (OnChange) OnChange(this);
}

namespace {

void ApplyPen(QPainter& p, const TPen& pen, const TBrush& brush, bool withBrush) {
  if (pen.Style() == psClear) {
    p.setPen(Qt::NoPen);
  } else {
    QPen qp(ColorToQColor(pen.Color()));
    qp.setWidth(pen.Width());
    switch (pen.Style()) {
      case psDash: qp.setStyle(Qt::DashLine); break;
      case psDot: qp.setStyle(Qt::DotLine); break;
      case psDashDot: qp.setStyle(Qt::DashDotLine); break;
      case psDashDotDot: qp.setStyle(Qt::DashDotDotLine); break;
      default: break;
    }
    // Wide lines get round ends and joins; one-pixel lines keep Qt's defaults.
    if (pen.Width() > 1) {
      qp.setCapStyle(Qt::RoundCap);
      qp.setJoinStyle(Qt::RoundJoin);
    }
    p.setPen(qp);
  }
  // A default QBrush draws no fill, which is what lines need.
  p.setBrush(withBrush ? QBrush(ColorToQColor(brush.Color()), QtBrushStyle(brush.Style())) : QBrush());
  // The pen's mode also governs the fill and any text drawn afterwards with this painter.
  p.setCompositionMode(ModeFor(pen.Mode()));
}

}  // namespace

// The line starts at the pen position and leaves it at (x, y).
void TCanvas::LineTo(int x, int y) { Polyline({penPos_, {x, y}}); }

void TCanvas::Polyline(const std::vector<TPoint>& points) {
  if (points.empty()) return;
  Paint([&](QPainter& p) {
    ApplyPen(p, pen_, brush_, false);
    // One-pixel solid lines are drawn pixel by pixel; each segment leaves out its end point, so a
    // shared corner is drawn once and the last point not at all.
    if (pen_.Width() == 1 && pen_.Style() == psSolid) {
      QList<QPoint> pixels;
      for (size_t i = 1; i < points.size(); ++i) LinePixels(points[i - 1], points[i], pixels);
      p.drawPoints(pixels.constData(), static_cast<int>(pixels.size()));
    } else {
      QList<QPoint> q;
      for (const TPoint& pt : points) q.append(QPoint(pt.X, pt.Y));
      p.drawPolyline(q.constData(), static_cast<int>(q.size()));
    }
  });
  // The pen ends at the last point, even when only one was given and nothing was drawn.
  penPos_ = points.back();
}

namespace {

// Writes one opaque colour straight into the pixels of a 24-bit (BGR888) or
// 32-bit (RGB32) picture, leaving out what lies outside it: the same bytes
// the toolkit's point drawing gives for an opaque one-pixel pen, without its
// per-call set-up.
class TDirectPixelWriter {
 public:
  // Only 3- or 4-byte formats reach it; Supports is checked before one is made.
  explicit TDirectPixelWriter(QImage& image) : image_(image), w_(image.width()), h_(image.height()) {
    bytes_ = image.format() == QImage::Format_BGR888 ? 3 : 4;
  }
  static bool Supports(const QImage& image) {
    return image.format() == QImage::Format_BGR888 || image.format() == QImage::Format_RGB32;
  }
  void SetColor(const QColor& c) {
    const QRgb rgb = c.rgb();
    px_[0] = static_cast<std::uint8_t>(qBlue(rgb));
    px_[1] = static_cast<std::uint8_t>(qGreen(rgb));
    px_[2] = static_cast<std::uint8_t>(qRed(rgb));
    px_[3] = 0xFF;
  }
  // A row of pixels x0..x1 (inclusive, any order) at y.
  void Span(int x0, int x1, int y) {
    // Clips the span to the picture; a span wholly outside writes nothing.
    if (x0 > x1) std::swap(x0, x1);
    if (y < 0 || y >= h_ || x1 < 0 || x0 >= w_) return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, w_ - 1);
    // Offsets in bytes use ptrdiff_t so that wide pictures do not overflow int.
    std::uint8_t* p = image_.scanLine(y) + static_cast<std::ptrdiff_t>(x0) * bytes_;
    for (int x = x0; x <= x1; ++x, p += bytes_) std::memcpy(p, px_, static_cast<std::size_t>(bytes_));
  }
  // A column of pixels y0..y1 (inclusive, any order) at x.
  void Column(int x, int y0, int y1) {
    if (y0 > y1) std::swap(y0, y1);
    if (x < 0 || x >= w_ || y1 < 0 || y0 >= h_) return;
    y0 = std::max(y0, 0);
    y1 = std::min(y1, h_ - 1);
    // Steps a whole scan line at a time, padding included, down the column.
    const std::ptrdiff_t stride = image_.bytesPerLine();
    std::uint8_t* p = image_.scanLine(y0) + static_cast<std::ptrdiff_t>(x) * bytes_;
    for (int y = y0; y <= y1; ++y, p += stride) std::memcpy(p, px_, static_cast<std::size_t>(bytes_));
  }
  void Pixel(int x, int y) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    std::memcpy(image_.scanLine(y) + static_cast<std::ptrdiff_t>(x) * bytes_, px_, static_cast<std::size_t>(bytes_));
  }
  // The pixels LinePixels lists for a towards b.
  void Line(TPoint a, TPoint b) {
    // Straight lines are written as one span or column, pulling back the end one pixel so the end
    // point stays out, as in WalkLinePixels.
    if (a.X == b.X && a.Y == b.Y) return;
    if (a.Y == b.Y) return Span(a.X, b.X + (a.X < b.X ? -1 : 1), a.Y);
    if (a.X == b.X) return Column(a.X, a.Y, b.Y + (a.Y < b.Y ? -1 : 1));
    WalkLinePixels(a, b, [this](int x, int y) { Pixel(x, y); });
  }

 private:
  QImage& image_;
  int w_, h_;
  int bytes_ = 3;
  std::uint8_t px_[4] = {0, 0, 0, 0xFF};
};

}  // namespace

void TCanvas::Lines(const std::vector<TCanvasLine>& lines) {
  if (lines.empty()) return;
  // The direct writer matches Qt's output only for a one-pixel solid pen in copy mode.
  const bool plainPen = pen_.Width() == 1 && pen_.Style() == psSolid && pen_.Mode() == pmCopy;
  bool opaque = true;
  for (const TCanvasLine& l : lines) opaque = opaque && ColorToQColor(l.color).alpha() == 255;
  // Writes straight into the bytes when drawing into a 24- or 32-bit bitmap outside a control's
  // painting; every other case goes through Paint.
  if (!active_ && bitmap_ && plainPen && opaque && bitmap_->format_ != pf8bit &&
      !bitmap_->px_->image.isNull() && TDirectPixelWriter::Supports(bitmap_->px_->image)) {
    OwnPixels(bitmap_->px_->image);
    TDirectPixelWriter writer(bitmap_->px_->image);
    for (const TCanvasLine& l : lines) {
      writer.SetColor(ColorToQColor(l.color));
      writer.Line(l.a, l.b);
    }
    bitmap_->Changed();
    if (OnChange) OnChange(this);
  } else {
    // A copy of the canvas's pen takes each line's colour, leaving pen_ itself as it was.
    TPen pen;
    pen.Assign(&pen_);
    Paint([&](QPainter& p) {
      QList<QPoint> pixels;
      for (const TCanvasLine& l : lines) {
        pen.SetColor(l.color);
        ApplyPen(p, pen, brush_, false);
        if (plainPen || (pen.Width() == 1 && pen.Style() == psSolid)) {
          pixels.clear();
          LinePixels(l.a, l.b, pixels);
          p.drawPoints(pixels.constData(), static_cast<int>(pixels.size()));
        } else {
          const QPoint q[2] = {QPoint(l.a.X, l.a.Y), QPoint(l.b.X, l.b.Y)};
          p.drawPolyline(q, 2);
        }
      }
    });
  }
  // The pen is left at the end of the last line given.
  penPos_ = lines.back().b;
}

void TCanvas::Polygon(const std::vector<TPoint>& points) {
  if (points.empty()) return;
  Paint([&](QPainter& p) {
    ApplyPen(p, pen_, brush_, true);
    QList<QPoint> q;
    for (const TPoint& pt : points) q.append(QPoint(pt.X, pt.Y));
    p.drawPolygon(q.constData(), static_cast<int>(q.size()));
  });
}

namespace {

void DrawOneRectangle(QPainter& p, const TPen& pen, const TBrush& brush, const TRect& r) {
  // Rectangles are right- and bottom-exclusive; one with no width or height draws nothing.
  if (r.Right - r.Left < 1 || r.Bottom - r.Top < 1) return;
  if (pen.Style() == psClear) {
    // Without a pen the filled area is one pixel smaller each way.
    if (brush.Style() != bsClear) p.fillRect(QRect(r.Left, r.Top, r.Right - r.Left - 1, r.Bottom - r.Top - 1), p.brush());
  } else {
    // A one-pixel outline drawn by Qt around a rectangle of width w - 1 covers columns Left to
    // Right - 1.
    p.drawRect(QRect(r.Left, r.Top, r.Right - r.Left - 1, r.Bottom - r.Top - 1));
  }
}

}  // namespace

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  if (x2 - x1 < 1 || y2 - y1 < 1) return;
  Paint([&](QPainter& p) {
    ApplyPen(p, pen_, brush_, true);
    DrawOneRectangle(p, pen_, brush_, TRect{x1, y1, x2, y2});
  });
}

void TCanvas::Rectangles(const std::vector<TRect>& rects) {
  if (rects.empty()) return;
  Paint([&](QPainter& p) {
    ApplyPen(p, pen_, brush_, true);
    for (const TRect& r : rects) DrawOneRectangle(p, pen_, brush_, r);
  });
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  if (x2 - x1 < 1 || y2 - y1 < 1) return;
  Paint([&](QPainter& p) {
    ApplyPen(p, pen_, brush_, true);
    p.drawEllipse(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
  });
}

void TCanvas::FillRect(const TRect& r) {
  // A clear brush or an empty rectangle draws nothing.
  if (brush_.Style() == bsClear || r.IsEmpty()) return;
  Paint([&](QPainter& p) {
    p.setCompositionMode(ModeFor(pen_.Mode()));
    p.fillRect(QR(r), QBrush(ColorToQColor(brush_.Color()), QtBrushStyle(brush_.Style())));
  });
}

void TCanvas::FrameRect(const TRect& r) {
  if (r.IsEmpty()) return;
  Paint([&](QPainter& p) {
    const QColor c = ColorToQColor(brush_.Color());
    // Four one-pixel strips in the brush's colour; the pen plays no part.
    p.fillRect(QRect(r.Left, r.Top, r.Width(), 1), c);
    p.fillRect(QRect(r.Left, r.Bottom - 1, r.Width(), 1), c);
    p.fillRect(QRect(r.Left, r.Top, 1, r.Height()), c);
    p.fillRect(QRect(r.Right - 1, r.Top, 1, r.Height()), c);
  });
}

void TCanvas::DrawFocusRect(const TRect& r) {
  if (r.IsEmpty()) return;
  QList<QPoint> dots;
  auto dot = [&](int x, int y) {
    // Only pixels where x + y is even are dotted, so each dot keeps the same place whatever the
    // rectangle's start.
    if (((x + y) & 1) == 0) dots.append(QPoint(x, y));
  };
  for (int x = r.Left; x < r.Right; ++x) {
    dot(x, r.Top);
    // A one-row or one-column rectangle has its edge listed once, so no pixel is inverted twice
    // and erased.
    if (r.Bottom - 1 != r.Top) dot(x, r.Bottom - 1);
  }
  for (int y = r.Top + 1; y < r.Bottom - 1; ++y) {
    dot(r.Left, y);
    if (r.Right - 1 != r.Left) dot(r.Right - 1, y);
  }
  Paint([&](QPainter& p) {
    p.setPen(QPen(Qt::white, 1));
    // Inverting makes drawing the same rectangle twice give back the pixels as before.
    p.setCompositionMode(QPainter::RasterOp_NotDestination);
    p.drawPoints(dots.constData(), static_cast<int>(dots.size()));
  });
}

void TCanvas::TextOut(int x, int y, const String& text) {
  const TSize size = TextExtent(text);
  Paint([&](QPainter& p) {
    p.setCompositionMode(ModeFor(pen_.Mode()));
    // An opaque brush fills the text's extent first; a clear brush leaves the background showing.
    if (brush_.Style() != bsClear) p.fillRect(QRect(x, y, size.cx, size.cy), ColorToQColor(brush_.Color()));
    const QFont f = ToQFont(font_);
    p.setFont(f);
    p.setPen(ColorToQColor(font_.Color()));
    // The baseline is put one ascent below y, so y names the top of the text.
    p.drawText(QPoint(x, y + QFontMetrics(f).ascent()), QString::fromStdString(text));
  });
  // The pen moves to the right end of the text, ready for the next TextOut.
  penPos_ = {x + size.cx, y};
}

void TCanvas::TextRect(const TRect& r, int x, int y, const String& text) {
  Paint([&](QPainter& p) {
    // The text is clipped to r; the brush fills all of r whatever the text's extent.
    p.setClipRect(QR(r));
    if (brush_.Style() != bsClear) p.fillRect(QR(r), ColorToQColor(brush_.Color()));
    const QFont f = ToQFont(font_);
    p.setFont(f);
    p.setPen(ColorToQColor(font_.Color()));
    p.drawText(QPoint(x, y + QFontMetrics(f).ascent()), QString::fromStdString(text));
  });
}

TSize TCanvas::TextExtent(const String& text) const {
  const QFontMetrics fm(ToQFont(font_));
  // The width is the text's advance and the height the font's line height, both in pixels of the
  // current font.
  return {fm.horizontalAdvance(QString::fromStdString(text)), fm.height()};
}
int TCanvas::TextWidth(const String& text) const { return TextExtent(text).cx; }
int TCanvas::TextHeight(const String& text) const { return TextExtent(text).cy; }

void TCanvas::CopyRect(const TRect& dest, TCanvas* source, const TRect& src) {
  if (!source || !source->bitmap_) throw EInvalidOperation("CopyRect needs a bitmap canvas as its source");
  if (dest.IsEmpty() || src.IsEmpty() || source->bitmap_->px_->image.isNull()) return;
  // Copy first: the source may be this very bitmap.
  const QImage from = source->bitmap_->px_->image.copy(QR(src));
  Paint([&](QPainter& p) {
    // Source mode replaces the destination pixels, alpha too, and src is stretched to fit dest.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QR(dest), from);
  });
}

void TCanvas::Draw(int x, int y, TGraphic* graphic) {
  auto* b = dynamic_cast<TBitmap*>(graphic);
  if (!b || b->Empty()) return;
  // Only bitmaps draw; other graphics and empty bitmaps are ignored.
  const QImage img = VclAccess::DrawableImage(*b);
  Paint([&](QPainter& p) { p.drawImage(QPoint(x, y), img); });
}

void TCanvas::StretchDraw(const TRect& r, TGraphic* graphic) {
  auto* b = dynamic_cast<TBitmap*>(graphic);
  if (!b || b->Empty() || r.IsEmpty()) return;
  const QImage img = VclAccess::DrawableImage(*b);
  Paint([&](QPainter& p) { p.drawImage(QR(r), img); });
}

TColor TCanvas::Pixels(int x, int y) const {
  if (!bitmap_) throw EInvalidOperation("Only a bitmap's canvas can read pixels");
  const QImage& img = bitmap_->px_->image;
  // -1 answers positions outside the picture, or a bitmap with no pixels.
  if (img.isNull() || x < 0 || y < 0 || x >= img.width() || y >= img.height()) return -1;
  return QColorToColor(QColor(img.pixel(x, y)));
}

void TCanvas::SetPixels(int x, int y, TColor color) {
  if (!bitmap_) throw EInvalidOperation("Only a bitmap's canvas can set pixels");
  QImage& img = bitmap_->px_->image;
  if (img.isNull() || x < 0 || y < 0 || x >= img.width() || y >= img.height()) return;
  // Positions outside the picture are ignored before the 8-bit check, so they never throw.
  if (bitmap_->format_ == pf8bit) throw EInvalidGraphic("Cannot draw on an 8-bit bitmap");
  OwnPixels(img);
  img.setPixelColor(x, y, ColorToQColor(color));
  bitmap_->Changed();
}

TRect TCanvas::ClipRect() const {
  if (active_) return {0, 0, active_->width, active_->height};
  if (bitmap_) return {0, 0, bitmap_->Width(), bitmap_->Height()};
  return {};
}

// ---------------------------------------------------------------------------

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::Changed() {
  if (OnChange) OnChange(this);
}

// Made on first use; its changes are passed on as the picture's own.
TBitmap* TPicture::Bitmap() {
  if (!bitmap_) {
    bitmap_ = std::make_unique<TBitmap>();
    bitmap_->OnChange = [this](TObject*) { Changed(); };
  }
  return bitmap_.get();
}

void TPicture::SetBitmap(TBitmap* value) {
  // Null removes the bitmap; a picture that has none sends no notice.
  if (!value) {
    if (!bitmap_) return;
    bitmap_.reset();
    Changed();
    return;
  }
  Bitmap()->Assign(value);
}

int TPicture::Width() const { return bitmap_ ? bitmap_->Width() : 0; }
int TPicture::Height() const { return bitmap_ ? bitmap_->Height() : 0; }

void TPicture::LoadFromFile(const String& FileName) {
  RefuseNonRegular(FileName);
  // Loads into a bitmap of its own, so a failed load leaves the picture's bitmap untouched.
  TBitmap loaded;
  if (SameText(ExtractFileExt(FileName), ".bmp")) {
    loaded.LoadFromFile(FileName);
  } else {
    // The file's size bounds the decoder's allocations while the read is under way.
    const qint64 fileBytes = QFileInfo(qstr(FileName)).size();
    const DecoderLimit limit(fileBytes);
    QImageReader reader(qstr(FileName));
    const QSize claimed = reader.size();
    // A size the reader cannot tell in advance skips this check and is left to the allocation
    // limit.
    if (claimed.isValid() && !DataCanHold(claimed.width(), claimed.height(), fileBytes))
      throw EInvalidGraphic("\"" + FileName + "\" is not a picture this program reads: its data cannot hold a picture of " +
                            std::to_string(claimed.width()) + " x " + std::to_string(claimed.height()));
    QImage img;
    if (!reader.read(&img)) {
      if (reader.error() == QImageReader::FileNotFoundError || reader.error() == QImageReader::DeviceError)
        throw EInOutError("Cannot open file \"" + FileName + "\": " + str(reader.errorString()));
      throw EInvalidGraphic("\"" + FileName + "\" is not a picture this program reads: " + str(reader.errorString()));
    }
    // Pictures in other formats always become 24-bit bitmaps, alpha dropped.
    VclAccess::SetImage(loaded, Converted(img, QImage::Format_BGR888));
  }
  // Copied into the picture's own bitmap, whose OnChange link then reports the change.
  Bitmap()->Assign(&loaded);
}

void TPicture::SaveToFile(const String& FileName) {
  if (!bitmap_) throw EInvalidGraphic("Cannot save an empty picture to \"" + FileName + "\"");
  bitmap_->SaveToFile(FileName);
}

void TPicture::Assign(TPersistent* Source) {
  // A null source empties the picture; another picture or a bitmap is copied, and other sources go
  // to TPersistent::Assign.
  if (!Source) return SetBitmap(nullptr);
  if (auto* p = dynamic_cast<TPicture*>(Source)) {
    if (p == this) return;
    return SetBitmap(p->bitmap_.get());
  }
  if (auto* b = dynamic_cast<TBitmap*>(Source)) return SetBitmap(b);
  TPersistent::Assign(Source);
}
