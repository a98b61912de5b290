// What every stitcher window is built from: the skinned form, the handler
// binder, the placing helpers, the skin's pictures, and the few helpers of
// their own they share.
#pragma once

#include <cmath>

#include "controls/ImageButtonRyn.h"
#include "controls/SkinnedFormRyn.h"
#include "skins/Skins.h"
#include "vcl/Method.h"
#include "vcl/Place.h"
#include "vcl/StdCtrls.h"

// A label of a fixed size: its text wraps or is cut inside the box, which
// never follows the text. (A label sizes itself to its text until AutoSize
// is off, so the size has to come after.)
inline TLabel* MakeFixedLabel(TComponent* owner, TWinControl* parent, const String& name, int left, int top,
                              int width, int height) {
  auto* label = new TLabel(owner);
  label->SetName(name);
  label->SetAutoSize(false);
  return Place(label, parent, left, top, width, height);
}

// The frame of the current picture and the text of a control that cannot be
// used now, alike on every source window.
constexpr TColor kCurrentPictureBorder = static_cast<TColor>(4233727);
constexpr TColor kDisabledCaption = static_cast<TColor>(10521980);

// The small white caption under a button or over a picture, centred in its box.
inline TLabel* MakeButtonCaption(TComponent* owner, TWinControl* parent, const String& text, int left, int top,
                                 int width) {
  auto* label = MakeFixedLabel(owner, parent, "", left, top, width, 16);
  label->SetTransparent(true);
  label->SetCaption(text);
  label->SetAlignment(taCenter);
  label->Font()->SetName("Arial");
  label->Font()->SetHeight(-11);
  label->Font()->SetColor(clWhite);
  return label;
}

// Whole hundredths of a value kept in hundredths (a slider's position times
// 0.01, a lens cut to hundredths), cut toward zero. The nudge keeps such a
// value from losing one on its way back: 58 × 0.01 is 57.999... hundredths in
// binary.
inline int Hundredths(double value) { return static_cast<int>(std::trunc(value * 100 + (value < 0 ? -1e-7 : 1e-7))); }
