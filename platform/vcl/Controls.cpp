/*
 * Bridges VCL-style controls onto Qt widgets. It translates Qt keys and virtual keys in both
 * directions, maps cursors with an overriding registry, and records the time of the last input
 * event. Each TControl owns one widget. It mirrors its bounds, visibility, colour, font, cursor
 * and hint onto that widget, and HandleWidgetEvent turns the widget's events into calls such as
 * MouseDown, Click and KeyDown. TWinControl keeps its children in z-order, moves anchored children
 * when it is resized, and lays out aligned children. Key events pass through the parent form's
 * handlers first when that form previews keys. Exceptions thrown by handlers end in
 * HandleEventException.
 */
#include "vcl/Controls.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMap>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>

#include "vcl/internal/QtControls.h"

namespace {

// A function-local static, so the registry exists before any cursor lookup, however early that
// lookup happens.
QMap<int, QCursor>& CustomCursors() {
  static QMap<int, QCursor> cursors;
  return cursors;
}

// Combines keyboard modifiers and held mouse buttons into one set of shift bits. ssDouble is never
// set here; the double-click path adds it.
TShiftState ShiftOf(Qt::KeyboardModifiers m, Qt::MouseButtons b = Qt::NoButton) {
  unsigned s = 0;
  if (m & Qt::ShiftModifier) s |= ssShift;
  if (m & Qt::AltModifier) s |= ssAlt;
  if (m & Qt::ControlModifier) s |= ssCtrl;
  if (b & Qt::LeftButton) s |= ssLeft;
  if (b & Qt::RightButton) s |= ssRight;
  if (b & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

// Returns false for any button other than left, right and middle, and callers then raise no VCL
// mouse event.
bool ButtonOf(Qt::MouseButton b, TMouseButton& out) {
  switch (b) {
    case Qt::LeftButton: out = mbLeft; return true;
    case Qt::RightButton: out = mbRight; return true;
    case Qt::MiddleButton: out = mbMiddle; return true;
    default: return false;
  }
}

}  // namespace

// Qt's codes for the keys 0-9 and A-Z are the same character codes the virtual keys use, so they
// pass through unchanged. Keypad digits become numpad codes instead: keypad 7 gives VK_NUMPAD0 +
// 7. Only F1 to F12 are mapped, and any key without a mapping gives 0, which HandleKeyEvent treats
// as having no virtual key.
WORD VirtualKeyFromQtKey(int k, bool keypad) {
  if (keypad && k >= Qt::Key_0 && k <= Qt::Key_9) return static_cast<WORD>(VK_NUMPAD0 + (k - Qt::Key_0));
  if ((k >= Qt::Key_0 && k <= Qt::Key_9) || (k >= Qt::Key_A && k <= Qt::Key_Z)) return static_cast<WORD>(k);
  if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return static_cast<WORD>(VK_F1 + (k - Qt::Key_F1));
  switch (k) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Asterisk: return VK_MULTIPLY;
    // Off the keypad, Plus shares VK_OEM_PLUS with Equal, since both come from the same physical
    // key.
    case Qt::Key_Plus: return keypad ? VK_ADD : VK_OEM_PLUS;
    case Qt::Key_Minus: return keypad ? VK_SUBTRACT : VK_OEM_MINUS;
    case Qt::Key_Slash: return VK_DIVIDE;
    case Qt::Key_Comma: return VK_OEM_COMMA;
    case Qt::Key_Period: return keypad ? VK_DECIMAL : VK_OEM_PERIOD;
    case Qt::Key_Equal: return VK_OEM_PLUS;
    default: return 0;
  }
}

// This is not an exact inverse of VirtualKeyFromQtKey. Numpad digits come back as plain digit
// keys, VK_ADD and VK_OEM_PLUS both become Key_Plus, and Backtab returns as Tab.
int QtKeyFromVirtualKey(WORD key) {
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return key;
  if (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9) return Qt::Key_0 + (key - VK_NUMPAD0);
  if (key >= VK_F1 && key <= VK_F12) return Qt::Key_F1 + (key - VK_F1);
  switch (key) {
    case VK_BACK: return Qt::Key_Backspace;
    case VK_TAB: return Qt::Key_Tab;
    case VK_RETURN: return Qt::Key_Return;
    case VK_SHIFT: return Qt::Key_Shift;
    case VK_CONTROL: return Qt::Key_Control;
    case VK_MENU: return Qt::Key_Alt;
    case VK_PAUSE: return Qt::Key_Pause;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_SPACE: return Qt::Key_Space;
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    case VK_END: return Qt::Key_End;
    case VK_HOME: return Qt::Key_Home;
    case VK_LEFT: return Qt::Key_Left;
    case VK_UP: return Qt::Key_Up;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_DOWN: return Qt::Key_Down;
    case VK_INSERT: return Qt::Key_Insert;
    case VK_DELETE: return Qt::Key_Delete;
    case VK_MULTIPLY: return Qt::Key_Asterisk;
    case VK_ADD: case VK_OEM_PLUS: return Qt::Key_Plus;
    case VK_SUBTRACT: case VK_OEM_MINUS: return Qt::Key_Minus;
    case VK_DIVIDE: return Qt::Key_Slash;
    case VK_DECIMAL: case VK_OEM_PERIOD: return Qt::Key_Period;
    case VK_OEM_COMMA: return Qt::Key_Comma;
    default: return 0;
  }
}

// A cursor registered for an index wins over the built-in mapping for that index. Any index with
// neither a registration nor a case below gets the arrow.
QCursor CursorFor(TCursor cursor) {
  auto custom = CustomCursors().constFind(cursor);
  if (custom != CustomCursors().constEnd()) return *custom;
  switch (cursor) {
    case crNone: return QCursor(Qt::BlankCursor);
    case crCross: return QCursor(Qt::CrossCursor);
    case crIBeam: return QCursor(Qt::IBeamCursor);
    case crSizeNESW: return QCursor(Qt::SizeBDiagCursor);
    case crSizeNS: return QCursor(Qt::SizeVerCursor);
    case crSizeNWSE: return QCursor(Qt::SizeFDiagCursor);
    case crSizeWE: return QCursor(Qt::SizeHorCursor);
    case crUpArrow: return QCursor(Qt::UpArrowCursor);
    case crHourGlass: return QCursor(Qt::WaitCursor);
    case crDrag: return QCursor(Qt::DragCopyCursor);
    case crNoDrop: case crNo: return QCursor(Qt::ForbiddenCursor);
    case crHSplit: return QCursor(Qt::SplitHCursor);
    case crVSplit: return QCursor(Qt::SplitVCursor);
    case crAppStart: return QCursor(Qt::BusyCursor);
    case crHelp: return QCursor(Qt::WhatsThisCursor);
    case crHandPoint: return QCursor(Qt::PointingHandCursor);
    case crSizeAll: return QCursor(Qt::SizeAllCursor);
    default: return QCursor(Qt::ArrowCursor);
  }
}

// QMap::insert replaces an earlier cursor registered under the same index.
void RegisterCustomCursor(TCursor index, const QCursor& cursor) { CustomCursors().insert(index, cursor); }

namespace {

std::uint32_t gMessageTime = 0;

}  // namespace

// Only mouse, wheel and key events update the time; any other event leaves the last input's time
// in place.
void NoteInputTime(const QEvent* e) {
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      // The window system's clock is 32 bits wide and wraps; so does ours.
      gMessageTime = static_cast<std::uint32_t>(static_cast<const QInputEvent*>(e)->timestamp());
      break;
    default:
      break;
  }
}

// Gives 0 until the first input event has been noted.
std::uint32_t GetMessageTime() { return gMessageTime; }

// ---------------------------------------------------------------------------

TControl::TControl(TComponent* AOwner) : TControl(AOwner, MakeWidget<QWidget>()) {}

// The widget starts hidden and only becomes visible through ApplyVisibility once it has a parent.
// When the widget is a WidgetLink, it is pointed back at this control so that its events can reach
// the control. Mouse tracking delivers moves even with no button held.
TControl::TControl(TComponent* AOwner, TNativeWidget native) : TComponent(AOwner), widget_(std::make_unique<WidgetRef>()) {
  QWidget* widget = native.widget;
  widget_->widget = widget;
  if (auto* link = dynamic_cast<WidgetLink*>(widget)) link->control = this;
  widget->setAttribute(Qt::WA_MouseTracking, true);
  widget->setMouseTracking(true);
  widget->hide();
  // A font change that InheritFont did not start means the control now has a font of its own, so
  // it stops following its parent. The handler then pushes the font to the widget, passes it on to
  // children that follow their parent's font, and calls FontChanged last.
  font_.OnChange = [this](TObject*) {
    if (!syncingFont_) parentFont_ = false;
    if (widget_->widget) widget_->widget->setFont(ToQFont(font_));
    for (TControl* c : (IsWinControl() ? static_cast<TWinControl*>(this)->controls_ : std::vector<TControl*>()))
      if (c->parentFont_) c->InheritFont(&font_);
    FontChanged();
  };
}

namespace {

// The control that last heard the mouse come in. Qt loses a leave now and
// then (after a hint showed, the pointer goes on to a neighbour without the
// control it left hearing of it): whatever the pointer reaches next tells
// the controls it is no longer in.
TControl* lastEntered = nullptr;

// True when c is at itself or one of at's ancestors.
bool IsSelfOrAncestorOf(const TControl* c, const TControl* at) {
  for (const TControl* p = at; p; p = p->Parent())
    if (p == c) return true;
  return false;
}

}  // namespace

// lastEntered moves up to the parent so ForgetStaleHover never walks through a deleted control.
// The widget's link is cleared before deletion so that events arriving during the delete reach no
// control.
TControl::~TControl() {
  if (lastEntered == this) lastEntered = parent_;
  if (parent_) parent_->RemoveControl(this);
  if (widget_->widget) {
    if (auto* link = dynamic_cast<WidgetLink*>(widget_->widget.data())) link->control = nullptr;
    delete widget_->widget.data();
  }
}

// When an aligned control leaves a parent, that parent realigns its other children into the space
// it gave up.
void TControl::SetParent(TWinControl* value) {
  if (value == parent_) return;
  if (value == this) throw EInvalidOperation("A control cannot be its own parent");
  TWinControl* old = parent_;
  if (old) old->RemoveControl(this);
  if (value) value->InsertControl(this);
  if (old && align_ != alNone) old->AlignControls(nullptr);
}

void TControl::ApplyGeometry() {
  if (widget_->widget) widget_->widget->setGeometry(left_, top_, std::max(0, width_), std::max(0, height_));
}

// A widget with no parent stays hidden whatever visible_ says, because showing a parentless Qt
// widget makes it a window of its own.
void TControl::ApplyVisibility() {
  if (!widget_->widget) return;
  if (parent_) widget_->widget->setVisible(visible_);
}

// Negative sizes become 0. With AutoSize on, CanAutoSize may replace the size. When nothing
// changes, the call returns without touching the widget or raising any event. SizeChanged runs
// only for a change of size, but any change asks the parent to realign.
void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  AWidth = std::max(0, AWidth);
  AHeight = std::max(0, AHeight);
  if (autoSize_) {
    int w = AWidth;
    int h = AHeight;
    if (CanAutoSize(w, h)) {
      AWidth = std::max(0, w);
      AHeight = std::max(0, h);
    }
  }
  if (ALeft == left_ && ATop == top_ && AWidth == width_ && AHeight == height_) return;
  const bool resized = AWidth != width_ || AHeight != height_;
  left_ = ALeft;
  top_ = ATop;
  const int oldWidth = width_;
  const int oldHeight = height_;
  width_ = AWidth;
  height_ = AHeight;
  ApplyGeometry();
  if (resized) SizeChanged(oldWidth, oldHeight);
  RequestAlign();
}

void TControl::SizeChanged(int, int) { Resize(); }

// This is skipped while the parent is aligning, because AlignControls itself calls SetBounds on
// every aligned child and would otherwise start again from inside.
void TControl::RequestAlign() {
  if (parent_ && align_ != alNone && !parent_->aligning_) parent_->AlignControls(this);
}

// Adds left and top up the whole chain, the parentless control's own included. A child at (5,7) in
// a form at (10,20) gives (15,27).
TPoint TControl::ClientOrigin() const {
  TPoint p{left_, top_};
  if (parent_) {
    const TPoint o = parent_->ClientOrigin();
    p.X += o.X;
    p.Y += o.Y;
  }
  return p;
}

TPoint TControl::ClientToScreen(TPoint p) const {
  const TPoint o = ClientOrigin();
  return {p.X + o.X, p.Y + o.Y};
}

TPoint TControl::ScreenToClient(TPoint p) const {
  const TPoint o = ClientOrigin();
  return {p.X - o.X, p.Y - o.Y};
}

// Passing this lets the control take first place in its group; going back to alNone passes null so
// the remaining siblings close the gap.
void TControl::SetAlign(TAlign value) {
  if (value == align_) return;
  align_ = value;
  if (parent_) parent_->AlignControls(value != alNone ? this : nullptr);
}

void TControl::SetAutoSize(bool value) {
  if (value == autoSize_) return;
  autoSize_ = value;
  if (value) AdjustSize();
}

bool TControl::CanAutoSize(int&, int&) { return false; }

void TControl::AdjustSize() {
  if (!autoSize_) return;
  int w = width_;
  int h = height_;
  if (!CanAutoSize(w, h)) return;
  SetBounds(left_, top_, w, h);
}

// AlignControls skips hidden controls, so hiding an aligned control lets its siblings take its
// space, and showing it places it first in its group.
void TControl::SetVisible(bool value) {
  if (value == visible_) return;
  visible_ = value;
  ApplyVisibility();
  if (parent_ && align_ != alNone) parent_->AlignControls(value ? this : nullptr);
}

// Follows Qt's isVisible, which is true only when every ancestor widget is shown as well.
bool TControl::Showing() const { return widget_->widget && widget_->widget->isVisible(); }

void TControl::SetEnabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  if (widget_->widget) widget_->widget->setEnabled(value);
  EnabledChanged();
}

void TControl::EnabledChanged() { Invalidate(); }

void TControl::SetColor(TColor value) {
  parentColor_ = false;
  InheritColor(value);
}

// Children that follow their parent's colour are updated even when this control's colour stays the
// same. ColorChanged runs only on a real change.
void TControl::InheritColor(TColor value) {
  const bool changed = value != color_;
  color_ = value;
  if (IsWinControl())
    for (TControl* c : static_cast<TWinControl*>(this)->controls_)
      if (c->parentColor_) c->InheritColor(value);
  if (changed) ColorChanged();
}

// Clearing the flag keeps the current colour until SetColor or a later inheritance changes it.
void TControl::SetParentColor(bool value) {
  parentColor_ = value;
  if (value && parent_) InheritColor(parent_->Color());
}

// syncingFont_ tells the font's OnChange handler that this change came from the parent, so
// parentFont_ stays set.
void TControl::InheritFont(TFont* value) {
  syncingFont_ = true;
  font_.Assign(value);
  syncingFont_ = false;
}

void TControl::SetParentFont(bool value) {
  parentFont_ = value;
  if (value && parent_) InheritFont(parent_->Font());
}

// Unsetting the widget's cursor makes Qt show the parent widget's cursor, which is what crDefault
// asks for.
void TControl::SetCursor(TCursor value) {
  cursor_ = value;
  if (!widget_->widget) return;
  if (value == crDefault)
    widget_->widget->unsetCursor();
  else
    widget_->widget->setCursor(CursorFor(value));
}

// The hint text is kept even while ShowHint is off, so that SetShowHint(true) can put the tooltip
// back.
void TControl::SetHint(const String& value) {
  hint_ = value;
  if (widget_->widget) widget_->widget->setToolTip(showHint_ ? QString::fromStdString(value) : QString());
}

void TControl::SetShowHint(bool value) {
  showHint_ = value;
  SetHint(hint_);
}

void TControl::SetCaption(const String& value) {
  if (value == caption_) return;
  caption_ = value;
  TextChanged();
}

// A child moves to the end of its parent's list, which is the top of the z-order. Restack then
// keeps graphic controls below windowed ones. A top-level control is raised and activated instead.
void TControl::BringToFront() {
  if (!parent_) {
    if (widget_->widget) {
      widget_->widget->raise();
      widget_->widget->activateWindow();
    }
    return;
  }
  auto& list = parent_->controls_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  list.push_back(this);
  parent_->Restack();
}

void TControl::SendToBack() {
  if (!parent_) {
    if (widget_->widget) widget_->widget->lower();
    return;
  }
  auto& list = parent_->controls_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  list.insert(list.begin(), this);
  parent_->Restack();
}

void TControl::Invalidate() {
  if (widget_->widget) widget_->widget->update();
}

// Repaint and Update both paint at once, and only when the widget is visible. Invalidate only
// schedules a paint.
void TControl::Repaint() {
  if (widget_->widget && widget_->widget->isVisible()) widget_->widget->repaint();
}

void TControl::Update() {
  if (widget_->widget && widget_->widget->isVisible()) widget_->widget->repaint();
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}
void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}
void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}
void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}
void TControl::MouseMove(TShiftState Shift, int X, int Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}
void TControl::MouseEnter() {
  if (OnMouseEnter) OnMouseEnter(this);
}
void TControl::MouseLeave() {
  if (OnMouseLeave) OnMouseLeave(this);
}
void TControl::Resize() {
  if (!OnResize) return;
  // As a size message of the system's own: what the handler throws is shown
  // and the layout the size change belongs to goes on, instead of leaving
  // the window's other controls where the throw found them.
  try {
    OnResize(this);
  } catch (...) {
    HandleEventException();
  }
}

void TControl::PaintWidget(TPaintTarget&) {}

// The canvas gets a copy of the control's font and a target covering the whole control. EndPaint
// runs on a throw as well, so the canvas is never left bound to a painter that is gone.
void TControl::PaintThrough(TCanvas& canvas, TPaintTarget& target, const std::function<void()>& draw) {
  canvas.Font()->Assign(Font());
  TPaintTarget whole{target.painter, Width(), Height()};
  VclAccess::BeginPaint(canvas, &whole);
  try {
    draw();
  } catch (...) {
    VclAccess::EndPaint(canvas);
    throw;
  }
  VclAccess::EndPaint(canvas);
}

QWidget* VclAccess::Widget(const TControl* control) { return control->widget_->widget.data(); }
bool VclAccess::HandleEvent(TControl* control, TWidgetEvent& e) { return control->HandleWidgetEvent(e); }
bool VclAccess::PaintsItself(const TControl* control) { return control->PaintsItself(); }
void VclAccess::Paint(TControl* control, TPaintTarget& target) { control->PaintWidget(target); }

// Walks up from lastEntered and tells each control that the mouse left, stopping at the first
// control that contains the new one. With button B in panel P in form F, a move into panel Q of F
// makes B and P leave; F stays entered.
void TControl::ForgetStaleHover(TControl* at) {
  for (TControl* c = lastEntered; c && !IsSelfOrAncestorOf(c, at); c = c->Parent()) c->SetMouseInside(false);
}

// mouseInside_ follows the pointer even while the control is disabled, but only an enabled control
// hears MouseEnter and MouseLeave.
void TControl::SetMouseInside(bool inside) {
  if (inside == mouseInside_) return;
  mouseInside_ = inside;
  if (!enabled_) return;
  if (inside)
    MouseEnter();
  else
    MouseLeave();
}

// base is the widget's own handler. Each case below runs it before the VCL events, so Qt does its
// default work first.
bool TControl::HandleWidgetEvent(TWidgetEvent& we) {
  QEvent* e = we.event;
  const std::function<bool(QEvent*)>& base = we.base;
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
      auto* me = static_cast<QMouseEvent*>(e);
      NoteMousePos(me->globalPosition().toPoint());
      base(e);
      e->accept();
      TMouseButton button;
      // The event is accepted even when no VCL event follows: for a disabled control, or for a
      // button other than left, right and middle.
      if (!enabled_ || !ButtonOf(me->button(), button)) return true;
      const QPoint pos = me->position().toPoint();
      TShiftState shift = ShiftOf(me->modifiers(), me->buttons());
      // After this event, pressed_ tells whether any button is still held.
      pressed_ = me->buttons() != Qt::NoButton;
      if (e->type() == QEvent::MouseButtonPress) {
        // clicked_ is set on a left press, and the release raises Click only inside the client
        // rect, so dragging off the control cancels the click. A double click raises DblClick and
        // a MouseDown with ssDouble but does not set clicked_. Its release therefore finds
        // clicked_ cleared by the first click's release and raises no second Click.
        if (button == mbLeft) clicked_ = true;
        MouseDown(button, shift, pos.x(), pos.y());
      } else if (e->type() == QEvent::MouseButtonDblClick) {
        if (button == mbLeft) DblClick();
        MouseDown(button, TShiftState(shift.Bits | ssDouble), pos.x(), pos.y());
      } else {
        if (button == mbLeft && clicked_) {
          clicked_ = false;
          if (ClientRect().Contains({pos.x(), pos.y()})) Click();
        }
        MouseUp(button, shift, pos.x(), pos.y());
      }
      return true;
    }
    case QEvent::MouseMove: {
      auto* me = static_cast<QMouseEvent*>(e);
      NoteMousePos(me->globalPosition().toPoint());
      base(e);
      e->accept();
      // A move with no button held is the cue to tell stale hovers, since a drag keeps the pointer
      // owned by the pressed control.
      if (me->buttons() == Qt::NoButton) ForgetStaleHover(this);
      if (enabled_) {
        const QPoint pos = me->position().toPoint();
        // While a button holds the mouse here, leaving and coming back are
        // still told at once, as the VCL does; Qt would wait for the release.
        if (pressed_ && me->buttons() != Qt::NoButton) SetMouseInside(ClientRect().Contains({pos.x(), pos.y()}));
        MouseMove(ShiftOf(me->modifiers(), me->buttons()), pos.x(), pos.y());
      }
      return true;
    }
    // The controls that lastEntered still believes it is inside are told about the leave first,
    // then this control becomes the one the pointer is in.
    case QEvent::Enter:
      base(e);
      ForgetStaleHover(this);
      lastEntered = this;
      SetMouseInside(true);
      return true;
    case QEvent::Leave:
      base(e);
      SetMouseInside(false);
      return true;
    case QEvent::Hide:
      // A control hidden under the pointer (its window closed by the very
      // click on it) hears no leave. It forgets the pointer without raising
      // an event: window code may be taking the window down.
      base(e);
      if (mouseInside_) {
        mouseInside_ = false;
        PointerGone();
      }
      return true;
    case QEvent::Wheel: {
      // Only the vertical angle delta is passed on, and the position is in screen coordinates. A
      // handler that sets handled stops the widget's own scrolling.
      auto* we = static_cast<QWheelEvent*>(e);
      bool handled = false;
      if (enabled_ && OnMouseWheel) {
        const QPoint global = we->globalPosition().toPoint();
        OnMouseWheel(this, ShiftOf(we->modifiers(), we->buttons()), we->angleDelta().y(), TPoint(global.x(), global.y()),
                     handled);
      }
      if (handled) {
        e->accept();
        return true;
      }
      return base(e);
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
      // Key and focus events go through the VCL only for windowed controls; graphic controls leave
      // them to Qt.
      if (IsWinControl()) return static_cast<TWinControl*>(this)->HandleKeyEvent(we);
      return base(e);
    case QEvent::ToolTip:
      // Hints show over every window of the program while one of them is
      // active (forms ask the toolkit for hints when they are not), and over
      // none while the user works in another program.
      if (!QApplication::activeWindow()) {
        e->ignore();
        return true;
      }
      return base(e);
    default:
      return base(e);
  }
}

// ---------------------------------------------------------------------------

TWinControl::TWinControl(TComponent* AOwner) : TWinControl(AOwner, MakeWidget<QWidget>()) {}

TWinControl::TWinControl(TComponent* AOwner, TNativeWidget widget) : TControl(AOwner, widget) {}

// Each child's destructor removes it from controls_ through RemoveControl, so deleting the last
// child shrinks the list until the loop ends. Children are deleted from the top of the z-order
// down.
TWinControl::~TWinControl() {
  while (!controls_.empty()) delete controls_.back();
}

TControl* TWinControl::Controls(int index) const {
  if (index < 0 || index >= ControlCount()) throw EListError("Control index out of bounds (" + std::to_string(index) + ")");
  return controls_[static_cast<size_t>(index)];
}

// A control that already has another parent is taken from it first. The widget is reparented and
// its geometry applied, the parent's colour and font are inherited where the control follows them,
// and the stacking order and visibility are set before any alignment runs.
void TWinControl::InsertControl(TControl* control) {
  if (!control || control->parent_ == this) return;
  if (control->parent_) control->parent_->RemoveControl(control);
  controls_.push_back(control);
  control->parent_ = this;
  if (QWidget* w = WidgetOf(control)) {
    w->setParent(WidgetOf(this));
    control->ApplyGeometry();
  }
  if (control->parentColor_) control->InheritColor(Color());
  if (control->parentFont_) control->InheritFont(Font());
  Restack();
  control->ApplyVisibility();
  if (control->align_ != alNone) AlignControls(control);
}

// A control that is not in the list is ignored. The widget is hidden and unparented but not
// deleted; the control still owns it.
void TWinControl::RemoveControl(TControl* control) {
  auto it = std::find(controls_.begin(), controls_.end(), control);
  if (it == controls_.end()) return;
  controls_.erase(it);
  control->parent_ = nullptr;
  if (QWidget* w = WidgetOf(control)) {
    w->hide();
    w->setParent(nullptr);
  }
}

// Raising the widgets in list order leaves the last one on top, so within each group the list
// order is the z-order.
void TWinControl::Restack() {
  // Graphic controls paint on their parent, so they stay under every windowed sibling.
  for (TControl* c : controls_)
    if (!c->IsWinControl() && WidgetOf(c)) WidgetOf(c)->raise();
  for (TControl* c : controls_)
    if (c->IsWinControl() && WidgetOf(c)) WidgetOf(c)->raise();
}

// Unaligned children follow their anchors. When the parent grows 20 wider, a child anchored left
// and right gets 20 wider, and a child anchored only right moves 20 to the right. Aligned children
// are skipped because AlignControls places them.
void TWinControl::SizeChanged(int oldWidth, int oldHeight) {
  const int dw = Width() - oldWidth;
  const int dh = Height() - oldHeight;
  for (TControl* c : std::vector<TControl*>(controls_)) {
    if (c->align_ != alNone) continue;
    int l = c->left_, t = c->top_, w = c->width_, h = c->height_;
    if (c->anchors_ & akRight) {
      if (c->anchors_ & akLeft) w += dw; else l += dw;
    }
    if (c->anchors_ & akBottom) {
      if (c->anchors_ & akTop) h += dh; else t += dh;
    }
    if (l != c->left_ || t != c->top_ || w != c->width_ || h != c->height_) c->SetBounds(l, t, w, h);
  }
  // The VCL realigns before it raises OnResize.
  AlignControls(nullptr);
  Resize();
}

// Layout runs again only when the last disable is undone and a layout was asked for in the
// meantime.
void TWinControl::EnableAlign() {
  if (alignDisabled_ > 0 && --alignDisabled_ == 0 && alignPending_) AlignControls(nullptr);
}

// While alignment is disabled, or a layout is already running, the request is only recorded in
// alignPending_.
void TWinControl::AlignControls(TControl* AControl) {
  if (alignDisabled_ > 0 || aligning_) {
    alignPending_ = true;
    return;
  }
  alignPending_ = false;
  aligning_ = true;
  TRect rect = ClientRect();
  AdjustClientRect(rect);
  // Top controls take the full width first, then bottom ones, and left and right controls share
  // the height that is left. The client control fills the rest.
  for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient}) {
    std::vector<TControl*> list;
    // The control that triggered the layout goes first in its group, provided it is visible,
    // aligned that way and still a child here. So a control just moved or shown takes its place
    // ahead of its siblings.
    if (AControl && AControl->align_ == a && AControl->visible_ && AControl->parent_ == this) list.push_back(AControl);
    for (TControl* c : controls_) {
      if (c == AControl || c->align_ != a || !c->visible_) continue;
      // This is an insertion by position: a control goes before the first one it precedes. alTop
      // orders by top edge, alBottom by bottom edge with the lowest first, and alLeft and alRight
      // likewise. A control that precedes none goes at the end.
      auto before = [a](TControl* c1, TControl* c2) {
        switch (a) {
          case alTop: return c1->top_ < c2->top_;
          case alBottom: return c1->top_ + c1->height_ > c2->top_ + c2->height_;
          case alLeft: return c1->left_ < c2->left_;
          case alRight: return c1->left_ + c1->width_ > c2->left_ + c2->width_;
          default: return false;
        }
      };
      size_t j = 0;
      while (j < list.size() && !before(c, list[j])) ++j;
      list.insert(list.begin() + static_cast<long>(j), c);
    }
    // For a 200x100 client with a top control 30 high, a left control 50 wide and a client
    // control, the results are (0,0,200,30), then (0,30,50,70), then the client at (50,30,150,70).
    for (TControl* c : list) {
      // The sizes are clamped at 0 once aligned controls have used up more than the available
      // rectangle.
      const int rw = std::max(0, rect.Width());
      const int rh = std::max(0, rect.Height());
      switch (a) {
        case alTop:
          c->SetBounds(rect.Left, rect.Top, rw, c->height_);
          rect.Top += c->height_;
          break;
        case alBottom:
          c->SetBounds(rect.Left, rect.Bottom - c->height_, rw, c->height_);
          rect.Bottom -= c->height_;
          break;
        case alLeft:
          c->SetBounds(rect.Left, rect.Top, c->width_, rh);
          rect.Left += c->width_;
          break;
        case alRight:
          c->SetBounds(rect.Right - c->width_, rect.Top, c->width_, rh);
          rect.Right -= c->width_;
          break;
        default:
          c->SetBounds(rect.Left, rect.Top, rw, rh);
          break;
      }
    }
  }
  aligning_ = false;
}

// Without a tab stop the widget keeps ClickFocus: a click still focuses it, but Tab passes over
// it.
void TWinControl::SetTabStop(bool value) {
  tabStop_ = value;
  if (WidgetOf(this)) WidgetOf(this)->setFocusPolicy(value ? Qt::StrongFocus : Qt::ClickFocus);
}

void* TWinControl::Handle() const { return WidgetOf(this); }

bool TWinControl::Focused() const { return WidgetOf(this) && WidgetOf(this)->hasFocus(); }

// Tests the visible and enabled flags of the control and every ancestor, not whether the widget is
// shown on screen.
bool TWinControl::CanFocus() const {
  for (const TControl* c = this; c; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return true;
}

void TWinControl::SetFocus() {
  if (!CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
  if (WidgetOf(this)) {
    // A widget that refuses focus is given ClickFocus first, since otherwise setFocus would have
    // no effect on it.
    if (WidgetOf(this)->focusPolicy() == Qt::NoFocus) WidgetOf(this)->setFocusPolicy(Qt::ClickFocus);
    WidgetOf(this)->setFocus(Qt::OtherFocusReason);
  }
}

void TWinControl::KeyDown(WORD& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}
void TWinControl::KeyUp(WORD& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}
void TWinControl::KeyPress(char& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}
void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}
void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

// Focus events run the default handler and then DoEnter or DoExit.
bool TWinControl::HandleKeyEvent(TWidgetEvent& we) {
  QEvent* e = we.event;
  const std::function<bool(QEvent*)>& base = we.base;
  if (e->type() == QEvent::FocusIn) {
    base(e);
    DoEnter();
    return true;
  }
  if (e->type() == QEvent::FocusOut) {
    base(e);
    DoExit();
    return true;
  }
  auto* ke = static_cast<QKeyEvent*>(e);
  // A disabled control raises no key events and leaves the event to Qt's default handling.
  if (!Enabled()) return base(e);
  WORD key = VirtualKeyFromQtKey(ke->key(), ke->modifiers() & Qt::KeypadModifier);
  const TShiftState shift = ShiftOf(ke->modifiers());
  TWinControl* form = GetParentForm(this);
  // The form sees each key first when it previews keys, unless the control is the form itself.
  const bool preview = form && form != this && form->PreviewsKeys();
  const bool press = e->type() == QEvent::KeyPress;
  if (key != 0) {
    // Any handler can set Key to 0 to swallow the key. The control's handler runs only if the form
    // left the key alone, and a swallowed key skips Qt's default handling.
    if (preview) press ? form->KeyDown(key, shift) : form->KeyUp(key, shift);
    if (key != 0) press ? KeyDown(key, shift) : KeyUp(key, shift);
    if (key == 0) {
      e->accept();
      return true;
    }
  }
  // KeyPress is raised only for single-character text with a code from 8 to 127.
  if (press && ke->text().size() == 1 && ke->text().at(0).unicode() < 128 && ke->text().at(0).unicode() >= 8) {
    char ch = static_cast<char>(ke->text().at(0).unicode());
    const char original = ch;
    if (preview) form->KeyPress(ch);
    if (ch != 0) KeyPress(ch);
    if (ch == 0) {
      e->accept();
      return true;
    }
    // When a handler replaced the character, for instance 'a' with 'A', a new key event carrying
    // the new text goes to the default handler, so an edit inserts the replacement.
    if (ch != original) {
      QKeyEvent changed(QEvent::KeyPress, ke->key(), ke->modifiers(), QString(QChar(ch)), ke->isAutoRepeat(),
                        static_cast<quint16>(ke->count()));
      base(&changed);
      e->accept();
      return true;
    }
  }
  base(e);
  e->accept();
  return true;
}

// ---------------------------------------------------------------------------

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner) { SetParentColor(true); }

// Paint draws on the control's canvas, which PaintThrough binds to the widget's painter for this
// one call.
void TGraphicControl::PaintWidget(TPaintTarget& target) {
  PaintThrough(canvas_, target, [this] { Paint(); });
}

namespace {
std::function<void()>& ExceptionHandler() {
  static std::function<void()> handler;
  return handler;
}
}  // namespace

void SetEventExceptionHandler(std::function<void()> handler) { ExceptionHandler() = std::move(handler); }

// Must be called while an exception is being handled. The registered handler runs with that
// exception still current. Anything the handler throws is caught below and written to stderr.
void HandleEventException() noexcept {
  // Called from the toolkit's side, which unwinds no exception safely: what
  // showing this one throws (the box needs memory too) is told and dropped.
  try {
    if (ExceptionHandler()) {
      ExceptionHandler()();
      return;
    }
    // Without a handler, this rethrows the current exception so the catches below can print its
    // message when it is a std::exception.
    throw;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Unhandled exception in an event handler: %s\n", e.what());
  } catch (...) {
    std::fputs("Unhandled exception in an event handler\n", stderr);
  }
}

// Returns the topmost ancestor when it is windowed, otherwise null. A windowed control with no
// parent is its own form.
TWinControl* GetParentForm(TControl* control) {
  TControl* c = control;
  while (c && c->Parent()) c = c->Parent();
  return c && c->IsWinControl() ? static_cast<TWinControl*>(c) : nullptr;
}
