// Small pictures and windows the control tests share.
#pragma once

#include <memory>
#include <vector>

#include "support/Harness.h"
#include "vcl/Vcl.h"

namespace ctest {

// A strip of parts side by side, each one colour, then `extra` columns of
// magenta that no part may show.
inline std::unique_ptr<TBitmap> ColourStrip(const std::vector<TColor>& parts, int partWidth, int height, int extra = 0) {
  auto strip = std::make_unique<TBitmap>(static_cast<int>(parts.size()) * partWidth + extra, height, pf24bit);
  TCanvas* c = strip->Canvas();
  for (size_t k = 0; k < parts.size(); ++k) {
    c->Brush()->SetColor(parts[k]);
    c->FillRect(Bounds(static_cast<int>(k) * partWidth, 0, partWidth, height));
  }
  c->Brush()->SetColor(clFuchsia);
  c->FillRect(Bounds(static_cast<int>(parts.size()) * partWidth, 0, extra, height));
  return strip;
}

// A borderless form owned by the application, not yet shown; the caller
// builds its controls, then calls AfterConstruction and shows it.
inline TForm* NewForm(const String& name, TRect bounds) {
  auto* f = new TForm(Application);
  f->SetName(name);
  f->SetBorderStyle(bsNone);
  f->SetBoundsRect(bounds);
  return f;
}

}  // namespace ctest

#include <QApplication>
#include <QWidget>

namespace ctest {

// The input-transparent top-level overlays on the desktop (the focus
// rectangles the frames draw), as screen rectangles.
inline std::vector<TRect> DesktopBoxes() {
  std::vector<TRect> out;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && (w->windowFlags() & Qt::WindowTransparentForInput)) {
      const QRect g = w->geometry();
      out.push_back(Bounds(g.x(), g.y(), g.width(), g.height()));
    }
  }
  return out;
}

}  // namespace ctest
