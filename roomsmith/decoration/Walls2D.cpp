/*
 * Builds plan copies of the sketch's points and walls, with y flipped against the canvas height
 * and then scaled, and works out the outline corners where wall sides meet. BuildJoints needs a
 * UWallDetector that has run on the same sketch. For each wall it asks which wall each side turns
 * into and stores the joint points in sides_, appending new points after the vertices in points_.
 * Save and Load carry the vertices, walls, wall ends and shadow flags, but not the joints; Load
 * clears them.
 */
#include "decoration/Walls2D.h"

#include <algorithm>
#include <cmath>

#include "decoration/WallDetector.h"

namespace ryn::roomsmith {

namespace {

// Gives the unit normal turned clockwise from a to b: a=(0,0), b=(1,0) gives (0,-1). A zero-length
// segment returns (0,0) rather than dividing by zero.
PlanPoint RightNormal(PlanPoint a, PlanPoint b) {
  float x = b.y - a.y, y = a.x - b.x;
  const float l = std::sqrt(x * x + y * y);
  if (l > 0) {
    x /= l;
    y /= l;
  }
  return {x, y};
}

PlanPoint Add(PlanPoint a, PlanPoint b, float f) { return {a.x + f * b.x, a.y + f * b.y}; }

std::uint64_t SideKey(std::int32_t a, std::int32_t b) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) | static_cast<std::uint32_t>(b);
}

}  // namespace

// Subtracts y from canvasHeight before scaling, so y 0 on a 600-high canvas at scale 2 lands at
// 1200.
uWall2D::uWall2D(const uWall& wall, float canvasHeight, float scale)
    : wallId(static_cast<std::int32_t>(wall.GetId())),
      x1(wall.GetPointA()->GetX() * scale),
      y1((canvasHeight - wall.GetPointA()->GetY()) * scale),
      x2(wall.GetPointB()->GetX() * scale),
      y2((canvasHeight - wall.GetPointB()->GetY()) * scale) {
  length = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
}

// u is the foot's position along the wall, 0 at the first end and 1 at the second. On a wall from
// (0,0) to (10,0), the point (4,3) gives u 0.4, foot (4,0) and distance 3. A wall shorter than
// 0.001 reports a hit without changing x, y or t.
bool uWall2D::ProjectPoint(float& x, float& y, float tolerance, float& t) const {
  if (length < 0.001f) return true;
  const float u = ((x - x1) * (x2 - x1) + (y - y1) * (y2 - y1)) / (length * length);
  if (u < 0 || u > 1) return false;
  const float fx = x1 + u * (x2 - x1), fy = y1 + u * (y2 - y1);
  if (tolerance > 0 && std::sqrt((fx - x) * (fx - x) + (fy - y) * (fy - y)) > tolerance) return false;
  x = fx;
  y = fy;
  t = u;
  return true;
}

// Clamping u snaps a point past an end to that end: (14,3) on the same wall moves to (10,0), 5
// away.
bool uWall2D::NearestPoint(float& x, float& y, float tolerance, float& t) const {
  if (length < 0.001f) return true;
  const float u = std::clamp(((x - x1) * (x2 - x1) + (y - y1) * (y2 - y1)) / (length * length), 0.0f, 1.0f);
  const float fx = x1 + u * (x2 - x1), fy = y1 + u * (y2 - y1);
  if (tolerance > 0 && std::sqrt((fx - x) * (fx - x) + (fy - y) * (fy - y)) > tolerance) return false;
  x = fx;
  y = fy;
  t = u;
  return true;
}

// Returns an angle in [0, 360).
float uWall2D::GetAngleDegrees() const {
  float a = static_cast<float>(std::atan2(y2 - y1, x2 - x1) * 180.0 / 3.141592653589793);
  if (a < 0) a += 360;
  return a;
}

uSetWall2D::uSetWall2D(const uSetObj& sketch, int, int canvasHeight, float scale) {
  const float h = static_cast<float>(canvasHeight);
  for (int i = 0; i < sketch.GetPointCount(); ++i) {
    const uPoint* p = sketch.GetPoint(i);
    vertices_.push_back({p->GetX() * scale, (h - p->GetY()) * scale});
  }
  // Joint points are appended after the vertices, so a vertex index is also its point index.
  points_ = vertices_;
  wallsAtVertex_.assign(vertices_.size(), {});
  for (int w = 0; w < sketch.GetWallCount(); ++w) {
    const uWall* wall = sketch.GetWall(w);
    walls_.emplace_back(*wall, h, scale);
    const std::int32_t a = sketch.IndexOfPoint(wall->GetPointA()), b = sketch.IndexOfPoint(wall->GetPointB());
    ends_.push_back({a, b});
    if (a >= 0) wallsAtVertex_[static_cast<std::size_t>(a)].push_back(w);
    if (b >= 0) wallsAtVertex_[static_cast<std::size_t>(b)].push_back(w);
  }
  shadow_.assign(walls_.size(), 0);
}

// Returns the first wall in index order that takes the point, not the closest one, and remembers
// it for GetFoundWall.
int uSetWall2D::FindWallAt(float& x, float& y, float tolerance, float& t) {
  found_ = -1;
  for (std::size_t i = 0; i < walls_.size(); ++i)
    if (walls_[i].ProjectPoint(x, y, tolerance, t)) return found_ = static_cast<int>(i);
  return found_;
}

int uSetWall2D::FindNearestWall(float& x, float& y, float tolerance, float& t) {
  found_ = -1;
  for (std::size_t i = 0; i < walls_.size(); ++i)
    if (walls_[i].NearestPoint(x, y, tolerance, t)) return found_ = static_cast<int>(i);
  return found_;
}

// Only widens the bounds passed in, so the caller must seed them; with no walls they stay as
// given.
void uSetWall2D::GetBounds(float& minX, float& maxX, float& minY, float& maxY) const {
  for (const uWall2D& w : walls_)
    for (PlanPoint p : {PlanPoint{w.x1, w.y1}, PlanPoint{w.x2, w.y2}}) {
      minX = std::min(minX, p.x);
      maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y);
      maxY = std::max(maxY, p.y);
    }
}

// Reuses a vertex whose coordinates are exactly equal, but appends any other point even when an
// equal joint point already exists.
std::int32_t uSetWall2D::AddPoint(PlanPoint p) {
  for (std::size_t v = 0; v < vertices_.size(); ++v)
    if (vertices_[v].x == p.x && vertices_[v].y == p.y) return static_cast<std::int32_t>(v);
  points_.push_back(p);
  return static_cast<std::int32_t>(points_.size() - 1);
}

// operator[] creates an empty record the first time a side is used.
SideJoints& uSetWall2D::Side(std::int32_t a, std::int32_t b) { return sides_[SideKey(a, b)]; }

const SideJoints* uSetWall2D::GetSide(std::int32_t a, std::int32_t b) const {
  const auto it = sides_.find(SideKey(a, b));
  return it == sides_.end() ? nullptr : &it->second;
}

// Drops earlier joint points back to the vertices before rebuilding. Wall ends are found by exact
// coordinate match against vertices_, so a wall whose ends are not vertices, or lie beyond the
// detector's point count, gets no joints.
void uSetWall2D::BuildJoints(float t, const UWallDetector& detector) {
  sides_.clear();
  points_.resize(vertices_.size());
  auto vertexAt = [&](float x, float y) -> std::int32_t {
    for (std::size_t v = 0; v < vertices_.size(); ++v)
      if (vertices_[v].x == x && vertices_[v].y == y) return static_cast<std::int32_t>(v);
    return -1;
  };
  for (const uWall2D& w : walls_) {
    const std::int32_t a = vertexAt(w.x1, w.y1), b = vertexAt(w.x2, w.y2);
    if (a < 0 || b < 0 || a >= detector.GetPointCount() || b >= detector.GetPointCount()) continue;
    float angle = 0;
    const std::int32_t k = detector.NextVertexAngle(a, b, angle);
    BuildJoint(a, b, k, angle, t);
    const std::int32_t k2 = detector.NextVertexAngle(b, a, angle);
    BuildJoint(b, a, k2, angle, t);
  }
}

// Sets the end of side i to j and the start of side j to k at vertex j, from lines offset t to the
// right of each side. When k is -1 the wall is capped flat instead.
void uSetWall2D::BuildJoint(std::int32_t i, std::int32_t j, std::int32_t k, float angle, float t) {
  const PlanPoint A = vertices_[static_cast<std::size_t>(i)], B = vertices_[static_cast<std::size_t>(j)];
  const PlanPoint nAB = RightNormal(A, B);
  if (k >= 0) {
    const PlanPoint C = vertices_[static_cast<std::size_t>(k)];
    const PlanPoint nBC = RightNormal(B, C);
    const PlanPoint P2 = Add(B, nAB, t), P3 = Add(B, nBC, t);
    const PlanPoint A1 = Add(A, nAB, t), C1 = Add(C, nBC, t);
    double x = 0, y = 0;
    // k equal to i is the turn back at a dead end, where the offset lines run parallel, so it goes
    // to the square cap. For a wall running east with t 5, P2 lies 5 below B, P3 lies 5 above it,
    // and Q lies 5 east of B.
    const bool meet = k != i && LineIntersection(A1.x, A1.y, P2.x, P2.y, P3.x, P3.y, C1.x, C1.y, x, y, false);
    SideJoints& in = Side(i, j);
    SideJoints& out = Side(j, k);
    in.end.clear();
    out.start.clear();
    if (!meet) {
      const PlanPoint m = RightNormal(P2, P3);
      const PlanPoint Q = Add(B, m, t);
      const PlanPoint along{m.y, -m.x};
      const PlanPoint R = Add(Q, along, t), S = Add(Q, along, -t);
      const std::int32_t p2 = AddPoint(P2), r = AddPoint(R), q = AddPoint(Q), s = AddPoint(S), p3 = AddPoint(P3);
      in.end = {{j, p2}, {j, r}, {j, q}};
      out.start = {{j, q}, {j, s}, {j, p3}};
      return;
    }
    const PlanPoint X{static_cast<float>(x), static_cast<float>(y)};
    const float dx = X.x - B.x, dy = X.y - B.y;
    // A turn angle under pi, or an intersection closer to B than 1.4143 times t (7.07 for t 5),
    // gives a single mitre point. Otherwise P2 and P3 form a bevel.
    if (angle < 3.1415927f || std::sqrt(dx * dx + dy * dy) < 1.4143f * t) {
      const std::int32_t p = AddPoint(X);
      in.end = {{j, p}};
      out.start = {{j, p}};
    } else {
      const std::int32_t p2 = AddPoint(P2), p3 = AddPoint(P3);
      in.end = {{j, p2}, {j, p3}};
      out.start = {{j, p2}, {j, p3}};
    }
    return;
  }
  // The walls going on at j have another height: the wall ends flat.
  const PlanPoint P2 = Add(B, nAB, t), P4 = Add(B, nAB, -t), P5 = Add(A, nAB, -t);
  // The flat end runs P2, vertex j itself, then P4 on the far side. The reverse side starts at P4
  // and P5, the far offset of A.
  const std::int32_t p2 = AddPoint(P2), p4 = AddPoint(P4), p5 = AddPoint(P5);
  SideJoints& in = Side(i, j);
  SideJoints& back = Side(j, i);
  in.end = {{j, p2}, {j, j}, {j, p4}};
  back.start = {{j, p4}, {i, p5}};
}

// Writes 8 bytes per vertex and 32 per wall record, then one shadow byte per wall; Load's size
// check relies on these counts.
void uSetWall2D::Save(ByteWriter& out) const {
  out.I32(static_cast<std::int32_t>(vertices_.size()));
  out.I32(static_cast<std::int32_t>(walls_.size()));
  for (const PlanPoint& v : vertices_) {
    out.F32(v.x);
    out.F32(v.y);
  }
  for (std::size_t w = 0; w < walls_.size(); ++w) {
    const uWall2D& wall = walls_[w];
    out.I32(wall.wallId);
    for (float f : {wall.x1, wall.y1, wall.x2, wall.y2, wall.length}) out.F32(f);
    out.I32(ends_[w][0]);
    out.I32(ends_[w][1]);
  }
  for (std::uint8_t f : shadow_) out.U8(f);
}

bool uSetWall2D::Load(ByteReader& in) {
  const std::int32_t v = in.I32(), n = in.I32();
  // Ten vertices and four walls need 80 + 132 = 212 bytes left. Negative counts fail before the
  // multiplication.
  if (v < 0 || n < 0 || static_cast<std::size_t>(v) * 8 + static_cast<std::size_t>(n) * 33 > in.Left()) {
    in.FailCount(std::min(v, n), "the wall set's counts do not fit the file");
    return false;
  }
  vertices_.resize(static_cast<std::size_t>(v));
  // Braced initialisers evaluate left to right, so x is read before y.
  for (PlanPoint& p : vertices_) p = {in.F32(), in.F32()};
  walls_.resize(static_cast<std::size_t>(n));
  ends_.resize(static_cast<std::size_t>(n));
  wallsAtVertex_.assign(vertices_.size(), {});
  for (std::size_t w = 0; w < walls_.size(); ++w) {
    uWall2D& wall = walls_[w];
    wall.wallId = in.I32();
    wall.x1 = in.F32();
    wall.y1 = in.F32();
    wall.x2 = in.F32();
    wall.y2 = in.F32();
    wall.length = in.F32();
    ends_[w] = {in.I32(), in.I32()};
    for (std::int32_t e : ends_[w]) {
      // Each end must name a loaded vertex. A bad index stops loading with the walls only partly
      // filled.
      if (e < 0 || e >= v) {
        in.Fail("a wall names a vertex the set lacks");
        return false;
      }
      wallsAtVertex_[static_cast<std::size_t>(e)].push_back(static_cast<int>(w));
    }
  }
  shadow_.resize(walls_.size());
  for (auto& f : shadow_) f = in.U8();
  points_ = vertices_;
  sides_.clear();
  found_ = -1;
  return in.Ok();
}

// Truncates toward zero and clamps to 0..255. At 1.67 the first pass gets 33 × 1.67 = 55.11,
// giving 55; a strength of 10 sends it to 255.
std::array<std::uint8_t, 6> ShadowPassAlphas(float strength) {
  static constexpr float kTable[6] = {33, 27, 21, 15, 10, 5};
  std::array<std::uint8_t, 6> alphas{};
  for (int p = 0; p < 6; ++p) {
    const float a = kTable[p] * strength;
    alphas[static_cast<std::size_t>(p)] = a <= 0 ? 0 : a >= 255 ? 255 : static_cast<std::uint8_t>(a);
  }
  return alphas;
}

}  // namespace ryn::roomsmith
