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

TRect EdgesOnWorkArea(const TRect& start, const TRect& moved, const TRect& workArea, int minWidth, int minHeight) {
  TRect out = moved;
  // Only past the work area's edge: a drag inwards is the least size's to stop.
  if (out.Left != start.Left && out.Left < workArea.Left)
    out.Left = std::max(out.Left, std::min(workArea.Left, out.Right - minWidth + 1));
  if (out.Right != start.Right && out.Right > workArea.Right - 1)
    out.Right = std::min(out.Right, std::max(workArea.Right - 1, out.Left + minWidth - 1));
  if (out.Top != start.Top && out.Top < workArea.Top)
    out.Top = std::max(out.Top, std::min(workArea.Top, out.Bottom - minHeight + 1));
  if (out.Bottom != start.Bottom && out.Bottom > workArea.Bottom - 1)
    out.Bottom = std::min(out.Bottom, std::max(workArea.Bottom - 1, out.Top + minHeight - 1));
  return out;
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
