/*
 * Draws toolbar button pictures as bitmaps holding four equal cells side by side, one per state in
 * kParts order. Strip fills the background and frames each cell in that state's face and edge
 * colours. It then hands a drawing callback the cell's left edge, the state's style and whether
 * the state is enabled. SketchButtonStrip draws a glyph scaled into the cell, and
 * SketchTextButtonStrip draws centred text. DrawGlyph lays out each glyph in fractions of its
 * square and resets pen width and brush style afterwards, because the same canvas goes on to the
 * next cell.
 */
#include "forms/SketchLook.h"

#include <functional>
#include <utility>

namespace ryn::roomsmith {

namespace {

// Ink of the normal and highlight states.
constexpr TColor kInk = RGB(40, 52, 70);
constexpr TColor kAccent = RGB(0x45, 0xBA, 0xE5);
// Disabled cells use this grey for ink and also in place of kAccent or the delete red.
constexpr TColor kDisabledInk = RGB(170, 176, 186);

// Per state: the cell's fill, its frame pen, and the ink passed on to the glyph or text.
struct PartStyle {
  TColor face, edge, ink;
};

// normal, highlight, pressed (also the selected look), disabled
const PartStyle kParts[4] = {{RGB(246, 248, 251), RGB(200, 208, 218), kInk},
                             {RGB(226, 238, 250), RGB(120, 160, 210), kInk},
                             {RGB(196, 220, 244), RGB(60, 110, 180), RGB(10, 30, 60)},
                             {RGB(240, 240, 240), RGB(215, 215, 215), kDisabledInk}};

// Uses whatever pen the caller set, and leaves the pen position at the end point.
void Line(TCanvas* c, int x1, int y1, int x2, int y2) {
  c->MoveTo(x1, y1);
  c->LineTo(x2, y2);
}

// A square about five pixels across around (x, y), with a width-1 pen in ink; the pen width and
// colour stay set for what the caller draws next.
void Marker(TCanvas* c, int x, int y, TColor ink) {
  c->Pen()->SetWidth(1);
  c->Pen()->SetColor(ink);
  c->Brush()->SetColor(RGB(0, 255, 0));
  c->Rectangle(x - 2, y - 2, x + 3, y + 3);
}

// Draws the glyph in a square of side s at (ox, oy).
void DrawGlyph(TCanvas* c, SketchGlyph g, int ox, int oy, int s, TColor ink, bool enabled) {
  // Maps a fraction of the square to a pixel, truncating: with ox 2 and s 20, X(0.25) is 2 + 5 =
  // 7.
  const auto X = [&](double f) { return ox + static_cast<int>(f * s); };
  const auto Y = [&](double f) { return oy + static_cast<int>(f * s); };
  const TColor accent = enabled ? kAccent : kDisabledInk;
  c->Pen()->SetColor(ink);
  // A 34-pixel button gives s = 30 and a 2-pixel pen; a 32-pixel one gives s = 28 and a 1-pixel
  // pen.
  c->Pen()->SetWidth(s >= 30 ? 2 : 1);
  // A clear brush makes ellipses and rectangles outlines only; Select switches back to solid to
  // fill its arrow.
  c->Brush()->SetStyle(bsClear);
  // A magnifier circle and handle. plus or minus draws the horizontal bar, plus also adds the
  // vertical bar, and one draws only the vertical bar.
  const auto lens = [&](bool plus, bool minus, bool one) {
    c->Ellipse(X(0.22), Y(0.22), X(0.62), Y(0.62));
    Line(c, X(0.58), Y(0.58), X(0.8), Y(0.8));
    if (plus || minus) Line(c, X(0.32), Y(0.42), X(0.53), Y(0.42));
    if (plus) Line(c, X(0.42), Y(0.31), X(0.42), Y(0.53));
    if (one) Line(c, X(0.42), Y(0.31), X(0.42), Y(0.53));
  };
  // A cross of half-length r centred on (cx, cy), with two barbs 0.08 long at each end; sgn -1 and
  // 1 cover both ends of both lines.
  const auto arrows = [&](double cx, double cy, double r) {
    Line(c, X(cx - r), Y(cy), X(cx + r), Y(cy));
    Line(c, X(cx), Y(cy - r), X(cx), Y(cy + r));
    const double h = 0.08;
    for (int sgn : {-1, 1}) {
      Line(c, X(cx + sgn * r), Y(cy), X(cx + sgn * (r - h)), Y(cy - h));
      Line(c, X(cx + sgn * r), Y(cy), X(cx + sgn * (r - h)), Y(cy + h));
      Line(c, X(cx), Y(cy + sgn * r), X(cx - h), Y(cy + sgn * (r - h)));
      Line(c, X(cx), Y(cy + sgn * r), X(cx + h), Y(cy + sgn * (r - h)));
    }
  };
  switch (g) {
    case SketchGlyph::Select:
      c->Brush()->SetStyle(bsSolid);
      c->Brush()->SetColor(ink);
      c->Polygon({{X(0.3), Y(0.2)}, {X(0.3), Y(0.75)}, {X(0.43), Y(0.62)}, {X(0.55), Y(0.82)}, {X(0.62), Y(0.78)},
                  {X(0.5), Y(0.58)}, {X(0.68), Y(0.58)}});
      break;
    case SketchGlyph::Move: arrows(0.5, 0.5, 0.3); break;
    case SketchGlyph::ZoomIn: lens(true, false, false); break;
    case SketchGlyph::ZoomOut: lens(false, true, false); break;
    case SketchGlyph::ZoomReset: lens(false, false, true); break;
    case SketchGlyph::Delete:
      // Red when enabled, whatever the state's ink.
      c->Pen()->SetColor(enabled ? RGB(200, 40, 40) : kDisabledInk);
      Line(c, X(0.25), Y(0.25), X(0.75), Y(0.75));
      Line(c, X(0.75), Y(0.25), X(0.25), Y(0.75));
      break;
    case SketchGlyph::MoveAll:
      c->Pen()->SetColor(accent);
      c->Rectangle(X(0.18), Y(0.18), X(0.82), Y(0.82));
      c->Pen()->SetColor(ink);
      arrows(0.5, 0.5, 0.22);
      break;
    case SketchGlyph::Polywall:
      c->Pen()->SetColor(accent);
      c->Polyline({{X(0.2), Y(0.75)}, {X(0.2), Y(0.3)}, {X(0.6), Y(0.3)}, {X(0.8), Y(0.6)}});
      // The markers sit on the same four points as the polyline's vertices.
      for (const auto& [x, y] : {std::pair{0.2, 0.75}, std::pair{0.2, 0.3}, std::pair{0.6, 0.3}, std::pair{0.8, 0.6}})
        Marker(c, X(x), Y(y), ink);
      break;
    case SketchGlyph::WallScale:
      c->Rectangle(X(0.15), Y(0.38), X(0.85), Y(0.62));
      // Six ticks at 0.25 to 0.75, alternating in length: i = 1 gives x 0.25 and a tick down to
      // 0.47, while i = 2 gives x 0.35 and a tick down to 0.52.
      for (int i = 1; i < 7; ++i) Line(c, X(0.15 + i * 0.1), Y(0.38), X(0.15 + i * 0.1), Y(i % 2 ? 0.47 : 0.52));
      break;
    case SketchGlyph::Extrude:
      c->Pen()->SetColor(accent);
      Line(c, X(0.2), Y(0.75), X(0.8), Y(0.75));
      c->Pen()->SetColor(ink);
      c->Polyline({{X(0.2), Y(0.75)}, {X(0.2), Y(0.3)}, {X(0.8), Y(0.3)}, {X(0.8), Y(0.75)}});
      Line(c, X(0.5), Y(0.68), X(0.5), Y(0.4));
      Line(c, X(0.5), Y(0.4), X(0.42), Y(0.48));
      Line(c, X(0.5), Y(0.4), X(0.58), Y(0.48));
      break;
    case SketchGlyph::Divide:
      c->Pen()->SetColor(accent);
      Line(c, X(0.15), Y(0.5), X(0.85), Y(0.5));
      Marker(c, X(0.5), Y(0.5), ink);
      break;
    case SketchGlyph::Bisect:
      c->Pen()->SetColor(accent);
      c->Polyline({{X(0.2), Y(0.8)}, {X(0.2), Y(0.2)}, {X(0.8), Y(0.2)}});
      c->Pen()->SetColor(ink);
      Line(c, X(0.12), Y(0.62), X(0.62), Y(0.12));
      break;
    case SketchGlyph::SnapToGrid:
    case SketchGlyph::ShowGrid:
      // Grid lines stay 1 pixel wide even on large squares: four vertical and four horizontal
      // lines at 0.2, 0.4, 0.6 and 0.8.
      c->Pen()->SetWidth(1);
      c->Pen()->SetColor(enabled ? RGB(150, 160, 175) : kDisabledInk);
      for (int i = 0; i < 4; ++i) {
        Line(c, X(0.2 + i * 0.2), Y(0.15), X(0.2 + i * 0.2), Y(0.85));
        Line(c, X(0.15), Y(0.2 + i * 0.2), X(0.85), Y(0.2 + i * 0.2));
      }
      // Only SnapToGrid gets a marker, on the grid crossing at (0.6, 0.4).
      if (g == SketchGlyph::SnapToGrid) Marker(c, X(0.6), Y(0.4), ink);
      break;
    case SketchGlyph::WallLengths:
      c->Pen()->SetColor(accent);
      Line(c, X(0.15), Y(0.7), X(0.85), Y(0.7));
      c->Pen()->SetColor(ink);
      Line(c, X(0.15), Y(0.45), X(0.85), Y(0.45));
      Line(c, X(0.15), Y(0.37), X(0.15), Y(0.53));
      Line(c, X(0.85), Y(0.37), X(0.85), Y(0.53));
      break;
    case SketchGlyph::ImageGuide:
      c->Rectangle(X(0.15), Y(0.22), X(0.85), Y(0.78));
      c->Polyline({{X(0.2), Y(0.72)}, {X(0.42), Y(0.45)}, {X(0.58), Y(0.62)}, {X(0.68), Y(0.52)}, {X(0.8), Y(0.72)}});
      c->Ellipse(X(0.62), Y(0.3), X(0.74), Y(0.42));
      break;
    case SketchGlyph::Hide:
      Line(c, X(0.28), Y(0.28), X(0.72), Y(0.72));
      Line(c, X(0.72), Y(0.28), X(0.28), Y(0.72));
      break;
    case SketchGlyph::Collapse: Line(c, X(0.25), Y(0.6), X(0.75), Y(0.6)); break;
    case SketchGlyph::Uncollapse:
      Line(c, X(0.25), Y(0.5), X(0.75), Y(0.5));
      Line(c, X(0.5), Y(0.25), X(0.5), Y(0.75));
      break;
  }
  // The next cell, or the caller, starts with a width-1 pen and a solid brush.
  c->Pen()->SetWidth(1);
  c->Brush()->SetStyle(bsSolid);
}

std::unique_ptr<TBitmap> Strip(int width, int height, TColor background,
                               const std::function<void(TCanvas*, int left, const PartStyle&, bool enabled)>& draw) {
  auto b = std::make_unique<TBitmap>(width * 4, height, pf24bit);
  TCanvas* c = b->Canvas();
  c->Brush()->SetColor(background);
  // The whole bitmap is filled so the one-pixel margin around each cell's frame shows the
  // background.
  c->FillRect(TRect{0, 0, width * 4, height});
  for (int part = 0; part < 4; ++part) {
    const PartStyle& st = kParts[part];
    const int left = part * width;
    c->Pen()->SetWidth(1);
    c->Pen()->SetColor(st.edge);
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(st.face);
    // Inset one pixel: with width 40, cell 0 spans 1 to 39, right edge excluded, so columns 0 and
    // 39 stay background.
    c->Rectangle(left + 1, 1, left + width - 1, height - 1);
    // Only part 3, the disabled state, draws with enabled false.
    draw(c, left, st, part != 3);
  }
  return b;
}

}  // namespace

std::unique_ptr<TBitmap> SketchButtonStrip(SketchGlyph glyph, int size, TColor background) {
  return Strip(size, size, background, [&](TCanvas* c, int left, const PartStyle& st, bool enabled) {
    // A 2-pixel margin: size 32 gives a 28-pixel glyph square at (left + 2, 2).
    DrawGlyph(c, glyph, left + 2, 2, size - 4, st.ink, enabled);
  });
}

std::unique_ptr<TBitmap> SketchTextButtonStrip(const String& text, int width, int height, TColor background) {
  // Text ignores enabled; its disabled look comes only from st.ink.
  return Strip(width, height, background, [&](TCanvas* c, int left, const PartStyle& st, bool) {
    c->Font()->SetName("Arial");
    c->Font()->SetHeight(-12);
    c->Font()->SetColor(st.ink);
    c->Brush()->SetStyle(bsClear);
    const TSize size = c->TextExtent(text);
    // Centred in the cell: a cell 80 wide with text 30 wide gives x = left + 25.
    c->TextOut(left + (width - size.cx) / 2, (height - size.cy) / 2, text);
    c->Brush()->SetStyle(bsSolid);
  });
}

}  // namespace ryn::roomsmith
