// The larger pictures of the windows and the rotation cursor.
#include "skins/SkinImages.h"
#include "skins/paint.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace skins::image {
namespace {

// Used in radians for the sine waves of ridge, the globe's circles and the cursor's arrow heads.
constexpr double kPi = 3.14159265358979323846;

// Fills r with a vertical gradient from a dark top to colour::kPanel at the bottom row; the splash
// and optics pictures then draw everything else over it.
void skyBackground(QPainter& p, const QRect& r) {
  QLinearGradient sky(r.topLeft(), r.bottomLeft());
  sky.setColorAt(0, QColor(14, 24, 38));
  sky.setColorAt(0.6, QColor(46, 70, 94));
  sky.setColorAt(1, colour::kPanel);
  p.fillRect(r, sky);
}

// Mountains along a band, the way a panorama unrolls the horizon.
void ridge(QPainter& p, const QRectF& band, const QColor& near, const QColor& far) {
  // Draws two silhouettes, each a closed path from the band's bottom-left corner along sampled
  // heights to its bottom-right corner. Heights are fractions of the band's height: the back layer
  // sums three terms to between 0.18 and 0.92, the front one to between 0.04 and 0.56. The near
  // layer is drawn second, so it covers only the lower part of the far one. The pen is left off
  // and the brush set to near.
  QPainterPath back;
  back.moveTo(band.left(), band.bottom());
  for (int k = 0; k <= 48; ++k) {
    const double t = k / 48.0;
    const double h = 0.55 + 0.25 * std::sin(t * 2 * kPi * 3 + 0.7) + 0.12 * std::sin(t * 2 * kPi * 7);
    back.lineTo(band.left() + t * band.width(), band.bottom() - h * band.height());
  }
  back.lineTo(band.right(), band.bottom());
  back.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(far);
  p.drawPath(back);
  QPainterPath front;
  front.moveTo(band.left(), band.bottom());
  for (int k = 0; k <= 64; ++k) {
    const double t = k / 64.0;
    const double h = 0.3 + 0.18 * std::sin(t * 2 * kPi * 2 + 2.1) + 0.08 * std::sin(t * 2 * kPi * 11);
    front.lineTo(band.left() + t * band.width(), band.bottom() - h * band.height());
  }
  front.lineTo(band.right(), band.bottom());
  front.closeSubpath();
  p.setBrush(near);
  p.drawPath(front);
}

// A globe of lines of longitude and latitude.
void globe(QPainter& p, QPointF c, double r) {
  // The highlight sits up and left of the centre and spreads past the rim, so the disc shades from
  // light to dark across it.
  QRadialGradient glow(c - QPointF(r * 0.3, r * 0.3), r * 1.4);
  glow.setColorAt(0, QColor(120, 156, 186));
  glow.setColorAt(1, QColor(30, 48, 66));
  p.setPen(Qt::NoPen);
  p.setBrush(glow);
  p.drawEllipse(c, r, r);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(200, 220, 236, 150), 1.2));
  // Draws five meridians as ellipses narrowing toward the rim, and five parallels whose half-width
  // r·sin(kπ/6) ends them on the outline. With r = 70 and k = 1, the parallel sits 60.6 above the
  // centre and spans 35 either side; k = 3 gives the equator and an ellipse just inside the
  // outline.
  for (int k = 1; k < 6; ++k) {
    p.drawEllipse(c, r * std::sin(k * kPi / 6) * 0.999, r);
    const double y = c.y() - r * std::cos(k * kPi / 6);
    const double half = r * std::sin(k * kPi / 6);
    p.drawLine(QPointF(c.x() - half, y), QPointF(c.x() + half, y));
  }
  // The half-width meridian (k = 1 and 5 above) is redrawn thicker in the accent colour, then the
  // outline goes over everything.
  p.setPen(QPen(colour::kAccent, 2.4));
  p.drawEllipse(c, r * 0.5, r);
  p.setPen(QPen(QColor(230, 238, 246), 1.6));
  p.drawEllipse(c, r, r);
}

// Builds a 400 × 300 picture: sky, a framed band with a ridge and a grid, arcs closing the band
// into a ring, and a title with an accent underline.
QImage splash() {
  QImage img = detail::opaque(400, 300, Qt::black);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  skyBackground(p, img.rect());
  // The unrolled panorama with its grid.
  const QRectF band(20, 120, 360, 120);
  p.fillRect(band, QColor(70, 104, 132));
  // The clip keeps the gradient, ridge and grid inside the band; restore drops it before the frame
  // is drawn on the band's edge.
  p.save();
  p.setClipRect(band);
  QLinearGradient sun(band.topLeft(), band.bottomLeft());
  sun.setColorAt(0, QColor(255, 196, 120));
  sun.setColorAt(0.7, QColor(120, 146, 170));
  p.fillRect(band, sun);
  ridge(p, band, QColor(34, 52, 70), QColor(82, 108, 132));
  p.setPen(QPen(QColor(255, 255, 255, 50), 1));
  for (int k = 1; k < 8; ++k) p.drawLine(QPointF(band.left() + k * 45, band.top()), QPointF(band.left() + k * 45, band.bottom()));
  for (int k = 1; k < 4; ++k) p.drawLine(QPointF(band.left(), band.top() + k * 30), QPointF(band.right(), band.top() + k * 30));
  p.restore();
  p.setPen(QPen(colour::kAccent, 2));
  p.setBrush(Qt::NoBrush);
  p.drawRect(band);
  // The strip closes into a ring: two arcs over and under it.
  p.setPen(QPen(QColor(200, 220, 236, 120), 1.5));
  // Angles are in sixteenths of a degree. Each arc's rectangle is centred on one edge of the band
  // (y 120 and 240), so the upper half-ellipse rises from the top edge and the lower one hangs
  // from the bottom edge.
  p.drawArc(QRectF(20, 96, 360, 48), 0, 180 * 16);
  p.drawArc(QRectF(20, 216, 360, 48), 180 * 16, 180 * 16);
  QFont title(QStringLiteral("Arial"));
  title.setBold(true);
  title.setPixelSize(30);
  p.setFont(title);
  p.setPen(QColor(240, 244, 248));
  p.drawText(QRectF(24, 28, 352, 44), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Kelvora Stitcher"));
  p.fillRect(QRectF(26, 76, 120, 3), colour::kAccent);
  return img;
}

QImage opticsSelection() {
  // Builds a tall 180 × 520 strip: the globe spans y 100 to 240, the lens glyph 300 to 420, and
  // the ridge fills the last 80 rows.
  QImage img = detail::opaque(180, 520, Qt::black);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  skyBackground(p, img.rect());
  globe(p, QPointF(90, 170), 70);
  // Below the globe, the lens that sees it.
  image::drawGlyph(p, Glyph::CircularFisheye, QRectF(30, 300, 120, 120), QColor(230, 238, 246), colour::kAccent);
  ridge(p, QRectF(0, 440, 180, 80), QColor(28, 44, 60), QColor(58, 84, 108));
  return img;
}

QImage welcome() {
  // The glow is centred with radius 130, so it fades to colour::kPanel before the corners, about
  // 170 away, which keep the panel colour.
  QImage img = detail::opaque(240, 240, colour::kPanel);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QRadialGradient glow(QPointF(120, 120), 130);
  glow.setColorAt(0, QColor(96, 130, 158));
  glow.setColorAt(1, colour::kPanel);
  p.fillRect(img.rect(), glow);
  image::drawGlyph(p, Glyph::ForceLens, QRectF(20, 20, 200, 200), QColor(236, 240, 244), colour::kAccent);
  return img;
}

QImage resize() {
  // Draws a dashed outer frame, a smaller solid frame on its lower left, and an accent line from
  // near the outer top-right corner toward it, ending in a triangle head.
  QImage img = detail::opaque(120, 120, colour::kPanel);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink(236, 240, 244);
  p.setPen(QPen(QColor(200, 214, 226), 2, Qt::DashLine));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(10, 10, 100, 76));
  p.setPen(QPen(ink, 2.5));
  p.setBrush(QColor(96, 130, 158));
  p.drawRect(QRectF(10, 56, 46, 34));
  p.setPen(QPen(colour::kAccent, 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(104, 16), QPointF(66, 50));
  p.setPen(Qt::NoPen);
  p.setBrush(colour::kAccent);
  p.drawPolygon(QPolygonF({QPointF(58, 58), QPointF(62, 40), QPointF(76, 54)}));
  return img;
}

QImage modeSelection() {
  // The two 70-wide glyphs at x 6 and 84 sit symmetric about x = 80, where the divider line runs.
  QImage img = detail::opaque(160, 120, colour::kPanel);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink(236, 240, 244);
  image::drawGlyph(p, Glyph::Automatic, QRectF(6, 24, 70, 70), ink, colour::kAccent);
  image::drawGlyph(p, Glyph::Manual, QRectF(84, 24, 70, 70), ink, colour::kAccent);
  p.setPen(QPen(QColor(200, 214, 226, 120), 1));
  p.drawLine(QPointF(80, 14), QPointF(80, 106));
  return img;
}

QImage nameBar() {
  // Builds a 16 × 27 strip shaded top to bottom, with one light top row and one dark bottom row as
  // its edges.
  QImage img = detail::opaque(16, 27, Qt::black);
  QPainter p(&img);
  QLinearGradient g(0, 0, 0, 27);
  g.setColorAt(0, QColor(112, 144, 172));
  g.setColorAt(0.5, colour::kFrame);
  g.setColorAt(1, QColor(44, 64, 84));
  p.fillRect(img.rect(), g);
  p.fillRect(QRect(0, 0, 16, 1), QColor(150, 178, 202));
  p.fillRect(QRect(0, 26, 16, 1), QColor(20, 30, 40));
  return img;
}

}  // namespace

QImage illustration(Illustration which) {
  // Each enumerator maps to its picture; any other value falls out of the switch to a null image.
  switch (which) {
    case Illustration::Splash: return splash();
    case Illustration::OpticsSelection: return opticsSelection();
    case Illustration::Welcome: return welcome();
    case Illustration::Resize: return resize();
    case Illustration::ModeSelection: return modeSelection();
    case Illustration::NameBar: return nameBar();
  }
  return {};
}

QImage rotationCursor(QPoint* hotSpot) {
  // Premultiplied alpha on a transparent fill, so only the drawn strokes show over whatever lies
  // under the pointer.
  QImage img(32, 32, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // Drawn twice, wide in white and narrow in black, so it shows on any picture.
  for (int pass = 0; pass < 2; ++pass) {
    const QColor c = pass == 0 ? QColor(255, 255, 255) : QColor(0, 0, 0);
    const double w = pass == 0 ? 5.0 : 2.2;
    p.setPen(QPen(c, w, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    // The arc's box is centred on (16, 16) with radius 11; it covers 280 degrees and leaves a gap
    // on the right.
    p.drawArc(QRectF(5, 5, 22, 22), 30 * 16, 280 * 16);
    // Heads at both ends, turning both ways.
    p.setPen(pass == 0 ? QPen(c, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin) : Qt::NoPen);
    p.setBrush(c);
    // The white pass enlarges each head by 1.5 and outlines it with a round pen, so the black head
    // drawn on top keeps a white rim.
    const double grow = pass == 0 ? 1.5 : 0;
    // The arc runs counter-clockwise from 30 to 310 degrees; each head
    // carries on past its end.
    for (double a : {30.0, 310.0}) {
      const double r = a * kPi / 180;
      // This is the arc's end in image coordinates, with y flipped; for 30 degrees it is about
      // (25.5, 10.5).
      const QPointF at(16 + 11 * std::cos(r), 16 - 11 * std::sin(r));
      const double sense = a == 310.0 ? 1.0 : -1.0;
      // t is the arc's unit tangent, pointing past the end it sits on, and n is t turned a quarter
      // turn. The head's tip lies len along t, and its base corners lie half either side along n.
      const QPointF t(-std::sin(r) * sense, -std::cos(r) * sense);
      const QPointF n(-t.y(), t.x());
      const double len = 6 + grow;
      const double half = 4 + grow;
      p.drawPolygon(QPolygonF({at + t * len, at + n * half, at - n * half}));
    }
  }
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255));
  // A white dot with a black core marks the centre, which is also the hot spot.
  p.drawEllipse(QPointF(16, 16), 2.6, 2.6);
  p.setBrush(QColor(0, 0, 0));
  p.drawEllipse(QPointF(16, 16), 1.4, 1.4);
  // hotSpot is optional; a null pointer only skips reporting it.
  if (hotSpot != nullptr) *hotSpot = QPoint(16, 16);
  return img;
}

}  // namespace skins::image
