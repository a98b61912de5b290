/*
 * Provides three bar controls. TTrackBar keeps its own min_, max_ and position_ and mirrors them
 * onto a QSlider subclass that draws its own ticks; the applying_ flag lets it push values into
 * the slider without the slider's valueChanged echo raising OnChange a second time. TScrollBar
 * draws and hit-tests itself: Measure lays out arrows, track and thumb, and PartRect, PartAt, the
 * mouse handlers, Step and PaintWidget all work from that layout, while a timer repeats steps as
 * long as a part is held. TProgressBar clamps its position, paints a filled share of its width and
 * can show the percentage as its caption.
 */
#include "vcl/Bars.h"

#include <QPainter>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <algorithm>

#include "vcl/internal/QtControls.h"

namespace {

class Slider : public QSlider {
 public:
  Slider() : QSlider(Qt::Horizontal) {}

  // Returns the handle's rectangle in widget coordinates, as the current style lays it out;
  // TTrackBar::ThumbRect reports it.
  QRect HandleRect() const {
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    return style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
  }

 protected:
  // The style draws the groove and the handle, the ticks are drawn here. The
  // style's own ticks took the dark shade of the highlight while the window
  // was active and a light one otherwise, so on the skins' dark panels they
  // came and went with the window's focus. Here they keep one shade, with one
  // at each end of the track as the VCL's bars have.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    // Only the groove and handle go to the style, so it draws no ticks of its own; the ticks are
    // drawn first, and the handle paints over any it covers.
    opt.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    if (tickPosition() != NoTicks) DrawTicks(p, opt);
    style()->drawComplexControl(QStyle::CC_Slider, &opt, &p, this);
  }

 private:
  void DrawTicks(QPainter& p, const QStyleOptionSlider& opt) {
    const int length = style()->pixelMetric(QStyle::PM_SliderLength, &opt, this);
    const int available = style()->pixelMetric(QStyle::PM_SliderSpaceAvailable, &opt, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
    // Ticks start two pixels under the handle and run three pixels down, both clamped to the last
    // row so that a short widget keeps them inside.
    const int top = std::min(handle.bottom() + 2, height() - 1);
    const int bottom = std::min(top + 3, height() - 1);
    p.setPen(palette().color(isEnabled() ? QPalette::Normal : QPalette::Disabled, QPalette::Dark));
    // tickInterval() is 0 when unset, so the step is at least 1; long long keeps v += step from
    // overflowing near the int maximum.
    const long long step = std::max(1, tickInterval());
    auto tick = [&](int value) {
      // sliderPositionFromValue maps into the span the handle can travel; adding half the handle
      // length puts each tick under the handle's centre.
      const int x = QStyle::sliderPositionFromValue(minimum(), maximum(), value, available, opt.upsideDown) + length / 2;
      p.drawLine(x, top, x, bottom);
    };
    // Ticks go every step from the minimum, then one more at the maximum even when the range is no
    // multiple of the step: 0 to 10 with interval 4 gives 0, 4, 8 and 10.
    for (long long v = minimum(); v < maximum(); v += step) tick(static_cast<int>(v));
    tick(maximum());
  }
};

// The widget is the Slider made by TTrackBar's constructor, so the downcast holds only for a bar
// built that way.
Slider* SliderOf(const TTrackBar* bar) { return static_cast<Slider*>(static_cast<QSlider*>(WidgetOf(bar))); }

// a * b / c without overflow, cut toward zero; c > 0.
int MulDiv(long long a, long long b, long long c) { return static_cast<int>(a * b / c); }

}  // namespace

// ---------------------------------------------------------------------------

TTrackBar::TTrackBar(TComponent* AOwner) : TWinControl(AOwner, MakeWidget<Slider>()) {
  QSlider* s = SliderOf(this);
  // User moves reach SliderMoved, which ignores values pushed in while applying_ is set.
  QObject::connect(s, &QSlider::valueChanged, s, GuardedSlot([this](int value) { SliderMoved(value); }));
  SetTabStop(true);
  SetBounds(0, 0, 150, 45);
  // Pushes the initial fields onto the slider.
  ApplyRange();
}

void TTrackBar::SetMin(int value) {
  min_ = value;
  // Raising the minimum past the maximum drags the maximum along. With 0..10 and position 3,
  // SetMin(20) gives 20..20, and ApplyRange moves the position to 20 and raises OnChange.
  if (max_ < min_) max_ = min_;
  ApplyRange();
}

void TTrackBar::SetMax(int value) {
  max_ = value;
  if (min_ > max_) min_ = max_;
  ApplyRange();
}

void TTrackBar::SetPosition(int value) {
  value = std::clamp(value, min_, max_);
  // Out-of-range values are clamped first, and an unchanged position raises no event. Setting
  // applying_ around setValue keeps the slider's echo out of SliderMoved, so OnChange fires once,
  // from here.
  if (value == position_) return;
  position_ = value;
  applying_ = true;
  SliderOf(this)->setValue(value);
  applying_ = false;
  Changed();
}

void TTrackBar::SetFrequency(int value) {
  // Frequency, line size and page size are all kept at 1 or more.
  frequency_ = std::max(1, value);
  ApplyRange();
}

void TTrackBar::SetLineSize(int value) {
  lineSize_ = std::max(1, value);
  ApplyRange();
}

void TTrackBar::SetPageSize(int value) {
  pageSize_ = std::max(1, value);
  ApplyRange();
}

void TTrackBar::SetTickStyle(TTickStyle value) {
  tickStyle_ = value;
  ApplyRange();
}

TRect TTrackBar::ThumbRect() const {
  const QRect r = SliderOf(this)->HandleRect();
  // Bounds turns the handle's x, y, width and height into a TRect.
  return Bounds(r.x(), r.y(), r.width(), r.height());
}

void TTrackBar::ApplyRange() {
  QSlider* s = SliderOf(this);
  // setRange and setValue may both emit valueChanged, and with applying_ set SliderMoved drops
  // them. A position the new range excludes is clamped and reported once through Changed.
  applying_ = true;
  s->setRange(min_, max_);
  s->setSingleStep(lineSize_);
  s->setPageStep(pageSize_);
  s->setTickInterval(frequency_);
  // Only tsAuto shows ticks, below the track; any other style hides them.
  s->setTickPosition(tickStyle_ == tsAuto ? QSlider::TicksBelow : QSlider::NoTicks);
  const int p = std::clamp(position_, min_, max_);
  s->setValue(p);
  applying_ = false;
  if (p != position_) {
    position_ = p;
    Changed();
  }
}

void TTrackBar::SliderMoved(int value) {
  // Drops echoes of values set from code and repeats of the current position.
  if (applying_ || value == position_) return;
  position_ = value;
  Changed();
}

void TTrackBar::KeyDown(WORD& Key, TShiftState Shift) {
  TWinControl::KeyDown(Key, Shift);
  // Qt's sliders move up and down the other way round.
  int step = 0;
  switch (Key) {
    case VK_UP: step = -lineSize_; break;
    case VK_DOWN: step = lineSize_; break;
    case VK_PRIOR: step = -pageSize_; break;
    case VK_NEXT: step = pageSize_; break;
    // Other keys return with Key untouched; handled keys go through SetPosition, which clamps the
    // target, and are then set to 0.
    default: return;
  }
  SetPosition(position_ + step);
  Key = 0;
}

void TTrackBar::Changed() {
  if (OnChange) OnChange(this);
}

// ---------------------------------------------------------------------------

struct TScrollBar::Layout {
  int along = 0;       // length of the bar
  int arrow = 0;       // length of each arrow
  int trackStart = 0;  // first pixel of the track
  int trackLength = 0;
  // False when no thumb fits; PartRect then gives no thumb and no right/bottom track, and the
  // left/top track spans the whole track.
  bool thumb = false;
  // A pixel offset along the bar, counted from its left or top edge like trackStart.
  int thumbStart = 0;
  int thumbLength = 0;
};

TScrollBar::TScrollBar(TComponent* AOwner) : TWinControl(AOwner) {
  // The timer is created on the control's widget. After the first delay, each timeout shortens the
  // interval to 50 ms and steps again.
  repeat_ = new TNativeTimer(WidgetOf(this));
  QObject::connect(repeat_, &QTimer::timeout, repeat_, GuardedSlot([this] {
    repeat_->setInterval(50);
    Step();
  }));
  SetBounds(0, 0, 121, 17);
}

TScrollBar::~TScrollBar() { StopRepeating(); }

void TScrollBar::SetKind(TScrollBarKind value) {
  if (value == kind_) return;
  kind_ = value;
  // Width and height swap so the bar keeps its thickness when turned: 121 × 17 becomes 17 × 121.
  SetBounds(Left(), Top(), Height(), Width());
  Invalidate();
}

// Each setter keeps min ≤ max by moving the other bound, so SetParams's check fails only on a
// direct call with AMax below AMin.
void TScrollBar::SetMin(int value) { SetParams(position_, value, std::max(value, max_)); }
void TScrollBar::SetMax(int value) { SetParams(position_, std::min(min_, value), value); }
void TScrollBar::SetPosition(int value) { SetParams(value, min_, max_); }

void TScrollBar::SetParams(int APosition, int AMin, int AMax) {
  if (AMax < AMin) throw EInvalidOperation("Scroll bar property out of range");
  min_ = AMin;
  max_ = AMax;
  // The position is clamped to the full range, not to UserMax, so code may place it past the last
  // page. Invalidate runs on every call, Change only when the position moved.
  APosition = std::clamp(APosition, min_, max_);
  const bool changed = APosition != position_;
  position_ = APosition;
  Invalidate();
  if (changed) Change();
}

void TScrollBar::SetPageSize(int value) {
  // Negative page sizes count as 0, which Measure and UserMax treat as no page.
  pageSize_ = std::max(0, value);
  Invalidate();
}

void TScrollBar::SetOwnerDraw(bool value) {
  ownerDraw_ = value;
  Invalidate();
}

void TScrollBar::Change() {
  if (OnChange) OnChange(this);
}

int TScrollBar::UserMax() const { return pageSize_ > 0 ? std::max(min_, max_ - pageSize_ + 1) : max_; }

TScrollBar::Layout TScrollBar::Measure() const {
  Layout l;
  const bool h = kind_ == sbHorizontal;
  l.along = h ? Width() : Height();
  const int across = h ? Height() : Width();
  // Arrows are as long as the bar is thick, but no longer than half its length, so both fit: 121 ×
  // 17 gives arrows of 17 and a track starting at 17 and 87 long.
  l.arrow = std::max(0, std::min(across, l.along / 2));
  l.trackStart = l.arrow;
  l.trackLength = std::max(0, l.along - 2 * l.arrow);
  const long long span = static_cast<long long>(max_) - min_;
  // No thumb is shown while disabled, with an empty range, or when a page is larger than the
  // range.
  if (!Enabled() || span <= 0 || pageSize_ > span) return l;
  // The thumb's share of the track matches the page's share of the span + 1 values, with at least
  // 8 pixels or the whole track when that is shorter; with no page the thumb is square. It is
  // dropped when it would fill the track.
  int length = pageSize_ > 0 ? MulDiv(l.trackLength, pageSize_, span + 1) : across;
  length = std::max(length, std::min(8, l.trackLength));
  if (length <= 0 || length >= l.trackLength) return l;
  // range is at least 1 here, since page ≤ span makes UserMax exceed min_.
  const int range = UserMax() - min_;
  const int pos = std::clamp(position_, min_, UserMax()) - min_;
  l.thumb = true;
  l.thumbLength = length;
  const long long free = l.trackLength - length;
  // Rounds pos · free / range to the nearest pixel. With a track of 87, a range of 0..99 and page
  // 10: the thumb is 8, free is 79 and range is 90, so position 45 gives (7110 + 90) / 180 = 40
  // and the thumb starts at 57.
  l.thumbStart = l.trackStart + static_cast<int>((pos * free * 2 + range) / (2LL * range));
  return l;
}

TRect TScrollBar::PartRect(TScrollBarPart Part) const {
  const Layout l = Measure();
  int from = 0;
  int to = 0;
  switch (Part) {
    case sbpArrowLeftTop: from = 0; to = l.arrow; break;
    case sbpArrowRightBottom: from = l.along - l.arrow; to = l.along; break;
    case sbpThumb:
      if (!l.thumb) return {};
      from = l.thumbStart;
      to = l.thumbStart + l.thumbLength;
      break;
    case sbpTrackLeftTop:
      from = l.trackStart;
      to = l.thumb ? l.thumbStart : l.trackStart + l.trackLength;
      break;
    case sbpTrackRightBottom:
      if (!l.thumb) return {};
      from = l.thumbStart + l.thumbLength;
      to = l.trackStart + l.trackLength;
      break;
    default: return {};
  }
  // Zero-length parts come back empty, which PartAt never matches and PaintWidget skips; the other
  // rectangles span the bar's full thickness.
  if (to <= from) return {};
  return kind_ == sbHorizontal ? Rect(from, 0, to, Height()) : Rect(0, from, Width(), to);
}

TScrollBarPart TScrollBar::PartAt(int X, int Y) const {
  // Parts never overlap, so the first rectangle holding the point decides; a point outside them
  // all gives sbpNowhere.
  for (TScrollBarPart p : {sbpArrowLeftTop, sbpArrowRightBottom, sbpThumb, sbpTrackLeftTop, sbpTrackRightBottom})
    if (PartRect(p).Contains({X, Y})) return p;
  return sbpNowhere;
}

void TScrollBar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TWinControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  mouse_ = {X, Y};
  pressedPart_ = PartAt(X, Y);
  if (pressedPart_ == sbpThumb) {
    const Layout l = Measure();
    // The pointer's offset into the thumb is kept while dragging, so the thumb does not jump under
    // it.
    grabOffset_ = (kind_ == sbHorizontal ? X : Y) - l.thumbStart;
  } else if (pressedPart_ != sbpNowhere) {
    // A press on an arrow or the track steps once straight away; the timer then waits 400 ms
    // before repeating.
    Step();
    // Held down, the bar keeps stepping after a pause, as a keyboard repeats.
    if (pressedPart_ != sbpNowhere) repeat_->start(400);
  }
  Invalidate();
}

void TScrollBar::MouseMove(TShiftState Shift, int X, int Y) {
  TWinControl::MouseMove(Shift, X, Y);
  // Records whether the pointer was over the pressed part before this move; it is compared below
  // so the bar repaints only when the pointer crosses in or out.
  const bool wasOver = PartAt(mouse_.X, mouse_.Y) == pressedPart_;
  mouse_ = {X, Y};
  if (pressedPart_ == sbpThumb) {
    const Layout l = Measure();
    const int free = l.trackLength - l.thumbLength;
    if (!l.thumb || free <= 0) return;
    const int start = (kind_ == sbHorizontal ? X : Y) - grabOffset_ - l.trackStart;
    const long long range = static_cast<long long>(UserMax()) - min_;
    // Maps the thumb's offset in the track back to a position, rounding half away from zero:
    // offset 40 with range 90 and free 79 gives (7200 + 79) / 158 = 46. The result is clamped to
    // min_..UserMax, and SetPosition raises OnChange only when it moves.
    const long long moved = (static_cast<long long>(start) * range * 2 + (start >= 0 ? free : -free)) / (2LL * free);
    SetPosition(static_cast<int>(std::clamp<long long>(min_ + moved, min_, UserMax())));
  } else if (pressedPart_ != sbpNowhere && wasOver != (PartAt(X, Y) == pressedPart_)) {
    Invalidate();
  }
}

void TScrollBar::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft) {
    // The press ends before the base class sees the release.
    StopRepeating();
    pressedPart_ = sbpNowhere;
    Invalidate();
  }
  TWinControl::MouseUp(Button, Shift, X, Y);
}

void TScrollBar::StopRepeating() {
  // Also called from the destructor.
  if (repeat_) repeat_->stop();
}

void TScrollBar::Step() {
  // A step only while the pointer is still on the part it pressed: a track
  // press stops once the thumb has reached the pointer.
  if (PartAt(mouse_.X, mouse_.Y) != pressedPart_) return;
  int target = position_;
  switch (pressedPart_) {
    case sbpArrowLeftTop: target -= smallChange_; break;
    case sbpArrowRightBottom: target += smallChange_; break;
    case sbpTrackLeftTop: target -= largeChange_; break;
    case sbpTrackRightBottom: target += largeChange_; break;
    default: return;
  }
  // Code may set a position past the last page; the mouse never goes there,
  // and a step back from it lands on the last page.
  const int hi = UserMax();
  // Forward steps stop at UserMax and never pull back a position already past it; backward steps
  // land no higher than UserMax. With 0..99, page 10 and position 95 set by code, a step back of 1
  // gives 90, and a step forward stays at 95.
  target = target > position_ ? std::min(target, std::max(hi, position_)) : std::min(target, hi);
  SetPosition(std::max(target, min_));
}

void TScrollBar::DrawDefault(TCanvas* c, const TRect& r, TScrollBarPart part, bool pressed) {
  const QColor face = ColorToQColor(Color());
  const bool dark = face.lightness() < 128;
  if (part == sbpTrackLeftTop || part == sbpTrackRightBottom) {
    c->Brush()->SetStyle(bsSolid);
    // Track colours move away from the face colour: lighter on a dark face, darker on a light one,
    // and further still while pressed.
    c->Brush()->SetColor(QColorToColor(dark ? face.lighter(135) : face.darker(112)));
    if (pressed) c->Brush()->SetColor(QColorToColor(dark ? face.lighter(170) : face.darker(135)));
    c->FillRect(r);
    return;
  }
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  c->FillRect(r);
  // A one-pixel bevel, sunken while pressed.
  const TColor light = QColorToColor(face.lighter(dark ? 170 : 125));
  const TColor shade = QColorToColor(face.darker(dark ? 160 : 140));
  c->Pen()->SetStyle(psSolid);
  c->Pen()->SetWidth(1);
  // Draws light on the top and left edges and shade on the bottom and right, swapped while
  // pressed. Right − 1 and Bottom − 1 keep the lines on the last pixels inside r, since PartRect's
  // Right and Bottom lie one past them.
  c->Pen()->SetColor(pressed ? shade : light);
  c->MoveTo(r.Left, r.Bottom - 1);
  c->LineTo(r.Left, r.Top);
  c->LineTo(r.Right - 1, r.Top);
  c->Pen()->SetColor(pressed ? light : shade);
  c->LineTo(r.Right - 1, r.Bottom - 1);
  c->LineTo(r.Left, r.Bottom - 1);
  if (part == sbpThumb) return;

  // The arrow: a triangle pointing away from the track.
  const int size = std::max(2, std::min(r.Width(), r.Height()) / 4);
  const int cx = (r.Left + r.Right) / 2 + (pressed ? 1 : 0);
  const int cy = (r.Top + r.Bottom) / 2 + (pressed ? 1 : 0);
  const bool back = part == sbpArrowLeftTop;
  std::vector<TPoint> tri;
  if (kind_ == sbHorizontal) {
    const int tip = back ? cx - size / 2 - 1 : cx + size / 2 + 1;
    const int base = back ? tip + size : tip - size;
    tri = {{tip, cy}, {base, cy - size}, {base, cy + size}};
  } else {
    const int tip = back ? cy - size / 2 - 1 : cy + size / 2 + 1;
    const int base = back ? tip + size : tip - size;
    tri = {{cx, tip}, {cx - size, base}, {cx + size, base}};
  }
  const TColor glyph = !Enabled() ? clGrayText : dark ? clWhite : clBlack;
  c->Pen()->SetColor(glyph);
  c->Brush()->SetColor(glyph);
  c->Polygon(tri);
}

void TScrollBar::PaintWidget(TPaintTarget& target) {
  PaintThrough(canvas_, target, [this] {
    // Arrows and track parts look pressed only while the pointer stays over them; the thumb stays
    // pressed throughout a drag.
    const bool over = pressedPart_ != sbpNowhere && PartAt(mouse_.X, mouse_.Y) == pressedPart_;
    for (TScrollBarPart part : {sbpTrackLeftTop, sbpTrackRightBottom, sbpThumb, sbpArrowLeftTop, sbpArrowRightBottom}) {
      const TRect r = PartRect(part);
      if (r.IsEmpty()) continue;
      const bool pressed = pressedPart_ == part && (over || part == sbpThumb);
      bool defaultDraw = true;
      // An OnDrawPart handler paints first and can clear defaultDraw to keep the default drawing
      // off that part.
      if (ownerDraw_ && OnDrawPart) OnDrawPart(this, &canvas_, r, part, Enabled(), Focused(), pressed, defaultDraw);
      if (defaultDraw) DrawDefault(&canvas_, r, part, pressed);
    }
  });
}

// ---------------------------------------------------------------------------

TProgressBar::TProgressBar(TComponent* AOwner) : TWinControl(AOwner) { SetBounds(0, 0, 150, 16); }

void TProgressBar::SetMin(int value) {
  min_ = value;
  if (max_ < min_) max_ = min_;
  // Both bounds reclamp the position, and Changed runs even when the position stayed, so the
  // caption and the picture follow the new range.
  SetPosition(position_);
  Changed();
}

void TProgressBar::SetMax(int value) {
  max_ = value;
  if (min_ > max_) min_ = max_;
  SetPosition(position_);
  Changed();
}

void TProgressBar::SetPosition(int value) {
  value = std::clamp(value, min_, max_);
  if (value == position_) return;
  position_ = value;
  Changed();
}

void TProgressBar::SetBarColor(TColor value) {
  barColor_ = value;
  Invalidate();
}

void TProgressBar::SetShowPercent(bool value) {
  showPercent_ = value;
  Changed();
}

int TProgressBar::Percent() const {
  if (max_ <= min_) return 0;
  // Truncates: 2 of 0..3 gives 66, and an empty range gives 0.
  return MulDiv(static_cast<long long>(position_) - min_, 100, static_cast<long long>(max_) - min_);
}

TRect TProgressBar::FilledRect() const {
  const int inner = std::max(0, Width() - 2);
  // Fills inside the one-pixel border: a 150-wide bar has 148 inner pixels, and position 50 of
  // 0..100 fills 74. Nothing is filled on an empty range, at the start, or when the bar is too low
  // to have an inside.
  const int filled = max_ > min_ ? MulDiv(static_cast<long long>(position_) - min_, inner, static_cast<long long>(max_) - min_) : 0;
  if (filled <= 0 || Height() <= 2) return {};
  return Bounds(1, 1, filled, Height() - 2);
}

void TProgressBar::Changed() {
  // With showPercent_ set, the caption becomes the percentage, such as "50%".
  if (showPercent_) SetCaption(IntToStr(Percent()) + "%");
  Invalidate();
}

void TProgressBar::PaintWidget(TPaintTarget& target) {
  QPainter& p = target.painter;
  const QRect all(0, 0, Width(), Height());
  p.fillRect(all, ColorToQColor(Color()));
  p.setPen(ColorToQColor(clBtnShadow));
  p.setBrush(Qt::NoBrush);
  // The outline is pulled in by one pixel so its right and bottom edges fall inside the widget.
  p.drawRect(all.adjusted(0, 0, -1, -1));
  const TRect f = FilledRect();
  if (!f.IsEmpty()) p.fillRect(QRect(f.Left, f.Top, f.Width(), f.Height()), ColorToQColor(barColor_));
  if (!Caption().empty()) {
    p.setFont(ToQFont(*Font()));
    p.setPen(ColorToQColor(Font()->Color()));
    // The caption is centred over the whole bar, filled part included.
    p.drawText(all, Qt::AlignCenter, QString::fromStdString(Caption()));
  }
}
