/*
 * Builds triangle meshes in centimetres from boxes, cylinders, bars and extruded outlines, scales
 * them into plan units, and gathers them into named parts of a Model. It then serialises the model
 * as binary mesh groups and as a text description. Each primitive is first assembled in a Prim,
 * which holds cm positions and faces with planar texture coordinates and normals. The Prim can be
 * turned and is then appended to a Mesh with its vertex indices shifted. Extrusion caps come from
 * ear clipping after any holes are bridged into the outer ring. MeshGroupBytes pools normals and
 * texture coordinates per mesh and builds an edge table, so every byte depends only on the input
 * order.
 */
#include "Geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

#include "text/Numbers.h"

namespace ryn::datagen {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Texture coordinates are centimetres divided by this, so a texture tiles every 60 cm; a corner at
// x = 90 cm gets u = 1.5.
constexpr double kTextureRepeatCm = 60.0;

Vec3 Sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Cross(const Vec3& a, const Vec3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Normalized(const Vec3& a) {
  const double l = std::sqrt(Dot(a, a));
  // A zero-length vector, such as the normal of a degenerate triangle, falls back to +z, so
  // callers always get a unit vector.
  return l > 0 ? Vec3{a.x / l, a.y / l, a.z / l} : Vec3{0, 0, 1};
}

// A primitive under construction, in cm; appended to the mesh at the end.
struct Prim {
  // Positions in cm; faces index into this vector until AppendTo shifts them by the mesh's
  // existing vertex count.
  std::vector<Vec3> pos;
  std::vector<std::array<Corner, 3>> faces;

  // Returns the index of the vertex just added, which callers keep to build faces.
  int Add(double x, double y, double z) {
    pos.push_back({x, y, z});
    return static_cast<int>(pos.size()) - 1;
  }
  // Planar texture mapping by the face's main direction, so wood grain and
  // fabric keep their scale on every side.
  void Tri(int a, int b, int c) {
    // The face normal follows the right-hand rule on (b-a)×(c-a), so the winding of a, b, c
    // decides which way the face looks. Ties prefer the z projection, then the x one: a wall
    // facing +y has |z| = |x| = 0 < |y| = 1, so it falls to the last branch and maps (x, z).
    const Vec3 n = Normalized(Cross(Sub(pos[b], pos[a]), Sub(pos[c], pos[a])));
    std::array<Corner, 3> f;
    const int idx[3] = {a, b, c};
    for (int k = 0; k < 3; ++k) {
      const Vec3& p = pos[idx[k]];
      double u, v;
      if (std::abs(n.z) >= std::abs(n.x) && std::abs(n.z) >= std::abs(n.y)) {
        u = p.x;
        v = p.y;
      } else if (std::abs(n.x) >= std::abs(n.y)) {
        u = p.y;
        v = p.z;
      } else {
        u = p.x;
        v = p.z;
      }
      // Each corner keeps its own index, its projected coordinates scaled by the repeat, and the
      // flat face normal; Cylinder may later replace that normal.
      f[k] = {idx[k], u / kTextureRepeatCm, v / kTextureRepeatCm, n};
    }
    faces.push_back(f);
  }
  // For convex primitives: wind every face away from the centre.
  void TriOutward(int a, int b, int c, const Vec3& centre) {
    // This orientation test only holds when `centre` lies inside a convex solid. A bottom box face
    // has its midpoint below the centre, so a normal pointing up gives a negative dot product and
    // b and c are swapped.
    const Vec3 n = Cross(Sub(pos[b], pos[a]), Sub(pos[c], pos[a]));
    const Vec3 mid = {(pos[a].x + pos[b].x + pos[c].x) / 3, (pos[a].y + pos[b].y + pos[c].y) / 3,
                      (pos[a].z + pos[b].z + pos[c].z) / 3};
    if (Dot(n, Sub(mid, centre)) < 0) std::swap(b, c);
    Tri(a, b, c);
  }
  // Turns positions counter-clockwise about (cx, cy) in the xy plane, and turns normals about the
  // origin. Texture coordinates are not recomputed, so the grain turns with the primitive.
  void Turn(double cx, double cy, double angleDeg) {
    if (angleDeg == 0) return;
    const double a = angleDeg * kPi / 180, c = std::cos(a), s = std::sin(a);
    auto turn = [&](double& x, double& y, double ox, double oy) {
      const double dx = x - ox, dy = y - oy;
      x = ox + c * dx - s * dy;
      y = oy + s * dx + c * dy;
    };
    for (Vec3& p : pos) turn(p.x, p.y, cx, cy);
    for (auto& f : faces)
      for (Corner& k : f) turn(k.normal.x, k.normal.y, 0, 0);
  }
  // Indices are shifted on a copy of each face, so the Prim is left as it was. Several primitives
  // can share one mesh because earlier vertices keep their indices.
  void AppendTo(Mesh& mesh) {
    const int base = static_cast<int>(mesh.vertices.size());
    for (const Vec3& p : pos) mesh.vertices.push_back({p.x * kPlanUnitsPerCm, p.y * kPlanUnitsPerCm, p.z * kPlanUnitsPerCm});
    for (auto f : faces) {
      for (Corner& k : f) k.vertex += base;
      mesh.faces.push_back(f);
    }
  }
};

// Bit 0 of i picks x1, bit 1 picks y1 and bit 2 picks z1; for example, i = 6 is (x0, y1, z1). Each
// of the six quads is split into two triangles whose winding TriOutward corrects.
void BoxPrim(Prim& p, double x0, double y0, double z0, double x1, double y1, double z1) {
  const Vec3 centre = {(x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2};
  int v[8];
  for (int i = 0; i < 8; ++i) v[i] = p.Add(i & 1 ? x1 : x0, i & 2 ? y1 : y0, i & 4 ? z1 : z0);
  const int quads[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
  for (const auto& q : quads) {
    p.TriOutward(v[q[0]], v[q[1]], v[q[2]], centre);
    p.TriOutward(v[q[0]], v[q[2]], v[q[3]], centre);
  }
}

}  // namespace

void Mesh::Box(double x0, double y0, double z0, double x1, double y1, double z1) {
  Prim p;
  // Sorting each pair lets callers give opposite corners in either order.
  BoxPrim(p, std::min(x0, x1), std::min(y0, y1), std::min(z0, z1), std::max(x0, x1), std::max(y0, y1), std::max(z0, z1));
  p.AppendTo(*this);
}

// The box is centred on (cx, cy) with sizes sx and sy, spans z0 to z1, and is turned by `angle`
// degrees about its own centre. For example, cx = 50 and sx = 20 give x from 40 to 60 before the
// turn.
void Mesh::BoxAt(double cx, double cy, double z0, double sx, double sy, double z1, double angle) {
  Prim p;
  BoxPrim(p, cx - sx / 2, cy - sy / 2, z0, cx + sx / 2, cy + sy / 2, z1);
  p.Turn(cx, cy, angle);
  p.AppendTo(*this);
}

// Builds radius r0 at z0 and radius r1 at z1. With r1 not above zero there is no top ring, and the
// top centre becomes the apex of a cone. Vertices go in this order: the bottom ring, then the
// optional top ring, then the two centres.
void Mesh::Cylinder(double cx, double cy, double z0, double z1, double r0, double r1, int segments) {
  Prim p;
  const Vec3 centre = {cx, cy, (z0 + z1) / 2};
  std::vector<int> bottom, top;
  for (int i = 0; i < segments; ++i) {
    const double a = 2 * kPi * i / segments;
    bottom.push_back(p.Add(cx + r0 * std::cos(a), cy + r0 * std::sin(a), z0));
  }
  if (r1 > 0)
    for (int i = 0; i < segments; ++i) {
      const double a = 2 * kPi * i / segments;
      top.push_back(p.Add(cx + r1 * std::cos(a), cy + r1 * std::sin(a), z1));
    }
  const int bc = p.Add(cx, cy, z0);
  const int tc = p.Add(cx, cy, z1);
  for (int i = 0; i < segments; ++i) {
    const int j = (i + 1) % segments;
    p.TriOutward(bc, bottom[i], bottom[j], centre);
    if (r1 > 0) {
      p.TriOutward(bottom[i], bottom[j], top[j], centre);
      p.TriOutward(bottom[i], top[j], top[i], centre);
      p.TriOutward(tc, top[i], top[j], centre);
    } else {
      p.TriOutward(bottom[i], bottom[j], tc, centre);
    }
  }
  // Round sides look round: their corners take the surface normal.
  const double slope = (r0 - r1) / std::max(z1 - z0, 1e-9);
  for (auto& f : p.faces)
    for (Corner& k : f) {
      const Vec3& q = p.pos[k.vertex];
      // Cap corners keep their flat normals so the caps stay flat. The centres and the apex keep
      // the face normal too.
      if (k.vertex == bc || k.vertex == tc || std::abs(k.normal.z) > 0.999) continue;
      k.normal = Normalized({q.x - cx, q.y - cy, slope * std::hypot(q.x - cx, q.y - cy)});
    }
  p.AppendTo(*this);
}

// A horizontal round bar runs from (x0, y0) to (x1, y1) at height zc. Its rings lie across the
// run, offset sideways along (-dy, dx) and up along z. The two ends must differ because len
// divides the direction. Unlike Cylinder, it keeps flat face normals.
void Mesh::Bar(double x0, double y0, double x1, double y1, double zc, double radius, int segments) {
  Prim p;
  const double len = std::hypot(x1 - x0, y1 - y0);
  const double dx = (x1 - x0) / len, dy = (y1 - y0) / len;
  const Vec3 centre = {(x0 + x1) / 2, (y0 + y1) / 2, zc};
  std::vector<int> a, b;
  for (int i = 0; i < segments; ++i) {
    const double t = 2 * kPi * i / segments, c = std::cos(t) * radius, s = std::sin(t) * radius;
    a.push_back(p.Add(x0 - dy * c, y0 + dx * c, zc + s));
    b.push_back(p.Add(x1 - dy * c, y1 + dx * c, zc + s));
  }
  const int ac = p.Add(x0, y0, zc), bc = p.Add(x1, y1, zc);
  for (int i = 0; i < segments; ++i) {
    const int j = (i + 1) % segments;
    p.TriOutward(a[i], a[j], b[j], centre);
    p.TriOutward(a[i], b[j], b[i], centre);
    p.TriOutward(ac, a[i], a[j], centre);
    p.TriOutward(bc, b[i], b[j], centre);
  }
  p.AppendTo(*this);
}

// The side walls use Tri directly, so they face outward only when the outline runs
// counter-clockwise. The caps are triangulated in the outline's own indices; the top keeps the
// clipper's counter-clockwise order and the bottom reverses it.
void Mesh::Extrude(const std::vector<std::array<double, 2>>& outline, double z0, double z1) {
  Prim p;
  const int n = static_cast<int>(outline.size());
  std::vector<int> bottom(n), top(n);
  for (int i = 0; i < n; ++i) bottom[i] = p.Add(outline[i][0], outline[i][1], z0);
  for (int i = 0; i < n; ++i) top[i] = p.Add(outline[i][0], outline[i][1], z1);
  for (int i = 0; i < n; ++i) {
    const int j = (i + 1) % n;
    p.Tri(bottom[i], bottom[j], top[j]);
    p.Tri(bottom[i], top[j], top[i]);
  }
  std::vector<std::array<int, 3>> caps;
  // {n - 1} marks a single contour holding every point, so this extrusion has no holes.
  if (!TriangulateWithHoles(outline, {n - 1}, caps)) throw std::runtime_error("outline cannot be triangulated");
  for (const auto& t : caps) {
    p.Tri(top[t[0]], top[t[1]], top[t[2]]);
    p.Tri(bottom[t[0]], bottom[t[2]], bottom[t[1]]);
  }
  p.AppendTo(*this);
}

void Mesh::ExtrudeRing(const std::vector<std::array<double, 2>>& outer,
                       const std::vector<std::array<double, 2>>& inner, double z0, double z1) {
  Prim p;
  std::vector<std::array<double, 2>> pts(outer);
  // The hole runs clockwise.
  pts.insert(pts.end(), inner.rbegin(), inner.rend());
  // no counts the outer points; the hole's points follow them, from index no to n - 1.
  const int n = static_cast<int>(pts.size()), no = static_cast<int>(outer.size());
  std::vector<int> bottom(n), top(n);
  for (int i = 0; i < n; ++i) bottom[i] = p.Add(pts[i][0], pts[i][1], z0);
  for (int i = 0; i < n; ++i) top[i] = p.Add(pts[i][0], pts[i][1], z1);
  auto sides = [&](int first, int count) {
    for (int k = 0; k < count; ++k) {
      const int i = first + k, j = first + (k + 1) % count;
      p.Tri(bottom[i], bottom[j], top[j]);
      p.Tri(bottom[i], top[j], top[i]);
    }
  };
  // The hole's walls are walked in their reversed order, so they face into the hole, away from the
  // solid.
  sides(0, no);
  sides(no, n - no);
  std::vector<std::array<int, 3>> caps;
  // Two contour ends give the outer ring and one hole; the triangulator fixes both orientations
  // itself.
  if (!TriangulateWithHoles(pts, {no - 1, n - 1}, caps)) throw std::runtime_error("ring cannot be triangulated");
  for (const auto& t : caps) {
    p.Tri(top[t[0]], top[t[1]], top[t[2]]);
    p.Tri(bottom[t[0]], bottom[t[2]], bottom[t[1]]);
  }
  p.AppendTo(*this);
}

// Builds a counter-clockwise outline with steps + 1 points per quarter arc. For example, with x0 =
// 0, x1 = 100, y0 = 0, y1 = 50 and r = 25, the bottom-right arc ends at (100, 25), where the
// top-right arc starts, so that point is kept once.
std::vector<std::array<double, 2>> RoundedRect(double x0, double y0, double x1, double y1, double r, int steps) {
  std::vector<std::array<double, 2>> out;
  // Corners bottom right, top right, top left, bottom left.
  const double start[4] = {-90, 0, 90, 180};
  const double ccx[4] = {x1 - r, x1 - r, x0 + r, x0 + r}, ccy[4] = {y0 + r, y1 - r, y1 - r, y0 + r};
  for (int c = 0; c < 4; ++c)
    for (int s = 0; s <= steps; ++s) {
      const double a = (start[c] + 90.0 * s / steps) * kPi / 180;
      const std::array<double, 2> q = {ccx[c] + r * std::cos(a), ccy[c] + r * std::sin(a)};
      // Where two arcs meet (a side as long as two radii) keep one point:
      // a repeated point would leave a hole in the cap.
      if (!out.empty() && std::hypot(q[0] - out.back()[0], q[1] - out.back()[1]) < 1e-9) continue;
      out.push_back(q);
    }
  // The closing point matches the first one when the width is exactly two radii, because the
  // bottom-left arc ends where the bottom-right arc began.
  if (out.size() > 1 && std::hypot(out[0][0] - out.back()[0], out[0][1] - out.back()[1]) < 1e-9) out.pop_back();
  return out;
}

// Gives a counter-clockwise outline for positive radii, starting at (cx + rx, cy), with no
// repeated end point.
std::vector<std::array<double, 2>> Ellipse(double cx, double cy, double rx, double ry, int segments) {
  std::vector<std::array<double, 2>> out;
  for (int i = 0; i < segments; ++i) {
    const double a = 2 * kPi * i / segments;
    out.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
  }
  return out;
}

// Looks up the part by name, or creates it, then returns the mesh for this material in that part.
// The returned reference lives in a vector that a later Add may grow, so use it before calling Add
// again.
Mesh& Model::Add(const std::string& partName, const Material& material) {
  Part* part = nullptr;
  for (Part& p : parts)
    if (p.name == partName) part = &p;
  if (!part) {
    parts.push_back({});
    part = &parts.back();
    part->name = partName;
  }
  // One mesh per material keeps the group files and draw calls few.
  for (Mesh& m : part->meshes)
    if (m.material.texture == material.texture && m.material.colour.r == material.colour.r &&
        m.material.colour.g == material.colour.g && m.material.colour.b == material.colour.b)
      return m;
  part->meshes.push_back({});
  part->meshes.back().material = material;
  return part->meshes.back();
}

// Each part's vertices are turned by part.angle about the part's origin, then offset by its dx, dy
// and dz, which are converted from cm to plan units. Normals are only turned. The material
// pointers point into this model and stay valid only while it is unchanged.
std::vector<Model::Triangle> Model::Triangles() const {
  std::vector<Triangle> out;
  for (const Part& part : parts) {
    const double a = part.angle * kPi / 180, c = std::cos(a), s = std::sin(a);
    const double dx = part.dx * kPlanUnitsPerCm, dy = part.dy * kPlanUnitsPerCm, dz = part.dz * kPlanUnitsPerCm;
    for (const Mesh& mesh : part.meshes)
      for (const auto& f : mesh.faces) {
        Triangle t;
        t.material = &mesh.material;
        for (int k = 0; k < 3; ++k) {
          const Vec3& p = mesh.vertices[f[k].vertex];
          t.p[k] = {c * p.x - s * p.y + dx, s * p.x + c * p.y + dy, p.z + dz};
          const Vec3& n = f[k].normal;
          t.n[k] = {c * n.x - s * n.y, s * n.x + c * n.y, n.z};
          t.u[k] = f[k].u;
          t.v[k] = f[k].v;
        }
        out.push_back(t);
      }
  }
  return out;
}

// On a model with no triangles, lo stays at 1e30 and hi at -1e30.
void Model::Bounds(Vec3& lo, Vec3& hi) const {
  lo = {1e30, 1e30, 1e30};
  hi = {-1e30, -1e30, -1e30};
  for (const Triangle& t : Triangles())
    for (const Vec3& p : t.p) {
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
}

// Shifts every part so that the xy bounding box is centred on the origin, and returns that shift
// in cm; z is left alone. If x spans 0 to 120 cm, then cx is 60, each dx drops by 60, and the x
// shift returned is -60. An empty model gives cx = 0.
std::array<double, 2> Model::CentreFootprint() {
  Vec3 lo, hi;
  Bounds(lo, hi);
  const double cx = (lo.x + hi.x) / 2 / kPlanUnitsPerCm, cy = (lo.y + hi.y) / 2 / kPlanUnitsPerCm;
  for (Part& p : parts) {
    p.dx -= cx;
    p.dy -= cy;
  }
  return {-cx, -cy};
}

// ---------------------------------------------------------------------------
// Ear clipping with holes.

namespace {

using Pt = std::array<double, 2>;

// Positive when a, b, c turn counter-clockwise, zero when they are collinear.
double Cross2(const Pt& a, const Pt& b, const Pt& c) { return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]); }

// Shoelace sum: positive for a counter-clockwise ring.
double SignedArea(const std::vector<Pt>& pts, const std::vector<int>& ring) {
  double s = 0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const Pt& a = pts[ring[i]];
    const Pt& b = pts[ring[(i + 1) % ring.size()]];
    s += a[0] * b[1] - b[0] * a[1];
  }
  return s / 2;
}

// Exact equality, so the doubled vertices that bridging inserts are recognised as the same place.
bool Same(const Pt& a, const Pt& b) { return a[0] == b[0] && a[1] == b[1]; }

// Inclusive of edges; this holds only for a counter-clockwise triangle a, b, c.
bool InTriangle(const Pt& a, const Pt& b, const Pt& c, const Pt& p) {
  return Cross2(a, b, p) >= 0 && Cross2(b, c, p) >= 0 && Cross2(c, a, p) >= 0;
}

// Splices a clockwise hole into the counter-clockwise ring through a
// visible vertex of the ring (the hole's rightmost vertex looks along +x).
void Bridge(const std::vector<Pt>& pts, std::vector<int>& ring, const std::vector<int>& hole) {
  // hm is the hole's rightmost vertex, the first one found on ties.
  int hm = 0;
  for (int i = 1; i < static_cast<int>(hole.size()); ++i)
    if (pts[hole[i]][0] > pts[hole[hm]][0]) hm = i;
  const Pt m = pts[hole[hm]];
  double bestX = 1e300;
  int bestEdge = -1;
  const int n = static_cast<int>(ring.size());
  // Casts a ray from m toward +x and keeps the nearest ring edge it crosses. An edge that does not
  // straddle m's height counts only when its start vertex lies on the ray.
  for (int i = 0; i < n; ++i) {
    const Pt& a = pts[ring[i]];
    const Pt& b = pts[ring[(i + 1) % n]];
    if ((a[1] > m[1]) == (b[1] > m[1])) {
      if (a[1] == m[1] && a[0] >= m[0] && a[0] < bestX) {
        bestX = a[0];
        bestEdge = i;
      }
      continue;
    }
    const double x = a[0] + (m[1] - a[1]) * (b[0] - a[0]) / (b[1] - a[1]);
    if (x >= m[0] && x < bestX) {
      bestX = x;
      bestEdge = i;
    }
  }
  if (bestEdge < 0) throw std::runtime_error("hole outside its outline");
  const Pt inter = {bestX, m[1]};
  // The candidate bridge end is the crossed edge's endpoint with the larger x, or the edge's start
  // when the ray hits that start exactly.
  int pi = pts[ring[bestEdge]][0] > pts[ring[(bestEdge + 1) % n]][0] ? bestEdge : (bestEdge + 1) % n;
  if (Same(pts[ring[bestEdge]], inter)) pi = bestEdge;
  // A reflex ring vertex inside (m, inter, p) would hide p; take the one
  // nearest in angle to the ray instead.
  const Pt p0 = pts[ring[pi]];
  double bestAngle = 1e300, bestDist = 1e300;
  for (int i = 0; i < n; ++i) {
    const Pt& q = pts[ring[i]];
    // Skips copies of p0 left by earlier bridges. The ring is counter-clockwise, so only reflex
    // vertices can block the view.
    if (i == pi || Same(q, p0)) continue;
    const Pt& prev = pts[ring[(i + n - 1) % n]];
    const Pt& next = pts[ring[(i + 1) % n]];
    if (Cross2(prev, q, next) > 0) continue;  // convex
    // The vertex order is chosen so the triangle is counter-clockwise whether p0 lies above or
    // below the ray, as InTriangle needs.
    const bool inside = m[1] <= p0[1] ? InTriangle(m, inter, p0, q) : InTriangle(m, p0, inter, q);
    if (!inside || q[0] < m[0]) continue;
    // This is the tangent of the angle to the ray; ties go to the nearer vertex.
    const double angle = std::abs(q[1] - m[1]) / std::max(q[0] - m[0], 1e-12);
    const double dist = std::hypot(q[0] - m[0], q[1] - m[1]);
    if (angle < bestAngle || (angle == bestAngle && dist < bestDist)) {
      bestAngle = angle;
      bestDist = dist;
      pi = i;
    }
  }
  // Ring [r0, r1, r2, r3] with pi = 1 and hole [h0, h1, h2] with hm = 2 becomes [r0, r1, h2, h0,
  // h1, h2, r1, r2, r3]. The repeated r1 and h2 form the two sides of the bridge.
  std::vector<int> merged(ring.begin(), ring.begin() + pi + 1);
  for (std::size_t k = 0; k <= hole.size(); ++k) merged.push_back(hole[(hm + k) % hole.size()]);
  merged.push_back(ring[pi]);
  merged.insert(merged.end(), ring.begin() + pi + 1, ring.end());
  ring.swap(merged);
}

// On pass 0, only strictly convex ears are clipped. If nothing clips, pass 1 also accepts
// collinear corners and drops them without emitting a triangle. Any clip returns to pass 0, and
// two passes without a clip stop the loop. The ring is taken by value, so the caller's copy stays
// whole.
bool ClipEars(const std::vector<Pt>& pts, std::vector<int> ring, std::vector<std::array<int, 3>>& out) {
  for (int relax = 0; relax < 2 && ring.size() > 3;) {
    bool clipped = false;
    const int n = static_cast<int>(ring.size());
    for (int i = 0; i < n && n > 3; ++i) {
      const int ia = ring[(i + n - 1) % n], ib = ring[i], ic = ring[(i + 1) % n];
      const Pt &a = pts[ia], &b = pts[ib], &c = pts[ic];
      const double cr = Cross2(a, b, c);
      if (relax == 0 ? cr <= 1e-12 : cr < 0) continue;
      bool empty = true;
      for (int k = 0; k < n && empty; ++k) {
        const Pt& q = pts[ring[k]];
        // Points equal to a corner, including bridge copies, do not count as lying inside the ear.
        if (Same(q, a) || Same(q, b) || Same(q, c)) continue;
        if (InTriangle(a, b, c, q)) empty = false;
      }
      if (!empty) continue;
      if (cr > 0) out.push_back({ia, ib, ic});
      ring.erase(ring.begin() + i);
      clipped = true;
      relax = 0;
      break;
    }
    if (!clipped) ++relax;
  }
  if (ring.size() == 3) {
    if (Cross2(pts[ring[0]], pts[ring[1]], pts[ring[2]]) > 0) out.push_back({ring[0], ring[1], ring[2]});
    return true;
  }
  // Returns false when clipping stalls with more than three vertices left; fewer than three means
  // all were consumed.
  return ring.size() < 3;
}

}  // namespace

// contourEnds holds the inclusive last index of each contour, and the first contour is the
// outline. For example, {3, 7} gives an outline of points 0 to 3 and a hole of points 4 to 7. With
// no contours it returns true and adds nothing. Triangles index into `points`.
bool TriangulateWithHoles(const std::vector<std::array<double, 2>>& points, const std::vector<int>& contourEnds,
                          std::vector<std::array<int, 3>>& triangles) {
  std::vector<std::vector<int>> rings;
  int start = 0;
  for (int end : contourEnds) {
    std::vector<int> r;
    for (int i = start; i <= end; ++i) r.push_back(i);
    rings.push_back(r);
    start = end + 1;
  }
  if (rings.empty()) return true;
  std::vector<int> outer = rings[0];
  // The outline is made counter-clockwise and the holes clockwise, as Bridge and ClipEars require.
  if (SignedArea(points, outer) < 0) std::reverse(outer.begin(), outer.end());
  std::vector<std::vector<int>> holes(rings.begin() + 1, rings.end());
  for (auto& h : holes)
    if (SignedArea(points, h) > 0) std::reverse(h.begin(), h.end());
  // Holes are bridged from the rightmost one leftward, so a later hole can bridge through vertices
  // of holes already merged.
  std::sort(holes.begin(), holes.end(), [&](const std::vector<int>& a, const std::vector<int>& b) {
    double ma = -1e300, mb = -1e300;
    for (int i : a) ma = std::max(ma, points[i][0]);
    for (int i : b) mb = std::max(mb, points[i][0]);
    return ma > mb;
  });
  try {
    for (const auto& h : holes) Bridge(points, outer, h);
  } catch (const std::runtime_error&) {
    return false;
  }
  return ClipEars(points, outer, triangles);
}

// ---------------------------------------------------------------------------
// Files.

namespace {

// Little-endian, with negatives written as two's complement through the unsigned cast.
void PutI32(std::vector<std::uint8_t>& out, std::int32_t v) {
  const std::uint32_t u = static_cast<std::uint32_t>(v);
  for (int s = 0; s < 32; s += 8) out.push_back(static_cast<std::uint8_t>(u >> s));
}

// Narrows to float, then writes the float's bit pattern little-endian.
void PutF32(std::vector<std::uint8_t>& out, double v) {
  const float f = static_cast<float>(v);
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  PutI32(out, static_cast<std::int32_t>(u));
}

// Returns the index of the key's first occurrence and appends new keys. Indices therefore follow
// the order of first appearance, which keeps the output the same from run to run.
template <typename Key>
int Intern(std::map<Key, int>& index, std::vector<Key>& list, const Key& key) {
  const auto it = index.find(key);
  if (it != index.end()) return it->second;
  const int i = static_cast<int>(list.size());
  index.emplace(key, i);
  list.push_back(key);
  return i;
}

}  // namespace

// Layout: the mesh count, then for each mesh five counts (vertices, faces, normals, texture
// coordinates, edges), the vertex floats, and for each face three vertex, three edge and three
// texture indices, one face-normal index and three corner-normal indices. The normals, texture
// coordinates and edges (lo, hi, f0, f1) follow. Face and corner normals share one pool.
std::vector<std::uint8_t> MeshGroupBytes(const std::vector<Mesh>& meshes) {
  std::vector<std::uint8_t> out;
  PutI32(out, static_cast<std::int32_t>(meshes.size()));
  for (const Mesh& mesh : meshes) {
    using F3 = std::array<float, 3>;
    using F2 = std::array<float, 2>;
    std::map<F3, int> normalIndex;
    std::vector<F3> normals;
    std::map<F2, int> texIndex;
    std::vector<F2> texcoords;
    struct Face {
      int v[3], e[3] = {-1, -1, -1}, t[3], fn, n[3];
    };
    std::vector<Face> faces;
    for (const auto& f : mesh.faces) {
      Face face;
      // Smallest vertex index first, keeping the cyclic order.
      int r = 0;
      // For example, (7, 2, 5) becomes (2, 5, 7). Rotating keeps the cyclic order, so the face
      // normal below is unchanged.
      for (int k = 1; k < 3; ++k)
        if (f[k].vertex < f[r].vertex) r = k;
      for (int k = 0; k < 3; ++k) {
        const Corner& c = f[(k + r) % 3];
        face.v[k] = c.vertex;
        face.t[k] = Intern(texIndex, texcoords, F2{static_cast<float>(c.u), static_cast<float>(c.v)});
        // Normalising before interning lets equal directions of different lengths share one entry;
        // the map compares floats exactly.
        const Vec3 n = Normalized(c.normal);
        face.n[k] = Intern(normalIndex, normals, F3{static_cast<float>(n.x), static_cast<float>(n.y), static_cast<float>(n.z)});
      }
      const Vec3& a = mesh.vertices[face.v[0]];
      const Vec3 fn = Normalized(Cross(Sub(mesh.vertices[face.v[1]], a), Sub(mesh.vertices[face.v[2]], a)));
      face.fn = Intern(normalIndex, normals, F3{static_cast<float>(fn.x), static_cast<float>(fn.y), static_cast<float>(fn.z)});
      faces.push_back(face);
    }
    struct Edge {
      int lo, hi, f0, f1;
    };
    std::vector<Edge> edges;
    std::map<std::pair<int, int>, int> edgeIndex;
    // Edge k joins v[k] to v[k+1] and is keyed by its unordered pair. The first face to use it is
    // f0, the second is f1, and f1 stays -1 on an open edge. Vertices are never merged across
    // primitives, so edges are shared only within one primitive.
    for (int fi = 0; fi < static_cast<int>(faces.size()); ++fi)
      for (int k = 0; k < 3; ++k) {
        const int a = faces[fi].v[k], b = faces[fi].v[(k + 1) % 3];
        const std::pair<int, int> key{std::min(a, b), std::max(a, b)};
        auto it = edgeIndex.find(key);
        int ei;
        if (it == edgeIndex.end()) {
          ei = static_cast<int>(edges.size());
          edgeIndex.emplace(key, ei);
          edges.push_back({key.first, key.second, fi, -1});
        } else {
          ei = it->second;
          if (edges[ei].f1 != -1) throw std::runtime_error("mesh edge with more than two faces");
          edges[ei].f1 = fi;
        }
        faces[fi].e[k] = ei;
      }
    PutI32(out, static_cast<std::int32_t>(mesh.vertices.size()));
    PutI32(out, static_cast<std::int32_t>(faces.size()));
    PutI32(out, static_cast<std::int32_t>(normals.size()));
    PutI32(out, static_cast<std::int32_t>(texcoords.size()));
    PutI32(out, static_cast<std::int32_t>(edges.size()));
    for (const Vec3& v : mesh.vertices) {
      PutF32(out, v.x);
      PutF32(out, v.y);
      PutF32(out, v.z);
    }
    for (const Face& f : faces) {
      for (int k = 0; k < 3; ++k) PutI32(out, f.v[k]);
      for (int k = 0; k < 3; ++k) PutI32(out, f.e[k]);
      for (int k = 0; k < 3; ++k) PutI32(out, f.t[k]);
      PutI32(out, f.fn);
      for (int k = 0; k < 3; ++k) PutI32(out, f.n[k]);
    }
    for (const F3& n : normals)
      for (float c : n) PutF32(out, c);
    for (const F2& t : texcoords)
      for (float c : t) PutF32(out, c);
    for (const Edge& e : edges) {
      PutI32(out, e.lo);
      PutI32(out, e.hi);
      PutI32(out, e.f0);
      PutI32(out, e.f1);
    }
  }
  return out;
}

// Text layout: the part count, then for each part its name, four matrix rows, a "   #[n]" mesh
// count, and for each mesh its index with colour and a texture line, where an empty texture is
// written as "(null)". Adding 0.0 turns -0.0 into +0.0, so it prints as 0.000000.
std::string ModelDescription(const Model& model) {
  using text::FixedNumber;
  // "%f" as the modeller wrote it, with a decimal point whatever the locale.
  const auto f = [](double v) { return FixedNumber(v + 0.0, 6); };
  std::string s = std::to_string(model.parts.size()) + "\n";
  for (const Part& part : model.parts) {
    // Only turns from -90 to 90 degrees, or exactly 180, are accepted; any other turn throws.
    if (!((part.angle >= -90 && part.angle <= 90) || part.angle == 180))
      throw std::runtime_error("part turn the model file cannot keep: " + part.name);
    // The editor turns a part by the transpose of the stored rotation and
    // mirrors its y offset (the file keeps the modeller's axes), so the
    // matrix holds the opposite turn and the mirrored offset.
    const double a = -part.angle * kPi / 180;
    // At 180 degrees the exact values -1 and 0 avoid the rounding residue of sin(pi). At 90
    // degrees a is -pi/2, so c prints as 0.000000 and sn is -1, giving rows (0, 1) and (-1, 0).
    const double c = part.angle == 180 ? -1.0 : std::cos(a), sn = part.angle == 180 ? 0.0 : std::sin(a);
    const double m[4][4] = {{c, -sn, 0, part.dx * kPlanUnitsPerCm},
                            {sn, c, 0, -part.dy * kPlanUnitsPerCm},
                            {0, 0, 1, part.dz * kPlanUnitsPerCm},
                            {0, 0, 0, 1}};
    s += part.name + "\n";
    for (const auto& row : m) s += f(row[0]) + " " + f(row[1]) + " " + f(row[2]) + " " + f(row[3]) + "\n";
    s += "   #[" + std::to_string(part.meshes.size()) + "]\n";
    for (std::size_t j = 0; j < part.meshes.size(); ++j) {
      const Material& mat = part.meshes[j].material;
      s += std::to_string(j) + ": " + FixedNumber(mat.colour.r, 6) + ", " + FixedNumber(mat.colour.g, 6) + ", " +
           FixedNumber(mat.colour.b, 6) + "\n";
      s += (mat.texture.empty() ? std::string("(null)") : mat.texture) + "\n";
    }
  }
  return s;
}

}  // namespace ryn::datagen
