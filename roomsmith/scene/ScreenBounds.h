// Where geometry can land in the framebuffer: the rectangle of pixels a
// draw of it may touch, for holding the shadow passes to the pixels they
// can change (a scissor). Plain C++; the matrices are GL's, column-major.
#pragma once

#include <array>
#include <cstddef>

#include "model/Helpers.h"

namespace ryn::roomsmith {

// Pixels x0 <= x < x1, y0 <= y < y1, counted from the bottom left.
struct PixelRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool Empty() const { return x1 <= x0 || y1 <= y0; }
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

PixelRect IntersectRects(const PixelRect& a, const PixelRect& b);

// Gathers the screen extent of polygons under a clip matrix (projection
// times modelview) and a viewport (x, y, width, height). The rectangle is
// never smaller than what the GL rasterises: each polygon is cut at the
// near plane as the GL cuts it, the rest projected, and the bounds widened
// by two pixels for the GL's float arithmetic; what lies beyond the other
// planes is only clamped to the viewport.
class ScreenBounds {
 public:
  ScreenBounds(const std::array<double, 16>& clip, const std::array<int, 4>& viewport);
  // Homogeneous points (w 0 is a point at infinity), in order around.
  void AddPolygon(const Vec4* points, std::size_t count);
  // The six faces of an axis-aligned box.
  void AddBox(const Vec3& lo, const Vec3& hi);
  // Empty when nothing was added or everything lies behind the near plane.
  PixelRect Rect() const;
  PixelRect Viewport() const;

 private:
  std::array<double, 16> clip_;
  std::array<int, 4> viewport_;
  double minX_, minY_, maxX_, maxY_;
  bool any_ = false;
};

// An axis-aligned box, empty until grown by a point.
struct Box3 {
  Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
  bool Empty() const { return lo.x > hi.x; }
  void Grow(float x, float y, float z);
  // Whether the segment from a to b passes within margin of the box.
  bool MeetsSegment(const Vec3& a, const Vec3& b, float margin) const;
};

}  // namespace ryn::roomsmith
