#include "scene/ScreenBounds.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ryn::roomsmith {

PixelRect IntersectRects(const PixelRect& a, const PixelRect& b) {
  PixelRect r{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
  if (r.Empty()) return {};
  return r;
}

void Box3::Grow(float x, float y, float z) {
  lo = {std::min(lo.x, x), std::min(lo.y, y), std::min(lo.z, z)};
  hi = {std::max(hi.x, x), std::max(hi.y, y), std::max(hi.z, z)};
}

bool Box3::MeetsSegment(const Vec3& a, const Vec3& b, float margin) const {
  if (Empty()) return false;
  // Clips the segment's parameter to each slab in turn.
  double t0 = 0, t1 = 1;
  const double from[3] = {a.x, a.y, a.z}, to[3] = {b.x, b.y, b.z};
  const double low[3] = {lo.x - margin, lo.y - margin, lo.z - margin};
  const double high[3] = {hi.x + margin, hi.y + margin, hi.z + margin};
  for (int k = 0; k < 3; ++k) {
    const double d = to[k] - from[k];
    if (d == 0) {
      if (from[k] < low[k] || from[k] > high[k]) return false;
      continue;
    }
    double s0 = (low[k] - from[k]) / d, s1 = (high[k] - from[k]) / d;
    if (s0 > s1) std::swap(s0, s1);
    t0 = std::max(t0, s0);
    t1 = std::min(t1, s1);
    if (t0 > t1) return false;
  }
  return true;
}

ScreenBounds::ScreenBounds(const std::array<double, 16>& clip, const std::array<int, 4>& viewport)
    : clip_(clip), viewport_(viewport), minX_(1e300), minY_(1e300), maxX_(-1e300), maxY_(-1e300) {}

namespace {

struct ClipPoint {
  double x, y, z, w;
  // Distance inside the near plane z = -w, widened by a hair so that a
  // point the GL keeps in float is never cut here.
  double Near() const { return z + w + 1e-7 * (std::fabs(z) + std::fabs(w)); }
};

}  // namespace

void ScreenBounds::AddPolygon(const Vec4* points, std::size_t count) {
  if (count == 0) return;
  constexpr std::size_t kMost = 16;
  ClipPoint in[kMost], out[kMost + 1];
  count = std::min(count, kMost);
  const auto& m = clip_;
  for (std::size_t i = 0; i < count; ++i) {
    const Vec4& v = points[i];
    in[i] = {m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w, m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w,
             m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w, m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w};
  }
  // What lies in front of the near plane; each edge that crosses it is
  // cut where it crosses.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const ClipPoint& a = in[i];
    const ClipPoint& b = in[(i + 1) % count];
    const double da = a.Near(), db = b.Near();
    if (da >= 0) out[kept++] = a;
    if ((da >= 0) != (db >= 0)) {
      const double t = da / (da - db);
      out[kept++] = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
    }
  }
  for (std::size_t i = 0; i < kept; ++i) {
    const ClipPoint& p = out[i];
    if (!(p.w > 1e-12)) {
      // On the eye's own plane (an orthographic or a degenerate matrix):
      // anywhere.
      minX_ = minY_ = -1e300;
      maxX_ = maxY_ = 1e300;
      any_ = true;
      return;
    }
    const double x = viewport_[0] + (p.x / p.w + 1) * 0.5 * viewport_[2];
    const double y = viewport_[1] + (p.y / p.w + 1) * 0.5 * viewport_[3];
    minX_ = std::min(minX_, x);
    maxX_ = std::max(maxX_, x);
    minY_ = std::min(minY_, y);
    maxY_ = std::max(maxY_, y);
    any_ = true;
  }
}

void ScreenBounds::AddBox(const Vec3& lo, const Vec3& hi) {
  auto corner = [&](int k) {
    return Vec4{(k & 1) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 4) ? hi.z : lo.z, 1};
  };
  static constexpr int kFaces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
  for (const auto& f : kFaces) {
    const Vec4 q[4] = {corner(f[0]), corner(f[1]), corner(f[2]), corner(f[3])};
    AddPolygon(q, 4);
  }
}

PixelRect ScreenBounds::Viewport() const {
  return {viewport_[0], viewport_[1], viewport_[0] + viewport_[2], viewport_[1] + viewport_[3]};
}

PixelRect ScreenBounds::Rect() const {
  if (!any_) return {};
  const PixelRect view = Viewport();
  auto clampTo = [](double v, int lo, int hi) {
    return static_cast<int>(std::clamp(v, static_cast<double>(lo), static_cast<double>(hi)));
  };
  // A pixel is drawn when its centre is covered: every pixel whose centre
  // lies in the span, and two more on each side.
  const PixelRect r{clampTo(std::floor(minX_) - 2, view.x0, view.x1), clampTo(std::floor(minY_) - 2, view.y0, view.y1),
                    clampTo(std::ceil(maxX_) + 2, view.x0, view.x1), clampTo(std::ceil(maxY_) + 2, view.y0, view.y1)};
  if (r.Empty()) return {};
  return r;
}

}  // namespace ryn::roomsmith
