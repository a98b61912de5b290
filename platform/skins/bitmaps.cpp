// The pictures handed to windows: the toolkit's drawings as bitmaps.
#include "skins/Skins.h"

#include "skins/SkinImages.h"
#include "vcl/internal/QtGraphics.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace skins {
namespace {

QSize sizeOf(TSize s) { return QSize(s.cx, s.cy); }

// Buttons and frames are kept at 24 bits per pixel, as the controls copy
// their parts with plain scan-line copies.
std::unique_ptr<TBitmap> opaque(const QImage& image) {
  if (image.isNull()) return std::make_unique<TBitmap>();
  auto bitmap = BitmapFromImage(image.convertToFormat(QImage::Format_BGR888));
  bitmap->SetPixelFormat(pf24bit);
  return bitmap;
}

// Pixels less than half covered become the transparent colour; the others
// keep their own colour, undone from the premultiplied alpha.
std::unique_ptr<TBitmap> keyed(const QImage& image) {
  QImage out = image.convertToFormat(QImage::Format_ARGB32);
  const QRgb key = image::colour::q(kCursorTransparentColor).rgb();
  for (int y = 0; y < out.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) row[x] = qAlpha(row[x]) < 128 ? key : (row[x] | 0xFF000000u);
  }
  auto bitmap = opaque(out);
  bitmap->SetTransparentColor(kCursorTransparentColor);
  bitmap->SetTransparent(true);
  return bitmap;
}

// Windows ask for the same pictures each time one is made (some thirty at
// the program's start): each is made into a bitmap once, and every window
// gets a copy that shares its pixels until it draws on them.
std::unique_ptr<TBitmap> sharedCopy(const std::string& key, const std::function<std::unique_ptr<TBitmap>()>& make) {
  static auto* const made = new std::map<std::string, std::unique_ptr<TBitmap>>();
  static std::mutex guard;
  const std::lock_guard<std::mutex> lock(guard);
  std::unique_ptr<TBitmap>& original = (*made)[key];
  if (!original) original = make();
  auto copy = std::make_unique<TBitmap>();
  copy->Assign(original.get());
  return copy;
}

}  // namespace

std::unique_ptr<TBitmap> buttonStrip(Glyph glyph, TSize part, TColor background) {
  return opaque(image::buttonStrip(glyph, sizeOf(part), image::colour::q(background)));
}

std::unique_ptr<TBitmap> textButtonStrip(const String& text, TSize part, TColor background) {
  return opaque(image::textButtonStrip(QString::fromStdString(text), sizeOf(part), image::colour::q(background)));
}

std::unique_ptr<TBitmap> editorToolStrip(Glyph glyph, TSize part, TColor background) {
  return opaque(image::editorToolStrip(glyph, sizeOf(part), image::colour::q(background)));
}

std::unique_ptr<TBitmap> framePiece(FrameStyle style, int index) {
  return sharedCopy("frame " + std::to_string(static_cast<int>(style)) + " " + std::to_string(index),
                    [&] { return opaque(image::framePiece(style, index)); });
}

std::unique_ptr<TBitmap> headerButtonStrip(FrameStyle style, HeaderButton button) {
  return opaque(image::headerButtonStrip(style, button));
}

std::unique_ptr<TBitmap> illustration(Illustration which) { return opaque(image::illustration(which)); }

std::unique_ptr<TBitmap> rotationCursor(TPoint* hotSpot) {
  QPoint hot;
  auto bitmap = keyed(image::rotationCursor(&hot));
  if (hotSpot) *hotSpot = TPoint(hot.x(), hot.y());
  return bitmap;
}

std::vector<String> pictureNames() {
  std::vector<String> names;
  for (const image::Picture& p : image::allPictures()) names.push_back(p.name);
  return names;
}

std::unique_ptr<TBitmap> picture(const String& name) {
  return sharedCopy("picture " + name, [&] {
    const QImage img = image::picture(name);
    return img.hasAlphaChannel() ? keyed(img) : opaque(img);
  });
}

}  // namespace skins
