// Colours and pictures: TColor values, TGraphic and TBitmap.
//
// A TBitmap keeps its pixels in a QImage and never touches a window-system
// resource, so worker threads may create, fill, load and save bitmaps of their
// own. One bitmap is used by one thread at a time.
#pragma once

#include <QColor>
#include <QImage>
#include <cstdint>

#include "Classes.h"

// 0x00BBGGRR: red in the low byte. Values with the top byte 0xFF name a system
// colour (clBtnFace, ...) that ColorToRGB resolves to fixed values.
using TColor = std::int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor clInfoText = clSystemColor | 23;
constexpr TColor clInfoBk = clSystemColor | 24;

constexpr TColor RGB(int r, int g, int b) {
  return static_cast<TColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(TColor c) { return c & 0xFF; }
constexpr int GetGValue(TColor c) { return (c >> 8) & 0xFF; }
constexpr int GetBValue(TColor c) { return (c >> 16) & 0xFF; }

// The 0x00BBGGRR value of a colour, system colours resolved.
TColor ColorToRGB(TColor color);
QColor ColorToQColor(TColor color);
TColor QColorToColor(const QColor& color);

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
enum TTransparentMode { tmAuto, tmFixed };

// A picture of any kind: size, transparency and file access.
class TGraphic : public TPersistent {
 public:
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual void SetWidth(int value) = 0;
  virtual void SetHeight(int value) = 0;
  virtual bool Empty() const { return Width() == 0 || Height() == 0; }

  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);

  virtual void LoadFromFile(const String& FileName) = 0;
  virtual void SaveToFile(const String& FileName) = 0;

  // Raised after the picture's size, format or content changed through the object.
  TNotifyEvent OnChange;

 protected:
  void Changed();

 private:
  bool transparent_ = false;
};

// A device-independent bitmap. pf24bit rows hold blue, green, red per pixel;
// pf32bit rows blue, green, red and an unused byte; pf8bit rows palette indices
// (a grey ramp unless a file brought its own palette). pfDevice behaves as
// pf32bit until a format is chosen. Rows start at 4-byte boundaries; row 0 is
// the top row. Areas that a size change adds start white.
class TBitmap : public TGraphic {
 public:
  TBitmap();
  TBitmap(int width, int height, TPixelFormat format = pf24bit);
  ~TBitmap() override;

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  void SetWidth(int value) override;
  void SetHeight(int value) override;
  void SetSize(int width, int height);

  TPixelFormat PixelFormat() const { return format_; }
  // Converts the pixels; pf1bit, pf4bit, pf15bit, pf16bit and pfCustom are not
  // kept by this library and throw EInvalidGraphic.
  void SetPixelFormat(TPixelFormat value);

  // The first byte of a row. Throws EInvalidOperation for a row outside the bitmap.
  std::uint8_t* ScanLine(int row);
  const std::uint8_t* ScanLine(int row) const;
  // Bytes from the start of one row to the start of the next.
  int BytesPerLine() const;

  // tmAuto takes the colour of the bottom-left pixel; setting a colour switches to tmFixed.
  TColor TransparentColor() const;
  void SetTransparentColor(TColor value);
  TTransparentMode TransparentMode() const { return transparentMode_; }
  void SetTransparentMode(TTransparentMode value);

  // Copies another bitmap (pixels, format, transparency); null empties this one.
  void Assign(TPersistent* Source) override;

  // Reads a BMP file of any common depth. The pixel format follows the file:
  // 8-bit palette files stay pf8bit, 32-bit ones pf32bit, every other depth
  // becomes pf24bit. Throws EInOutError when the file cannot be read and
  // EInvalidGraphic when it is not a valid bitmap; the bitmap is unchanged then.
  void LoadFromFile(const String& FileName) override;
  // Writes an uncompressed BMP in the bitmap's depth (8, 24 or 32 bits), rows
  // bottom-up. The file is replaced only once it was written whole; throws
  // EInOutError when it cannot be written.
  void SaveToFile(const String& FileName) override;

  // The pixels as Qt sees them, for the layer's own drawing. Empty when the
  // bitmap has no pixels.
  const QImage& Image() const { return image_; }
  // Replaces the pixels with a copy of image in the nearest supported format.
  void SetImage(const QImage& image);
  // The picture ready to be drawn: with transparency on, pixels of the
  // transparent colour have alpha 0.
  QImage DrawableImage() const;

 private:
  void Reallocate(int width, int height);

  int width_ = 0;
  int height_ = 0;
  TPixelFormat format_ = pfDevice;
  TTransparentMode transparentMode_ = tmAuto;
  TColor transparentColor_ = clDefault;
  QImage image_;
};
