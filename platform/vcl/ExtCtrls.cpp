/*
 * Implements the panel, image, shape and timer controls. Most setters store the value and call
 * Invalidate so the next paint shows it. The panel's bevel and border setters also call Realign,
 * because AdjustClientRect derives the client area from those fields. The panel paints through its
 * own canvas by calling the virtual Paint, and the image draws its bitmap into DestRect. The timer
 * funnels every change through Update, which restarts the native timer.
 */
#include "vcl/ExtCtrls.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTimer>

#include "vcl/internal/QtControls.h"

// ---------------------------------------------------------------------------

TPanel::TPanel(TComponent* AOwner) : TWinControl(AOwner) { SetBounds(0, 0, 185, 41); }

void TPanel::SetBevelOuter(TBevelCut value) {
  bevelOuter_ = value;
  Realign();
  Invalidate();
}
void TPanel::SetBevelInner(TBevelCut value) {
  bevelInner_ = value;
  Realign();
  Invalidate();
}
// Clamped to at least 1, so a bevel that is not bvNone always takes room.
void TPanel::SetBevelWidth(int value) {
  bevelWidth_ = std::max(1, value);
  Realign();
  Invalidate();
}
void TPanel::SetBorderWidth(int value) {
  borderWidth_ = std::max(0, value);
  Realign();
  Invalidate();
}
void TPanel::SetAlignment(TAlignment value) {
  alignment_ = value;
  Invalidate();
}

void TPanel::SetTransparent(bool value) {
  transparent_ = value;
  Invalidate();
}

// The inset is the border plus one bevel width for each bevel that is not bvNone. Example: border
// 2 with a raised outer bevel of width 1 gives an inset of 3, so (0,0,185,41) becomes
// (3,3,182,38).
void TPanel::AdjustClientRect(TRect& rect) {
  int inset = borderWidth_;
  if (bevelOuter_ != bvNone) inset += bevelWidth_;
  if (bevelInner_ != bvNone) inset += bevelWidth_;
  rect = {rect.Left + inset, rect.Top + inset, rect.Right - inset, rect.Bottom - inset};
}

void TPanel::PaintWidget(TPaintTarget& target) {
  PaintThrough(canvas_, target, [this] { Paint(); });
}

void TPanel::Paint() {
  QPainter& p = VclAccess::Target(canvas_)->painter;
  const QRect all(0, 0, Width(), Height());
  if (!transparent_) p.fillRect(all, ColorToQColor(Color()));
  // Draws bevelWidth_ one-pixel rings, shrinking r by one pixel per ring, and returns the inner
  // rect. bvNone, bvSpace and a transparent panel draw nothing and return r unchanged.
  auto bevel = [&](QRect r, TBevelCut cut) {
    if (cut == bvNone || cut == bvSpace || transparent_) return r;
    const QColor light = ColorToQColor(clBtnHighlight);
    const QColor dark = ColorToQColor(clBtnShadow);
    const QColor topLeft = cut == bvRaised ? light : dark;
    const QColor bottomRight = cut == bvRaised ? dark : light;
    for (int i = 0; i < bevelWidth_; ++i) {
      p.fillRect(QRect(r.left(), r.top(), r.width(), 1), topLeft);
      p.fillRect(QRect(r.left(), r.top(), 1, r.height()), topLeft);
      p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
      p.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
      r.adjust(1, 1, -1, -1);
    }
    return r;
  };
  QRect r = bevel(all, bevelOuter_);
  // The border is the gap between the outer and inner bevels; the caption is drawn in what
  // remains.
  r.adjust(borderWidth_, borderWidth_, -borderWidth_, -borderWidth_);
  r = bevel(r, bevelInner_);
  if (!Caption().empty()) {
    p.setFont(ToQFont(*Font()));
    p.setPen(ColorToQColor(Font()->Color()));
    const int h = alignment_ == taCenter ? Qt::AlignHCenter : alignment_ == taRightJustify ? Qt::AlignRight : Qt::AlignLeft;
    p.drawText(r, h | Qt::AlignVCenter, QString::fromStdString(Caption()));
  }
}

// ---------------------------------------------------------------------------

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner), picture_(std::make_unique<TPicture>()) {
  // Any change to the picture, including an Assign through SetPicture, resyncs transparency,
  // autosizes and repaints.
  picture_->OnChange = [this](TObject*) { PictureChanged(); };
  SetBounds(0, 0, 105, 105);
}

// Cleared here because picture_ is destroyed after this body runs; this stops it from calling
// PictureChanged on a half-destroyed image.
TImage::~TImage() { picture_->OnChange = nullptr; }

void TImage::PictureChanged() {
  // Pushes the image's flag down to the graphic, and only when the two differ.
  if (TGraphic* g = picture_->Graphic(); g && g->Transparent() != transparent_) g->SetTransparent(transparent_);
  AdjustSize();
  Invalidate();
}

// Width follows the picture unless the alignment stretches the control horizontally, and height
// unless it stretches it vertically. Example: alTop sets only NewHeight.
bool TImage::CanAutoSize(int& NewWidth, int& NewHeight) {
  if (Align() == alNone || Align() == alLeft || Align() == alRight) NewWidth = picture_->Width();
  if (Align() == alNone || Align() == alTop || Align() == alBottom) NewHeight = picture_->Height();
  return true;
}

void TImage::SetStretch(bool value) {
  stretch_ = value;
  Invalidate();
}
void TImage::SetCenter(bool value) {
  center_ = value;
  Invalidate();
}
void TImage::SetProportional(bool value) {
  proportional_ = value;
  Invalidate();
}
void TImage::SetTransparent(bool value) {
  if (value == transparent_) return;
  transparent_ = value;
  PictureChanged();
}

TRect TImage::DestRect() const {
  const int pw = picture_->Width();
  const int ph = picture_->Height();
  int w = pw;
  int h = ph;
  // Scales when Stretch is set, or when Proportional is set and the picture overflows. Example: a
  // 400x400 picture in a 200x100 control gives 200*400 > 100*400, so h=100 and w=100. With Center
  // set it lands at (50,0). The long long products keep large sizes from overflowing.
  if (stretch_ || (proportional_ && (pw > Width() || ph > Height()))) {
    if (proportional_ && pw > 0 && ph > 0) {
      if (static_cast<long long>(Width()) * ph > static_cast<long long>(Height()) * pw) {
        h = Height();
        w = static_cast<int>(static_cast<long long>(pw) * Height() / ph);
      } else {
        w = Width();
        h = static_cast<int>(static_cast<long long>(ph) * Width() / pw);
      }
    } else {
      w = Width();
      h = Height();
    }
  }
  if (center_) return Bounds((Width() - w) / 2, (Height() - h) / 2, w, h);
  return Bounds(0, 0, w, h);
}

void TImage::PaintWidget(TPaintTarget& target) {
  QPainter& p = target.painter;
  TGraphic* g = picture_->Graphic();
  auto* b = dynamic_cast<TBitmap*>(g);
  // Only a non-empty TBitmap is drawn; any other graphic leaves the control blank.
  if (!b || b->Empty()) return;
  const TRect d = DestRect();
  p.drawImage(QRect(d.Left, d.Top, d.Width(), d.Height()), DrawableImage(*b));
}

// ---------------------------------------------------------------------------

TShape::TShape(TComponent* AOwner) : TGraphicControl(AOwner) {
  pen_.OnChange = [this](TObject*) { Invalidate(); };
  brush_.OnChange = [this](TObject*) { Invalidate(); };
  SetBounds(0, 0, 65, 65);
}

void TShape::SetShape(TShapeType value) {
  shape_ = value;
  Invalidate();
}

void TShape::Paint() {
  TCanvas* c = Canvas();
  c->Pen()->Assign(&pen_);
  c->Brush()->Assign(&brush_);
  // Insets by half the pen width so a thick outline stays inside the control. Example: pen 3 on a
  // 65-wide control gives x=1 and w=63.
  int x = pen_.Width() / 2;
  int y = x;
  int w = Width() - pen_.Width() + 1;
  int h = Height() - pen_.Width() + 1;
  // The square kinds centre a square whose side is the smaller of w and h.
  if (shape_ == stSquare || shape_ == stRoundSquare || shape_ == stCircle) {
    const int side = std::min(w, h);
    x += (w - side) / 2;
    y += (h - side) / 2;
    w = h = side;
  }
  switch (shape_) {
    case stEllipse:
    case stCircle:
      c->Ellipse(x, y, x + w, y + h);
      break;
    default:
      c->Rectangle(x, y, x + w, y + h);
      break;
  }
}

// ---------------------------------------------------------------------------

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner), timer_(new TNativeTimer) {
  // The connection's context is timer_, which the destructor deletes, so no tick reaches this
  // object afterwards.
  QObject::connect(timer_, &QTimer::timeout, timer_, GuardedSlot([this] {
    if (OnTimer) OnTimer(this);
  }));
  Update();
}

TTimer::~TTimer() { delete timer_; }

void TTimer::SetInterval(unsigned value) {
  if (value == interval_) return;
  interval_ = value;
  Update();
}

void TTimer::SetEnabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  Update();
}

// Stopping first makes every change restart the count; an interval of 0 leaves the timer stopped.
void TTimer::Update() {
  timer_->stop();
  if (enabled_ && interval_ > 0) timer_->start(static_cast<int>(interval_));
}
