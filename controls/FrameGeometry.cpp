#include "controls/FrameGeometry.h"

#include <algorithm>

#include "vcl/Forms.h"

namespace frameryn {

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
  if (out.Right > start.Right)
    out.Right = std::min(out.Right, std::max(start.Right, std::min(desktop.Right - 1, out.Left + widest - 1)));
  if (out.Top < start.Top)
    out.Top = std::max(out.Top, std::min(start.Top, std::max(desktop.Top, out.Bottom - tallest + 1)));
  if (out.Bottom > start.Bottom)
    out.Bottom = std::min(out.Bottom, std::max(start.Bottom, std::min(desktop.Bottom - 1, out.Top + tallest - 1)));
  return out;
}

TPoint CaptionKeptOnScreen(const TRect& moved, const std::vector<TRect>& workAreas, int kept) {
  TPoint best = moved.TopLeft();
  long long bestDistance = -1;
  for (const TRect& area : workAreas) {
    if (area.IsEmpty()) continue;
    const int across = std::min({kept, moved.Width(), area.Width()});
    const int down = std::min({kept, moved.Height(), area.Height()});
    const TPoint p{std::max(area.Left - (moved.Width() - across), std::min(moved.Left, area.Right - across)),
                   std::max(area.Top, std::min(moved.Top, area.Bottom - down))};
    const long long dx = p.X - moved.Left, dy = p.Y - moved.Top;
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
  if (r.Width() < minWidth) r.Right = r.Left + minWidth;
  if (r.Height() < minHeight) r.Bottom = r.Top + minHeight;
  return r;
}

TRect KeptOnScreen(const TRect& bounds, const TRect& workArea, int kept) {
  const int width = std::min(bounds.Width(), workArea.Width());
  const int height = std::min(bounds.Height(), workArea.Height());
  const int visibleAcross = std::min(kept, width), visibleDown = std::min(kept, height);
  const int left = std::clamp(bounds.Left, workArea.Left - (width - visibleAcross), workArea.Right - visibleAcross);
  const int top = std::clamp(bounds.Top, workArea.Top, workArea.Bottom - visibleDown);
  return Bounds(left, top, width, height);
}

void PlaceKeptOnScreen(TForm& form, const TRect& bounds) {
  form.SetBoundsRect(KeptOnScreen(bounds, Screen->WorkAreaRectFor(bounds)));
}

void DrawVirtualBox(const TRect& oldBox, const TRect& newBox) {
  // The desktop's focus rectangle inverts, so drawing the old one again erases it.
  if (oldBox.Left != kNoBox) Screen->DrawFocusRect(oldBox);
  if (newBox.Left != kNoBox) Screen->DrawFocusRect(newBox);
}

}  // namespace frameryn
