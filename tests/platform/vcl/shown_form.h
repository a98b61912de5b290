// Forms and controls for the window tests: a borderless form on the screen
// and controls placed on it by name.
#pragma once

#include "support/Harness.h"
#include "vcl/Vcl.h"

namespace vcltest {

inline TForm* ShownForm(int w = 400, int h = 300, const String& name = "frmTest") {
  TForm* f;
  Application->CreateForm(f);
  f->SetName(name);
  f->SetBorderStyle(bsNone);
  f->SetBounds(100, 80, w, h);
  EXPECT_TRUE(ShowAndWait(f));
  return f;
}

// A control owned by the parent's form, named and placed on parent.
template <class T>
T* Place(TWinControl* parent, const String& name, TRect bounds) {
  auto* c = new T(GetParentForm(parent));
  c->SetName(name);
  c->SetBoundsRect(bounds);
  c->SetParent(parent);
  return c;
}

}  // namespace vcltest
