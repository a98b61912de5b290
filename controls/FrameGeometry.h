// What both window frames work out alike: the sizing cursor of a point on the
// frame, the rectangle an edge drag gives, the maximized bounds and the box on
// the desktop. The frames themselves stay separate controls.
#pragma once

#include "vcl/Controls.h"
#include "vcl/Types.h"

class TForm;

namespace frameryn {

// How far from the frame's border a point still grabs an edge.
constexpr int kSizingBand = 10;
// A box with this left is not on the screen.
constexpr int kNoBox = -1;

// The cursor for point (X, Y) of a W x H frame; fromLeft and fromTop say
// whether the left rather than the right edge, and the top rather than the
// bottom edge, would move.
TCursor SizingCursor(int W, int H, int X, int Y, bool& fromLeft, bool& fromTop);

// Moves the edges that cursor and the two flags name by (dX, dY). start and
// the result keep their right and bottom inclusive. False under any cursor
// that names no edge.
bool MovedEdges(const TRect& start, TCursor cursor, bool fromLeft, bool fromTop, int dX, int dY, TRect& out);

// The edges an edge drag moved kept on the work area (right and bottom
// exclusive), as a window manager keeps a window it resizes: an edge moved
// past the work area's edge stops at it, or where the window keeps its
// least size when the work area is smaller. start and moved keep their
// right and bottom inclusive.
TRect EdgesOnWorkArea(const TRect& start, const TRect& moved, const TRect& workArea, int minWidth, int minHeight);

// The work area, widened and heightened from its left and top edge to the
// least size where it is smaller (right and bottom exclusive).
TRect MaximizedBounds(const TRect& workArea, int minWidth, int minHeight);

// How much of a window placed from the settings must lie on the screen:
// enough to see it and to take its caption bar with the mouse.
constexpr int kKeptOnScreen = 48;

// Bounds kept from a session on another screen (a larger one, or one more
// to the side), brought back onto this work area: no larger than it, the
// caption bar's top not above it, and at least kept pixels of the window
// inside it across and down. Bounds already that far on it stay as they are.
TRect KeptOnScreen(const TRect& bounds, const TRect& workArea, int kept = kKeptOnScreen);

// Gives form the bounds kept in the settings, kept on the work area of the
// monitor that shows most of them.
void PlaceKeptOnScreen(TForm& form, const TRect& bounds);

// Erases the old box and draws the new one on the desktop; a box whose left is
// kNoBox is left out.
void DrawVirtualBox(const TRect& oldBox, const TRect& newBox);

}  // namespace frameryn
