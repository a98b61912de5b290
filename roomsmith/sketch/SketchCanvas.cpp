/*
 * Draws the sketch into three bitmaps of one size and hands the result to a panel on the work
 * area. A full redraw paints the background, the optional guide picture, the grid, the border and
 * the model onto the static layer. Tool feedback goes onto the picture after RestoreStatic has
 * copied the static layer over it. Present then copies the picture into the presented bitmap,
 * which the view paints from. SX and SY turn canvas units into pixels, and OffPicture drops shapes
 * whose screen box misses the picture.
 */
#include "SketchCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "model/Helpers.h"
#include "model/SketchRules.h"

namespace ryn::roomsmith {

namespace {

constexpr TColor kLabelBackground = RGB(0xFF, 0xF2, 0xDF);
constexpr TColor kLabelText = RGB(0xE1, 0x87, 0x00);
constexpr TColor kBorder = RGB(0xFF, 0x99, 0x00);
constexpr int kBorderWidth = 10;
constexpr int kLineWidth = 3;
constexpr int kLabelReach = 200;  // pixels: wider than any length label

// Grid colours arrive as 32-bit values and become a TColor by a plain cast, with no reordering of
// channels.
TColor FromGrid(std::uint32_t c) { return static_cast<TColor>(c); }

// Copies nothing unless both bitmaps share width and height and have at least one row, so a copy
// between pictures of different sizes is skipped; otherwise it copies BytesPerLine times Height
// bytes, e.g. 2400 × 600, in one block from the first scan line.
void CopyPixels(const TBitmap& from, TBitmap& to) {
  if (from.Width() != to.Width() || from.Height() != to.Height() || from.Height() == 0) return;
  std::memcpy(to.ScanLine(0), from.ScanLine(0), static_cast<std::size_t>(from.BytesPerLine()) * from.Height());
}

}  // namespace

// Kinds 0 and 2 share a fill, and hover, base, guide and any unknown kind all take the default.
TColor MarkerFill(int kind) {
  switch (kind) {
    case 0: return RGB(0x00, 0xFF, 0x00);
    case 1: return RGB(0xFF, 0xFF, 0x00);
    case 2: return RGB(0x00, 0xFF, 0x00);
    default: return RGB(0xFF, 0xFF, 0xFF);
  }
}

// Kinds 0 to 2 each have their own outline; kinds 3 to 5 and any other value share the default.
TColor MarkerOutline(int kind) {
  switch (kind) {
    case 0: return RGB(0x00, 0x80, 0x00);
    case 1: return RGB(0x00, 0x00, 0xFF);
    case 2: return RGB(0xFF, 0x00, 0x00);
    default: return RGB(0x00, 0xFF, 0x00);
  }
}

// Each named kind from 0 to 5 has its own line colour, and any other value falls to the default.
TColor LineColor(int kind) {
  switch (kind) {
    case 0: return RGB(0x45, 0xBA, 0xE5);
    case 1: return RGB(0xFF, 0x00, 0xFF);
    case 2: return RGB(0xFF, 0x00, 0x00);
    case 3: return RGB(0x00, 0xFF, 0x00);
    case 4: return RGB(0xFF, 0xFF, 0x00);
    case 5: return RGB(0x00, 0x00, 0x80);
    default: return RGB(0x00, 0x00, 0x00);
  }
}

TSketchView::TSketchView(TComponent* AOwner) : TPanel(AOwner) {
  SetBevelOuter(bvNone);
  SetColor(clWhite);
}

// Clears the shared flag, so a uDrawing still holding a pointer to this view neither uses nor
// deletes it.
TSketchView::~TSketchView() { *Alive = false; }

void TSketchView::Paint() {
  // Paints nothing until a picture is set or while it is empty; the picture is the drawing's
  // presented bitmap, which the view does not own.
  if (picture_ && !picture_->Empty()) Canvas()->Draw(0, 0, picture_);
}

uDrawing::uDrawing() = default;

uDrawing::~uDrawing() {
  // The view shows our pictures: it goes with them, unless the work area
  // already took it down.
  if (view_ && viewAlive_ && *viewAlive_) delete view_;
}

double uDrawing::GridStep() const { return GridStepUnits(UnitIndex); }

// Deletes the old view only while its Alive flag still holds, since the old work area may already
// have destroyed it. With a null control no view is made and ResizeBuffers does nothing, so the
// old pictures stay.
void uDrawing::SetControl(TWinControl* control) {
  if (view_ && viewAlive_ && *viewAlive_) delete view_;
  control_ = control;
  view_ = nullptr;
  viewAlive_.reset();
  if (control_) {
    view_ = new TSketchView(control_);
    viewAlive_ = view_->Alive;
    view_->SetName("SketchView");
    view_->SetParent(control_);
    view_->SetAlign(alClient);
    view_->Hide();
  }
  ResizeBuffers();
}

void uDrawing::ResizeBuffers() {
  if (control_) ResizeBuffers(control_->ClientWidth(), control_->ClientHeight());
}

void uDrawing::ResizeBuffers(int areaWidth, int areaHeight) {
  const int width = PictureSide(areaWidth), height = PictureSide(areaHeight);
  // All three bitmaps are made anew, so whatever was drawn is lost; callers redraw afterwards, as
  // sketch mode's resize handler does with DrawAll.
  picture_ = std::make_unique<TBitmap>(width, height, pf24bit);
  static_ = std::make_unique<TBitmap>(width, height, pf24bit);
  presented_ = std::make_unique<TBitmap>(width, height, pf24bit);
  // The view must be pointed at the new presented bitmap at once, because the one it held was
  // freed just above.
  if (TSketchView* view = View()) view->SetPicture(presented_.get());
}

PointF uDrawing::ScreenToCanvas(double sx, double sy) const {
  // Snapping happens inside the conversion, using the snapToGrid switch and the grid step of the
  // current unit.
  return ryn::roomsmith::ScreenToCanvas(values_, sx, sy, values_.snapToGrid, GridStep());
}

int uDrawing::SX(double x) const { return CanvasToScreenX(values_, x); }
int uDrawing::SY(double y) const { return CanvasToScreenY(values_, y); }

// The picture takes the passing feedback and the static layer the lasting drawing; before the
// buffers exist the result is null, and every caller returns early on it.
TCanvas* uDrawing::Target(bool onPicture) {
  TBitmap* b = onPicture ? picture_.get() : static_.get();
  return b ? b->Canvas() : nullptr;
}

// Only the static layer changes here; the picture and the view follow only after RestoreStatic and
// Present.
void uDrawing::DrawAll(const uSetObj& model) {
  if (!static_) return;
  DrawBackground(static_.get());
  DrawGrid(static_.get());
  DrawModel(model);
}

void uDrawing::DrawBackground(TBitmap* bitmap) {
  TCanvas* c = bitmap->Canvas();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(clWhite);
  c->FillRect(TRect{0, 0, bitmap->Width(), bitmap->Height()});
  if (!GuideOn || !GuidePicture || GuidePicture->Empty()) return;
  const double cw = values_.canvasWidth, ch = values_.canvasHeight;
  const double pw = GuidePicture->Width(), ph = GuidePicture->Height();
  int fw, fh;
  // Fits the guide inside the canvas, keeping its proportions. Canvas 1000×800 and guide
  // 2000×1000: 2 ≥ 1.25 picks the width branch, so fw=1000 and fh=500; centred, left=0 and
  // top=trunc(400−250+0.5)=150.
  if (pw / cw >= ph / ch) {
    fw = TruncToInt(cw);
    fh = TruncToInt(ph * cw / pw);
  } else {
    fh = TruncToInt(ch);
    fw = TruncToInt(pw * ch / ph);
  }
  const int left = TruncToInt(cw * 0.5 - fw * 0.5 + 0.5), top = TruncToInt(ch * 0.5 - fh * 0.5 + 0.5);
  // The target rectangle goes through SX and SY, so the guide follows zoom and scroll like the
  // model does.
  c->StretchDraw(TRect{SX(left), SY(top), SX(left + fw), SY(top + fh)}, GuidePicture);
}

void uDrawing::DrawGrid(TBitmap* bitmap) {
  if (values_.showGrid) {
    TCanvas* c = bitmap->Canvas();
    c->Pen()->SetWidth(1);
    c->Pen()->SetStyle(psSolid);
    const double s = GridStep();
    const int width = TruncToInt(values_.canvasWidth), height = TruncToInt(values_.canvasHeight);
    const int columns = GridLineCount(values_.canvasWidth, s), rows = GridLineCount(values_.canvasHeight, s);
    // Lines wholly off the picture are left out: they would draw nothing.
    // Columns go first and rows after, so rows win where they cross.
    std::vector<TCanvasLine> lines;
    lines.reserve(static_cast<std::size_t>(std::max(0, columns)) + static_cast<std::size_t>(std::max(0, rows)));
    for (int i = 0; i < columns; ++i) {
      // Line i sits at the truncated canvas position s·i and runs the whole canvas height, from
      // SY(0) to SY(height).
      const int x = SX(TruncToInt(s * i));
      if (x < 0 || x >= bitmap->Width()) continue;
      // The colour comes from the line index alone, so a row and a column with the same index get
      // the same colour.
      lines.push_back({{x, SY(0)}, {x, SY(height)}, FromGrid(GridLineColor(values_, i))});
    }
    for (int i = 0; i < rows; ++i) {
      const int y = SY(TruncToInt(s * i));
      if (y < 0 || y >= bitmap->Height()) continue;
      lines.push_back({{SX(0), y}, {SX(width), y}, FromGrid(GridLineColor(values_, i))});
    }
    // The per-shape path must set the pen colour for each line, while the batched call takes each
    // line's own colour from the list.
    if (OneCallPerShape) {
      for (const TCanvasLine& l : lines) {
        c->Pen()->SetColor(l.color);
        c->MoveTo(l.a.X, l.a.Y);
        c->LineTo(l.b.X, l.b.Y);
      }
    } else {
      c->Lines(lines);
    }
  }
  // The border is drawn even when the grid is off, and after the grid so that it lies on top.
  DrawBorder(bitmap);
}

void uDrawing::DrawBorder(TBitmap* bitmap) {
  TCanvas* c = bitmap->Canvas();
  c->Pen()->SetColor(kBorder);
  c->Pen()->SetWidth(kBorderWidth);
  // The screen corners of the canvas come straight from zoom and scroll: canvas width 1000, zoom
  // 0.5 and scrollX 100 give left −100 and right 400.
  const int left = -values_.scrollX, top = -values_.scrollY;
  const int right = TruncToInt(values_.canvasWidth * values_.zoom) - values_.scrollX;
  const int bottom = TruncToInt(values_.canvasHeight * values_.zoom) - values_.scrollY;
  c->Polyline({{left, top}, {right, top}, {right, bottom}, {left, bottom}, {left, top}});
  // The 10-pixel pen is put back to width 1 so that later drawing does not inherit it.
  c->Pen()->SetWidth(1);
}

void uDrawing::DrawModel(const uSetObj& model) {
  // Without labels between them, the walls are one batch of lines and the
  // markers one of rectangles, drawn in the same order with the same pens.
  TCanvas* c = Target(false);
  // With lengths shown, each label must follow its own wall, so batching is skipped. Without a
  // static layer the per-shape path below still runs, and its helpers return early on the null
  // canvas.
  if (!OneCallPerShape && !values_.showLengths && c) {
    std::vector<TCanvasLine> walls;
    walls.reserve(static_cast<std::size_t>(std::max(0, model.GetWallCount())));
    for (int i = 0; i < model.GetWallCount(); ++i) {
      const uWall& wall = *model.GetWall(i);
      const int x1 = TruncToInt(wall.GetPointA()->GetX()), y1 = TruncToInt(wall.GetPointA()->GetY());
      const int x2 = TruncToInt(wall.GetPointB()->GetX()), y2 = TruncToInt(wall.GetPointB()->GetY());
      if (OffPicture(x1, y1, x2, y2, kLineWidth)) continue;
      walls.push_back({{SX(x1), SY(y1)}, {SX(x2), SY(y2)}, LineColor(kindNormal)});
    }
    c->Pen()->SetWidth(kLineWidth);
    c->Pen()->SetColor(LineColor(kindNormal));
    c->Lines(walls);
    const int h = PointMarkerHalfSize(values_.zoom);
    const double z = values_.zoom;
    std::vector<TRect> markers;
    markers.reserve(static_cast<std::size_t>(std::max(0, model.GetPointCount())));
    for (int i = 0; i < model.GetPointCount(); ++i) {
      const uPoint* p = model.GetPoint(i);
      const int x = TruncToInt(p->GetX()), y = TruncToInt(p->GetY());
      if (OffPicture(x, y, x, y, h + kLineWidth)) continue;
      // Same box as DrawPointMarker. For x=100, zoom 2, h=4 and scrollX 50, the left edge is
      // 200−4−50=146 and the right edge 154.
      markers.push_back({TruncToInt(x * z - h - values_.scrollX), TruncToInt(y * z - h - values_.scrollY),
                         TruncToInt(x * z + h - values_.scrollX), TruncToInt(y * z + h - values_.scrollY)});
    }
    c->Pen()->SetWidth(kLineWidth);
    c->Pen()->SetColor(MarkerOutline(kindNormal));
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(MarkerFill(kindNormal));
    c->Rectangles(markers);
    return;
  }
  // Walls go first and markers after, so the markers cover the wall ends.
  for (int i = 0; i < model.GetWallCount(); ++i) DrawWall(*model.GetWall(i), false, kindNormal);
  for (int i = 0; i < model.GetPointCount(); ++i) {
    const uPoint* p = model.GetPoint(i);
    DrawPointMarker(TruncToInt(p->GetX()), TruncToInt(p->GetY()), false, kindNormal);
  }
}

void uDrawing::RestoreStatic() {
  // Overwrites the picture with the static layer, which erases the last feedback; call it before
  // drawing new feedback.
  if (static_ && picture_) CopyPixels(*static_, *picture_);
}

void uDrawing::CopyToPresented() {
  if (picture_ && presented_) CopyPixels(*picture_, *presented_);
}

void uDrawing::Present() {
  // The copy is made even while the view is hidden, so it shows the latest picture when it
  // appears; only the repaint waits for visibility.
  CopyToPresented();
  if (TSketchView* view = View(); view && view->Visible()) view->Invalidate();
}

void uDrawing::DrawPointMarker(int x, int y, bool onPicture, int kind) {
  TCanvas* c = Target(onPicture);
  if (!c) return;
  const int h = PointMarkerHalfSize(values_.zoom);
  // The margin adds the pen width to the half size, so a marker whose outline alone reaches into
  // the picture still draws.
  if (OffPicture(x, y, x, y, h + kLineWidth)) return;
  const double z = values_.zoom;
  c->Pen()->SetWidth(kLineWidth);
  c->Pen()->SetColor(MarkerOutline(kind));
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(MarkerFill(kind));
  c->Rectangle(TruncToInt(x * z - h - values_.scrollX), TruncToInt(y * z - h - values_.scrollY),
               TruncToInt(x * z + h - values_.scrollX), TruncToInt(y * z + h - values_.scrollY));
}

void uDrawing::DrawLine(int x1, int y1, int x2, int y2, bool onPicture, int kind) {
  TCanvas* c = Target(onPicture);
  if (!c) return;
  c->Pen()->SetWidth(kLineWidth);
  c->Pen()->SetColor(LineColor(kind));
  // Lines are not culled here; DrawWall and the feedback code decide what reaches this call.
  c->MoveTo(SX(x1), SY(y1));
  c->LineTo(SX(x2), SY(y2));
}

bool uDrawing::OffPicture(int x1, int y1, int x2, int y2, int margin) const {
  // Without a picture everything counts as off, so nothing is drawn before the buffers exist. With
  // margin 3, a segment whose screen x values both lie at −5 is off, while one reaching −2 is
  // drawn.
  if (!picture_) return true;
  const int sx1 = SX(x1), sy1 = SY(y1), sx2 = SX(x2), sy2 = SY(y2);
  return std::max(sx1, sx2) < -margin || std::min(sx1, sx2) > picture_->Width() + margin ||
         std::max(sy1, sy2) < -margin || std::min(sy1, sy2) > picture_->Height() + margin;
}

void uDrawing::DrawWall(const uWall& wall, bool onPicture, int kind) {
  const int x1 = TruncToInt(wall.GetPointA()->GetX()), y1 = TruncToInt(wall.GetPointA()->GetY());
  const int x2 = TruncToInt(wall.GetPointB()->GetX()), y2 = TruncToInt(wall.GetPointB()->GetY());
  // Every wall gets a label while lengths are shown; otherwise only a dragged or hovered wall
  // does.
  const bool label = values_.showLengths || kind == kindDragged || kind == kindHover;
  // Walls wholly off the picture draw nothing; a label can reach in from
  // beyond an end, so it keeps a wider margin.
  if (OffPicture(x1, y1, x2, y2, label ? kLabelReach : kLineWidth)) return;
  DrawLine(x1, y1, x2, y2, onPicture, kind);
  if (label) DrawLengthLabel(x1, y1, x2, y2, onPicture);
}

void uDrawing::DrawLengthLabel(int x1, int y1, int x2, int y2, bool onPicture) {
  TCanvas* c = Target(onPicture);
  if (!c) return;
  const String text = LengthLabelText(x1, y1, x2, y2, values_.scale, UnitIndex);
  c->Font()->SetName("Microsoft Sans Serif");
  c->Font()->SetSize(LengthLabelFontSize(values_.zoom));
  c->Font()->SetColor(kLabelText);
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(kLabelBackground);
  // Without a picture both limits are 0, so only screen point (0,0) counts as inside.
  const int width = picture_ ? picture_->Width() : 0, height = picture_ ? picture_->Height() : 0;
  const int sx1 = SX(x1), sy1 = SY(y1), sx2 = SX(x2), sy2 = SY(y2);
  const auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x <= width && y <= height; };
  int left = sx1, top = sy1;
  // The label is centred on the wall's midpoint only when both ends are on the picture; otherwise
  // it sits at the first end. Ends (100,100) and (300,100) at zoom 1 with no scroll and a 60×14
  // text give left=(400−60)/2=170 and top=(200−14)/2=93.
  if (inside(sx1, sy1) && inside(sx2, sy2)) {
    const TSize size = c->TextExtent(text);
    left = TruncToInt(((x1 + x2) * static_cast<double>(values_.zoom) - size.cx) * 0.5 - values_.scrollX);
    top = TruncToInt(((y1 + y2) * static_cast<double>(values_.zoom) - size.cy) * 0.5 - values_.scrollY);
  }
  c->TextOut(left, top, text);
}

void uDrawing::DrawHover(double x, double y, const uSetObj& model) {
  // A point and a wall both under the mouse both show.
  if (const uPoint* p = model.FindPointNear(x, y, kPointReuseDistance))
    DrawPointMarker(TruncToInt(p->GetX()), TruncToInt(p->GetY()), true, kindHover);
  // The hovered wall is drawn with its label, then both its ends as normal markers on top of it.
  if (const uWall* w = model.FindWallNear(x, y, kWallPickDistance)) {
    DrawWall(*w, true, kindHover);
    DrawPointMarker(TruncToInt(w->GetPointA()->GetX()), TruncToInt(w->GetPointA()->GetY()), true, kindNormal);
    DrawPointMarker(TruncToInt(w->GetPointB()->GetX()), TruncToInt(w->GetPointB()->GetY()), true, kindNormal);
  }
}

// Marks every point IntersectSegments reports between segment a–b and each model wall, on the
// picture.
void uDrawing::DrawCrossings(const uSetObj& model, PointF a, PointF b) {
  for (int i = 0; i < model.GetWallCount(); ++i) {
    const uWall* w = model.GetWall(i);
    const PointF p3{w->GetPointA()->GetX(), w->GetPointA()->GetY()};
    const PointF p4{w->GetPointB()->GetX(), w->GetPointB()->GetY()};
    if (const auto x = model.IntersectSegments(a, b, p3, p4))
      DrawPointMarker(TruncToInt(x->x), TruncToInt(x->y), true, kindNormal);
  }
}

// Rebuilds the static layer without p, any wall ending at p and p's marker, so the drag feedback
// can draw them at their moving place over a background that does not show them.
void uDrawing::DrawAllExceptPoint(const uSetObj& model, const uPoint* p) {
  if (!static_) return;
  DrawBackground(static_.get());
  DrawGrid(static_.get());
  for (int i = 0; i < model.GetWallCount(); ++i)
    if (!model.GetWall(i)->EndsAt(p)) DrawWall(*model.GetWall(i), false, kindNormal);
  for (int i = 0; i < model.GetPointCount(); ++i) {
    const uPoint* q = model.GetPoint(i);
    if (q != p) DrawPointMarker(TruncToInt(q->GetX()), TruncToInt(q->GetY()), false, kindNormal);
  }
}

// Expects p to hold its dragged position already. The walls ending at p are drawn as dragged, with
// their crossings, and p's marker comes last so it is on top.
void uDrawing::DrawPointDrag(const uSetObj& model, const uPoint* p) {
  for (int i = 0; i < model.GetWallCount(); ++i) {
    const uWall* w = model.GetWall(i);
    if (!w->EndsAt(p)) continue;
    DrawWall(*w, true, kindDragged);
    DrawCrossings(model, {w->GetPointA()->GetX(), w->GetPointA()->GetY()}, {w->GetPointB()->GetX(), w->GetPointB()->GetY()});
  }
  DrawPointMarker(TruncToInt(p->GetX()), TruncToInt(p->GetY()), true, kindHover);
}

// Leaves out w, every wall sharing either of its ends and both end markers; w must not be null.
void uDrawing::DrawAllExceptWall(const uSetObj& model, const uWall* w) {
  if (!static_) return;
  DrawBackground(static_.get());
  DrawGrid(static_.get());
  for (int i = 0; i < model.GetWallCount(); ++i) {
    const uWall* o = model.GetWall(i);
    if (o != w && !o->EndsAt(w->GetPointA()) && !o->EndsAt(w->GetPointB())) DrawWall(*o, false, kindNormal);
  }
  for (int i = 0; i < model.GetPointCount(); ++i) {
    const uPoint* q = model.GetPoint(i);
    if (!w->EndsAt(q)) DrawPointMarker(TruncToInt(q->GetX()), TruncToInt(q->GetY()), false, kindNormal);
  }
}

// Draw order matters for what covers what: the moved wall, then its neighbours as dragged with
// their crossings, then w's own crossings, then both end markers on top.
void uDrawing::DrawWallDrag(const uSetObj& model, const uWall* w) {
  DrawWall(*w, true, kindHover);
  for (int i = 0; i < model.GetWallCount(); ++i) {
    const uWall* o = model.GetWall(i);
    if (o == w || (!o->EndsAt(w->GetPointA()) && !o->EndsAt(w->GetPointB()))) continue;
    DrawWall(*o, true, kindDragged);
    DrawCrossings(model, {o->GetPointA()->GetX(), o->GetPointA()->GetY()}, {o->GetPointB()->GetX(), o->GetPointB()->GetY()});
  }
  DrawCrossings(model, {w->GetPointA()->GetX(), w->GetPointA()->GetY()}, {w->GetPointB()->GetX(), w->GetPointB()->GetY()});
  DrawPointMarker(TruncToInt(w->GetPointA()->GetX()), TruncToInt(w->GetPointA()->GetY()), true, kindHover);
  DrawPointMarker(TruncToInt(w->GetPointB()->GetX()), TruncToInt(w->GetPointB()->GetY()), true, kindHover);
}

}  // namespace ryn::roomsmith
