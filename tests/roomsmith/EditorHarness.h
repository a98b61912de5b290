// The window harness as the editor's tests use it, and the small pictures
// they build controls from.
#pragma once

#include <memory>

#include "support/Harness.h"
#include "vcl/Vcl.h"

namespace rtest {

// A bitmap of one colour.
inline std::unique_ptr<TBitmap> Solid(int width, int height, TColor colour) {
  auto b = std::make_unique<TBitmap>(width, height, pf24bit);
  b->Canvas()->Brush()->SetColor(colour);
  b->Canvas()->FillRect(Bounds(0, 0, width, height));
  return b;
}

// A borderless form owned by the application, not yet shown.
inline TForm* NewForm(const String& name, TRect bounds) {
  auto* f = new TForm(Application);
  f->SetName(name);
  f->SetBorderStyle(bsNone);
  f->SetBoundsRect(bounds);
  return f;
}

}  // namespace rtest
