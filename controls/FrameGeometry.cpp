/*
 * Rectangle arithmetic for the two custom window frames; only PlaceKeptOnScreen and DrawVirtualBox
 * reach the screen. An edge drag runs from SizingCursor, which turns a point into a cursor and
 * edge flags, through MovedEdges, which shifts the named edges by the mouse's delta, to
 * EdgesOnWorkArea, which bounds outward edges on one desktop box, and EdgesOnMonitors, which also
 * keeps the grip and header boxes on a monitor. Drag rectangles keep right and bottom inclusive
 * while work areas and placed bounds keep them exclusive, hence the plus or minus one where they
 * meet.
 */
#include "controls/FrameGeometry.h"

#include <algorithm>
#include <cstdlib>

#include "vcl/Forms.h"

namespace frameryn {

// Left beats right when the frame is narrower than two bands, and top beats bottom; e.g. in a 200
// x 100 frame, (5, 95) lies in the bottom band (95 > 90), giving crSizeNESW with fromLeft set and
// fromTop clear.
TCursor SizingCursor(int W, int H, int X, int Y, bool& fromLeft, bool& fromTop) {
  fromLeft = false;
  fromTop = false;
  const bool top = Y < kSizingBand;
  const bool bottom = Y > H - kSizingBand;
  if (X < kSizingBand) {
    fromLeft = true;
    if (top) {
      fromTop = true;
      return crSizeNWSE;
    }
    return bottom ? crSizeNESW : crSizeWE;
  }
  if (X > W - kSizingBand) {
    if (top) {
      fromTop = true;
      return crSizeNESW;
    }
    return bottom ? crSizeNWSE : crSizeWE;
  }
  if (top) {
    fromTop = true;
    return crSizeNS;
  }
  return bottom ? crSizeNS : crDefault;
}

// For the diagonals only fromTop picks the corner, which matches SizingCursor, where a top-left
// hit is always crSizeNWSE and a top-right hit crSizeNESW.
bool MovedEdges(const TRect& start, TCursor cursor, bool fromLeft, bool fromTop, int dX, int dY, TRect& out) {
  out = start;
  switch (cursor) {
    case crSizeWE:
      (fromLeft ? out.Left : out.Right) += dX;
      return true;
    case crSizeNS:
      (fromTop ? out.Top : out.Bottom) += dY;
      return true;
    case crSizeNWSE:
      if (fromTop) {
        out.Top += dY;
        out.Left += dX;
      } else {
        out.Bottom += dY;
        out.Right += dX;
      }
      return true;
    case crSizeNESW:
      if (fromTop) {
        out.Top += dY;
        out.Right += dX;
      } else {
        out.Bottom += dY;
        out.Left += dX;
      }
      return true;
    default:
      return false;
  }
}

TRect EdgesOnWorkArea(const TRect& start, const TRect& moved, const TRect& desktop, int minWidth, int minHeight) {
  TRect out = moved;
  const int widest = std::max(desktop.Width(), minWidth);
  const int tallest = std::max(desktop.Height(), minHeight);
  // Each bound is the nearer of the desktop's edge and the largest size, but
  // never one inwards of the edge's start.
  if (out.Left < start.Left)
    out.Left = std::max(out.Left, std::min(start.Left, std::max(desktop.Left, out.Right - widest + 1)));
  // E.g. desktop 0..1920, start.Right 1800, moved.Right 2000, Left 100: min(1919, 2019) is 1919,
  // so the edge stops on the last pixel; had start.Right been 1950, max keeps 1950 and the window
  // neither grows nor shrinks.
  if (out.Right > start.Right)
    out.Right = std::min(out.Right, std::max(start.Right, std::min(desktop.Right - 1, out.Left + widest - 1)));
  if (out.Top < start.Top)
    out.Top = std::max(out.Top, std::min(start.Top, std::max(desktop.Top, out.Bottom - tallest + 1)));
  if (out.Bottom > start.Bottom)
    out.Bottom = std::min(out.Bottom, std::max(start.Bottom, std::min(desktop.Bottom - 1, out.Top + tallest - 1)));
  return out;
}

namespace {

// Whether r (right and bottom inclusive) lies whole on one of the work
// areas (right and bottom exclusive).
bool OnAMonitor(const TRect& r, const std::vector<TRect>& workAreas) {
  for (const TRect& a : workAreas)
    if (r.Left >= a.Left && r.Top >= a.Top && r.Right < a.Right && r.Bottom < a.Bottom) return true;
  return false;
}

// The grip and the boxes of a window with edges r (inclusive).
TRect GripOf(const TRect& r, const ReachableParts& parts) {
  return TRect(r.Right - parts.gripSize + 1, r.Bottom - parts.gripSize + 1, r.Right, r.Bottom);
}
TRect BoxesOf(const TRect& r, const ReachableParts& parts) {
  return TRect(r.Right - parts.boxesWidth + 1, r.Top, r.Right, r.Top + parts.captionHeight - 1);
}

}  // namespace

TRect EdgesOnMonitors(const TRect& start, const TRect& moved, const std::vector<TRect>& workAreas,
                      const ReachableParts& parts, int minWidth, int minHeight) {
  TRect desktop;
  // The desktop box is the union of the non-empty work areas; it may cover gaps that no monitor
  // shows.
  for (const TRect& a : workAreas) {
    if (a.IsEmpty()) continue;
    desktop = desktop.IsEmpty() ? a
                                : TRect(std::min(desktop.Left, a.Left), std::min(desktop.Top, a.Top),
                                        std::max(desktop.Right, a.Right), std::max(desktop.Bottom, a.Bottom));
  }
  // With no non-empty work area there is nothing to bound against, so the drag passes unchanged.
  if (desktop.IsEmpty()) return moved;
  const TRect bounded = EdgesOnWorkArea(start, moved, desktop, minWidth, minHeight);
  // Left is not compared, because neither the grip nor the boxes are measured from the left edge.
  const bool right = bounded.Right != start.Right, bottom = bounded.Bottom != start.Bottom,
             top = bounded.Top != start.Top;
  const bool gripMoves = parts.gripSize > 0 && (right || bottom);
  const bool boxesMove = parts.boxesWidth > 0 && parts.captionHeight > 0 && (right || top);
  const auto reachable = [&](const TRect& r) {
    return (!gripMoves || OnAMonitor(GripOf(r, parts), workAreas)) &&
           (!boxesMove || OnAMonitor(BoxesOf(r, parts), workAreas));
  };
  // The common case: every part the drag moves already lies whole on one monitor.
  if (reachable(bounded)) return bounded;
  // Each monitor offers the place where the moved edges bring the parts
  // they carry onto it; the nearest of those that works wins.
  TRect best = bounded;
  long long bestDistance = -1;
  for (const TRect& a : workAreas) {
    if (a.IsEmpty()) continue;
    TRect r = bounded;
    // An edge dragged outwards never ends inwards of its start.
    const auto keep = [](int value, int lo, int hi, int was, int to, bool outwardsIsMore) {
      // Raising hi to lo keeps std::clamp's bounds ordered on a monitor smaller than the part.
      int v = std::clamp(value, lo, std::max(lo, hi));
      if (outwardsIsMore && to > was) v = std::max(v, was);
      if (!outwardsIsMore && to < was) v = std::min(v, was);
      return v;
    };
    if (right)
      r.Right = keep(r.Right, a.Left + std::max(parts.gripSize, parts.boxesWidth) - 1, a.Right - 1, start.Right,
                     moved.Right, true);
    if (bottom) r.Bottom = keep(r.Bottom, a.Top + parts.gripSize - 1, a.Bottom - 1, start.Bottom, moved.Bottom, true);
    if (top) r.Top = keep(r.Top, a.Top, a.Bottom - parts.captionHeight, start.Top, moved.Top, false);
    // Width() is one short of the pixel count for inclusive edges, hence the plus one; a result
    // smaller than start but still at least the least size is allowed.
    if (r.Width() + 1 < minWidth && r.Width() < start.Width()) continue;
    if (r.Height() + 1 < minHeight && r.Height() < start.Height()) continue;
    // Clamping each edge alone does not put the grip and the boxes on the same monitor, so each
    // candidate is tested whole.
    if (!reachable(r)) continue;
    const long long distance = std::abs(r.Left - bounded.Left) + std::abs(r.Right - bounded.Right) +
                               std::abs(r.Top - bounded.Top) + std::abs(r.Bottom - bounded.Bottom);
    // Strict less keeps the earlier monitor on a tie; with no candidate the desktop bound alone is
    // returned.
    if (bestDistance < 0 || distance < bestDistance) {
      best = r;
      bestDistance = distance;
    }
  }
  return best;
}

TPoint CaptionKeptOnScreen(const TRect& moved, const std::vector<TRect>& workAreas, int kept,
                           const ReachableParts& parts) {
  TPoint best = moved.TopLeft();
  long long bestDistance = -1;
  // The caption one can take, from the window's left edge.
  const int grabFrom = std::min(parts.captionLeft, moved.Width());
  const int grabTo = std::max(grabFrom, moved.Width() - parts.captionRight);
  for (const TRect& area : workAreas) {
    if (area.IsEmpty()) continue;
    const int across = std::min({kept, grabTo - grabFrom, area.Width()});
    const int down = std::min({kept, moved.Height(), area.Height()});
    // The outer max applies last, so where both bounds cannot hold, the take-able span reaches
    // into the area from the left; e.g. area 0..1920, across 48, span 10..680, moved.Left 1900
    // gives min(1900, 1862), hence left 1862, and 48 pixels stay visible.
    const TPoint p{std::max(area.Left + across - grabTo, std::min(moved.Left, area.Right - across - grabFrom)),
                   std::max(area.Top, std::min(moved.Top, area.Bottom - down))};
    const long long dx = p.X - moved.Left, dy = p.Y - moved.Top;
    // A window already placed well gives distance 0 on its monitor and stays; ties keep the
    // earlier area.
    const long long distance = dx * dx + dy * dy;
    if (bestDistance < 0 || distance < bestDistance) {
      best = p;
      bestDistance = distance;
    }
  }
  return best;
}

TRect RestoredBounds(const TRect& remembered, const TRect& workArea, int minWidth, int minHeight) {
  const int width = std::max(std::min(remembered.Width(), workArea.Width()), minWidth);
  const int height = std::max(std::min(remembered.Height(), workArea.Height()), minHeight);
  // Where the least size is larger than the work area, it lies from the
  // work area's left and top, as a maximized window does.
  const int left = std::max(workArea.Left, std::min(remembered.Left, workArea.Right - width));
  const int top = std::max(workArea.Top, std::min(remembered.Top, workArea.Bottom - height));
  return Bounds(left, top, width, height);
}

TRect MaximizedBounds(const TRect& workArea, int minWidth, int minHeight) {
  TRect r = workArea;
  // Growing from the left and top edges lets an oversize window spill past the right and bottom
  // only.
  if (r.Width() < minWidth) r.Right = r.Left + minWidth;
  if (r.Height() < minHeight) r.Bottom = r.Top + minHeight;
  return r;
}

TRect KeptOnScreen(const TRect& bounds, const TRect& workArea, int kept) {
  // Capping the size first keeps each clamp's lower bound at or below its upper one; e.g. area
  // 0..1920, width 800, kept 48 lets left range over -752..1872.
  const int width = std::min(bounds.Width(), workArea.Width());
  const int height = std::min(bounds.Height(), workArea.Height());
  const int visibleAcross = std::min(kept, width), visibleDown = std::min(kept, height);
  const int left = std::clamp(bounds.Left, workArea.Left - (width - visibleAcross), workArea.Right - visibleAcross);
  const int top = std::clamp(bounds.Top, workArea.Top, workArea.Bottom - visibleDown);
  return Bounds(left, top, width, height);
}

void PlaceKeptOnScreen(TForm& form, const TRect& bounds) {
  // Uses the default kept of kKeptOnScreen.
  form.SetBoundsRect(KeptOnScreen(bounds, Screen->WorkAreaRectFor(bounds)));
}

void DrawVirtualBox(const TRect& oldBox, const TRect& newBox) {
  // The desktop's focus rectangle inverts, so drawing the old one again erases it.
  if (oldBox.Left != kNoBox) Screen->DrawFocusRect(oldBox);
  // Callers must pass the box they drew last as oldBox, or its inverted outline stays on the
  // desktop.
  if (newBox.Left != kNoBox) Screen->DrawFocusRect(newBox);
}

}  // namespace frameryn
