// Where the display itself shows a top-level window. The toolkit's record
// of a window's place comes from the window system's reports, and under a
// window manager a report can name a place the window never had: one made
// while the manager was still framing the window it maps, which names the
// corner of a frame not yet placed (0,0). Only the display can tell.
#pragma once

#include <QPoint>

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
