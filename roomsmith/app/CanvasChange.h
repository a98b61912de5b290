// The arithmetic of a canvas change from the preferences: the box the
// drawing's content takes, the least canvas it needs, whether the size the
// user gave differs, and where the content moves so it stays centred.
#pragma once

#include <vector>

#include "model/Sketch.h"

namespace ryn::roomsmith {

// Canvas units, whole; min starts at the canvas size and max at 0, so a
// canvas without content gives a box with max below min.
struct ContentBox {
  int minX, minY, maxX, maxY;
};

// Sketch points count truncated; furniture positions (decoration space,
// y up, scaled by the drawing scale) are turned into canvas units first.
ContentBox GetContentBounds(float canvasWidth, float canvasHeight, const uSetObj& sketch,
                            const std::vector<PointF>& furniture, float drawingScale);

// The least canvas the content fits on: the box and 30 units of margin.
struct CanvasSize {
  int width, height;
};
CanvasSize ContentMinimum(const ContentBox& box);

// Sizes compare at a hundredth of a unit, rounded half away from zero.
bool CanvasSizeChanged(float oldWidth, float oldHeight, float newWidth, float newHeight);

// How far the content moves so that its box starts where it is centred on
// the new canvas.
struct ContentOffset {
  int dx, dy;
};
ContentOffset ContentShift(const ContentBox& box, float newWidth, float newHeight);

}  // namespace ryn::roomsmith
