// Button glyphs, drawn in a 100 x 100 design square that is scaled to the box.
#include "skins/SkinImages.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>

namespace skins::image {
namespace {

// Angles are written in degrees throughout the glyphs and turned into radians with this for
// std::cos and std::sin; the QPainterPath arc calls and QPainter::drawArc take degrees directly.
constexpr double kPi = 3.14159265358979323846;

// A colour at the given opacity, 0 clear to 255 solid.
QColor seeThrough(const QColor& c, int alpha) { return QColor(c.red(), c.green(), c.blue(), alpha); }

// Holds the painter and the glyph's two colours. Each stroke call clears the brush and each fill
// call clears the pen, so a shape drawn after one of them is either outlined or solid. A case that
// wants both either draws the shape twice or sets the brush through p() after stroking. The state
// set by the last call carries over to every later shape.
class Pen {
 public:
  // The painter is kept by reference, so a Pen must not outlive it; the colours are kept as
  // members.
  Pen(QPainter& p, const QColor& ink, const QColor& accent) : p_(p), ink_(ink), accent_(accent) {}

  // Gives the raw painter for paths, arcs, clips and transforms the helpers lack. Pen and brush
  // set through it stay in force for the helpers until the next stroke or fill.
  QPainter& p() { return p_; }
  const QColor& ink() const { return ink_; }
  const QColor& accent() const { return accent_; }

  // Round caps and joins keep line ends and corners rounded at any box size. With the brush
  // cleared, closed shapes drawn next are outlines only.
  void stroke(double width, const QColor& c) {
    QPen pen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p_.setPen(pen);
    p_.setBrush(Qt::NoBrush);
  }
  void stroke(double width) { stroke(width, ink_); }
  // With the pen cleared, a filled shape gets no outline, which is why several cases fill first
  // and then stroke the same shape again.
  void fill(const QColor& c) {
    p_.setPen(Qt::NoPen);
    p_.setBrush(c);
  }
  void fill() { fill(ink_); }

  void line(double x1, double y1, double x2, double y2) { p_.drawLine(QPointF(x1, y1), QPointF(x2, y2)); }
  void circle(double cx, double cy, double r) { p_.drawEllipse(QPointF(cx, cy), r, r); }
  // The radius is in design units and applies to both axes before scaling, so in a box that is not
  // square the corners come out elliptical.
  void rect(double x, double y, double w, double h, double radius = 0) {
    p_.drawRoundedRect(QRectF(x, y, w, h), radius, radius);
  }
  // polygon joins the last point back to the first; polyline leaves the path open.
  void polygon(std::initializer_list<QPointF> pts) { p_.drawPolygon(QPolygonF(QList<QPointF>(pts))); }
  void polyline(std::initializer_list<QPointF> pts) { p_.drawPolyline(QPolygonF(QList<QPointF>(pts))); }

  // A solid arrow head at (x, y) pointing at `angle` degrees (0 right, 90 down).
  void head(double x, double y, double angle, double size, const QColor& c) {
    // angle is in screen degrees: 0 points right and 90 points down, because screen y grows
    // downwards.
    const double a = angle * kPi / 180;
    const QPointF tip(x, y);
    // The back of the head lies `size` units behind the tip. Example: Next calls this with (82,
    // 50, 0, 26), giving a back of (56, 50).
    const QPointF back(x - size * std::cos(a), y - size * std::sin(a));
    // A half-base of 0.6 × size set perpendicular to the direction, so the base is 1.2 × size
    // wide. In the same example the side is (0, 15.6), making the triangle (82,50), (56,65.6),
    // (56,34.4).
    const QPointF side(-std::sin(a) * size * 0.6, std::cos(a) * size * 0.6);
    // This leaves the painter with no pen, so a caller must stroke again before drawing more
    // lines; Fit's loop re-strokes on every pass for this reason.
    fill(c);
    polygon({tip, back + side, back - side});
  }

  // An arc from `from` to `to` degrees (counter-clockwise positive, 0 right)
  // around (cx, cy) with an arrow head at its end.
  void arcArrow(double cx, double cy, double r, double from, double to, double width, const QColor& c) {
    stroke(width, c);
    QPainterPath path;
    // arcMoveTo starts the path at the arc's first point. Without it, arcTo would draw a straight
    // line from the path's origin to that point.
    path.arcMoveTo(QRectF(cx - r, cy - r, 2 * r, 2 * r), from);
    // The sweep is to − from; it runs counter-clockwise when positive and clockwise when negative.
    path.arcTo(QRectF(cx - r, cy - r, 2 * r, 2 * r), from, to - from);
    p_.drawPath(path);
    const double a = to * kPi / 180;
    // The arc's end point. y is subtracted because Qt's arc angles run counter-clockwise while
    // screen y runs down. Example: to = 90, r = 34 around (50,50) gives (50, 16).
    const double x = cx + r * std::cos(a);
    const double y = cy - r * std::sin(a);
    // Tangent direction of travel, in screen degrees.
    const double travel = to > from ? -to - 90 : -to + 90;
    // The tip is pushed 4 units past the arc's end along its direction of travel, and the head is
    // 3.2 × the stroke width long, so its base covers the stroke's round end. The tangent is −to −
    // 90 for a counter-clockwise arc and −to + 90 for a clockwise one. Example: Rotate sweeps 120
    // → 10 clockwise, so travel = 80 (down and slightly right); ChangeImage's 20 → 70 gives −160.
    head(x + 4 * std::cos(travel * kPi / 180), y + 4 * std::sin(travel * kPi / 180), travel, width * 3.2, c);
  }

  // A small landscape picture: frame, sun and a hill.
  void photo(double x, double y, double w, double h, double width) {
    // Every position is a fraction of w and h, so the picture scales with its rectangle. The frame
    // is outlined, then the sun (accent) and the hill (ink) are filled without outlines, leaving
    // the painter in fill(ink).
    stroke(width);
    rect(x, y, w, h, 3);
    fill(accent_);
    circle(x + w * 0.72, y + h * 0.32, h * 0.12);
    fill(ink_);
    polygon({QPointF(x + w * 0.08, y + h * 0.9), QPointF(x + w * 0.38, y + h * 0.45),
             QPointF(x + w * 0.58, y + h * 0.72), QPointF(x + w * 0.7, y + h * 0.58),
             QPointF(x + w * 0.92, y + h * 0.9)});
  }

  // The lens is centred at (42, 42) with radius 24. The handle starts at (60, 60), about 25.5 from
  // the centre, just outside the rim, and is 1.6 × thicker. ZoomIn and ZoomOut centre their signs
  // on (42, 42).
  void magnifier(double width) {
    stroke(width);
    circle(42, 42, 24);
    stroke(width * 1.6);
    line(60, 60, 82, 82);
  }

  // A fisheye image circle with the curved lines a fisheye makes of straight ones.
  void fisheyeCircle(double cx, double cy, double r, double width) {
    // The disc is tinted first at alpha 70, so the curved lines and the outline drawn after it
    // stay fully visible.
    fill(seeThrough(accent_, 70));
    circle(cx, cy, r);
    stroke(width * 0.5);
    // With k = 0 the ellipses have zero width and draw as the straight vertical and horizontal
    // diameters; with k = 0.55 they bow outwards like fisheye-curved lines. Each k draws one
    // ellipse narrow across x and one narrow across y.
    for (double k : {0.0, 0.55}) {
      p_.drawEllipse(QPointF(cx, cy), r * k, r);
      p_.drawEllipse(QPointF(cx, cy), r, r * k);
    }
    // The rim is drawn last and thicker so it covers the ends of the inner lines.
    stroke(width);
    circle(cx, cy, r);
  }

  // A curved mirror seen from the side on a short post, of the given profile.
  void mirror(double top, double bottom, double bulge, double width) {
    // top and bottom are half-widths at y 22 and y 62, and bulge pushes both sides outwards,
    // symmetrically about x = 50. Example: Mirror0360's (34, 8, 0) runs from 16..84 at the top to
    // 42..58 at the bottom with straight sides.
    stroke(width);
    QPainterPath path;
    path.moveTo(50 - top, 22);
    path.cubicTo(50 - top - bulge, 40, 50 - bottom - bulge, 52, 50 - bottom, 62);
    path.lineTo(50 + bottom, 62);
    path.cubicTo(50 + bottom + bulge, 52, 50 + top + bulge, 40, 50 + top, 22);
    path.closeSubpath();
    // The brush is set after stroke, so the profile gets both its outline and a translucent fill.
    // The post's base rect drawn next also takes this brush.
    p_.setBrush(seeThrough(accent_, 110));
    p_.drawPath(path);
    line(50, 62, 50, 72);
    rect(34, 72, 32, 10, 2);
  }

 private:
  QPainter& p_;
  QColor ink_;
  QColor accent_;
};

// A padlock, its shackle in the body or lifted out of it to the right.
void padlock(Pen& g, double w, bool open) {
  g.stroke(w * 1.1);
  QPainterPath shackle;
  // Closed: the shackle spans 26..58, centred over the body (14..70). Open: it spans 62..90, so
  // its left leg still enters the body while its right leg hangs outside.
  const double left = open ? 62 : 26, span = open ? 28 : 32;
  shackle.moveTo(left, 46);
  shackle.lineTo(left, 30);
  // The arc rect's centre is at y 30 (12 + 36/2), so the sweep of −180 from 180 starts exactly
  // where the left leg ends and passes clockwise over the top to (left + span, 30).
  shackle.arcTo(QRectF(left, 12, span, 36), 180, -180);
  // The open shackle's right leg stops at 36, short of the body's top at 46, so it reads as lifted
  // out.
  shackle.lineTo(left + span, open ? 36 : 46);
  g.p().drawPath(shackle);
  g.fill();
  g.rect(14, 46, 56, 40, 5);
  g.fill(g.accent());
  g.circle(42, 62, 6);
  g.rect(39, 62, 6, 14);
}

// Each case sets its own stroke or fill before drawing, because pen and brush persist between
// helper calls. There is no default, so a glyph without a case draws nothing.
void draw(Pen& g, Glyph glyph) {
  // On a 20-pixel box the scale is 0.2, so this becomes 1.4 pixels. Each case multiplies it by its
  // own factor.
  const double w = 7;  // stroke width in design units
  const QColor& ink = g.ink();
  const QColor& accent = g.accent();
  switch (glyph) {
    case Glyph::Next:
      g.stroke(w * 1.3);
      g.line(22, 50, 62, 50);
      // The head's base is at 56 (82 − 26), so the shaft ending at 62 runs 6 units into it and no
      // gap shows.
      g.head(82, 50, 0, 26, ink);
      break;
    case Glyph::Back:
      g.stroke(w * 1.3);
      g.line(38, 50, 78, 50);
      g.head(18, 50, 180, 26, ink);
      break;
    case Glyph::Cancel:
    case Glyph::No:
      g.stroke(w * 1.4);
      g.line(26, 26, 74, 74);
      g.line(74, 26, 26, 74);
      break;
    case Glyph::Close:
      g.stroke(w * 1.2);
      g.line(32, 32, 68, 68);
      g.line(68, 32, 32, 68);
      break;
    case Glyph::Ok:
      g.stroke(w * 1.5);
      g.polyline({QPointF(20, 52), QPointF(42, 74), QPointF(80, 28)});
      break;
    case Glyph::Help: {
      g.stroke(w * 1.4);
      QPainterPath q;
      q.moveTo(32, 36);
      q.cubicTo(32, 14, 70, 14, 68, 36);
      q.cubicTo(66, 50, 50, 50, 50, 62);
      g.p().drawPath(q);
      // fill() switches to solid ink so the dot has no outline around it.
      g.fill();
      g.circle(50, 80, 6);
      break;
    }
    case Glyph::Save:
      g.stroke(w);
      g.rect(20, 18, 60, 64, 5);
      g.fill(accent);
      g.rect(32, 18, 36, 22, 2);
      g.stroke(w * 0.7);
      g.line(32, 62, 68, 62);
      g.line(32, 72, 60, 72);
      break;
    case Glyph::ZoomIn:
      g.magnifier(w);
      g.stroke(w, accent);
      g.line(30, 42, 54, 42);
      g.line(42, 30, 42, 54);
      break;
    case Glyph::ZoomOut:
      g.magnifier(w);
      g.stroke(w, accent);
      g.line(30, 42, 54, 42);
      break;
    case Glyph::Fit:
      g.stroke(w * 0.8);
      g.rect(34, 34, 32, 32, 2);
      // Each entry is a corner and the direction from the square out towards that corner.
      for (auto [x, y, a] : {std::tuple{20.0, 20.0, 225.0}, {80.0, 20.0, 315.0}, {20.0, 80.0, 135.0},
                             {80.0, 80.0, 45.0}}) {
        const double r = a * kPi / 180;
        g.stroke(w * 0.8);
        // The shaft runs from the corner 8 units back towards the square.
        g.line(x, y, x - 8 * std::cos(r), y - 8 * std::sin(r));
        // Turned by 180 degrees, the head points inwards at the square. Example: corner (20, 20)
        // at 225° puts the tip near (28.5, 28.5), pointing down and right.
        g.head(x - 12 * std::cos(r), y - 12 * std::sin(r), a + 180, 14, accent);
      }
      break;
    case Glyph::RealSize:
      // "1:1" drawn as strokes.
      g.stroke(w * 1.2);
      g.polyline({QPointF(18, 34), QPointF(30, 24), QPointF(30, 78)});
      g.polyline({QPointF(62, 34), QPointF(74, 24), QPointF(74, 78)});
      g.fill(accent);
      g.circle(48, 40, 5);
      g.circle(48, 64, 5);
      break;
    case Glyph::Preview: {
      g.stroke(w);
      QPainterPath eye;
      eye.moveTo(12, 50);
      // Two quadratic curves between the same end points make the almond of an eye, one bowing up
      // and one down.
      eye.quadTo(50, 14, 88, 50);
      eye.quadTo(50, 86, 12, 50);
      g.p().drawPath(eye);
      g.fill(accent);
      g.circle(50, 50, 14);
      g.fill(ink);
      g.circle(50, 50, 6);
      break;
    }
    case Glyph::Edit:
      g.stroke(w * 2.2);
      g.line(30, 70, 70, 30);
      g.stroke(w * 2.2, accent);
      g.line(66, 34, 74, 26);
      g.fill(ink);
      g.polygon({QPointF(20, 80), QPointF(24, 64), QPointF(36, 76)});
      break;
    case Glyph::Caps: {
      // A panorama sphere with its top and bottom caps marked.
      g.stroke(w * 0.8);
      g.circle(50, 50, 34);
      g.p().drawEllipse(QPointF(50, 50), 14, 34);
      g.line(16, 50, 84, 50);
      g.fill(accent);
      QPainterPath top;
      top.moveTo(28, 24);
      top.quadTo(50, 4, 72, 24);
      top.quadTo(50, 30, 28, 24);
      g.p().drawPath(top);
      QPainterPath bottom;
      bottom.moveTo(28, 76);
      bottom.quadTo(50, 96, 72, 76);
      bottom.quadTo(50, 70, 28, 76);
      g.p().drawPath(bottom);
      break;
    }
    case Glyph::AddImage:
    case Glyph::RemoveImage:
      g.photo(12, 22, 56, 44, w * 0.8);
      g.fill(accent);
      g.circle(72, 70, 17);
      g.stroke(w, ink);
      g.line(63, 70, 81, 70);
      // The horizontal bar is drawn for both; only AddImage adds the upright that turns it into a
      // plus.
      if (glyph == Glyph::AddImage) g.line(72, 61, 72, 79);
      break;
    case Glyph::ChangeImage:
      g.photo(10, 14, 46, 36, w * 0.7);
      g.photo(44, 50, 46, 36, w * 0.7);
      // Two counter-clockwise arcs on opposite sides of one circle, so the two heads chase each
      // other round between the pictures.
      g.arcArrow(50, 50, 34, 200, 250, w * 0.8, accent);
      g.arcArrow(50, 50, 34, 20, 70, w * 0.8, accent);
      break;
    case Glyph::OpenFile:
      g.stroke(w * 0.8);
      g.polygon({QPointF(14, 28), QPointF(38, 28), QPointF(44, 34), QPointF(82, 34), QPointF(82, 76),
                 QPointF(14, 76)});
      g.fill(accent);
      // The front flap is drawn after the back and covers its lower part.
      g.polygon({QPointF(24, 46), QPointF(92, 46), QPointF(80, 76), QPointF(14, 76)});
      break;
    case Glyph::Sort:
      g.stroke(w);
      g.line(16, 26, 60, 26);
      g.line(16, 44, 50, 44);
      g.line(16, 62, 40, 62);
      g.line(16, 80, 30, 80);
      g.stroke(w, accent);
      g.line(76, 22, 76, 66);
      // The shaft ends at 66 and the head's base sits at 64 (84 − 20), so they overlap.
      g.head(76, 84, 90, 20, accent);
      break;
    case Glyph::ChangeSort:
      g.stroke(w);
      g.line(36, 34, 36, 82);
      // Same layout, pointing up: the tip is at 16, the base at 36, and the shaft starts at 34.
      g.head(36, 16, 270, 20, ink);
      g.stroke(w, accent);
      g.line(64, 18, 64, 66);
      g.head(64, 84, 90, 20, accent);
      break;
    case Glyph::FlipHorizontal:
      g.stroke(w * 0.6, accent);
      g.line(50, 12, 50, 88);
      // fill() uses ink with no pen, so the left triangle is solid while its mirror on the right
      // is only outlined.
      g.fill();
      g.polygon({QPointF(42, 24), QPointF(42, 76), QPointF(12, 76)});
      g.stroke(w * 0.8);
      g.polygon({QPointF(58, 24), QPointF(58, 76), QPointF(88, 76)});
      break;
    case Glyph::FlipVertical:
      g.stroke(w * 0.6, accent);
      g.line(12, 50, 88, 50);
      g.fill();
      g.polygon({QPointF(24, 42), QPointF(76, 42), QPointF(76, 12)});
      g.stroke(w * 0.8);
      g.polygon({QPointF(24, 58), QPointF(76, 58), QPointF(76, 88)});
      break;
    case Glyph::Rotate:
      g.stroke(w * 0.8);
      g.rect(32, 32, 36, 36, 3);
      g.arcArrow(50, 50, 34, 120, 10, w, accent);
      break;
    case Glyph::AdjustColors:
      // These fixed colours ignore ink and accent. The discs are translucent (alpha 200), so where
      // they overlap the colours mix.
      g.fill(QColor(230, 80, 70, 200));
      g.circle(50, 36, 20);
      g.fill(QColor(80, 200, 90, 200));
      g.circle(36, 60, 20);
      g.fill(QColor(80, 130, 240, 200));
      g.circle(64, 60, 20);
      // The rims are drawn again as strokes because fill left the discs without a pen.
      g.stroke(w * 0.4);
      g.circle(50, 36, 20);
      g.circle(36, 60, 20);
      g.circle(64, 60, 20);
      break;
    case Glyph::Settings: {
      g.fill();
      QPainterPath gear;
      // Sixteen steps of 22.5 degrees: even steps sit at radius 38 (teeth) and odd ones at 28
      // (gaps), giving eight teeth.
      for (int k = 0; k < 16; ++k) {
        const double a = k * kPi / 8;
        const double r = (k % 2 == 0) ? 38 : 28;
        // Each step draws a flat segment spanning ±11.25 degrees at its radius; the line from one
        // step to the next forms the tooth's flank. Example: k = 0 runs from −11.25° to 11.25° at
        // radius 38.
        const double a0 = a - kPi / 16;
        const double a1 = a + kPi / 16;
        const QPointF p0(50 + r * std::cos(a0), 50 + r * std::sin(a0));
        const QPointF p1(50 + r * std::cos(a1), 50 + r * std::sin(a1));
        // Only the first point moves the pen, so all sixteen segments form one outline that
        // closeSubpath seals.
        if (k == 0) {
          gear.moveTo(p0);
        } else {
          gear.lineTo(p0);
        }
        gear.lineTo(p1);
      }
      gear.closeSubpath();
      gear.addEllipse(QPointF(50, 50), 12, 12);
      // Odd-even fill leaves the inner circle unfilled: a point inside both contours crosses two
      // edges, so the gear gets a hole of radius 12.
      gear.setFillRule(Qt::OddEvenFill);
      g.p().drawPath(gear);
      break;
    }
    case Glyph::Reset:
      // From 300 to 60 the sweep is −240, clockwise through the left side, leaving the gap on the
      // right where the head sits.
      g.arcArrow(50, 50, 30, 300, 60, w * 1.1, ink);
      g.fill(accent);
      g.circle(50, 50, 8);
      break;
    case Glyph::Detect:
      g.stroke(w * 0.8);
      g.circle(50, 50, 30);
      g.line(50, 8, 50, 28);
      g.line(50, 72, 50, 92);
      g.line(8, 50, 28, 50);
      g.line(72, 50, 92, 50);
      g.fill(accent);
      g.circle(50, 50, 8);
      break;
    case Glyph::Align:
      g.photo(28, 30, 44, 40, w * 0.7);
      for (auto [x, y, a] : {std::tuple{50.0, 8.0, 270.0}, {50.0, 92.0, 90.0}, {8.0, 50.0, 180.0},
                             {92.0, 50.0, 0.0}}) {
        // Heads alone, with tips at the edges of the design square, pointing outwards from the
        // picture.
        g.head(x, y, a, 16, accent);
      }
      break;
    case Glyph::ShowMerge:
      // Both rectangles are translucent (alpha 150), so their overlap shows both colours.
      g.fill(seeThrough(accent, 150));
      g.rect(14, 24, 46, 42, 3);
      g.fill(seeThrough(ink, 150));
      g.rect(40, 36, 46, 42, 3);
      g.stroke(w * 0.6);
      g.rect(14, 24, 46, 42, 3);
      g.rect(40, 36, 46, 42, 3);
      break;
    case Glyph::Lock:
      // The shackle down in the body: closed.
      padlock(g, w, false);
      break;
    case Glyph::Unlock:
      padlock(g, w, true);
      break;
    case Glyph::Advanced:
      for (int k = 0; k < 3; ++k) {
        const double y = 26 + 24 * k;
        g.stroke(w * 0.7);
        g.line(16, y, 84, y);
        g.fill(accent);
        // (2k) % 3 gives 0, 2, 1 for k = 0, 1, 2, so the knobs sit at x 24, 68 and 46, staggered
        // along the three lines.
        g.rect(24 + 22 * ((k * 2) % 3), y - 9, 12, 18, 3);
      }
      break;
    case Glyph::Automatic:
      // A gear with lightning: the program does the work.
      draw(g, Glyph::Settings);
      g.fill(accent);
      g.polygon({QPointF(56, 30), QPointF(40, 54), QPointF(50, 54), QPointF(44, 72), QPointF(62, 46),
                 QPointF(52, 46)});
      break;
    case Glyph::Manual:
      // A pointing hand: the user places the points.
      g.fill();
      g.rect(44, 14, 12, 44, 6);
      g.rect(56, 40, 11, 24, 5);
      g.rect(67, 44, 11, 22, 5);
      g.rect(32, 48, 12, 20, 6);
      g.p().drawRoundedRect(QRectF(32, 52, 46, 36), 12, 12);
      g.fill(accent);
      g.circle(50, 10, 5);
      break;
    case Glyph::FullPanorama:
      g.stroke(w);
      g.p().drawEllipse(QPointF(50, 50), 38, 20);
      g.stroke(w * 2, accent);
      // drawArc takes angles in sixteenths of a degree. This arc runs 200°..340°, centred on 270
      // at the front of the ellipse; PartialPanorama's 230°..310° has the same centre.
      g.p().drawArc(QRectF(12, 30, 76, 40), 200 * 16, 140 * 16);
      g.stroke(w);
      g.line(50, 22, 50, 78);
      break;
    case Glyph::PartialPanorama:
      g.stroke(w * 0.5);
      g.p().drawEllipse(QPointF(50, 50), 38, 20);
      g.stroke(w * 2, accent);
      g.p().drawArc(QRectF(12, 30, 76, 40), 230 * 16, 80 * 16);
      g.stroke(w);
      g.line(50, 22, 50, 78);
      break;
    case Glyph::OneRow:
      // Overlapping shots side by side, as a row is taken.
      for (int k = 0; k < 3; ++k) {
        g.fill(seeThrough(accent, 50));
        // Shots step 28 across but are 34 wide, so neighbours overlap by 6; odd shots sit 6 lower.
        g.rect(6 + 28 * k, 26 + (k % 2) * 6, 34, 42, 2);
        g.photo(6 + 28 * k, 26 + (k % 2) * 6, 34, 42, w * 0.6);
      }
      break;
    case Glyph::CircularFisheye:
      g.stroke(w * 0.5);
      g.rect(6, 18, 88, 64, 2);
      g.fisheyeCircle(50, 50, 28, w);
      break;
    case Glyph::CroppedFisheye:
      g.p().save();
      // The clip is set through the raw painter inside save/restore. The 38-radius circle is
      // taller than the 48-high clip, so its top and bottom are cut off, and the frame outline
      // drawn after restore is not clipped.
      g.p().setClipRect(QRectF(6, 26, 88, 48));
      g.fisheyeCircle(50, 50, 38, w);
      g.p().restore();
      g.stroke(w * 0.6);
      g.rect(6, 26, 88, 48, 2);
      break;
    case Glyph::FullFrameFisheye: {
      g.fill(seeThrough(accent, 70));
      g.rect(10, 22, 80, 56, 2);
      g.stroke(w * 0.5);
      for (double k : {-0.6, 0.0, 0.6}) {
        QPainterPath across;
        across.moveTo(12, 50 + k * 26);
        // The control point is pushed 1.6 × further from the centre line than the end points, so
        // each line bows outwards. Example: k = 0.6 runs at y 65.6 with its control at about 75.
        // For k = 0 the lines stay straight.
        across.quadTo(50, 50 + k * 26 * 1.6, 88, 50 + k * 26);
        g.p().drawPath(across);
        QPainterPath down;
        down.moveTo(50 + k * 36, 24);
        down.quadTo(50 + k * 36 * 1.4, 50, 50 + k * 36, 76);
        g.p().drawPath(down);
      }
      g.stroke(w * 0.8);
      g.rect(10, 22, 80, 56, 2);
      break;
    }
    case Glyph::Donut: {
      g.fill(seeThrough(accent, 110));
      QPainterPath ring;
      ring.addEllipse(QPointF(50, 50), 38, 38);
      ring.addEllipse(QPointF(50, 50), 16, 16);
      ring.setFillRule(Qt::OddEvenFill);
      g.p().drawPath(ring);
      g.stroke(w * 0.8);
      g.circle(50, 50, 38);
      g.circle(50, 50, 16);
      g.stroke(w * 0.4);
      for (int k = 0; k < 8; ++k) {
        const double a = k * kPi / 4;
        // The spokes run from 18 to 36, inside the ring's radii of 16 and 38, so they stop short
        // of both outlines.
        g.line(50 + 18 * std::cos(a), 50 + 18 * std::sin(a), 50 + 36 * std::cos(a), 50 + 36 * std::sin(a));
      }
      break;
    }
    case Glyph::Cubic: {
      g.fill(seeThrough(accent, 90));
      // Top face in accent and left face in ink, both translucent; the right face stays unfilled,
      // so the three faces read as differently lit.
      g.polygon({QPointF(50, 12), QPointF(86, 30), QPointF(50, 48), QPointF(14, 30)});
      g.fill(seeThrough(ink, 70));
      g.polygon({QPointF(14, 30), QPointF(50, 48), QPointF(50, 90), QPointF(14, 72)});
      g.stroke(w * 0.8);
      g.polygon({QPointF(50, 12), QPointF(86, 30), QPointF(86, 72), QPointF(50, 90), QPointF(14, 72),
                 QPointF(14, 30)});
      g.polyline({QPointF(14, 30), QPointF(50, 48), QPointF(86, 30)});
      g.line(50, 48, 50, 90);
      break;
    }
    case Glyph::OneShot:
      g.fisheyeCircle(50, 50, 30, w * 0.9);
      break;
    case Glyph::TwoShots:
      g.fisheyeCircle(30, 50, 22, w * 0.8);
      g.fisheyeCircle(70, 50, 22, w * 0.8);
      break;
    case Glyph::ThreeShots:
      // Radius 17 with centres 26 apart, less than the 34 diameter, so the three circles overlap.
      g.fisheyeCircle(24, 50, 17, w * 0.7);
      g.fisheyeCircle(50, 50, 17, w * 0.7);
      g.fisheyeCircle(76, 50, 17, w * 0.7);
      break;
    case Glyph::NikonConverter:
    case Glyph::RaynoxConverter: {
      // A lens seen from the side with the converter's big front element.
      g.fill(seeThrough(ink, 90));
      g.rect(54, 36, 34, 28, 3);
      g.stroke(w * 0.7);
      g.rect(54, 36, 34, 28, 3);
      const double bulge = glyph == Glyph::RaynoxConverter ? 20 : 12;
      QPainterPath glass;
      glass.moveTo(54, 18);
      glass.cubicTo(54 - bulge * 2, 26, 54 - bulge * 2, 74, 54, 82);
      // closeSubpath joins the curve's end back to (54, 18) with a straight line, giving the glass
      // a flat back against the body.
      glass.closeSubpath();
      // As in mirror, the brush is set after stroking so the glass gets both an outline and a
      // translucent fill.
      g.p().setBrush(seeThrough(accent, 140));
      g.p().drawPath(glass);
      if (glyph == Glyph::RaynoxConverter) {
        g.stroke(w * 0.6);
        g.rect(50, 28, 8, 44, 2);
      }
      break;
    }
    case Glyph::MirrorEgg: {
      g.stroke(w * 0.8);
      g.p().setBrush(seeThrough(accent, 110));
      QPainterPath egg;
      egg.moveTo(50, 14);
      egg.cubicTo(74, 14, 80, 56, 70, 64);
      egg.lineTo(30, 64);
      egg.cubicTo(20, 56, 26, 14, 50, 14);
      g.p().drawPath(egg);
      g.line(50, 64, 50, 74);
      g.rect(34, 74, 32, 10, 2);
      break;
    }
    case Glyph::MirrorPal:
      g.stroke(w * 0.8);
      g.p().setBrush(seeThrough(accent, 110));
      g.p().drawEllipse(QPointF(50, 40), 30, 12);
      g.rect(26, 40, 48, 24, 4);
      g.p().drawEllipse(QPointF(50, 64), 24, 8);
      g.rect(38, 72, 24, 12, 2);
      break;
    case Glyph::MirrorPanoMaxx:
      g.mirror(30, 12, 4, w * 0.8);
      break;
    case Glyph::MirrorKaidan:
      g.mirror(22, 20, 10, w * 0.8);
      break;
    case Glyph::Mirror0360:
      g.mirror(34, 8, 0, w * 0.8);
      break;
    case Glyph::MirrorOneShot:
      g.mirror(16, 28, 6, w * 0.8);
      g.fill(accent);
      g.circle(50, 16, 5);
      break;
    case Glyph::ForceLens:
      g.fisheyeCircle(50, 50, 26, w * 0.7);
      g.stroke(w * 0.6, accent);
      // This dashed pen replaces the solid one from stroke, while the brush stays cleared, so the
      // ring is a dashed outline.
      g.p().setPen(QPen(accent, w * 0.6, Qt::DashLine, Qt::RoundCap));
      g.circle(50, 50, 40);
      break;
    case Glyph::FindRoll:
      g.stroke(w * 0.8);
      g.p().save();
      // The rect is centred on the origin and the origin is moved to (50, 50), so the −15 degree
      // rotation turns it about the glyph's centre; restore puts the transform back before the
      // arcs.
      g.p().translate(50, 50);
      g.p().rotate(-15);
      g.rect(-26, -18, 52, 36, 3);
      g.p().restore();
      // Both arcs run clockwise (150 → 100 and 330 → 280) on opposite sides, showing a turn around
      // the centre.
      g.arcArrow(50, 50, 40, 150, 100, w * 0.8, accent);
      g.arcArrow(50, 50, 40, 330, 280, w * 0.8, accent);
      break;
    case Glyph::FindPitch:
      g.stroke(w * 0.8);
      g.rect(24, 30, 52, 40, 3);
      g.stroke(w * 0.8, accent);
      g.line(88, 30, 88, 70);
      g.head(88, 16, 270, 14, accent);
      g.head(88, 84, 90, 14, accent);
      break;
    case Glyph::FineTuning:
      g.stroke(w * 0.8);
      g.rect(12, 26, 40, 40, 2);
      g.rect(40, 36, 40, 40, 2);
      g.fill(accent);
      g.circle(46, 46, 6);
      g.stroke(w * 0.5, accent);
      g.circle(46, 46, 14);
      break;
    case Glyph::ColorCorrection: {
      // The gradient coordinates are in design units and pass through the painter's scale, so the
      // ramp stretches with the box.
      QLinearGradient ramp(QPointF(12, 0), QPointF(88, 0));
      ramp.setColorAt(0, QColor(60, 60, 60));
      ramp.setColorAt(1, QColor(250, 240, 220));
      // The pen is cleared by hand because fill() only takes a solid colour and this brush is a
      // gradient.
      g.p().setPen(Qt::NoPen);
      g.p().setBrush(ramp);
      g.rect(12, 56, 76, 22, 3);
      g.stroke(w * 0.6);
      g.rect(12, 56, 76, 22, 3);
      g.photo(26, 14, 48, 34, w * 0.6);
      break;
    }
    // The editor's decoration tools: a piece of wall seen from above with
    // what the tool puts into it, the tools' own things in the accent.
    case Glyph::AddWindow:
      g.stroke(w * 0.9);
      g.line(10, 50, 30, 50);
      g.line(70, 50, 90, 50);
      g.stroke(w * 0.6, accent);
      g.rect(30, 42, 40, 16);
      g.line(30, 50, 70, 50);
      g.stroke(w * 0.5);
      g.line(30, 36, 30, 64);
      g.line(70, 36, 70, 64);
      break;
    case Glyph::AddDoor: {
      g.stroke(w * 0.9);
      g.line(10, 70, 28, 70);
      g.line(76, 70, 90, 70);
      g.stroke(w * 0.7, accent);
      g.line(28, 70, 28, 22);
      QPainterPath swing;
      swing.moveTo(28, 22);
      // The arc's rect is centred on the hinge (28, 70) with radius 48, the leaf's length. From 90
      // with a sweep of −90 it runs from the leaf's top (28, 22) round to (76, 70), where the
      // right wall starts.
      swing.arcTo(QRectF(-20, 22, 96, 96), 90, -90);
      g.stroke(w * 0.4, accent);
      g.p().drawPath(swing);
      break;
    }
    case Glyph::AddFurniture:
      // A sofa from above: back, two arms and the seat.
      g.stroke(w * 0.7);
      g.rect(16, 28, 68, 16, 4);
      g.rect(16, 44, 14, 30, 4);
      g.rect(70, 44, 14, 30, 4);
      g.fill(accent);
      g.rect(32, 46, 36, 26, 3);
      break;
    case Glyph::AddStair:
      g.stroke(w * 0.8);
      g.polyline({QPointF(14, 84), QPointF(14, 68), QPointF(32, 68), QPointF(32, 52), QPointF(50, 52), QPointF(50, 36),
                  QPointF(68, 36), QPointF(68, 20), QPointF(86, 20)});
      g.stroke(w * 0.6, accent);
      g.line(22, 78, 76, 26);
      // −45 degrees points up and to the right on screen, along the line drawn above it.
      g.head(80, 22, -45, 16, accent);
      break;
    case Glyph::SnapToFurniture:
    case Glyph::SnapToWalls: {
      // A magnet pulling an item to a table or to a wall.
      g.stroke(w * 1.1);
      QPainterPath magnet;
      magnet.moveTo(26, 20);
      magnet.lineTo(26, 46);
      // The rect is centred on (48, 46) with radius 22. Starting at 180 and sweeping +180
      // (counter-clockwise) passes through the bottom, so the magnet is a U from (26, 46) to (70,
      // 46).
      magnet.arcTo(QRectF(26, 24, 44, 44), 180, 180);
      magnet.lineTo(70, 20);
      g.p().drawPath(magnet);
      g.stroke(w * 1.1, accent);
      g.line(26, 20, 26, 30);
      g.line(70, 20, 70, 30);
      if (glyph == Glyph::SnapToWalls) {
        g.fill(ink);
        g.rect(12, 80, 76, 8);
      } else {
        g.stroke(w * 0.6);
        g.rect(30, 76, 36, 14, 3);
      }
      break;
    }
    case Glyph::IlluminationMode:
      // A ceiling lamp: its cord, its shade and the bulb.
      g.stroke(w * 0.6);
      g.line(50, 10, 50, 28);
      g.fill(ink);
      g.polygon({QPointF(30, 56), QPointF(42, 28), QPointF(58, 28), QPointF(70, 56)});
      g.fill(accent);
      g.circle(50, 64, 10);
      break;
    // The floor texture's offset pad: a tiled floor with a four-way arrow
    // over it, the pad's arrows and the padlocks that hold one axis still.
    case Glyph::OffsetPad:
      g.stroke(w * 0.5);
      g.rect(14, 14, 72, 72, 4);
      g.line(50, 14, 50, 86);
      g.line(14, 50, 86, 50);
      g.stroke(w * 0.9, accent);
      g.line(50, 28, 50, 72);
      g.line(28, 50, 72, 50);
      for (double a : {0.0, 90.0, 180.0, 270.0}) {
        const double r = a * kPi / 180;
        g.head(50 + 30 * std::cos(r), 50 + 30 * std::sin(r), a, 16, accent);
      }
      break;
    case Glyph::OffsetUp:
    case Glyph::OffsetDown:
    case Glyph::OffsetLeft:
    case Glyph::OffsetRight: {
      // Screen degrees, as head expects: 270 up, 90 down, 180 left, 0 right.
      const double a = glyph == Glyph::OffsetUp     ? 270
                       : glyph == Glyph::OffsetDown ? 90
                       : glyph == Glyph::OffsetLeft ? 180
                                                    : 0;
      const double r = a * kPi / 180;
      // The tip is 30 from the centre and the head is 62 long, so its base lies 32 behind the tip,
      // just past the centre. Example: OffsetRight gives (80,50), (18,87.2), (18,12.8).
      g.head(50 + 30 * std::cos(r), 50 + 30 * std::sin(r), a, 62, ink);
      break;
    }
    case Glyph::LockX:
    case Glyph::LockY: {
      // A closed padlock and the axis it holds: across below it for X, up
      // and down beside it for Y.
      const bool x = glyph == Glyph::LockX;
      // LockX puts the padlock high in the middle to leave room for the arrow below; LockY shifts
      // it left and lower to leave room for the arrow on the right.
      const double cx = x ? 50 : 34, top = x ? 8 : 22;
      g.stroke(w * 1.1);
      QPainterPath shackle;
      shackle.moveTo(cx - 12, top + 24);
      shackle.lineTo(cx - 12, top + 14);
      // The arc's rect is 28 high, so its centre is at top + 14, exactly where the left leg ends.
      shackle.arcTo(QRectF(cx - 12, top, 24, 28), 180, -180);
      shackle.lineTo(cx + 12, top + 24);
      g.p().drawPath(shackle);
      g.fill();
      g.rect(cx - 22, top + 24, 44, 32, 4);
      g.stroke(w * 0.9, accent);
      if (x) {
        g.line(24, 82, 76, 82);
        // Tips at 92 and 8 with size 20 put the bases at 72 and 28, inside the line's span of
        // 24..76.
        g.head(92, 82, 0, 20, accent);
        g.head(8, 82, 180, 20, accent);
      } else {
        g.line(80, 24, 80, 76);
        g.head(80, 92, 90, 20, accent);
        g.head(80, 8, 270, 20, accent);
      }
      break;
    }
    case Glyph::ShowIllumination:
      // A bulb shining.
      g.fill(accent);
      g.circle(50, 44, 18);
      g.stroke(w * 0.7);
      g.rect(42, 64, 16, 14, 2);
      g.stroke(w * 0.5, accent);
      for (int k = 0; k < 8; ++k) {
        const double a = k * kPi / 4;
        // The rays run from radius 25 to 36 around the bulb's centre (50, 44), leaving a gap of 7
        // beyond its 18 radius.
        g.line(50 + 25 * std::cos(a), 44 + 25 * std::sin(a), 50 + 36 * std::cos(a), 44 + 36 * std::sin(a));
      }
      break;
  }
}

}  // namespace

void drawGlyph(QPainter& painter, Glyph glyph, const QRectF& box, const QColor& ink, const QColor& accent) {
  // save and restore keep the antialiasing, the transform, the pen and brush, and any clip a glyph
  // sets from reaching the caller's painter.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // Translating first and then scaling maps a design point p to box.topLeft() + scale × p. In the
  // other order the offset would be scaled as well. Example: a 24 × 24 box at (4, 4) puts the
  // design centre (50, 50) at (16, 16).
  painter.translate(box.topLeft());
  // Width and height scale independently, so a box that is not square stretches the glyph, and a
  // box with zero width or height leaves nothing visible.
  painter.scale(box.width() / 100.0, box.height() / 100.0);
  Pen pen(painter, ink, accent);
  draw(pen, glyph);
  painter.restore();
}

}  // namespace skins::image
