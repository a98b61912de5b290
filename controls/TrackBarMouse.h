// A track bar whose mouse events window code hooks: the sliders of the source
// windows act when the mouse button is released on them.
#pragma once

#include "vcl/Bars.h"

// Every control of this class library raises its mouse events, so the class
// adds nothing to the track bar; it exists so that window code can name it.
class TTrackBarMouse : public TTrackBar {
 public:
  explicit TTrackBarMouse(TComponent* AOwner) : TTrackBar(AOwner) {}
};
