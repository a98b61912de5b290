#include "app/CanvasChange.h"

#include <algorithm>

#include "model/Helpers.h"

namespace ryn::roomsmith {

ContentBox GetContentBounds(float canvasWidth, float canvasHeight, const uSetObj& sketch,
                            const std::vector<PointF>& furniture, float drawingScale) {
  ContentBox box{TruncToInt(canvasWidth), TruncToInt(canvasHeight), 0, 0};
  auto takeIn = [&box](int x, int y) {
    box.minX = std::min(box.minX, x);
    box.minY = std::min(box.minY, y);
    box.maxX = std::max(box.maxX, x);
    box.maxY = std::max(box.maxY, y);
  };
  sketch.GetBounds(box.minX, box.maxX, box.minY, box.maxY);
  // A zero scale would make every furniture position infinite; such a
  // drawing has no furniture placed in canvas units to speak of.
  if (drawingScale != 0.0f) {
    for (const PointF& f : furniture)
      takeIn(TruncToInt(f.x / drawingScale), TruncToInt(canvasHeight - f.y / drawingScale));
  }
  return box;
}

CanvasSize ContentMinimum(const ContentBox& box) {
  return {box.maxX - box.minX + 30, box.maxY - box.minY + 30};
}

bool CanvasSizeChanged(float oldWidth, float oldHeight, float newWidth, float newHeight) {
  auto hundredths = [](float v) { return RoundToInt(v * 100.0f); };
  return hundredths(newWidth) != hundredths(oldWidth) || hundredths(newHeight) != hundredths(oldHeight);
}

ContentOffset ContentShift(const ContentBox& box, float newWidth, float newHeight) {
  const int shiftX = TruncToInt((newWidth - static_cast<float>(box.maxX - box.minX)) * 0.5);
  const int shiftY = TruncToInt((newHeight - static_cast<float>(box.maxY - box.minY)) * 0.5);
  return {shiftX - box.minX, shiftY - box.minY};
}

}  // namespace ryn::roomsmith
