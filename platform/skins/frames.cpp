// The twelve pieces of a window frame, cut out of one whole frame drawn at a
// sample size so that neighbouring pieces always join without a seam.
#include "skins/SkinImages.h"
#include "skins/paint.h"

#include <QPainter>

namespace skins::image {
namespace {

using detail::mix;

constexpr int kSampleW = 240;
constexpr int kSampleH = 180;
constexpr int kCorner = 40;     // header end pieces
constexpr int kSideEnd = 24;    // edge end pieces along the sides
constexpr int kBottomEnd = 24;  // bottom end pieces
constexpr int kCentre = 8;      // stretched centre pieces

struct Colours {
  QColor outer;      // outermost line
  QColor light;      // bevel highlight
  QColor shadow;     // bevel shadow
  QColor body;       // the edges' own colour
  QColor bodyDark;   // their far side
  QColor inner;      // line along the client area
  QColor grip;
};

Colours coloursOf(FrameStyle style) {
  if (style == FrameStyle::Stitcher) {
    return {QColor(18, 28, 38),  QColor(136, 166, 192), QColor(44, 64, 82), colour::kFrame,
            QColor(64, 90, 114), QColor(30, 44, 58),     QColor(150, 178, 202)};
  }
  return {QColor(150, 164, 180), QColor(255, 255, 255), QColor(200, 208, 218), QColor(255, 255, 255),
          QColor(236, 240, 245), QColor(186, 196, 208), QColor(170, 182, 196)};
}

QImage wholeFrame(FrameStyle style) {
  const Colours c = coloursOf(style);
  const int W = kSampleW;
  const int H = kSampleH;
  const int top = kHeaderHeight;
  const int side = kSideWidth;
  const int bottom = kBottomHeight;
  QImage img = detail::opaque(W, H, c.body);
  QPainter p(&img);

  // Caption bar.
  p.fillRect(QRect(0, 0, W, top), detail::headerGradient(style, 0, top));
  p.fillRect(QRect(0, 1, W, 1), c.light);
  p.fillRect(QRect(0, top - 1, W, 1), c.inner);

  // Side edges: shaded across, the same on every row.
  for (int x = 0; x < side; ++x) {
    const QColor col = mix(c.body, c.bodyDark, x / double(side - 1) * 0.8);
    p.fillRect(QRect(x, top, 1, H - top), col);
    p.fillRect(QRect(W - 1 - x, top, 1, H - top), mix(c.body, c.bodyDark, (side - 1 - x) / double(side - 1) * 0.8));
  }
  // Where the edges meet the caption bar and the bottom edge they take on
  // those colours, which is what the end pieces show.
  for (int y = 0; y < 12; ++y) {
    const double t = 1 - y / 12.0;
    const QColor fromHeader = detail::headerGradient(style, 0, top).stops().back().second;
    QColor col = mix(c.body, fromHeader, t * 0.6);
    p.fillRect(QRect(1, top + y, side - 2, 1), col);
    p.fillRect(QRect(W - side + 1, top + y, side - 2, 1), col);
    col = mix(c.body, c.bodyDark, t * 0.6);
    p.fillRect(QRect(1, H - bottom - 1 - y, side - 2, 1), col);
    p.fillRect(QRect(W - side + 1, H - bottom - 1 - y, side - 2, 1), col);
  }

  // Bottom edge: shaded downwards.
  for (int y = 0; y < bottom; ++y) {
    p.fillRect(QRect(0, H - bottom + y, W, 1), mix(c.body, c.bodyDark, y / double(bottom - 1)));
  }

  // Lines along the client area.
  p.fillRect(QRect(side - 1, top, 1, H - top - bottom + 1), c.inner);
  p.fillRect(QRect(W - side, top, 1, H - top - bottom + 1), c.inner);
  p.fillRect(QRect(side - 1, H - bottom, W - 2 * side + 2, 1), c.inner);

  // Bevel and outline around the whole window.
  p.fillRect(QRect(1, 1, 1, H - 2), c.light);
  p.fillRect(QRect(W - 2, 1, 1, H - 2), c.shadow);
  p.fillRect(QRect(1, H - 2, W - 2, 1), c.shadow);
  p.setPen(c.outer);
  p.setBrush(Qt::NoBrush);
  p.drawRect(0, 0, W - 1, H - 1);

  // A sizing grip of dots in the bottom right corner.
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col <= row; ++col) {
      const double x = W - 6 - col * 4;
      const double y = H - 14 + row * 4;
      p.setBrush(c.shadow);
      p.drawEllipse(QPointF(x + 0.7, y + 0.7), 1.1, 1.1);
      p.setBrush(c.grip);
      p.drawEllipse(QPointF(x, y), 1.1, 1.1);
    }
  }
  return img;
}

QRect pieceRect(int index) {
  const int W = kSampleW;
  const int H = kSampleH;
  const int top = kHeaderHeight;
  const int side = kSideWidth;
  const int bottom = kBottomHeight;
  const int midX = W / 2 - kCentre / 2;
  const int midY = top + (H - top - bottom) / 2 - kCentre / 2;
  switch (index) {
    case 0: return {0, 0, kCorner, top};
    case 1: return {midX, 0, kCentre, top};
    case 2: return {W - kCorner, 0, kCorner, top};
    case 3: return {W - side, top, side, kSideEnd};
    case 4: return {W - side, midY, side, kCentre};
    case 5: return {W - side, H - bottom - kSideEnd, side, kSideEnd};
    case 6: return {W - kBottomEnd, H - bottom, kBottomEnd, bottom};
    case 7: return {midX, H - bottom, kCentre, bottom};
    case 8: return {0, H - bottom, kBottomEnd, bottom};
    case 9: return {0, H - bottom - kSideEnd, side, kSideEnd};
    case 10: return {0, midY, side, kCentre};
    case 11: return {0, top, side, kSideEnd};
    default: return {};
  }
}

}  // namespace

QImage framePiece(FrameStyle style, int index) {
  const QRect r = pieceRect(index);
  if (r.isEmpty()) return {};
  // Every window cuts its twelve pieces out of the same drawing: the program
  // makes some thirty windows at its start, so the drawing is made once.
  static const QImage stitcher = wholeFrame(FrameStyle::Stitcher);
  static const QImage editor = wholeFrame(FrameStyle::Editor);
  return (style == FrameStyle::Stitcher ? stitcher : editor).copy(r);
}

}  // namespace skins::image
