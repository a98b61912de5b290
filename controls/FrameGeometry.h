// What both window frames work out alike: the sizing cursor of a point on the
// frame, the rectangle an edge drag gives, the maximized bounds and the box on
// the desktop. The frames themselves stay separate controls.
#pragma once

#include <vector>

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

// The edges an edge drag moved, kept as a window manager keeps a window it
// resizes (right and bottom exclusive for desktop, inclusive for start and
// moved): an edge dragged outwards stops at the edge of the desktop's work
// area, and where the window would grow larger than that work area (or than
// its least size, where the work area is smaller); it never stops inwards of
// where it started, so an outward drag never shrinks the window, even one
// that already lies past the work area. An edge dragged inwards is the
// least size's to stop.
TRect EdgesOnWorkArea(const TRect& start, const TRect& moved, const TRect& desktop, int minWidth, int minHeight);

// How much of a window's caption bar a move keeps on the screen: enough
// to see the window and to take the caption with the mouse again.
constexpr int kKeptOnScreen = 48;

// The parts of a frame the user must still reach after a drag, measured
// from the window's edges: the caption one can take lies between
// captionLeft from the left edge and captionRight from the right edge (the
// sizing band and the header's boxes are no caption to take), the boxes
// take boxesWidth at the right of the captionHeight high caption bar, the
// size grip gripSize square in the bottom-right corner. All 0: the whole
// top of the window counts as its caption.
struct ReachableParts {
  int captionLeft = 0;
  int captionRight = 0;
  int captionHeight = 0;
  int boxesWidth = 0;
  int gripSize = 0;
};

// EdgesOnWorkArea on a desktop of several monitors: bounded by the box
// that holds their work areas, and beyond that, an edge drag does not carry
// the size grip or the header's boxes where no monitor shows them (below a
// lower monitor beside a taller one): the dragged edges stop at the nearest
// place where every part they move lies whole on one monitor's work area,
// as far as that keeps the least size and an outward drag from shrinking
// the window. Where no such place exists, the desktop's bound alone.
TRect EdgesOnMonitors(const TRect& start, const TRect& moved, const std::vector<TRect>& workAreas,
                      const ReachableParts& parts, int minWidth, int minHeight);

// Where a window whose caption was dragged to the bounds moved (right and
// bottom exclusive) comes to lie: where it was dragged, when its top is on
// one monitor's work area and at least kept pixels of the caption one can
// take (or all of it, where it is shorter) lie on it across, and kept
// pixels of the window down; otherwise the nearest place where they do.
// The window keeps its size. No work areas leave the place as it is.
TPoint CaptionKeptOnScreen(const TRect& moved, const std::vector<TRect>& workAreas, int kept = kKeptOnScreen,
                           const ReachableParts& parts = {});

// The bounds a restore gives the window back: the remembered ones, no
// larger than the work area of the monitor they land on (nor smaller than
// the least size) and moved wholly into it, as far as the least size lets
// them. Remembered bounds that fit stay as they are.
TRect RestoredBounds(const TRect& remembered, const TRect& workArea, int minWidth, int minHeight);

// The work area, widened and heightened from its left and top edge to the
// least size where it is smaller (right and bottom exclusive).
TRect MaximizedBounds(const TRect& workArea, int minWidth, int minHeight);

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
