// What every stitcher window is built from: the skinned form, the handler
// binder, the placing helpers, the skin's pictures, and the one helper of
// their own they share.
#pragma once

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
