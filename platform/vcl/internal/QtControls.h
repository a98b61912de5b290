// The toolkit's side of controls: the widget each control owns, which hands
// its events and painting to the control, and the conversions of keys,
// cursors and filters. Used inside the class library and by the test harness.
#pragma once

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QEventLoop>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <utility>

#include "vcl/Controls.h"
#include "vcl/internal/QtGraphics.h"

// The toolkit's application object of every program on the class library
// (and of its window tests). The toolkit's widget code is built without
// exception handling: an exception that passed through it would skip its
// clean-up (painters, grabs, nested loops left registered on the stack) and
// leave its state to corrupt the heap later. So each place where the
// toolkit calls our code catches there (the widgets' events and painting,
// GuardedSlot, timers); what still reaches an event's delivery is caught
// here, the last place before the event loop, and shown as an escaped
// exception.
class TToolkitApplication : public QApplication {
 public:
  TToolkitApplication(int& argc, char** argv) : QApplication(argc, argv) {}
  bool notify(QObject* receiver, QEvent* event) override;
};

// How many exceptions the application object caught so far: each passed
// through toolkit code on its way, which no place of ours should let happen.
int ExceptionsCaughtAtDelivery();

// A slot for a toolkit signal: whatever f throws is shown as an escaped
// exception before control goes back into the toolkit that emitted it.
template <class F>
auto GuardedSlot(F f) {
  // Callable with as many of the signal's arguments as f takes, so that the
  // toolkit's connect finds that count.
  return [f = std::move(f)](auto&&... args) mutable
         -> decltype(std::declval<F&>()(std::forward<decltype(args)>(args)...), void()) {
    try {
      f(std::forward<decltype(args)>(args)...);
    } catch (...) {
      HandleEventException();
    }
  };
}

// What a control's constructor receives from a subclass that wraps a native control.
struct TNativeWidget {
  TNativeWidget(QWidget* w) : widget(w) {}  // NOLINT: made from MakeWidget's result
  QWidget* widget;
};

struct TControl::WidgetRef {
  QPointer<QWidget> widget;
};

// One event of a control's widget, and the widget's own handling of it.
struct TWidgetEvent {
  QEvent* event;
  const std::function<bool(QEvent*)>& base;
  bool CallBase() const { return base(event); }
};

struct TEventLoop : QEventLoop {
  using QEventLoop::QEventLoop;
};

struct TNativeTimer : QTimer {
  using QTimer::QTimer;
};

// A mouse or key event a control hears leaves its time stamp for
// GetMessageTime; other events leave it as it was.
void NoteInputTime(const QEvent* e);

struct WidgetLink {
  virtual ~WidgetLink() = default;
  TControl* control = nullptr;
};

template <class Base>
class VclWidget : public Base, public WidgetLink {
 public:
  using Base::Base;

 protected:
  bool event(QEvent* e) override {
    if (!control) return Base::event(e);
    NoteInputTime(e);
    try {
      const std::function<bool(QEvent*)> base = [this](QEvent* ev) { return Base::event(ev); };
      TWidgetEvent we{e, base};
      return VclAccess::HandleEvent(control, we);
    } catch (...) {
      HandleEventException();
      return true;
    }
  }
  void paintEvent(QPaintEvent* e) override {
    if (control && VclAccess::PaintsItself(control)) {
      QPainter p(this);
      TPaintTarget target{p, this->width(), this->height()};
      try {
        VclAccess::Paint(control, target);
      } catch (...) {
        HandleEventException();
      }
    } else {
      Base::paintEvent(e);
    }
  }
};

template <class Base, class... Args>
QWidget* MakeWidget(Args&&... args) {
  return new VclWidget<Base>(std::forward<Args>(args)...);
}

inline QWidget* WidgetOf(const TControl* control) { return control ? VclAccess::Widget(control) : nullptr; }

// Each mouse event a control hears leaves its screen position here: a drag
// starts from it, whatever the window system reports as the pointer.
void NoteMousePos(const QPoint& global);

inline TControl* ControlOfWidget(QWidget* w) {
  auto* link = dynamic_cast<WidgetLink*>(w);
  return link ? link->control : nullptr;
}

// Qt key code (with keypad flag) to virtual key, 0 for keys without one; and back.
WORD VirtualKeyFromQtKey(int qtKey, bool keypad = false);
int QtKeyFromVirtualKey(WORD key);

// The Qt cursor for a cursor number, custom ones (Screen->SetCursors) included.
QCursor CursorFor(TCursor cursor);
void RegisterCustomCursor(TCursor index, const QCursor& cursor);

// The VCL filter "Text|*.a;*.b|..." as a Qt filter list "Text (*.a *.b);;...":
// every entry keeps its own text whole and gets its patterns in a last pair
// of parentheses, which the toolkit reads and, with HideNameFilterDetails,
// does not show.
String QtFilterFromVclFilter(const String& filter);

class QFileDialog;
class TOpenDialog;
// The toolkit's file dialog as the VCL dialog asks for it (filters, the
// chosen filter, folder, file name, mode), not yet shown; the caller owns it.
QFileDialog* NewQtFileDialog(QWidget* parent, const TOpenDialog& dialog);

// The toolkit's own message box, which the default dialog services show.
int ShowNativeMessageBox(const String& text, const String& caption, int flags);
class QMessageBox;
// Makes the box wide enough to show its whole title in the title bar.
void FitMessageBoxTitle(QMessageBox& box);
