// The Qt side of a control: a widget of any Qt class that hands its events and
// painting to the control that owns it. Used inside the layer only.
#pragma once

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include "Controls.h"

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
    try {
      return control->HandleWidgetEvent(e, [this](QEvent* ev) { return Base::event(ev); });
    } catch (...) {
      HandleEventException();
      return true;
    }
  }
  void paintEvent(QPaintEvent* e) override {
    if (control && control->PaintsItself()) {
      QPainter p(this);
      try {
        control->PaintWidget(p);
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

// Each mouse event a control hears leaves its screen position here: a drag
// starts from it, whatever the window system reports as the pointer.
void NoteMousePos(const QPoint& global);

inline TControl* ControlOfWidget(QWidget* w) {
  auto* link = dynamic_cast<WidgetLink*>(w);
  return link ? link->control : nullptr;
}
