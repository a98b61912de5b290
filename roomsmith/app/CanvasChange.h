// The arithmetic of a canvas change from the preferences: the box the
// drawing's content takes, the least canvas it needs, whether the size the
// user gave differs, and where the content moves so it stays centred.
#pragma once

#include <vector>

#include "model/Sketch.h"

namespace ryn::roomsmith {

// Canvas units, whole. A drawing without content has an empty box, which
// needs no canvas and moves nothing.
struct ContentBox {
  int minX, minY, maxX, maxY;
  bool empty = false;
};

// Sketch points count truncated; points of the decoration (furniture with
// its margin, stairs, lamp groups: decoration space, y up, scaled by the
// drawing scale) are turned into canvas units first.
ContentBox GetContentBounds(float canvasWidth, float canvasHeight, const uSetObj& sketch,
                            const std::vector<PointF>& decoration, float drawingScale);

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
