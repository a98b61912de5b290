// Short forms for building windows in code: put a control on its parent with
// its bounds, or make a named control there, in one line.
//   Place(LabelTitle, PanelClient, 16, 12, 200, 20);
//   ButtonNext = Make<TImageButtonRyn>(this, PanelClient, "ButtonNext", 520, 400, 90, 30);
#pragma once

#include "vcl/Controls.h"

// Sets the parent first, so that alignment and anchoring see the final bounds.
template <class T>
T* Place(T* control, TWinControl* parent, int left, int top, int width, int height) {
  control->SetParent(parent);
  control->SetBounds(left, top, width, height);
  return control;
}

template <class T>
T* Place(T* control, TWinControl* parent, const TRect& bounds) {
  return Place(control, parent, bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
}

// An aligned control: its bounds follow the parent; a positive size is its
// height for alTop and alBottom and its width for alLeft and alRight.
template <class T>
T* Place(T* control, TWinControl* parent, TAlign align, int size = 0) {
  control->SetParent(parent);
  if (size > 0 && (align == alTop || align == alBottom)) control->SetHeight(size);
  if (size > 0 && (align == alLeft || align == alRight)) control->SetWidth(size);
  control->SetAlign(align);
  return control;
}

// A new control owned by owner, named and placed.
template <class T>
T* Make(TComponent* owner, TWinControl* parent, const String& name, int left, int top, int width, int height) {
  auto* control = new T(owner);
  control->SetName(name);
  return Place(control, parent, left, top, width, height);
}
