// Colours and pictures: TColor values, TGraphic and TBitmap.
//
// A TBitmap keeps its pixels in memory of its own and never touches a
// window-system resource, so worker threads may create, fill, load and save
// bitmaps of their own. One bitmap is used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vcl/Classes.h"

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

// The class library's own side of its pictures and canvases (vcl/internal).
struct VclAccess;
struct TPaintTarget;

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
enum TTransparentMode { tmAuto, tmFixed };

// A picture of any kind: size, transparency and file access.
class TCanvas;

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
  friend class TCanvas;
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

  // The canvas that draws into this bitmap; owned by the bitmap. Drawing on an
  // empty bitmap does nothing; on a pf8bit one it throws EInvalidGraphic.
  TCanvas* Canvas();

 private:
  friend class TCanvas;
  friend struct VclAccess;
  struct Pixels;
  void Reallocate(int width, int height);

  int width_ = 0;
  int height_ = 0;
  TPixelFormat format_ = pfDevice;
  TTransparentMode transparentMode_ = tmAuto;
  TColor transparentColor_ = clDefault;
  std::unique_ptr<Pixels> px_;
  std::unique_ptr<TCanvas> canvas_;
};

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;  // a set of TFontStyle bits

// A text font. Size is in points at 96 pixels per inch, so a size gives the
// same pixel height on every display.
class TFont : public TPersistent {
 public:
  TFont();
  const String& Name() const { return name_; }
  void SetName(const String& value);
  int Size() const { return size_; }
  void SetSize(int value);
  // Negative: character height in pixels, as the VCL stores it.
  int Height() const;
  void SetHeight(int value);
  TColor Color() const { return color_; }
  void SetColor(TColor value);
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles value);
  void Assign(TPersistent* Source) override;

  TNotifyEvent OnChange;

 private:
  void Changed();
  String name_ = "Tahoma";
  int size_ = 8;
  TColor color_ = clWindowText;
  TFontStyles style_ = 0;
};

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
// pmNot inverts what lies under the pen, so drawing the same figure twice
// restores the picture; pmXor and pmNotXor combine pen and picture bitwise.
enum TPenMode { pmCopy, pmNot, pmXor, pmNotXor };

class TPen : public TPersistent {
 public:
  TColor Color() const { return color_; }
  void SetColor(TColor value);
  int Width() const { return width_; }
  void SetWidth(int value);
  TPenStyle Style() const { return style_; }
  void SetStyle(TPenStyle value);
  TPenMode Mode() const { return mode_; }
  void SetMode(TPenMode value);
  void Assign(TPersistent* Source) override;

  TNotifyEvent OnChange;

 private:
  void Changed();
  TColor color_ = clBlack;
  int width_ = 1;
  TPenStyle style_ = psSolid;
  TPenMode mode_ = pmCopy;
};

enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

class TBrush : public TPersistent {
 public:
  TColor Color() const { return color_; }
  void SetColor(TColor value);
  TBrushStyle Style() const { return style_; }
  void SetStyle(TBrushStyle value);
  void Assign(TPersistent* Source) override;

  TNotifyEvent OnChange;

 private:
  void Changed();
  TColor color_ = clWhite;
  TBrushStyle style_ = bsSolid;
};

// One line of a batch for TCanvas::Lines: from a towards b, b itself left
// out as LineTo leaves it, in a colour of its own.
struct TCanvasLine {
  TPoint a;
  TPoint b;
  TColor color;
};

// Drawing with pen, brush and font. A bitmap's canvas draws into its pixels
// at any time; a control's canvas only while the control paints. Coordinates
// follow the VCL: rectangles and lines stop one pixel before their right,
// bottom or end coordinate.
class TCanvas : public TPersistent {
 public:
  TCanvas();
  explicit TCanvas(TBitmap* bitmap);
  ~TCanvas() override;

  TFont* Font() { return &font_; }
  TPen* Pen() { return &pen_; }
  TBrush* Brush() { return &brush_; }
  TPoint PenPos() const { return penPos_; }
  void SetPenPos(TPoint value) { penPos_ = value; }

  void MoveTo(int x, int y) { penPos_ = {x, y}; }
  void LineTo(int x, int y);
  void Polyline(const std::vector<TPoint>& points);
  // Draws each line, in order, as MoveTo(a) and LineTo(b) would with the pen
  // in the line's colour, but in one go: a grid of a thousand lines costs one
  // call. The pen keeps its colour; the pen position ends at the last b.
  void Lines(const std::vector<TCanvasLine>& lines);
  void Polygon(const std::vector<TPoint>& points);
  void Rectangle(int x1, int y1, int x2, int y2);
  void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
  // Draws each rectangle, in order, as Rectangle would, in one go.
  void Rectangles(const std::vector<TRect>& rects);
  void Ellipse(int x1, int y1, int x2, int y2);
  void Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
  void FillRect(const TRect& r);
  void FrameRect(const TRect& r);
  // A dotted frame drawn by inverting pixels: drawing it again erases it.
  void DrawFocusRect(const TRect& r);

  // Text with its top-left corner at (x, y); the background is filled with the
  // brush unless the brush is bsClear. The pen position moves to the text's end.
  void TextOut(int x, int y, const String& text);
  void TextRect(const TRect& r, int x, int y, const String& text);
  int TextWidth(const String& text) const;
  int TextHeight(const String& text) const;
  TSize TextExtent(const String& text) const;

  // Copies (and scales) a rectangle of a bitmap's canvas.
  void CopyRect(const TRect& dest, TCanvas* source, const TRect& src);
  // Draws a picture, leaving its transparent colour out when it is transparent.
  void Draw(int x, int y, TGraphic* graphic);
  void StretchDraw(const TRect& r, TGraphic* graphic);

  // Bitmap canvases only; a point outside the bitmap reads as -1.
  TColor Pixels(int x, int y) const;
  void SetPixels(int x, int y, TColor color);

  TRect ClipRect() const;
  TBitmap* Bitmap() const { return bitmap_; }

  TNotifyEvent OnChange;

 private:
  friend struct VclAccess;
  template <class F>
  void Paint(F&& draw);

  TBitmap* bitmap_ = nullptr;
  // Set while a control paints through this canvas.
  TPaintTarget* active_ = nullptr;
  TFont font_;
  TPen pen_;
  TBrush brush_;
  TPoint penPos_;
};

// Holds the picture of an image control: a bitmap, loaded from any common
// picture file (BMP through TBitmap's own checks).
class TPicture : public TPersistent {
 public:
  TPicture();
  ~TPicture() override;

  // The picture's bitmap, created empty on first use.
  TBitmap* Bitmap();
  void SetBitmap(TBitmap* value);
  // The bitmap when there is one, otherwise null.
  TGraphic* Graphic() const { return bitmap_.get(); }
  int Width() const;
  int Height() const;

  // Throws EInOutError or EInvalidGraphic; the picture is unchanged then.
  void LoadFromFile(const String& FileName);
  void SaveToFile(const String& FileName);
  void Assign(TPersistent* Source) override;

  TNotifyEvent OnChange;

 private:
  void Changed();
  std::unique_ptr<TBitmap> bitmap_;
};
