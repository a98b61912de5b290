// Where the editor's tool windows stand. Wherever the program itself puts
// one, the whole window lies on the screen's work area, so that every button
// of it can be reached on the smallest screen the editor runs on. Where it
// opens one (shown with its mode, in the place of the panel it replaces, at
// the panel that opens a library), the window also leaves the main window's
// buttons, wherever the main window stands, and the other tool windows
// uncovered where the screen has room for that. Where the user drags a
// window, or a window manager puts it, it stays: grown, narrowed, hidden and
// shown again, it moves only as far as keeps it whole on the work area, and
// a panel shown in another's stead comes back there. A window the program
// placed may give way to one it opens next. The settings bring a window
// back where it was last; that place is the program's again. When the room
// on the monitors changes (a desktop panel comes or goes, and the main
// window that fills its monitor with it), every window is kept inside
// again, those the program placed clear of the main window's buttons.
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
// InsideWorkArea puts it, then off the main window's top area and the other
// tool windows as far as the work area has room for, at the least distance
// from that first place. So a place that covers nothing is kept; a window
// that cannot miss everything covers as little as it can of them all (what
// lies under two of them counted once), and of that as little of the top
// area as it can.
TRect FreePlace(const TRect& bounds, const TRect& workArea, const KeptClear& clear);

// The place FreePlace finds for a tool window, when the tool windows the
// program placed (movable) may give way to it: one of them moves aside,
// where FreePlace finds it a place beside this window, when that leaves less
// covered between them all, as FreePlace weighs it, than this window alone
// would leave. So two windows the
// program opens together share a screen with room for both.
struct RoomMade {
  TRect placed;
  std::vector<TRect> movable;
};
RoomMade PlaceMakingRoom(const TRect& bounds, const TRect& workArea, const KeptClear& clear,
                         const std::vector<TRect>& movable);

// What form keeps clear of now: the top area of the application's main
// window while it shows, and every other tool window showing (the forms
// that stay on top, modal ones aside).
KeptClear ClearOf(const TForm& form);

// Gives form bounds kept in the settings, moved inside the work area of the
// monitor that shows most of them, a resizable one no larger than it; where
// the main window stands on another monitor (it opens on the primary one),
// at the same place on the main window's. The
// windows come back where the user left them, also where they share a
// place: the two toolbars, shown one in each mode. When the window shows, it
// is placed as one the program opens.
void PutBackToolWindow(TForm& form, const TRect& bounds, bool resizable = false);

// Gives form the place PlaceMakingRoom finds for bounds on the work area of
// the monitor that shows most of them (the main window's, as for
// PutBackToolWindow), among the other tool windows
// showing, those the user placed staying where they are: where the program
// opens a window. A window that sizes itself to its contents (the texture
// library) is placed by the size it took.
void PlaceToolWindow(TForm& form, const TRect& bounds);

// Shows form in the place of old, the panel it takes turns with: where the
// user last put form, when the whole of it lies on the work area there, and
// otherwise as PlaceToolWindow places it from old's top-left corner. So a
// panel the user placed comes back to its place however often the panels
// take turns.
void PlaceInPlaceOf(TForm& form, const TForm& old);

// Places form again where it stands, as it is shown, or after the program
// changed its size (a panel expanded again, or widened for what it shows): a
// place the user gave it is kept, moved only as far as brings the whole
// window onto the work area; a place the program gave it is found again as
// PlaceToolWindow finds one, since the main window or the other tool windows
// may have moved meanwhile.
void KeepToolWindowInside(TForm& form);

// Whether form stands where the user (or a window manager) put it: away from
// the last place the program gave it, or back at the user's place.
bool StandsWhereTheUserPutIt(const TForm& form);

}  // namespace ryn::roomsmith
