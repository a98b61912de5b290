// Where the editor's tool windows stand. Wherever the program itself puts
// one, the whole window lies on the screen's work area, so that every button
// of it can be reached on the smallest screen the editor runs on. Where it
// opens one (in the place of the panel it replaces, at the panel that opens
// a library, grown to its whole size again), the window also leaves the main
// window's buttons and the other tool windows uncovered where the screen has
// room for that. Where the user drags a window, or a window manager puts it,
// it stays, and the settings bring it back there.
#pragma once

#include <vector>

#include "vcl/Types.h"

class TForm;

namespace ryn::roomsmith {

// bounds moved by the least distance that puts them inside workArea (right
// and bottom exclusive), so a place that fits is kept. A window larger than
// the work area keeps its size and shows its caption bar at the work area's
// left or top edge. A resizable window is first made no larger than the work
// area.
TRect InsideWorkArea(const TRect& bounds, const TRect& workArea, bool resizable = false);

// What a tool window the program places keeps clear of: the main window's
// top area (empty while the main window is not shown) and the other tool
// windows showing.
struct KeptClear {
  TRect topArea;
  std::vector<TRect> windows;
};

// The place for a tool window that asks for bounds: inside the work area as
// InsideWorkArea puts it, then off the main window's top area and, after
// that, off the other tool windows, each as far as the work area has room
// for, at the least distance from that first place. So a place that covers
// nothing is kept; a window that cannot miss everything covers as little as
// it can of the top area first and of the other windows next.
TRect FreePlace(const TRect& bounds, const TRect& workArea, const KeptClear& clear);

// What form keeps clear of now: the top area of the application's main
// window while it shows, and every other tool window showing (the forms
// that stay on top, modal ones aside).
KeptClear ClearOf(const TForm& form);

// Gives form bounds kept in the settings, moved inside the work area of the
// monitor that shows most of them, a resizable one no larger than it. The
// windows come back where the user left them, also where they share a
// place: the two toolbars, shown one in each mode.
void PutBackToolWindow(TForm& form, const TRect& bounds, bool resizable = false);

// Gives form the place FreePlace finds for bounds on the work area of the
// monitor that shows most of them: where the program opens a window. A
// window that sizes itself to its contents (the texture library) is placed
// by the size it took.
void PlaceToolWindow(TForm& form, const TRect& bounds);

// Places form again where it stands after the program changed its size (a
// panel expanded again, or widened for what it shows) or gave it the place
// of another.
void KeepToolWindowInside(TForm& form);

}  // namespace ryn::roomsmith
