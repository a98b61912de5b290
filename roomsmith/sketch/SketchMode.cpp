/*
 * Runs the sketch editor on a work area. It wires the mouse and resize events of the work area and
 * of the canvas view into a small state machine, turns press, drag and release into model edits by
 * the selected tool, and keeps scroll, zoom and sliders in step. A press sets phase_ and
 * pressState_ and calls PressAction; each move restores the static layer, draws hover or drag
 * feedback and presents; a release that completes calls ReleaseAction, which edits the model and
 * resolves crossings. Scroll is kept both as slider fractions in scroll_ and as pixel offsets in
 * the canvas values.
 */
#include "SketchMode.h"

#include <algorithm>
#include <cmath>

#include "model/Helpers.h"
#include "vcl/Forms.h"
#include "vcl/Method.h"

namespace ryn::roomsmith {

namespace {

constexpr unsigned kTimerInterval = 100;
// A pointer within 50 pixels of an edge scrolls a tenth of the slider range each 100 ms tick, so
// crossing the whole range takes ten ticks.
constexpr int kEdgeBand = 50;
constexpr float kEdgeStep = 0.1f;

PointF PositionOf(const uPoint* p) { return {p->GetX(), p->GetY()}; }

}  // namespace

// Moving tools show the size-all cursor and picking or cutting tools a cross; every other tool
// shows the default.
TCursor SketchToolCursor(int tool) {
  switch (tool) {
    case toolMove:
    case toolMoveAll:
    case toolExtrude: return crSizeAll;
    case toolDelete:
    case toolPolywall:
    case toolDivide:
    case toolBisect: return crCross;
    default: return crDefault;
  }
}

// Both timers are owned by holder_ and start disabled; AttachControl then makes the canvas view,
// and scroll_ starts at its default fractions.
uSketchMode::uSketchMode(TWinControl* workArea)
    : canvas_(std::make_unique<uDrawing>()), model_(std::make_unique<uSetObj>()),
      holder_(std::make_unique<TComponent>(nullptr)) {
  autoScroll_ = new TTimer(holder_.get());
  autoScroll_->SetEnabled(false);
  autoScroll_->SetInterval(kTimerInterval);
  autoScroll_->OnTimer = Method(this, &uSketchMode::OnAutoScrollTimer);
  hold_ = new TTimer(holder_.get());
  hold_->SetEnabled(false);
  hold_->SetInterval(kTimerInterval);
  hold_->OnTimer = Method(this, &uSketchMode::OnHoldTimer);
  AttachControl(workArea);
  scroll_ = SketchScroll{};
}

uSketchMode::~uSketchMode() {
  // Deactivate comes first: it cancels any operation, which puts dragged points back, and detaches
  // the handlers before the model and canvas go.
  Deactivate();
  FreeRooms();
}

void uSketchMode::AttachControl(TWinControl* workArea) {
  workArea_ = workArea;
  canvas_->SetControl(workArea);
}

bool uSketchMode::Activate() {
  TSketchView* view = canvas_->View();
  // Fails when the view is gone, for example when the work area destroyed it, so callers must
  // check the result.
  if (!workArea_ || !view) return false;
  // The view covers the work area; either may hear the mouse.
  for (TControl* c : {static_cast<TControl*>(workArea_), static_cast<TControl*>(view)}) {
    c->OnMouseDown = Method(this, &uSketchMode::OnMouseDown);
    c->OnMouseMove = Method(this, &uSketchMode::OnMouseMove);
    c->OnMouseUp = Method(this, &uSketchMode::OnMouseUp);
  }
  workArea_->OnResize = Method(this, &uSketchMode::OnResize);
  view->SetBounds(0, 0, AreaWidth(), AreaHeight());
  view->Show();
  view->BringToFront();
  active_ = true;
  ClearPositions();
  phase_ = phaseIdle;
  pressState_ = PressState::None;
  CanvasValues& v = canvas_->Values();
  // Pixel scroll is recomputed from the stored fractions, so coming back to sketch mode returns to
  // the same place even at another area size.
  v.scrollX = ScrollFor(v.zoom, v.canvasWidth, AreaWidth(), scroll_.x);
  v.scrollY = ScrollFor(v.zoom, v.canvasHeight, AreaHeight(), scroll_.y);
  SetSliderQuiet(true, scroll_.x);
  SetSliderQuiet(false, scroll_.y);
  StopAutoScroll();
  Redraw();
  return true;
}

void uSketchMode::Deactivate() {
  // The operation is abandoned even when the mode was not active, so timers and picks never
  // outlive a call here.
  AbandonOperation();
  hold_->SetEnabled(false);
  if (!active_ || !workArea_) {
    active_ = false;
    return;
  }
  TSketchView* view = canvas_->View();
  // The view may be null here, and the loop skips it, but the work area's handlers are still
  // cleared.
  for (TControl* c : {static_cast<TControl*>(workArea_), static_cast<TControl*>(view)}) {
    if (!c) continue;
    c->OnMouseDown = nullptr;
    c->OnMouseMove = nullptr;
    c->OnMouseUp = nullptr;
  }
  workArea_->OnResize = nullptr;
  if (view) view->Hide();
  active_ = false;
}

void uSketchMode::Redraw() {
  // This order wipes all feedback: the static layer is rebuilt, copied over the picture and then
  // shown.
  canvas_->DrawAll(*model_);
  canvas_->RestoreStatic();
  canvas_->Present();
}

void uSketchMode::Clear() {
  // The operation goes first because the picked pointers point into the model about to be cleared;
  // no redraw follows, so callers must redraw.
  AbandonOperation();
  model_->Clear();
  canvas_->Reset();
}

void uSketchMode::OnResize(TObject*) {
  canvas_->ResizeBuffers();
  // Setting the sliders goes through their callbacks: the scroll is
  // recomputed from the fractions for the new size.
  const CanvasValues& v = canvas_->Values();
  const SketchScroll before = scroll_;
  // scrollHome_ changes only when scroll_ differs from what the last resize left, meaning the user
  // scrolled since then. Otherwise the earlier home fraction passes on, so a series of resizes all
  // work from the position the user chose.
  if (!afterResize_ || afterResize_->x != scroll_.x) scrollHome_.x = scroll_.x;
  if (!afterResize_ || afterResize_->y != scroll_.y) scrollHome_.y = scroll_.y;
  // The setter returns the value it actually took, clamped, and that value becomes scroll_.
  scroll_.y = SetSliderQuiet(false, FractionAfterResize(v.scrollY, v.zoom, v.canvasHeight, AreaHeight(), scrollHome_.y));
  scroll_.x = SetSliderQuiet(true, FractionAfterResize(v.scrollX, v.zoom, v.canvasWidth, AreaWidth(), scrollHome_.x));
  afterResize_ = scroll_;
  CanvasValues& w = canvas_->Values();
  w.scrollX = ScrollFor(w.zoom, w.canvasWidth, AreaWidth(), scroll_.x);
  w.scrollY = ScrollFor(w.zoom, w.canvasHeight, AreaHeight(), scroll_.y);
  // A scroll the document file holds stays the file's: the window, not the user, moved it.
  w.FollowResize(before, scroll_);
  // ResizeBuffers made new, empty pictures, so a full redraw is needed.
  canvas_->DrawAll(*model_);
  canvas_->RestoreStatic();
  canvas_->Present();
}

float uSketchMode::SetSliderQuiet(bool horizontal, float value) {
  const auto& set = horizontal ? SetHorizontalSliderQuiet : SetVerticalSliderQuiet;
  // Without a slider hook the value is only clamped to the range 0 to 1, so 1.3 becomes 1 and
  // scroll_ never leaves that range.
  if (set) return set(value);
  return std::clamp(value, 0.0f, 1.0f);
}

void uSketchMode::OnHorizontalScroll(float value) {
  CanvasValues& v = canvas_->Values();
  v.scrollX = ScrollFor(v.zoom, v.canvasWidth, AreaWidth(), value);
  scroll_.x = value;
  // The canvas point under the pointer has moved, so the next press or release must run
  // OnMouseMove again even without pointer motion.
  lastScreen_.reset();
  Redraw();
}

void uSketchMode::OnVerticalScroll(float value) {
  CanvasValues& v = canvas_->Values();
  v.scrollY = ScrollFor(v.zoom, v.canvasHeight, AreaHeight(), value);
  scroll_.y = value;
  lastScreen_.reset();
  Redraw();
}

void uSketchMode::SetSlidersWithCallback() {
  // The fractions are kept, so after a zoom change only the pixel scroll is recomputed for the new
  // zoom.
  const float x = SetSliderQuiet(true, scroll_.x), y = SetSliderQuiet(false, scroll_.y);
  CanvasValues& v = canvas_->Values();
  v.scrollX = ScrollFor(v.zoom, v.canvasWidth, AreaWidth(), x);
  v.scrollY = ScrollFor(v.zoom, v.canvasHeight, AreaHeight(), y);
  scroll_.x = x;
  scroll_.y = y;
  lastScreen_.reset();
  Redraw();
}

void uSketchMode::ZoomIn() {
  // The step gives nothing at the zoom limit, and then nothing changes.
  if (const auto z = ZoomInStep(canvas_->Values().zoom)) {
    canvas_->Values().zoom = *z;
    SetSlidersWithCallback();
  }
}

void uSketchMode::ZoomOut() {
  if (const auto z = ZoomOutStep(canvas_->Values().zoom)) {
    canvas_->Values().zoom = *z;
    SetSlidersWithCallback();
  }
}

void uSketchMode::ZoomReset() {
  if (const auto z = ZoomResetStep(canvas_->Values().zoom)) {
    canvas_->Values().zoom = *z;
    SetSlidersWithCallback();
  }
}

void uSketchMode::ToggleLengths() {
  canvas_->ToggleLengths();
  Redraw();
}

void uSketchMode::SetShowGrid(bool on) {
  canvas_->SetShowGrid(on);
  Redraw();
}

void uSketchMode::DetectRooms() { rooms_ = ryn::roomsmith::DetectRooms(*model_); }

void uSketchMode::FreeRooms() { rooms_ = DetectedRooms{}; }

void uSketchMode::ClearPositions() {
  // −1,−1 marks both positions as unset.
  current_ = {-1, -1};
  press_ = {-1, -1};
  lastScreen_.reset();
}

void uSketchMode::ForgetPicks() {
  pickedPoint_ = nullptr;
  pickedWall_ = nullptr;
}

void uSketchMode::AbandonOperation() {
  // Cancel runs only while something is under way; the rest resets unconditionally, and no redraw
  // happens here.
  if (phase_ != phaseIdle || pressState_ != PressState::None) Cancel();
  ForgetPicks();
  StopAutoScroll();
  hold_->SetEnabled(false);
  ClearPositions();
  phase_ = phaseIdle;
  pressState_ = PressState::None;
}

void uSketchMode::StartAutoScroll() { autoScroll_->SetEnabled(true); }
void uSketchMode::StopAutoScroll() { autoScroll_->SetEnabled(false); }

void uSketchMode::OnHoldTimer(TObject*) {
  // A one-shot: it fires once, 100 ms after a press that was not yet released, and marks it held
  // for ReleaseCompletes.
  hold_->SetEnabled(false);
  pressState_ = PressState::Held;
}

void uSketchMode::OnAutoScrollTimer(TObject*) {
  if (!workArea_) return;
  // The PointerPosition hook, when set, replaces the real cursor position.
  const TPoint p = PointerPosition ? PointerPosition() : workArea_->ScreenToClient(Mouse->CursorPos());
  const int width = AreaWidth(), height = AreaHeight();
  // A pointer outside the area scrolls nothing.
  if (p.X < 0 || p.Y < 0 || p.X >= width || p.Y >= height) return;
  // For width 800: X=20 gives −1, X=770 gives +1 because 770 > 750, and X=400 gives 0.
  const auto direction = [](int at, int side) { return at < kEdgeBand ? -1 : at > side - kEdgeBand ? 1 : 0; };
  const auto step = [](float fraction, int dir) -> std::optional<float> {
    // No step at the end already reached or with no direction; 0.95 moving +1 clamps to 1.0, and
    // the next tick gives nothing.
    if ((dir > 0 && fraction < 1) || (dir < 0 && fraction > 0)) return std::clamp(fraction + kEdgeStep * dir, 0.0f, 1.0f);
    return std::nullopt;
  };
  CanvasValues& v = canvas_->Values();
  bool moved = false;
  if (const auto x = step(scroll_.x, direction(p.X, width))) {
    scroll_.x = *x;
    v.scrollX = ScrollFor(v.zoom, v.canvasWidth, width, scroll_.x);
    SetSliderQuiet(true, scroll_.x);
    moved = true;
  }
  if (const auto y = step(scroll_.y, direction(p.Y, height))) {
    scroll_.y = *y;
    v.scrollY = ScrollFor(v.zoom, v.canvasHeight, height, scroll_.y);
    SetSliderQuiet(false, scroll_.y);
    moved = true;
  }
  if (moved) {
    lastScreen_.reset();
    // Redraw wipes the feedback until the next pointer move draws it again.
    Redraw();
  }
}

// ---- the mouse -------------------------------------------------------------

void uSketchMode::OnMouseMove(TObject*, TShiftState Shift, int X, int Y) {
  // The toolbar changes the tool without asking: an operation of another
  // tool ends before this one sees the pointer.
  if (phase_ != phaseIdle && Tool != operationTool_) {
    AbandonOperation();
    Redraw();
  }
  // Stored so that FollowPointer can skip a press or release at a place the pointer already
  // reported.
  lastScreen_ = TPoint{X, Y};
  const PointF at = canvas_->ScreenToCanvas(X, Y);
  canvas_->RestoreStatic();
  if (TSketchView* view = canvas_->View()) view->SetCursor(SketchToolCursor(Tool));
  // Hover feedback shows only when idle, at the truncated canvas position.
  if (phase_ == phaseIdle) canvas_->DrawHover(std::trunc(at.x), std::trunc(at.y), *model_);
  // current_ is set before DragFeedback, which reads it and, for the wall tool, snaps it.
  current_ = at;
  if (phase_ == phaseBusy || phase_ == phasePolywall) DragFeedback();
  // The snap switch is set after this event's conversion, so Ctrl or SnapButton takes effect from
  // the next event.
  canvas_->Values().snapToGrid = Shift.Contains(ssCtrl) || SnapButton;
  canvas_->Present();
}

void uSketchMode::FollowPointer(TObject* Sender, TShiftState Shift, int X, int Y) {
  // A real pointer always moves onto the place it presses or releases;
  // events that come without that move (a synthetic press) get it here.
  if (!lastScreen_ || lastScreen_->X != X || lastScreen_->Y != Y) OnMouseMove(Sender, Shift, X, Y);
}

void uSketchMode::OnMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
  FollowPointer(Sender, Shift, X, Y);
  if (phase_ != phaseIdle && Tool != operationTool_) {
    AbandonOperation();
    Redraw();
  }
  // Presses off the canvas are ignored; current_ was brought up to date by FollowPointer.
  if (!OnCanvas(canvas_->Values(), current_.x, current_.y)) return;
  // The right button cancels whatever is under way, which puts a dragged point or wall back, and
  // redraws.
  if (Button == mbRight) {
    Cancel();
    ClearPositions();
    phase_ = phaseIdle;
    pressState_ = PressState::None;
    Redraw();
    return;
  }
  // A press is ignored while an earlier one is unsettled, for example after a release that did not
  // complete.
  if (pressState_ != PressState::None || phase_ != phaseIdle) return;
  ForgetPicks();
  operationTool_ = Tool;
  pressState_ = PressState::Pressed;
  press_ = current_;
  phase_ = phaseBusy;
  PressAction();
  // Tools that finish on the press (delete, divide, wall scale) redraw fully now. A tool that
  // found nothing leaves the phase idle and still starts the hold timer.
  if (phase_ == phaseDone) {
    canvas_->DrawAll(*model_);
    canvas_->RestoreStatic();
    canvas_->Present();
    phase_ = phaseIdle;
    pressState_ = PressState::None;
  } else {
    // Disabling before enabling restarts the countdown from this press.
    hold_->SetEnabled(false);
    hold_->SetEnabled(true);
  }
}

void uSketchMode::OnMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
  FollowPointer(Sender, Shift, X, Y);
  if (!OnCanvas(canvas_->Values(), current_.x, current_.y)) return;
  hold_->SetEnabled(false);
  // A release with no press behind it does nothing beyond stopping the hold timer.
  if (pressState_ == PressState::None) return;
  if (Tool != operationTool_) {
    AbandonOperation();
    Redraw();
    return;
  }
  const double dx = current_.x - press_.x, dy = current_.y - press_.y;
  // ReleaseCompletes weighs the press state against the squared distance from the press. When it
  // refuses, the operation stays open, further presses are ignored and a later release is judged
  // again.
  if (!ReleaseCompletes(pressState_, dx * dx + dy * dy)) {
    pressState_ = PressState::ReleasedWaiting;
    return;
  }
  if (phase_ == phasePolywall) {
    // Looked up before the segment is added: the chain stops on what was there.
    pickedPoint_ = model_->FindPointNear(current_.x, current_.y, kPointReuseDistance);
    pickedWall_ = model_->FindWallNear(current_.x, current_.y, kWallPickDistance);
    const bool endsOnGeometry = pickedPoint_ || pickedWall_;
    ReleaseAction();
    pickedPoint_ = nullptr;
    pickedWall_ = nullptr;
    canvas_->DrawAll(*model_);
    canvas_->RestoreStatic();
    canvas_->Present();
    if (Button != mbLeft) return;
    // Released away from existing points and walls, the chain goes on: a new segment starts at
    // this end, and PressAction snaps press_ again.
    if (!endsOnGeometry) {
      pressState_ = PressState::Pressed;
      press_ = current_;
      PressAction();
      return;
    }
    ClearPositions();
    phase_ = phaseIdle;
  } else {
    // Only a busy operation acts here; a press that picked nothing only restores the picture.
    if (phase_ == phaseBusy) {
      ReleaseAction();
      ClearPositions();
    }
    // The model changed, so the static layer is rebuilt before it is restored onto the picture.
    if (phase_ == phaseDone) {
      canvas_->DrawAll(*model_);
      phase_ = phaseIdle;
    }
    canvas_->RestoreStatic();
    canvas_->Present();
  }
  pressState_ = PressState::None;
}

// Leaves phase_ idle when there is nothing to act on, done for tools that finish at once, polywall
// for the wall chain, and busy for drags.
void uSketchMode::PressAction() {
  uSetObj& m = *model_;
  const PointF at = current_;
  switch (Tool) {
    case toolMove:
      if (uPoint* p = m.FindPointNear(at.x, at.y, kPointReuseDistance)) {
        pickedPoint_ = p;
        StartAutoScroll();
        canvas_->DrawAllExceptPoint(m, p);
        // The starting positions are kept for Cancel, which puts the point or wall back if the
        // drag is dropped.
        rememberedA_ = PositionOf(p);
      } else if (uWall* w = m.FindWallNear(at.x, at.y, kWallPickDistance)) {
        pickedWall_ = w;
        StartAutoScroll();
        canvas_->DrawAllExceptWall(m, w);
        rememberedA_ = PositionOf(w->GetPointA());
        rememberedB_ = PositionOf(w->GetPointB());
      } else {
        phase_ = phaseIdle;
      }
      break;
    case toolDelete:
      phase_ = phaseDone;
      if (uPoint* p = m.FindPointNear(at.x, at.y, kPointReuseDistance))
        m.DeletePoint(p);
      else if (uWall* w = m.FindWallNear(at.x, at.y, kWallPickDistance))
        m.DeleteWall(w);
      else
        phase_ = phaseIdle;
      break;
    case toolMoveAll:
      StartAutoScroll();
      // The room is measured at the press, and ClampMoveAll keeps the whole sketch's offset within
      // it during the drag and on release.
      room_ = MeasureRoom(m, canvas_->Values(), room_);
      break;
    case toolPolywall:
      StartAutoScroll();
      // The start is snapped to existing geometry, so a new segment begins on a point or wall when
      // one is near.
      press_ = m.SnapToGeometry(press_.x, press_.y);
      phase_ = phasePolywall;
      break;
    case toolWallScale:
      phase_ = phaseDone;
      ScaleDialog();
      break;
    case toolExtrude:
      if (uWall* w = m.FindWallNear(at.x, at.y, kWallPickDistance)) {
        pickedWall_ = w;
        StartAutoScroll();
      } else {
        phase_ = phaseIdle;
      }
      break;
    case toolDivide:
      if (uWall* w = m.FindWallNear(at.x, at.y, kWallPickDistance)) {
        if (const auto foot = w->ProjectPoint(at.x, at.y, true)) m.SplitWall(w, foot->x, foot->y);
        // The phase is done even when no foot is found, so the press ends without a drag.
        phase_ = phaseDone;
      } else {
        phase_ = phaseIdle;
      }
      break;
    case toolBisect:
      StartAutoScroll();
      break;
    default:
      break;
  }
}

void uSketchMode::DragFeedback() {
  uSetObj& m = *model_;
  uDrawing& c = *canvas_;
  const auto t = [](double v) { return TruncToInt(v); };
  switch (Tool) {
    case toolMove:
      if (pickedPoint_) {
        // The point moves in the model itself during the drag; Cancel puts it back from
        // rememberedA_.
        pickedPoint_->SetPosition(static_cast<float>(current_.x), static_cast<float>(current_.y));
        c.DrawPointDrag(m, pickedPoint_);
      } else if (pickedWall_) {
        // Both ends move by the offset from the press only while the frame is drawn and then
        // return, so the model keeps the old wall until release.
        const PointF off = DragOffset(current_.x, current_.y, press_.x, press_.y);
        uPoint* a = pickedWall_->GetPointA();
        uPoint* b = pickedWall_->GetPointB();
        const PointF pa = PositionOf(a), pb = PositionOf(b);
        a->SetPosition(static_cast<float>(pa.x + off.x), static_cast<float>(pa.y + off.y));
        b->SetPosition(static_cast<float>(pb.x + off.x), static_cast<float>(pb.y + off.y));
        c.DrawWallDrag(m, pickedWall_);
        a->SetPosition(static_cast<float>(pa.x), static_cast<float>(pa.y));
        b->SetPosition(static_cast<float>(pb.x), static_cast<float>(pb.y));
      }
      break;
    case toolMoveAll: {
      const PointF d = DragOffset(current_.x, current_.y, press_.x, press_.y);
      const PointF off = ClampMoveAll(d.x, d.y, room_);
      for (int i = 0; i < m.GetWallCount(); ++i) {
        const uWall* w = m.GetWall(i);
        c.DrawLine(t(w->GetPointA()->GetX() + off.x), t(w->GetPointA()->GetY() + off.y),
                   t(w->GetPointB()->GetX() + off.x), t(w->GetPointB()->GetY() + off.y), true, kindDragged);
      }
      for (int i = 0; i < m.GetPointCount(); ++i)
        c.DrawPointMarker(t(m.GetPoint(i)->GetX() + off.x), t(m.GetPoint(i)->GetY() + off.y), true, kindDragged);
      // A guide line from the press to where it would land, with both ends marked and its length
      // shown.
      const int x1 = t(press_.x), y1 = t(press_.y), x2 = t(press_.x + off.x), y2 = t(press_.y + off.y);
      c.DrawLine(x1, y1, x2, y2, true, kindGuide);
      c.DrawPointMarker(x1, y1, true, kindGuide);
      c.DrawPointMarker(x2, y2, true, kindGuide);
      c.DrawLengthLabel(x1, y1, x2, y2, true);
      break;
    }
    case toolPolywall: {
      // The snapped end stays in current_, so the release adds the segment to the snapped place.
      current_ = m.SnapToGeometry(current_.x, current_.y);
      c.DrawCrossings(m, press_, current_);
      const int x1 = t(press_.x), y1 = t(press_.y), x2 = t(current_.x), y2 = t(current_.y);
      c.DrawLine(x1, y1, x2, y2, true, kindDragged);
      c.DrawPointMarker(x1, y1, true, kindDragged);
      c.DrawPointMarker(x2, y2, true, kindDragged);
      c.DrawLengthLabel(x1, y1, x2, y2, true);
      break;
    }
    case toolExtrude:
      if (pickedWall_) {
        const PointF off = DragOffset(current_.x, current_.y, press_.x, press_.y);
        const PointF a = PositionOf(pickedWall_->GetPointA()), b = PositionOf(pickedWall_->GetPointB());
        const PointF a2{a.x + off.x, a.y + off.y}, b2{b.x + off.x, b.y + off.y};
        // Shows the base wall and the three new sides it would make, with crossings along all
        // four.
        c.DrawLine(t(a.x), t(a.y), t(b.x), t(b.y), true, kindBase);
        c.DrawLine(t(a.x), t(a.y), t(a2.x), t(a2.y), true, kindGuide);
        c.DrawLine(t(b.x), t(b.y), t(b2.x), t(b2.y), true, kindGuide);
        c.DrawLine(t(a2.x), t(a2.y), t(b2.x), t(b2.y), true, kindGuide);
        c.DrawCrossings(m, a, b);
        c.DrawCrossings(m, a, a2);
        c.DrawCrossings(m, b, b2);
        c.DrawCrossings(m, a2, b2);
        c.DrawPointMarker(t(a2.x), t(a2.y), true, kindDragged);
        c.DrawPointMarker(t(b2.x), t(b2.y), true, kindDragged);
      }
      break;
    case toolDivide:
      if (const uWall* w = m.FindWallNear(current_.x, current_.y, kWallPickDistance))
        if (const auto foot = w->ProjectPoint(current_.x, current_.y, true))
          c.DrawPointMarker(t(foot->x), t(foot->y), true, kindDragged);
      break;
    case toolBisect:
      // Marks the two crossings of a corner cut when FindCornerCut finds one; the cutting line is
      // drawn either way.
      if (const auto cut = m.FindCornerCut(press_.x, press_.y, current_.x, current_.y)) {
        c.DrawPointMarker(t(cut->crossing1.x), t(cut->crossing1.y), true, kindNormal);
        c.DrawPointMarker(t(cut->crossing2.x), t(cut->crossing2.y), true, kindNormal);
      }
      c.DrawLine(t(press_.x), t(press_.y), t(current_.x), t(current_.y), true, kindBase);
      break;
    default:
      break;
  }
}

void uSketchMode::ReleaseAction() {
  uSetObj& m = *model_;
  // Set first so that every tool ends the operation, including those with nothing to apply.
  phase_ = phaseDone;
  switch (Tool) {
    case toolMove:
      if (pickedPoint_) {
        m.MovePoint(pickedPoint_, current_.x, current_.y);
        // The point may have merged into one it was dropped on: take
        // whichever now stands there.
        if (uPoint* p = m.FindPointNear(current_.x, current_.y, kPointReuseDistance)) m.ResolveCrossingsAt(p);
        pickedPoint_ = nullptr;
      } else if (pickedWall_) {
        const PointF off = DragOffset(current_.x, current_.y, press_.x, press_.y);
        // A wall move that would leave the canvas is dropped, and since the drag feedback always
        // restored the ends, the wall stays where it was.
        if (WallMoveStaysOnCanvas(*pickedWall_, off, canvas_->Values())) {
          const PointF a = PositionOf(pickedWall_->GetPointA()), b = PositionOf(pickedWall_->GetPointB());
          const PointF a2{a.x + off.x, a.y + off.y}, b2{b.x + off.x, b.y + off.y};
          uPoint* endB = pickedWall_->GetPointB();
          // Moving the first end may merge it into a point it lands on and
          // take the wall with it; the second end itself stays.
          m.MovePoint(pickedWall_->GetPointA(), a2.x, a2.y);
          m.MovePoint(endB, b2.x, b2.y);
          if (uPoint* p = m.FindPointNear(a2.x, a2.y, kPointReuseDistance)) m.ResolveCrossingsAt(p);
          if (uPoint* p = m.FindPointNear(b2.x, b2.y, kPointReuseDistance)) m.ResolveCrossingsAt(p);
        }
        pickedWall_ = nullptr;
      }
      break;
    case toolMoveAll: {
      const PointF d = DragOffset(current_.x, current_.y, press_.x, press_.y);
      const PointF off = ClampMoveAll(d.x, d.y, room_);
      // Uses the same clamp as the drag feedback, so the result matches what was shown.
      m.OffsetAll(off.x, off.y);
      break;
    }
    case toolPolywall:
      m.AddSegment(press_.x, press_.y, current_.x, current_.y);
      break;
    case toolExtrude:
      if (pickedWall_) m.ExtrudeWall(pickedWall_, current_.x - press_.x, current_.y - press_.y);
      pickedWall_ = nullptr;
      break;
    case toolBisect:
      if (const auto cut = m.FindCornerCut(press_.x, press_.y, current_.x, current_.y)) m.CutCorner(*cut);
      break;
    default:
      break;
  }
  ForgetPicks();
  StopAutoScroll();
  // Crossings are resolved after every tool, whatever it changed.
  m.ResolveAllCrossings();
}

void uSketchMode::Cancel() {
  StopAutoScroll();
  // Only the move tool changes the model during a drag, so only it needs restoring. operationTool_
  // is used because the toolbar may have changed Tool since.
  if (operationTool_ != toolMove) {
    ForgetPicks();
    return;
  }
  if (pickedPoint_) {
    pickedPoint_->SetPosition(static_cast<float>(rememberedA_.x), static_cast<float>(rememberedA_.y));
  } else if (pickedWall_) {
    pickedWall_->GetPointA()->SetPosition(static_cast<float>(rememberedA_.x), static_cast<float>(rememberedA_.y));
    pickedWall_->GetPointB()->SetPosition(static_cast<float>(rememberedB_.x), static_cast<float>(rememberedB_.y));
  }
  pickedPoint_ = nullptr;
  pickedWall_ = nullptr;
}

void uSketchMode::ScaleDialog() {
  const CanvasValues& v = canvas_->Values();
  const uWall* w = model_->FindWallNear(current_.x, current_.y, kWallPickDistance);
  if (!w) return;
  const double shown = WallLengthShown(*w, v.scale, canvas_->UnitIndex);
  // Without the AskWallLength hook the length given is 0, and ScaleFromWallLength decides what
  // that means.
  const double m = AskWallLength ? AskWallLength(shown) : 0;
  const ScaleChange change = ScaleFromWallLength(shown, m, v);
  if (change.newScale) {
    const float before = canvas_->Values().scale;
    canvas_->Values().scale = *change.newScale;
    // The listener gets the ratio, e.g. 1.5 when the scale goes from 2 to 3; it is not called when
    // the old scale is not positive, which would make the ratio meaningless.
    if (OnScaleChanged && before > 0) OnScaleChanged(*change.newScale / before);
  } else if (change.canvasSizeError && ShowCanvasSizeError) {
    ShowCanvasSizeError();
  }
}

}  // namespace ryn::roomsmith
