#include "scene/PassCells.h"

#include <algorithm>
#include <cmath>

namespace ryn::roomsmith {

namespace {

// The depth gap (window depth, 0 to 1) taken as safe: some seventy steps of
// a 24-bit depth buffer, far more than the GL's float interpolation and the
// conversion to the buffer's steps can move a fragment.
constexpr double kDepthGap = 4e-6;

}  // namespace

double SafeDepthReach(const std::array<double, 16>& p, const std::array<double, 16>& mv, const Box3& surfaces) {
  if (surfaces.Empty() || p[11] != -1.0 || p[15] != 0.0 || p[0] == 0.0 || p[5] == 0.0) return -1;
  // The modelview turns and moves only: the eye sits at -Rᵀt.
  const double eyeZ = -(mv[8] * mv[12] + mv[9] * mv[13] + mv[10] * mv[14]);
  if (!(eyeZ >= surfaces.lo.z)) return -1;
  double farthest = 0;
  for (int k = 0; k < 8; ++k) {
    const double x = (k & 1) ? surfaces.hi.x : surfaces.lo.x;
    const double y = (k & 2) ? surfaces.hi.y : surfaces.lo.y;
    const double z = (k & 4) ? surfaces.hi.z : surfaces.lo.z;
    farthest = std::max(farthest, -(mv[2] * x + mv[6] * y + mv[10] * z + mv[14]));
  }
  // Window depth 0.5·(-p10 + p14/d) + 0.5 at eye distance d: two points d
  // and d + δ apart in depth differ by k·δ / (d (d + δ)), k = fn / (f - n).
  const double k = -p[14] / 2;
  const double spare = k - kDepthGap * farthest;
  if (!(k > 0) || !(spare > 0)) return -1;
  const double depth = kDepthGap * farthest * farthest / spare;
  // A point a distance r down a ray lies r·cos θ deeper, θ the ray's angle
  // to the axis, at most that of the frustum's corners.
  const double right = std::max(std::fabs((1 + p[8]) / p[0]), std::fabs((p[8] - 1) / p[0]));
  const double top = std::max(std::fabs((1 + p[9]) / p[5]), std::fabs((p[9] - 1) / p[5]));
  return depth * std::sqrt(1 + right * right + top * top);
}

PixelRect QuadRectAbove(const std::array<Vec4, 4>& quad, double floor, const std::array<double, 16>& clip,
                        const std::array<int, 4>& viewport) {
  // Cut at z = floor in homogeneous terms (z - floor·w), so that points at
  // infinity keep only the directions that climb.
  Vec4 kept[8];
  std::size_t n = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    const Vec4& a = quad[k];
    const Vec4& b = quad[(k + 1) % 4];
    const double da = static_cast<double>(a.z) - floor * a.w, db = static_cast<double>(b.z) - floor * b.w;
    if (da >= 0) kept[n++] = a;
    if ((da >= 0) != (db >= 0)) {
      const double t = da / (da - db);
      auto lerp = [t](float u, float v) { return static_cast<float>(u + (static_cast<double>(v) - u) * t); };
      kept[n++] = {lerp(a.x, b.x), lerp(a.y, b.y), lerp(a.z, b.z), lerp(a.w, b.w)};
    }
  }
  if (n < 3) return {};
  // The cut point lies on the edge to within float rounding; a hair more of
  // the quad than the cut keeps is covered by ScreenBounds' widening.
  ScreenBounds bounds(clip, viewport);
  bounds.AddPolygon(kept, n);
  return bounds.Rect();
}

PassCells CellsOfPass(const std::vector<PixelRect>& quadRects, const PixelRect& rect, int originX, int originY,
                      int cell) {
  PassCells out;
  if (rect.Empty() || cell <= 0) return out;
  auto cellOf = [cell](int v, int origin) {
    const int d = v - origin;
    return d >= 0 ? d / cell : -((-d + cell - 1) / cell);
  };
  const int cx0 = cellOf(rect.x0, originX), cx1 = cellOf(rect.x1 - 1, originX);
  const int cy0 = cellOf(rect.y0, originY), cy1 = cellOf(rect.y1 - 1, originY);
  const int columns = cx1 - cx0 + 1, rows = cy1 - cy0 + 1;
  std::vector<std::vector<std::uint32_t>> grid(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
  for (std::size_t q = 0; q < quadRects.size(); ++q) {
    const PixelRect r = IntersectRects(quadRects[q], rect);
    if (r.Empty()) continue;
    for (int cy = cellOf(r.y0, originY); cy <= cellOf(r.y1 - 1, originY); ++cy)
      for (int cx = cellOf(r.x0, originX); cx <= cellOf(r.x1 - 1, originX); ++cx)
        grid[static_cast<std::size_t>(cy - cy0) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(cx - cx0)]
            .push_back(static_cast<std::uint32_t>(q));
  }
  bool any = false;
  for (int cy = cy0; cy <= cy1; ++cy)
    for (int cx = cx0; cx <= cx1; ++cx) {
      auto& quads = grid[static_cast<std::size_t>(cy - cy0) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(cx - cx0)];
      if (quads.empty()) continue;
      const PixelRect square = IntersectRects(
          {originX + cx * cell, originY + cy * cell, originX + (cx + 1) * cell, originY + (cy + 1) * cell}, rect);
      out.bounds = any ? PixelRect{std::min(out.bounds.x0, square.x0), std::min(out.bounds.y0, square.y0),
                                   std::max(out.bounds.x1, square.x1), std::max(out.bounds.y1, square.y1)}
                       : square;
      any = true;
      out.cells.push_back(square);
      out.quads.push_back(std::move(quads));
    }
  return out;
}

}  // namespace ryn::roomsmith
