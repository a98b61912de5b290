// The toolkit's side of pictures, fonts, colours and canvases. For the class
// library's own sources, the skins' drawing code and the test harness: window
// code cannot include it, since Qt's headers are not on its include path.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <cstddef>

#include "vcl/Graphics.h"

class QWidget;
class TControl;
class TWinControl;
struct TWidgetEvent;

// Where a control's canvas draws while the control paints.
struct TPaintTarget {
  QPainter& painter;
  int width;
  int height;
};

struct TBitmap::Pixels {
  QImage image;
};

QColor ColorToQColor(TColor color);
TColor QColorToColor(const QColor& color);
QFont ToQFont(const TFont& font);

// The class library's way into its own classes' toolkit state.
struct VclAccess {
  // Bitmaps (Graphics.cpp).
  static const QImage& Image(const TBitmap& bitmap) { return bitmap.px_->image; }
  static void SetImage(TBitmap& bitmap, const QImage& image);
  static QImage DrawableImage(const TBitmap& bitmap);
  // Canvases (Graphics.cpp): draws on target until EndPaint.
  static void BeginPaint(TCanvas& canvas, TPaintTarget* target) { canvas.active_ = target; }
  static void EndPaint(TCanvas& canvas) { canvas.active_ = nullptr; }
  static TPaintTarget* Target(TCanvas& canvas) { return canvas.active_; }
  // Controls (Controls.cpp).
  static QWidget* Widget(const TControl* control);
  static bool HandleEvent(TControl* control, TWidgetEvent& e);
  static bool PaintsItself(const TControl* control);
  static void Paint(TControl* control, TPaintTarget& target);
};

// The pixels as the toolkit sees them; empty when the bitmap has none.
inline const QImage& BitmapImage(const TBitmap& bitmap) { return VclAccess::Image(bitmap); }
// Replaces the pixels with a copy of image in the nearest supported format.
inline void SetBitmapImage(TBitmap& bitmap, const QImage& image) { VclAccess::SetImage(bitmap, image); }
// The picture ready to be drawn: with transparency on, pixels of the
// transparent colour have alpha 0.
inline QImage DrawableImage(const TBitmap& bitmap) { return VclAccess::DrawableImage(bitmap); }
// A new bitmap holding a copy of image.
std::unique_ptr<TBitmap> BitmapFromImage(const QImage& image);

// Asked before the toolkit allocates the pixels of a bitmap (a new picture,
// a conversion, a copy of shared pixels) with their size in bytes; a hook
// that answers true makes that allocation fail as the toolkit's own does
// when memory runs out. Tests refuse bitmaps with it; none is set otherwise.
// A bitmap whose pixels cannot be allocated throws std::bad_alloc.
using ImageAllocationHook = bool (*)(std::size_t bytes);
void SetImageAllocationHook(ImageAllocationHook hook);
