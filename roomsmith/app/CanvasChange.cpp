#include "app/CanvasChange.h"

#include <algorithm>

#include "model/Helpers.h"

namespace ryn::roomsmith {

ContentBox GetContentBounds(float canvasWidth, float canvasHeight, const uSetObj& sketch,
                            const std::vector<PointF>& decoration, float drawingScale) {
  ContentBox box{TruncToInt(canvasWidth), TruncToInt(canvasHeight), 0, 0};
  bool any = sketch.GetPointCount() > 0;
  auto takeIn = [&box, &any](int x, int y) {
    any = true;
    box.minX = std::min(box.minX, x);
    box.minY = std::min(box.minY, y);
    box.maxX = std::max(box.maxX, x);
    box.maxY = std::max(box.maxY, y);
  };
  sketch.GetBounds(box.minX, box.maxX, box.minY, box.maxY);
  // A zero scale would make every furniture position infinite; such a
  // drawing has no furniture placed in canvas units to speak of.
  if (drawingScale != 0.0f) {
    for (const PointF& f : decoration)
      takeIn(TruncToInt(f.x / drawingScale), TruncToInt(canvasHeight - f.y / drawingScale));
  }
  // Nothing taken in leaves the starting box turned inside out; reading it
  // as a box would ask for a negative canvas and shift by its bogus corner.
  if (!any) box = {0, 0, 0, 0, true};
  return box;
}

CanvasSize ContentMinimum(const ContentBox& box) {
  if (box.empty) return {0, 0};
  return {box.maxX - box.minX + 30, box.maxY - box.minY + 30};
}

bool CanvasSizeChanged(float oldWidth, float oldHeight, float newWidth, float newHeight) {
  auto hundredths = [](float v) { return RoundToInt(v * 100.0f); };
  return hundredths(newWidth) != hundredths(oldWidth) || hundredths(newHeight) != hundredths(oldHeight);
}

ContentOffset ContentShift(const ContentBox& box, float newWidth, float newHeight) {
  if (box.empty) return {0, 0};
  const int shiftX = TruncToInt((newWidth - static_cast<float>(box.maxX - box.minX)) * 0.5);
  const int shiftY = TruncToInt((newHeight - static_cast<float>(box.maxY - box.minY)) * 0.5);
  return {shiftX - box.minX, shiftY - box.minY};
}

}  // namespace ryn::roomsmith
