// The monitors of a desktop and the room its panels leave on each, worked
// out as a window manager works them out, from what the display tells:
// plain arithmetic, which TScreen (vcl/Forms.h) feeds with what it asks the
// display for.
//
// An X desktop of several monitors tells one work area for the whole screen
// (_NET_WORKAREA), which cannot say that a panel lies on one monitor only:
// each panel's own reservation (its strut) or a list of work areas, one per
// monitor, that some desktops publish, can.
#pragma once

#include <optional>
#include <vector>

#include "vcl/Types.h"

namespace monitorareas {

// The room a panel keeps for itself along the edges of the X screen (not of
// a monitor): how deep a band it reserves from each edge, and the first and
// last pixel of the edge that the band runs along.
struct TStrut {
  int left = 0, right = 0, top = 0, bottom = 0;
  int leftFromY = 0, leftToY = 0, rightFromY = 0, rightToY = 0;
  int topFromX = 0, topToX = 0, bottomFromX = 0, bottomToX = 0;
  friend bool operator==(const TStrut&, const TStrut&) = default;
};

// A strut from the values of a panel's window: twelve of the partial form
// (the bands, then their spans, in that order), or four of the old form,
// whose bands run along the whole edge of a screen of that size. Nothing
// for any other count or for a negative value; a band whose span ends
// before it starts keeps nothing.
std::optional<TStrut> StrutOf(const std::vector<long>& values, TSize screen);

// What the display tells of the room on its monitors.
struct TDesktopReport {
  // The X screen, whose edges the struts count from.
  TSize screen;
  // The struts of the panels it shows.
  std::vector<TStrut> struts;
  // Work areas the desktop publishes monitor by monitor, in any order.
  std::vector<TRect> published;
  // The one work area of the whole screen, where the desktop tells one.
  std::optional<TRect> workArea;
};

// The work area of each monitor (right and bottom exclusive, in the order
// given): the one the desktop publishes for it, where it publishes one for
// every monitor; otherwise the monitor less the bands of the struts that
// reach into it; where no panel tells its strut, the monitor within the
// screen's one work area. A band that would take a whole monitor does not
// run along that monitor's edge and leaves it be, and so does a work area
// that misses a monitor.
std::vector<TRect> MonitorWorkAreas(const std::vector<TRect>& monitors, const TDesktopReport& report);

// Where a window with bounds on the work area from stands on the work area
// to: as far from its top-left corner, as far as it fits, and no larger
// than it. A window that covers from covers to: the program's places are
// made for a monitor, whichever that is.
TRect MovedOntoWorkArea(const TRect& bounds, const TRect& from, const TRect& to);

// Which of the monitors shows most of bounds, or lies nearest where none
// shows any of it; -1 without monitors. An empty bounds counts as its corner.
int MonitorIndexFor(const std::vector<TRect>& monitors, const TRect& bounds);

// Bounds brought wholly onto area where they fit, no larger than it.
TRect WhollyOn(const TRect& bounds, const TRect& area);

}  // namespace monitorareas
