// Drag and drop inside the program. Qt's own drag and drop speaks to other
// programs through the window system; a drag between two controls of one
// window needs none of that, so the drag here is our own: while it lasts, a
// filter on the application sees every mouse event, finds the control under
// the pointer and keeps the event from the controls.
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <cstdlib>
#include <memory>

#include "vcl/internal/QtControls.h"

namespace {

QPoint gLastMouse;
bool gMouseSeen = false;

// A control and its widget: the control is alive while its widget is and
// still names it.
struct ControlRef {
  TControl* control = nullptr;
  QPointer<QWidget> widget;

  ControlRef() = default;
  explicit ControlRef(TControl* c) : control(c), widget(c ? WidgetOf(c) : nullptr) {}
  TControl* get() const { return widget && ControlOfWidget(widget) == control ? control : nullptr; }
};

// The enabled control under a screen point, or null off the program's windows.
TControl* ControlAt(const QPoint& global) {
  for (QWidget* w = QApplication::widgetAt(global); w; w = w->parentWidget()) {
    TControl* c = ControlOfWidget(w);
    if (c && c->Enabled()) return c;
    if (w->isWindow()) break;
  }
  return nullptr;
}

TPoint ClientPoint(TControl* c, const QPoint& global) {
  const QPoint p = WidgetOf(c)->mapFromGlobal(global);
  return {p.x(), p.y()};
}

void Guarded(const std::function<void()>& f) {
  try {
    f();
  } catch (...) {
    HandleEventException();
  }
}

}  // namespace

// The drag in progress; a friend of TControl, whose drag handlers it calls.
class TDragSession final : public QObject {
 public:
  TDragSession(TControl* source, int threshold) : source_(source), threshold_(threshold), start_(gLastMouse) {}

  TControl* Source() const { return source_.get(); }
  bool Started() const { return started_; }

  static void Begin(TControl* source, bool immediate, int threshold);
  static TDragSession* Current() { return current_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    // Each mouse event passes the window first and then its widget; the
    // window keeps its own book of grabs and clicks, so act at the widget.
    if (!watched->isWidgetType()) return false;
    switch (e->type()) {
      case QEvent::MouseMove: {
        const QPoint global = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
        NoteMousePos(global);
        if (!started_) {
          const QPoint d = global - start_;
          if (std::max(std::abs(d.x()), std::abs(d.y())) < threshold_) return false;
          Guarded([this] { Start(); });
          return true;
        }
        Guarded([this, global] { MoveTo(global); });
        return true;
      }
      case QEvent::MouseButtonRelease: {
        if (!started_) {
          // Released before it moved far enough: no drag, an ordinary click.
          Finish(false);
          return false;
        }
        NoteMousePos(static_cast<QMouseEvent*>(e)->globalPosition().toPoint());
        Finish(true);
        return true;
      }
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
        return started_;
      case QEvent::KeyPress:
        if (started_ && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
          Finish(false);
          return true;
        }
        return started_;
      case QEvent::KeyRelease:
        return started_;
      default:
        return false;
    }
  }

 public:
  // Ends the session: a drop on an accepting target, or a cancel. The
  // session stops listening before any handler runs, so handlers may start
  // another; it is deleted later, as a handler of its own may be running.
  static void Finish(bool drop) {
    TDragSession* self = current_;
    if (!self) return;
    current_ = nullptr;
    self->deleteLater();
    qApp->removeEventFilter(self);
    if (self->cursorSet_) {
      QApplication::restoreOverrideCursor();
      self->cursorSet_ = false;
    }
    if (!self->started_) return;
    const QPoint at = gLastMouse;
    TControl* source = self->Source();
    TControl* target = self->target_.get();
    bool dropped = false;
    if (target && drop && self->accepted_) {
      dropped = true;
      const TPoint p = ClientPoint(target, at);
      Guarded([&] { target->DragDrop(source, p.X, p.Y); });
    } else if (target) {
      const TPoint p = ClientPoint(target, at);
      bool ignored = false;
      Guarded([&] { target->DragOver(source, p.X, p.Y, dsDragLeave, ignored); });
    }
    source = self->Source();
    if (!source) return;
    // A target that went away while taking the drop is not handed on.
    TControl* endOn = dropped ? self->target_.get() : nullptr;
    const TPoint p = ClientPoint(endOn ? endOn : source, at);
    Guarded([&] { source->DoEndDrag(endOn, p.X, p.Y); });
  }

 private:
  void Start() {
    started_ = true;
    MoveTo(gLastMouse);
  }

  // Every handler may end the drag; after each the session checks it is
  // still the current one.
  void MoveTo(const QPoint& global) {
    TControl* source = Source();
    if (!source) {
      // The dragged control is gone: nothing is left to drop.
      Finish(false);
      return;
    }
    TControl* now = ControlAt(global);
    TControl* before = target_.get();
    if (now != before) {
      target_ = ControlRef(now);
      accepted_ = false;
      if (before) {
        const TPoint p = ClientPoint(before, global);
        bool ignored = false;
        before->DragOver(source, p.X, p.Y, dsDragLeave, ignored);
        if (current_ != this) return;
      }
      if (now) {
        const TPoint p = ClientPoint(now, global);
        bool accept = false;
        now->DragOver(source, p.X, p.Y, dsDragEnter, accept);
        if (current_ != this) return;
        accepted_ = accept;
      }
    } else if (now) {
      const TPoint p = ClientPoint(now, global);
      bool accept = false;
      now->DragOver(source, p.X, p.Y, dsDragMove, accept);
      if (current_ != this) return;
      accepted_ = accept;
    }
    ShowCursor(accepted_ && target_.get() ? source->DragCursor() : crNoDrop);
  }

  void ShowCursor(TCursor cursor) {
    if (cursorSet_) {
      QApplication::changeOverrideCursor(CursorFor(cursor));
    } else {
      QApplication::setOverrideCursor(CursorFor(cursor));
      cursorSet_ = true;
    }
  }

  ControlRef source_;
  int threshold_;
  QPoint start_;
  bool started_ = false;
  ControlRef target_;
  bool accepted_ = false;
  bool cursorSet_ = false;
  static TDragSession* current_;
};

TDragSession* TDragSession::current_ = nullptr;

void TDragSession::Begin(TControl* source, bool immediate, int threshold) {
  if (current_) return;
  current_ = new TDragSession(source, threshold < 0 ? Mouse->DragThreshold() : threshold);
  qApp->installEventFilter(current_);
  if (immediate) Guarded([] { current_->Start(); });
}

void NoteMousePos(const QPoint& global) {
  gLastMouse = global;
  gMouseSeen = true;
}

TPoint TMouse::CursorPos() const {
  const QPoint p = gMouseSeen ? gLastMouse : QCursor::pos();
  return {p.x(), p.y()};
}

static TMouse gMouse;
TMouse* Mouse = &gMouse;

void TControl::BeginDrag(bool Immediate, int Threshold) {
  if (WidgetOf(this)) TDragSession::Begin(this, Immediate, Threshold);
}

void TControl::EndDrag(bool Drop) {
  if (Dragging()) TDragSession::Finish(Drop);
}

bool TControl::Dragging() const {
  return TDragSession::Current() && TDragSession::Current()->Source() == this;
}

void TControl::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
  Accept = false;
  if (!OnDragOver) return;
  Accept = true;
  OnDragOver(this, Source, X, Y, State, Accept);
}

void TControl::DragDrop(TObject* Source, int X, int Y) {
  if (OnDragDrop) OnDragDrop(this, Source, X, Y);
}

void TControl::DoEndDrag(TObject* Target, int X, int Y) {
  if (OnEndDrag) OnEndDrag(this, Target, X, Y);
}
