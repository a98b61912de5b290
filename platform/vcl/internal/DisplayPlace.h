// What only the X display can tell: where it shows a top-level window, and
// the room the desktop's panels leave on each monitor.
//
// Where the display itself shows a top-level window. The toolkit's record
// of a window's place comes from the window system's reports, and under a
// window manager a report can name a place the window never had: one made
// while the manager was still framing the window it maps, which names the
// corner of a frame not yet placed (0,0). Only the display can tell.
#pragma once

#include <QPoint>
#include <functional>

#include "vcl/MonitorAreas.h"

class QWindow;

struct TDisplayPlace {
  // The platform can ask its display (an X display); otherwise the
  // toolkit's record is all there is.
  bool known = false;
  // The display shows the window: mapped, its frame (if any) too.
  bool shown = false;
  // Where the window's top-left corner lies on the screen while shown.
  QPoint at;
};

// Each call waits for the display's answers: round trips that a remote
// display makes slow.
TDisplayPlace DisplayPlaceOf(const QWindow* window);
// How many times DisplayPlaceOf asked a display, for tests that count the
// round trips.
int DisplayPlaceQueries();

// What the display tells of the room on its monitors (vcl/MonitorAreas.h):
// the struts of the panels it shows, the work areas a desktop publishes
// monitor by monitor, the screen's one work area. False where the platform
// has no X display to ask. Round trips on a connection of the class
// library's own, made on the first call.
bool ReadDesktopReport(monitorareas::TDesktopReport& report);
// Calls changed on the window thread soon after anything the report tells
// may have changed: a panel shown, hidden or given another strut, the
// desktop's work areas told anew. Watching starts with the first call; a
// later call replaces the action.
void WatchDesktopReport(std::function<void()> changed);
