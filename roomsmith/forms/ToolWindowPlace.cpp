#include "forms/ToolWindowPlace.h"

#include <algorithm>

#include "vcl/Forms.h"

namespace ryn::roomsmith {

namespace {

// The start of a span of length size moved inside [low, high).
int InsideSpan(int start, int size, int low, int high) {
  if (size >= high - low) return low;
  return std::clamp(start, low, high - size);
}

}  // namespace

TRect InsideWorkArea(const TRect& bounds, const TRect& workArea, bool resizable) {
  int width = bounds.Width(), height = bounds.Height();
  if (resizable) {
    width = std::min(width, workArea.Width());
    height = std::min(height, workArea.Height());
  }
  return Bounds(InsideSpan(bounds.Left, width, workArea.Left, workArea.Right),
                InsideSpan(bounds.Top, height, workArea.Top, workArea.Bottom), width, height);
}

void PlaceToolWindow(TForm& form, const TRect& bounds, bool resizable) {
  const TRect area = Screen->WorkAreaRectFor(bounds);
  form.SetBoundsRect(InsideWorkArea(bounds, area, resizable));
  // The libraries snap a size to whole rows and columns of pictures.
  if (const TRect taken = form.BoundsRect(); taken != InsideWorkArea(taken, area))
    form.SetBoundsRect(InsideWorkArea(taken, area));
}

void KeepToolWindowInside(TForm& form) {
  const TRect bounds = form.BoundsRect();
  const TRect inside = InsideWorkArea(bounds, Screen->WorkAreaRectFor(bounds));
  if (inside != bounds) form.SetBoundsRect(inside);
}

}  // namespace ryn::roomsmith
