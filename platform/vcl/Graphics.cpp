#include "Graphics.h"

#include <QFile>
#include <QImageReader>
#include <QSaveFile>
#include <QString>
#include <cstring>
#include <vector>

namespace {

QString qstr(const String& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
String str(const QString& s) { return s.toStdString(); }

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

QList<QRgb> GreyRamp() {
  QList<QRgb> table(256);
  for (int i = 0; i < 256; ++i) table[i] = qRgb(i, i, i);
  return table;
}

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
};

BmpHeader CheckBmpHeader(QFile& file, const String& name) {
  const qint64 size = file.size();
  std::uint8_t h[30] = {};
  const qint64 got = file.read(reinterpret_cast<char*>(h), sizeof h);
  file.seek(0);
  auto invalid = [&](const String& why) { return EInvalidGraphic("\"" + name + "\" is not a valid bitmap: " + why); };
  if (got < 2 || h[0] != 'B' || h[1] != 'M') throw invalid("it does not start with a bitmap file header");
  if (got < 26) throw invalid("the file ends inside its header");
  const std::uint32_t offBits = GetU32(h + 10);
  const std::uint32_t infoSize = GetU32(h + 14);
  long long width = 0;
  long long height = 0;
  BmpHeader out;
  unsigned compression = 0;
  if (infoSize == 12) {
    width = GetU16(h + 18);
    height = GetU16(h + 20);
    out.bitCount = static_cast<int>(GetU16(h + 24));
  } else if (infoSize >= 40 && got >= 30) {
    width = static_cast<std::int32_t>(GetU32(h + 18));
    height = static_cast<std::int32_t>(GetU32(h + 22));
    out.bitCount = static_cast<int>(GetU16(h + 28));
    std::uint8_t c[4] = {};
    file.seek(30);
    if (file.read(reinterpret_cast<char*>(c), 4) != 4) throw invalid("the file ends inside its header");
    file.seek(0);
    compression = GetU32(c);
  } else {
    throw invalid("unknown header size " + std::to_string(infoSize));
  }
  if (height < 0) height = -height;
  if (width <= 0 || height <= 0) throw invalid("its size is " + std::to_string(width) + " x " + std::to_string(height));
  switch (out.bitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32:
      break;
    default:
      throw invalid(std::to_string(out.bitCount) + " bits per pixel");
  }
  if (offBits >= static_cast<std::uint64_t>(size)) throw invalid("its pixel data lies past the end of the file");
  // Uncompressed and bit-field files have a known length; run-length ones do not.
  if (compression == 0 || compression == 3) {
    const std::uint64_t rowBytes = ((static_cast<std::uint64_t>(width) * out.bitCount + 31) / 32) * 4;
    if (offBits + rowBytes * static_cast<std::uint64_t>(height) > static_cast<std::uint64_t>(size))
      throw invalid("the file is truncated");
  }
  return out;
}

}  // namespace

TColor ColorToRGB(TColor color) {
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

QColor ColorToQColor(TColor color) {
  const TColor c = ColorToRGB(color);
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

TColor QColorToColor(const QColor& color) { return RGB(color.red(), color.green(), color.blue()); }

void TGraphic::SetTransparent(bool value) {
  if (value == transparent_) return;
  transparent_ = value;
  Changed();
}

void TGraphic::Changed() {
  if (OnChange) OnChange(this);
}

TBitmap::TBitmap() = default;

TBitmap::TBitmap(int width, int height, TPixelFormat format) {
  SetPixelFormat(format);
  SetSize(width, height);
}

TBitmap::~TBitmap() = default;

void TBitmap::Reallocate(int width, int height) {
  if (width < 0 || height < 0) throw EInvalidGraphic("Invalid bitmap size " + std::to_string(width) + " x " + std::to_string(height));
  if (width == width_ && height == height_) return;
  QImage next;
  if (width > 0 && height > 0) {
    next = QImage(width, height, QtFormat(format_));
    if (next.isNull()) throw EInvalidGraphic("Out of memory for a bitmap of " + std::to_string(width) + " x " + std::to_string(height));
    if (format_ == pf8bit) next.setColorTable(image_.isNull() ? GreyRamp() : image_.colorTable());
    next.fill(Qt::white);
    if (!image_.isNull()) {
      const int rows = std::min(height, image_.height());
      const int bytes = std::min(width, image_.width()) * next.depth() / 8;
      for (int y = 0; y < rows; ++y) std::memcpy(next.scanLine(y), image_.constScanLine(y), static_cast<size_t>(bytes));
    }
  }
  image_ = next;
  width_ = width;
  height_ = height;
  Changed();
}

void TBitmap::SetWidth(int value) { Reallocate(value, height_); }
void TBitmap::SetHeight(int value) { Reallocate(width_, value); }
void TBitmap::SetSize(int width, int height) { Reallocate(width, height); }

void TBitmap::SetPixelFormat(TPixelFormat value) {
  if (value != pfDevice && value != pf8bit && value != pf24bit && value != pf32bit)
    throw EInvalidGraphic("Pixel format " + std::to_string(static_cast<int>(value)) + " is not supported");
  if (value == format_) return;
  if (!image_.isNull() && QtFormat(value) != image_.format()) {
    QImage next = value == pf8bit ? image_.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither)
                                  : image_.convertToFormat(QtFormat(value));
    if (next.isNull()) throw EInvalidGraphic("Out of memory while converting a bitmap");
    image_ = next;
  }
  format_ = value;
  Changed();
}

std::uint8_t* TBitmap::ScanLine(int row) {
  if (row < 0 || row >= height_) throw EInvalidOperation("Scan line index " + std::to_string(row) + " out of range");
  return image_.scanLine(row);
}

const std::uint8_t* TBitmap::ScanLine(int row) const {
  if (row < 0 || row >= height_) throw EInvalidOperation("Scan line index " + std::to_string(row) + " out of range");
  return image_.constScanLine(row);
}

int TBitmap::BytesPerLine() const { return image_.isNull() ? 0 : static_cast<int>(image_.bytesPerLine()); }

TColor TBitmap::TransparentColor() const {
  if (transparentMode_ == tmFixed) return transparentColor_;
  if (image_.isNull()) return clDefault;
  return QColorToColor(QColor(image_.pixel(0, height_ - 1)));
}

void TBitmap::SetTransparentColor(TColor value) {
  transparentColor_ = value;
  transparentMode_ = value == clDefault ? tmAuto : tmFixed;
  Changed();
}

void TBitmap::SetTransparentMode(TTransparentMode value) {
  if (value == transparentMode_) return;
  if (value == tmAuto) {
    SetTransparentColor(clDefault);
  } else {
    SetTransparentColor(TransparentColor());
  }
}

void TBitmap::Assign(TPersistent* Source) {
  if (!Source) {
    image_ = QImage();
    width_ = height_ = 0;
    Changed();
    return;
  }
  auto* other = dynamic_cast<TBitmap*>(Source);
  if (!other) {
    TPersistent::Assign(Source);
    return;
  }
  if (other == this) return;
  image_ = other->image_;
  width_ = other->width_;
  height_ = other->height_;
  format_ = other->format_;
  transparentMode_ = other->transparentMode_;
  transparentColor_ = other->transparentColor_;
  SetTransparent(other->Transparent());
  Changed();
}

void TBitmap::SetImage(const QImage& image) {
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
      next = image.convertToFormat(QImage::Format_RGB32);
      format = pf32bit;
    } else {
      next = image.convertToFormat(QImage::Format_BGR888);
    }
    if (next.isNull()) throw EInvalidGraphic("Out of memory while converting a bitmap");
  } else {
    format = format_;
  }
  image_ = next;
  width_ = next.width();
  height_ = next.height();
  format_ = format;
  Changed();
}

QImage TBitmap::DrawableImage() const {
  if (!Transparent() || image_.isNull()) return image_;
  QImage out = image_.convertToFormat(QImage::Format_ARGB32);
  const QRgb key = ColorToQColor(TransparentColor()).rgb() & 0xFFFFFFu;
  for (int y = 0; y < out.height(); ++y) {
    auto* p = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x)
      if ((p[x] & 0xFFFFFFu) == key) p[x] = 0;
  }
  return out;
}

void TBitmap::LoadFromFile(const String& FileName) {
  QFile file(qstr(FileName));
  if (!file.open(QIODevice::ReadOnly)) throw EInOutError("Cannot open file \"" + FileName + "\": " + str(file.errorString()));
  const BmpHeader header = CheckBmpHeader(file, FileName);
  QImageReader reader(&file, "bmp");
  QImage loaded;
  if (!reader.read(&loaded) || loaded.isNull()) {
    if (reader.error() == QImageReader::DeviceError)
      throw EInOutError("Cannot read file \"" + FileName + "\": " + str(file.errorString()));
    throw EInvalidGraphic("\"" + FileName + "\" is not a valid bitmap: " + str(reader.errorString()));
  }
  QImage next;
  TPixelFormat format;
  if (header.bitCount == 8 && loaded.format() == QImage::Format_Indexed8) {
    next = loaded;
    format = pf8bit;
  } else if (header.bitCount == 32) {
    next = loaded.convertToFormat(QImage::Format_RGB32);
    format = pf32bit;
  } else {
    next = loaded.convertToFormat(QImage::Format_BGR888);
    format = pf24bit;
  }
  if (next.isNull()) throw EInvalidGraphic("Out of memory while reading \"" + FileName + "\"");
  image_ = next;
  width_ = next.width();
  height_ = next.height();
  format_ = format;
  Changed();
}

void TBitmap::SaveToFile(const String& FileName) {
  if (image_.isNull()) throw EInvalidGraphic("Cannot save an empty bitmap to \"" + FileName + "\"");
  const int bits = format_ == pf8bit ? 8 : format_ == pf24bit ? 24 : 32;
  const int pixelBytes = width_ * bits / 8;
  const int rowBytes = (pixelBytes + 3) & ~3;
  const int paletteEntries = bits == 8 ? 256 : 0;
  const std::uint32_t offBits = 14 + 40 + paletteEntries * 4;
  const std::uint64_t imageBytes = static_cast<std::uint64_t>(rowBytes) * height_;

  std::uint8_t head[54] = {};
  head[0] = 'B';
  head[1] = 'M';
  PutU32(head + 2, static_cast<std::uint32_t>(offBits + imageBytes));
  PutU32(head + 10, offBits);
  PutU32(head + 14, 40);
  PutU32(head + 18, static_cast<std::uint32_t>(width_));
  PutU32(head + 22, static_cast<std::uint32_t>(height_));
  PutU16(head + 26, 1);
  PutU16(head + 28, static_cast<unsigned>(bits));
  PutU32(head + 34, static_cast<std::uint32_t>(imageBytes));
  if (paletteEntries) PutU32(head + 46, static_cast<std::uint32_t>(paletteEntries));

  QSaveFile file(qstr(FileName));
  auto fail = [&]() { return EInOutError("Cannot write file \"" + FileName + "\": " + str(file.errorString())); };
  if (!file.open(QIODevice::WriteOnly)) throw fail();
  bool ok = file.write(reinterpret_cast<const char*>(head), sizeof head) == sizeof head;
  if (ok && paletteEntries) {
    std::uint8_t palette[256 * 4] = {};
    const QList<QRgb> table = image_.colorTable();
    for (int i = 0; i < 256 && i < table.size(); ++i) {
      palette[i * 4] = static_cast<std::uint8_t>(qBlue(table[i]));
      palette[i * 4 + 1] = static_cast<std::uint8_t>(qGreen(table[i]));
      palette[i * 4 + 2] = static_cast<std::uint8_t>(qRed(table[i]));
    }
    ok = file.write(reinterpret_cast<const char*>(palette), sizeof palette) == sizeof palette;
  }
  std::vector<char> row(static_cast<size_t>(rowBytes), 0);
  for (int y = height_ - 1; ok && y >= 0; --y) {
    std::memcpy(row.data(), image_.constScanLine(y), static_cast<size_t>(pixelBytes));
    ok = file.write(row.data(), rowBytes) == rowBytes;
  }
  if (!ok || !file.commit()) throw fail();
}
