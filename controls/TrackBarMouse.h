// A track bar whose mouse events window code hooks: the sliders of the source
// windows act when the mouse button is released on them.
#pragma once

// Every control of this class library raises its mouse events, so the class
// adds nothing to the track bar; it exists so that window code can name it.
// It comes with the track bar of the class library.
#if __has_include("Bars.h")
#include "Bars.h"

#define RYN_HAVE_TRACKBARMOUSE 1

class TTrackBarMouse : public TTrackBar {
 public:
  explicit TTrackBarMouse(TComponent* AOwner) : TTrackBar(AOwner) {}
};
#endif
