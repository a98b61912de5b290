// Where the editor's tool windows stand. Wherever the program itself puts
// one (from the settings, in the place of the panel it replaces, at the
// panel that opens a library, grown to its whole size again), the whole
// window lies on the screen's work area, so that every button of it can be
// reached on the smallest screen the editor runs on. Where the user drags a
// window, or a window manager puts it, it stays.
#pragma once

#include "vcl/Types.h"

class TForm;

namespace ryn::roomsmith {

// bounds moved by the least distance that puts them inside workArea (right
// and bottom exclusive), so a place that fits is kept. A window larger than
// the work area keeps its size and shows its caption bar at the work area's
// left or top edge. A resizable window is first made no larger than the work
// area.
TRect InsideWorkArea(const TRect& bounds, const TRect& workArea, bool resizable = false);

// Gives form bounds, moved inside the work area of the monitor that shows
// most of them. A window that sizes itself to its contents (the libraries)
// is placed by the size it took.
void PlaceToolWindow(TForm& form, const TRect& bounds, bool resizable = false);

// Moves form inside the work area after the program changed its size (a
// panel expanded again, or widened for what it shows).
void KeepToolWindowInside(TForm& form);

}  // namespace ryn::roomsmith
