// Where a shadow pass can change anything, finer than one rectangle. A side
// quad of a shadow volume reaches to infinity, mostly down through the floor
// and the ground; there its fragments lie behind every surface the pass
// marks and fail the depth test, yet the GL still rasterises them, and that
// is most of a pass's work. A pass is drawn in squares of the framebuffer,
// each with only the quads whose part above the depth that can still count
// reaches it. Plain C++; the matrices are GL's, column-major.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "model/Helpers.h"
#include "scene/ScreenBounds.h"

namespace ryn::roomsmith {

// The squares' side in pixels, counted from the viewport's corner.
inline constexpr int kPassCell = 64;

// How far below the lowest surface a pass marks (surfaces, a box in plan
// units) a quad's part must lie to fail the depth test at every marked pixel
// by a clear margin, whatever the GL's rounding: every point of the scene
// that the eye sees lies on a ray from the eye that stays above the lowest
// surface until it meets it. Negative when nothing may be left out: no
// perspective, the eye below the surfaces, or surfaces so far away that the
// depth buffer cannot tell such depths apart.
double SafeDepthReach(const std::array<double, 16>& projection, const std::array<double, 16>& modelview,
                      const Box3& surfaces);

// The pixels (clamped to the viewport) that the part of the quad at or above
// z = floor can touch: a homogeneous quad (w 0 for points at infinity) cut
// at that height, then bounded as ScreenBounds does. Empty when no part of
// it lies above.
PixelRect QuadRectAbove(const std::array<Vec4, 4>& quad, double floor, const std::array<double, 16>& clip,
                        const std::array<int, 4>& viewport);

// A pass's squares: every square of rect (the pass's pixels) that some
// quad's rectangle reaches, with those quads in their drawing order. The
// squares are cell pixels wide, aligned to multiples of it from origin.
struct PassCells {
  PixelRect bounds;  // all squares together; empty: no quad reaches the pass
  std::vector<PixelRect> cells;
  std::vector<std::vector<std::uint32_t>> quads;  // per square, ascending
};
PassCells CellsOfPass(const std::vector<PixelRect>& quadRects, const PixelRect& rect, int originX, int originY,
                      int cell = kPassCell);

}  // namespace ryn::roomsmith
