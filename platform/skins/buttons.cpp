// Four-state button strips: normal, highlight, pressed, disabled.
#include "skins/SkinImages.h"
#include "skins/paint.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace skins::image {
namespace {

using detail::mix;

// The strip's parts follow these states left to right; strip() and headerButtonStrip() cast the
// loop index 0-3 straight to State, so the order and the count of four must stay as they are.
enum State { Normal, Highlight, Pressed, Disabled };

// One state's colours: top and bottom of the face's vertical gradient, the border pen, and the ink
// and accent handed to drawGlyph or used for caption text.
struct Look {
  QColor top, bottom, border, ink, accent;
};

// Every State has its own case here; the trailing return is reached only for a value outside the
// enum and gives default-constructed colours.
Look lookOf(State s) {
  switch (s) {
    case Normal: return {QColor(104, 136, 164), QColor(52, 78, 102), QColor(28, 42, 56), QColor(236, 240, 244), colour::kAccent};
    case Highlight: return {QColor(132, 166, 196), QColor(72, 104, 134), colour::kAccent, QColor(255, 255, 255), QColor(255, 180, 110)};
    case Pressed: return {QColor(38, 56, 74), QColor(74, 102, 128), colour::kAccent, QColor(255, 214, 170), colour::kAccent};
    case Disabled: return {QColor(96, 104, 112), QColor(78, 84, 92), QColor(58, 64, 70), colour::kLabelDisabled, QColor(140, 146, 152)};
  }
  return {};
}

// One button face in a part of the strip; returns the area left for its content.
QRectF drawFace(QPainter& p, const QRectF& part, State s) {
  const Look look = lookOf(s);
  const double side = std::min(part.width(), part.height());
  // The corner radius is 16% of the smaller side, but never under 3: a 44 x 44 part gives 7.04, a
  // 19 x 19 part gives 3.04, and a 72 x 30 caption part gives 4.8.
  const double radius = std::max(3.0, side * 0.16);
  // Insetting by one pixel keeps the border inside this part's quarter of the strip, so it never
  // touches the neighbouring state's face.
  const QRectF body = part.adjusted(1, 1, -1, -1);
  QLinearGradient shade(body.topLeft(), body.bottomLeft());
  shade.setColorAt(0, look.top);
  shade.setColorAt(1, look.bottom);
  p.setPen(QPen(look.border, s == Highlight || s == Pressed ? 1.6 : 1.0));
  p.setBrush(shade);
  // The extra half-pixel inset puts the 1-pixel antialiased pen on pixel centres, which keeps the
  // edge sharp.
  p.drawRoundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  if (s != Pressed && s != Disabled) {
    // A soft gloss on the upper half.
    QPainterPath gloss;
    // The bottom of the gloss moves up by half the body's height, so the gloss covers the upper
    // half. For a 44-pixel part the body spans 1 to 43 and the gloss spans 3 to 22. The radius is
    // one less so that it nests inside the face.
    gloss.addRoundedRect(body.adjusted(2, 2, -2, -body.height() / 2), radius - 1, radius - 1);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 34));
    p.drawPath(gloss);
  }
  return body;
}

// Content is any callable taking (QPainter&, const QRectF& body, const Look&). It draws inside the
// face that drawFace left, once for each of the four parts.
template <typename Content>
QImage strip(QSize part, const QColor& background, Content content) {
  // The background is filled first, so the corners outside each rounded face are opaque background
  // and not transparent.
  QImage img = detail::opaque(part.width() * 4, part.height(), background);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  for (int k = 0; k < 4; ++k) {
    const auto s = static_cast<State>(k);
    const QRectF area(k * part.width(), 0, part.width(), part.height());
    const QRectF body = drawFace(p, area, s);
    // Only the content moves one pixel right and down when pressed; the face stays where it is,
    // which gives the pushed-in look.
    content(p, body.translated(s == Pressed ? 1 : 0, s == Pressed ? 1 : 0), lookOf(s));
  }
  return img;
}

}  // namespace

QImage buttonStrip(Glyph glyph, QSize part, const QColor& background) {
  return strip(part, background, [glyph](QPainter& p, const QRectF& body, const Look& look) {
    const double side = std::min(body.width(), body.height());
    // The glyph box is a centred square of 70% of the body's smaller side, or 84% from 60 pixels
    // up. A 44 part has a 42 body and a 29.4 box; a 64 part has a 62 body and a 52.08 box.
    const double inner = side * (side >= 60 ? 0.84 : 0.7);
    const QRectF box(body.center().x() - inner / 2, body.center().y() - inner / 2, inner, inner);
    image::drawGlyph(p, glyph, box, look.ink, look.accent);
  });
}

QImage textButtonStrip(const QString& text, QSize part, const QColor& background) {
  return strip(part, background, [&text](QPainter& p, const QRectF& body, const Look& look) {
    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    // The first size is 42% of the body's height, at least 8: a 30-high part has a 28 body and
    // starts at 11 pixels. The shrinking below keeps 3 pixels clear on each side and stops at 6
    // pixels even if the text is still too wide.
    font.setPixelSize(std::max(8, static_cast<int>(body.height() * 0.42)));
    // Shrink until the caption fits, as captions are drawn everywhere else.
    while (font.pixelSize() > 6 && QFontMetricsF(font).horizontalAdvance(text) > body.width() - 6) {
      font.setPixelSize(font.pixelSize() - 1);
    }
    p.setFont(font);
    p.setPen(look.ink);
    p.drawText(body, Qt::AlignCenter, text);
  });
}

// This does not use strip() or drawFace. The faces are flat, and faces[k] is indexed by the same
// normal, highlight, pressed, disabled order.
QImage editorToolStrip(Glyph glyph, QSize part, const QColor& background) {
  // Flat light faces with a thin edge, as the editor's sketch tools have.
  struct Face {
    QColor face, edge, ink, accent;
  };
  const QColor accent(0x45, 0xBA, 0xE5);
  const Face faces[4] = {{QColor(246, 248, 251), QColor(200, 208, 218), QColor(40, 52, 70), accent},
                         {QColor(226, 238, 250), QColor(120, 160, 210), QColor(40, 52, 70), accent},
                         {QColor(196, 220, 244), QColor(60, 110, 180), QColor(10, 30, 60), accent},
                         {QColor(240, 240, 240), QColor(215, 215, 215), QColor(170, 176, 186), QColor(200, 204, 210)}};
  QImage img = detail::opaque(part.width() * 4, part.height(), background);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  for (int k = 0; k < 4; ++k) {
    const Face& f = faces[k];
    const QRectF area(k * part.width(), 0, part.width(), part.height());
    p.setPen(QPen(f.edge, 1));
    p.setBrush(f.face);
    // Insetting by 1.5 with a 1-pixel pen puts the edge on pixel centres and leaves a gap between
    // neighbouring parts.
    p.drawRect(area.adjusted(1.5, 1.5, -1.5, -1.5));
    // The glyph box is the smaller side less 8: 36 gives 28, 50 gives 42 and 16 gives 8.
    const double side = std::min(area.width(), area.height()) - 8;
    const QRectF box(area.center().x() - side / 2, area.center().y() - side / 2, side, side);
    image::drawGlyph(p, glyph, box, f.ink, f.accent);
  }
  return img;
}

QImage headerButtonStrip(FrameStyle style, HeaderButton button) {
  // Unlike the other strips, the part size is fixed by kHeaderButtonSize and not chosen by the
  // caller.
  const int n = detail::kHeaderButtonSize;
  QImage img = detail::opaque(n * 4, n, Qt::black);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // The caption bar's own shading behind the buttons, as if cut out of it.
  p.fillRect(img.rect(), detail::headerGradient(style, -detail::kHeaderButtonTop,
                                                 kHeaderHeight - detail::kHeaderButtonTop));
  // The header gradient's ends are offset by kHeaderButtonTop, so the button's rows take the
  // shading of the header rows they sit on.
  const bool stitcher = style == FrameStyle::Stitcher;
  for (int k = 0; k < 4; ++k) {
    const auto s = static_cast<State>(k);
    const QRectF part(k * n, 0, n, n);
    const QRectF body = part.adjusted(1.5, 1.5, -1.5, -1.5);
    QColor face;
    QColor border;
    QColor ink;
    switch (s) {
      case Normal:
        face = stitcher ? QColor(255, 255, 255, 24) : QColor(0, 0, 0, 10);
        border = stitcher ? QColor(40, 58, 76) : QColor(170, 182, 196);
        ink = stitcher ? colour::kCaption : QColor(70, 82, 96);
        break;
      case Highlight:
        // In Highlight and Pressed, Close gets its own face colour in both styles; the other
        // buttons vary by style.
        face = button == HeaderButton::Close ? QColor(206, 72, 58) : (stitcher ? QColor(140, 172, 200) : QColor(200, 220, 242));
        border = button == HeaderButton::Close ? QColor(140, 40, 30) : colour::kAccent;
        ink = button == HeaderButton::Close || stitcher ? QColor(255, 255, 255) : QColor(40, 50, 60);
        break;
      case Pressed:
        face = button == HeaderButton::Close ? QColor(150, 44, 34) : (stitcher ? QColor(36, 54, 72) : QColor(160, 184, 210));
        border = colour::kAccent;
        ink = stitcher || button == HeaderButton::Close ? colour::kAccent : QColor(30, 40, 50);
        break;
      case Disabled:
        face = QColor(128, 128, 128, 40);
        border = QColor(120, 126, 132);
        ink = colour::kLabelDisabled;
        break;
    }
    p.setPen(QPen(border, 1));
    p.setBrush(face);
    p.drawRoundedRect(body, 3, 3);
    // The glyph sits 3 pixels inside the face. When pressed it moves half a pixel, less than the
    // one pixel of the larger buttons.
    const QRectF g = body.adjusted(3, 3, -3, -3).translated(s == Pressed ? 0.5 : 0, s == Pressed ? 0.5 : 0);
    p.setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (button) {
      case HeaderButton::Close:
        p.drawLine(g.topLeft(), g.bottomRight());
        p.drawLine(g.topRight(), g.bottomLeft());
        break;
      case HeaderButton::Minimize:
        p.drawLine(QPointF(g.left(), g.bottom() - 1), QPointF(g.right(), g.bottom() - 1));
        break;
      case HeaderButton::Maximize:
        // The second line, 1.5 below the top, thickens the top edge of the maximize square.
        p.drawRect(g.adjusted(0, 0, 0, 0));
        p.drawLine(QPointF(g.left(), g.top() + 1.5), QPointF(g.right(), g.top() + 1.5));
        break;
    }
  }
  return img;
}

}  // namespace skins::image
