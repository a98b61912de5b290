/*
 * Turns mouse input on an indicator button and a track image into a value from 0 to 1, and that
 * value back into the indicator's position. value_ is mapped onto the pixels from origin_ to
 * origin_ plus Range(), so the sizes of the track and the indicator set the resolution. Dragging
 * runs through the indicator's down, move and up handlers. A press on the track sets a target, and
 * PageStep moves value_ towards it once at once and then on each timer tick. Each user change ends
 * in Changed, which calls OnChange.
 */
#include "views/ScrollBar.h"


namespace {

float Clamp01(float v) {
  if (!(v >= 0.0f)) return 0.0f;  // NaN included: a value never leaves [0, 1]
  return v > 1.0f ? 1.0f : v;
}

}  // namespace

uScrollBar::uScrollBar(TPanel* host, TImage* track, TImageButtonRyn* indicator)
    : host_(host), track_(track), indicator_(indicator), timer_(std::make_unique<TTimer>(nullptr)) {
  // The indicator's picture is drawn on cyan, which stays see-through.
  indicator_->SetTransparent(true);
  indicator_->Picture()->Bitmap()->SetTransparentColor(clAqua);
  indicator_->GetStateImage()->SetTransparentColor(clAqua);
  timer_->SetEnabled(false);
  timer_->SetInterval(kPageInterval);
  // The timer is created disabled; TrackMouseDown starts it, and PageStep, TrackMouseUp or
  // SetEnabled(false) stop it.
  timer_->OnTimer = [this](TObject*) { PageStep(); };
  SetHorizontal(true);
  // Any handlers the form had on these events are replaced here.
  HookEvents();
}

uScrollBar::~uScrollBar() {
  // Clearing the handlers first means no event reaches this object after it is gone.
  UnhookEvents();
  timer_->SetEnabled(false);
}

void uScrollBar::HookEvents() {
  indicator_->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) { IndicatorMouseDown(s, b, sh, x, y); };
  indicator_->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { IndicatorMouseMove(s, sh, x, y); };
  indicator_->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) { IndicatorMouseUp(s, b, sh, x, y); };
  track_->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) { TrackMouseDown(s, b, sh, x, y); };
  track_->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) { TrackMouseUp(s, b, sh, x, y); };
  host_->OnResize = [this](TObject* s) { HostResize(s); };
}

void uScrollBar::UnhookEvents() {
  indicator_->OnMouseDown = nullptr;
  indicator_->OnMouseMove = nullptr;
  indicator_->OnMouseUp = nullptr;
  track_->OnMouseDown = nullptr;
  track_->OnMouseUp = nullptr;
  host_->OnResize = nullptr;
}

void uScrollBar::SetHorizontal(bool horizontal) {
  horizontal_ = horizontal;
  // origin_ is the track's left or top in the host, and every indicator position is an offset from
  // it, so call this again after moving the track.
  origin_ = horizontal ? track_->Left() : track_->Top();
}

int uScrollBar::IndicatorLength() const { return horizontal_ ? indicator_->Width() : indicator_->Height(); }

int uScrollBar::IndicatorStart() const { return horizontal_ ? indicator_->Left() : indicator_->Top(); }

int uScrollBar::Range() const {
  const int track = horizontal_ ? track_->Width() : track_->Height();
  return track - IndicatorLength();
}

void uScrollBar::PlaceIndicator() {
  const int r = Range();
  // Example: origin 10, range 200, value 0.25 puts the indicator at 10 + 50 = 60.
  const int at = origin_ + (r > 0 ? static_cast<int>(value_ * static_cast<float>(r)) : 0);
  if (horizontal_)
    indicator_->SetLeft(at);
  else
    indicator_->SetTop(at);
  indicator_->Invalidate();
}

void uScrollBar::Changed() {
  if (OnChange) OnChange(value_);
}

float uScrollBar::SetPositionQuiet(float v) {
  if (!enabled_) return value_;
  value_ = Clamp01(v);
  PlaceIndicator();
  return value_;
}

void uScrollBar::SetPosition(float v) {
  if (!enabled_) return;
  SetPositionQuiet(v);
  Changed();
}

void uScrollBar::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (!enabled) {
    dragging_ = false;
    timer_->SetEnabled(false);
  }
  indicator_->SetState(enabled ? BSNormal : BSDisabled);
}

bool uScrollBar::Paging() const { return timer_->Enabled(); }

void uScrollBar::DragTo(int x, int y) {
  const int r = Range();
  // x is in the indicator's own coordinates, so x + Left - pressX_ is where the indicator's start
  // would be in the host. Example: origin 10, Left 50, pressed at 5, now at 15 gives p = 50; with
  // range 200 the value becomes 0.25.
  int p = (horizontal_ ? x + indicator_->Left() - pressX_ : y + indicator_->Top() - pressY_) - origin_;
  if (r <= 0) {
    // No room to move: the indicator stays at the start.
    value_ = 0.0f;
    p = 0;
  } else if (p > r) {
    value_ = 1.0f;
    p = r;
  } else if (p < 0) {
    value_ = 0.0f;
    p = 0;
  } else {
    value_ = static_cast<float>(p) / static_cast<float>(r);
  }
  if (horizontal_)
    indicator_->SetLeft(origin_ + p);
  else
    indicator_->SetTop(origin_ + p);
  indicator_->Repaint();
  Changed();
}

void uScrollBar::PageStep() {
  const int half = IndicatorLength() / 2;
  const bool stop = [&] {
    // The indicator's middle, counted from origin_, is compared with the pressed place to pick a
    // direction. Example: value 0.5, target 0.1 steps to 0.35, then 0.2, then 0.05, which passes
    // the target, so the value becomes 0.1 and the timer stops.
    if (IndicatorStart() - origin_ + half >= pageAt_) {
      value_ -= kPageStep;
      if (value_ < pageTarget_) {
        value_ = pageTarget_;
        return true;
      }
    } else {
      value_ += kPageStep;
      if (value_ > pageTarget_) {
        value_ = pageTarget_;
        return true;
      }
    }
    return false;
  }();
  if (stop) timer_->SetEnabled(false);
  // Clamping here keeps the value in [0, 1] even if a step started from outside the target's side.
  value_ = Clamp01(value_);
  PlaceIndicator();
  Changed();
}

void uScrollBar::IndicatorMouseDown(TObject*, TMouseButton, TShiftState, int X, int Y) {
  if (!enabled_) return;
  dragging_ = true;
  pressX_ = X;
  pressY_ = Y;
}

void uScrollBar::IndicatorMouseMove(TObject*, TShiftState, int X, int Y) {
  if (enabled_ && dragging_) DragTo(X, Y);
}

void uScrollBar::IndicatorMouseUp(TObject*, TMouseButton, TShiftState, int, int) { dragging_ = false; }

void uScrollBar::TrackMouseDown(TObject*, TMouseButton, TShiftState, int X, int Y) {
  if (!enabled_) return;
  const int r = Range();
  // pageAt_ is the pressed place less half the indicator, that is, where the indicator's start
  // would be if it were centred under the mouse.
  pageAt_ = (horizontal_ ? X : Y) - IndicatorLength() / 2;
  // Where the indicator cannot move, the value it has is the only target.
  pageTarget_ = r > 0 ? Clamp01(static_cast<float>(pageAt_) / static_cast<float>(r)) : value_;
  PageStep();
  // The first step has already been taken; the timer runs only when that step did not reach the
  // target.
  if (pageTarget_ != value_) timer_->SetEnabled(true);
}

void uScrollBar::TrackMouseUp(TObject*, TMouseButton, TShiftState, int, int) { timer_->SetEnabled(false); }

// The range depends on the controls' sizes, so a resize puts the indicator back at the same value
// without calling OnChange.
void uScrollBar::HostResize(TObject*) { SetPositionQuiet(value_); }
