/*
 * Builds, transforms and queries the triangle meshes behind the 3D view's shadows. The Add* calls
 * dedupe vertices, texture coordinates, normals and faces through hash maps, so neighbouring
 * triangles share vertex indices. BuildEdges then pairs faces across shared edges, and Freeze
 * drops the maps; the wall prism and the opening frame are built in that order. The shadow
 * functions read a finished mesh against a light. Triangulate clips ears off plan outlines, and
 * WhollyOutsideClipVolume tests points against a clip matrix.
 */
#include "scene/Mesh3D.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#include "decoration/ObjInWall.h"
#include "scene/Walls3D.h"

namespace ryn::roomsmith {

namespace {

constexpr float kPlanPerCm = 0.523222978080121f;

// The maps are keyed by bit pattern, so values merge only when their bits are equal: 0.0f and
// -0.0f stay apart.
std::uint32_t Bits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// Returns the index stored under key. A new key takes items.size() before make()'s item is pushed,
// so the map and the vector stay in step.
template <typename Map, typename Vec, typename Make>
std::int32_t FindOrAppend(Map& index, Vec& items, const std::array<std::uint32_t, 3>& key, Make make) {
  const auto [it, added] = index.emplace(key, static_cast<std::int32_t>(items.size()));
  if (added) items.push_back(make());
  return it->second;
}

}  // namespace

// Levels 2 and 3 give a height cap; any other level gives -1. BuildWallPrism (cap <= 0) and
// BuildOpeningFrame (cap < 0) read -1 as the full wall height.
float LevelCap(int level) {
  switch (level) {
    case 2:
      return kLevelCapMedium;
    case 3:
      return kLevelCapLow;
    default:
      return -1;
  }
}

Matrix4 SetIdentity4() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

Matrix4 MakeScale4(float sx, float sy, float sz) { return {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1}; }

// Matrix4 is row-major here: the translation sits in elements 3, 7 and 11.
Matrix4 MakeTranslation4(float tx, float ty, float tz) { return {1, 0, 0, tx, 0, 1, 0, ty, 0, 0, 1, tz, 0, 0, 0, 1}; }

// Degrees become radians, and a column vector turns counter-clockwise about z. Example: 90 degrees
// maps (1, 0, 0) to (0, 1, 0).
Matrix4 MakeRotationZ4(float degrees) {
  const double a = degrees * 0.017453292519943295;
  const float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
  return {c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// Row-major a times b: applied to a column vector, b acts first and a second.
Matrix4 MultiplyMatrix4(const Matrix4& a, const Matrix4& b) {
  Matrix4 r{};
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += a[row * 4 + k] * b[k * 4 + col];
      r[row * 4 + col] = sum;
    }
  return r;
}

// A position already added returns its old index, so faces built from the same corner share one
// vertex. BuildEdges needs that sharing to pair neighbouring faces.
std::int32_t uMesh3D::AddVertex(float x, float y, float z) {
  return FindOrAppend(vertexIndex_, vertices_, {Bits(x), Bits(y), Bits(z)}, [&] { return Vec3{x, y, z}; });
}

std::int32_t uMesh3D::AddTexCoord(float u, float v) {
  return FindOrAppend(texIndex_, texCoords_, {Bits(u), Bits(v), 0}, [&] { return uTexCoord{u, v}; });
}

std::int32_t uMesh3D::AddNormal(float x, float y, float z) {
  return FindOrAppend(normalIndex_, normals_, {Bits(x), Bits(y), Bits(z)}, [&] { return Vec3{x, y, z}; });
}

// Drops triangles with a repeated corner index. The rest are rotated so the smallest vertex index
// leads, which keeps their winding. Example: (7, 3, 5) becomes (3, 5, 7), while (7, 5, 3) becomes
// (3, 7, 5), another key. So a triangle and its reverse both stay, and a second copy with the same
// winding is dropped. The texture indices turn with their corners, and the single normal n goes to
// every corner and to faceNormal.
void uMesh3D::AddFace(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t ta, std::int32_t tb,
                      std::int32_t tc, std::int32_t n) {
  if (a == b || b == c || a == c) return;
  std::int32_t v[3] = {a, b, c}, t[3] = {ta, tb, tc};
  int r = 0;
  if (v[1] < v[r]) r = 1;
  if (v[2] < v[r]) r = 2;
  uFace3D face;
  for (int k = 0; k < 3; ++k) {
    face.v[k] = v[(k + r) % 3];
    face.t[k] = t[(k + r) % 3];
    face.n[k] = n;
  }
  face.faceNormal = n;
  const std::array<std::uint32_t, 3> key{static_cast<std::uint32_t>(face.v[0]), static_cast<std::uint32_t>(face.v[1]),
                                         static_cast<std::uint32_t>(face.v[2])};
  if (!faceIndex_.emplace(key, static_cast<std::int32_t>(faces_.size())).second) return;
  faces_.push_back(face);
}

// Call once, after all faces are added. Each face registers its edges in corner order: v0v1, v1v2,
// v2v0.
void uMesh3D::BuildEdges() {
  for (std::int32_t f = 0; f < GetFaceCount(); ++f) {
    const uFace3D face = faces_[static_cast<std::size_t>(f)];
    AddEdge(face.v[0], face.v[1], f);
    AddEdge(face.v[1], face.v[2], f);
    AddEdge(face.v[2], face.v[0], f);
  }
}

// The key is the unordered pair (lower, higher), so both faces of an edge meet in one uEdge3D. The
// first face to reach it becomes firstFace and a later one secondFace; an edge of one face keeps
// secondFace -1. The edge's index goes into the face's first slot still at -1.
void uMesh3D::AddEdge(std::int32_t a, std::int32_t b, std::int32_t f) {
  const std::int32_t lo = std::min(a, b), hi = std::max(a, b);
  const std::uint64_t key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(lo)) << 32) |
                            static_cast<std::uint32_t>(hi);
  std::int32_t index;
  const auto it = edgeIndex_.find(key);
  if (it != edgeIndex_.end()) {
    index = it->second;
    edges_[static_cast<std::size_t>(index)].secondFace = f;
  } else {
    index = static_cast<std::int32_t>(edges_.size());
    edges_.push_back({lo, hi, f, -1});
    edgeIndex_.emplace(key, index);
  }
  for (std::int32_t& slot : faces_[static_cast<std::size_t>(f)].e)
    if (slot == -1) {
      slot = index;
      break;
    }
}

// Swapping with empty maps gives their memory back, which clear() would not. Once this has run,
// Add* calls no longer find earlier entries, so it comes last.
void uMesh3D::Freeze() {
  IndexMap().swap(vertexIndex_);
  IndexMap().swap(texIndex_);
  IndexMap().swap(normalIndex_);
  IndexMap().swap(faceIndex_);
  std::unordered_map<std::uint64_t, std::int32_t>().swap(edgeIndex_);
  vertices_.shrink_to_fit();
  faces_.shrink_to_fit();
  edges_.shrink_to_fit();
  normals_.shrink_to_fit();
  texCoords_.shrink_to_fit();
}

// Empties the arrays but keeps their capacity, and leaves the maps untouched.
void uMesh3D::FreeArrays() {
  vertices_.clear();
  faces_.clear();
  edges_.clear();
  normals_.clear();
  texCoords_.clear();
}

// Takes ready-made arrays by move. The maps are not rebuilt, so the indices in faces and edges
// must already fit these arrays.
void uMesh3D::Assign(std::vector<Vec3> vertices, std::vector<uFace3D> faces, std::vector<Vec3> normals,
                     std::vector<uTexCoord> texCoords, std::vector<uEdge3D> edges) {
  vertices_ = std::move(vertices);
  faces_ = std::move(faces);
  normals_ = std::move(normals);
  texCoords_ = std::move(texCoords);
  edges_ = std::move(edges);
}

void uMesh3D::Transform(const Matrix4& m, bool mirrorX, bool mirrorY) {
  // Mirroring one axis reverses orientation, so corners 0 and 2 of each face swap, with their
  // texture and normal indices. Mirroring both axes is a half turn and swaps nothing.
  if (mirrorX != mirrorY)
    for (uFace3D& f : faces_) {
      std::swap(f.v[0], f.v[2]);
      std::swap(f.e[0], f.e[2]);
      std::swap(f.t[0], f.t[2]);
      std::swap(f.n[0], f.n[2]);
    }
  auto turn = [&](Vec3& p, bool translate) {
    float x = mirrorX ? -p.x : p.x;
    float y = mirrorY ? -p.y : p.y;
    const float z = p.z;
    // m is read row-major with the translation in m[3], m[7] and m[11], and the y input enters
    // against each row's second element with its sign reversed.
    const float nx = m[0] * x - m[1] * y + m[2] * z + (translate ? m[3] : 0.0f);
    const float ny = m[4] * x - m[5] * y + m[6] * z + (translate ? m[7] : 0.0f);
    const float nz = m[8] * x - m[9] * y + m[10] * z + (translate ? m[11] : 0.0f);
    p = {nx, ny, nz};
  };
  for (Vec3& v : vertices_) turn(v, true);
  // Normals skip the translation and are renormalised afterwards.
  for (Vec3& n : normals_) {
    turn(n, false);
    NormalizeVec3(n);
  }
}

// ---------------------------------------------------------------- shadows

void CollectShadowGeometry(const uMesh3D& mesh, const Vec4& light, ShadowGeometry& out) {
  // A face whose normal points away from the light (positive dot with the light-to-corner
  // direction) goes to farCap. Its corners become p*w - light with w 0; for a point light (w 1)
  // that is the direction from the light through each corner. Every other face goes to litFaces
  // and is flagged in lit for FindSilhouetteEdges. lit is reset here, but farCap, litFaces and
  // edges are only appended to. The mesh needs its edges built.
  const auto& vertices = mesh.GetVertices();
  const auto& normals = mesh.GetNormals();
  const auto& faces = mesh.GetFaces();
  out.lit.assign(faces.size(), 0);
  for (std::size_t i = 0; i < faces.size(); ++i) {
    const uFace3D& f = faces[i];
    const Vec3& v0 = vertices[static_cast<std::size_t>(f.v[0])];
    Vec3 d{v0.x - light.x, v0.y - light.y, v0.z - light.z};
    NormalizeVec3(d);
    const Vec3& n = normals[static_cast<std::size_t>(f.faceNormal)];
    if (n.x * d.x + n.y * d.y + n.z * d.z > 0) {
      for (int k = 0; k < 3; ++k) {
        const Vec3& p = vertices[static_cast<std::size_t>(f.v[k])];
        out.farCap.push_back({p.x * light.w - light.x, p.y * light.w - light.y, p.z * light.w - light.z, 0});
      }
    } else {
      for (int k = 0; k < 3; ++k) out.litFaces.push_back(vertices[static_cast<std::size_t>(f.v[k])]);
      out.lit[i] = 1;
    }
  }
  FindSilhouetteEdges(mesh, out.lit, out.edges);
}

// Counts the faces turned toward the light that the segment from the light to the point crosses
// strictly between its ends. d is not normalised, so t runs from 0 at the light to 1 at the point.
// Example: a point behind one such face gives 1, and a point in front of it gives 0.
int ShadowDepthAt(const uMesh3D& mesh, const Vec4& light, const Vec3& point) {
  const auto& vertices = mesh.GetVertices();
  const auto& normals = mesh.GetNormals();
  // Aimed a hair beside the point: a segment along a symmetric mesh's axis
  // would meet the edge two of its faces share and count both.
  const double dx = point.x + 1.37e-4 - light.x, dy = point.y + 2.91e-4 - light.y, dz = point.z + 0.71e-4 - light.z;
  int depth = 0;
  for (const uFace3D& f : mesh.GetFaces()) {
    const Vec3& a = vertices[static_cast<std::size_t>(f.v[0])];
    Vec3 toFace{a.x - light.x, a.y - light.y, a.z - light.z};
    NormalizeVec3(toFace);
    const Vec3& n = normals[static_cast<std::size_t>(f.faceNormal)];
    // Faces turned away from the light are never counted.
    if (n.x * toFace.x + n.y * toFace.y + n.z * toFace.z > 0) continue;
    // The segment against the triangle (Moller and Trumbore), strictly
    // between its ends.
    const Vec3& b = vertices[static_cast<std::size_t>(f.v[1])];
    const Vec3& c = vertices[static_cast<std::size_t>(f.v[2])];
    const double e1x = b.x - a.x, e1y = b.y - a.y, e1z = b.z - a.z;
    const double e2x = c.x - a.x, e2y = c.y - a.y, e2z = c.z - a.z;
    const double px = dy * e2z - dz * e2y, py = dz * e2x - dx * e2z, pz = dx * e2y - dy * e2x;
    const double det = e1x * px + e1y * py + e1z * pz;
    // A segment parallel to the face's plane, or nearly so, has no single crossing to count.
    if (std::abs(det) < 1e-12) continue;
    const double tx = light.x - a.x, ty = light.y - a.y, tz = light.z - a.z;
    const double u = (tx * px + ty * py + tz * pz) / det;
    if (u < 0 || u > 1) continue;
    const double qx = ty * e1z - tz * e1y, qy = tz * e1x - tx * e1z, qz = tx * e1y - ty * e1x;
    const double v = (dx * qx + dy * qy + dz * qz) / det;
    // u and v are the barycentric coordinates of the crossing; outside the triangle the segment
    // misses it.
    if (v < 0 || u + v > 1) continue;
    const double t = (e2x * qx + e2y * qy + e2z * qz) / det;
    if (t > 0 && t < 1) ++depth;
  }
  return depth;
}

// An edge is a silhouette when one of its faces is lit and the other is not. Only lit faces are
// walked, so each such edge comes out once, appended to edges.
void FindSilhouetteEdges(const uMesh3D& mesh, const std::vector<std::uint8_t>& lit, std::vector<Edge3>& edges) {
  const auto& vertices = mesh.GetVertices();
  const auto& faces = mesh.GetFaces();
  const auto& list = mesh.GetEdges();
  for (std::size_t i = 0; i < faces.size(); ++i) {
    if (!lit[i]) continue;
    const uFace3D& f = faces[i];
    for (std::int32_t slot : f.e) {
      if (slot < 0) continue;
      const uEdge3D& e = list[static_cast<std::size_t>(slot)];
      const std::int32_t other = e.firstFace == static_cast<std::int32_t>(i) ? e.secondFace : e.firstFace;
      // A border edge (no second face), or one between two lit faces, is not a silhouette.
      if (other < 0 || lit[static_cast<std::size_t>(other)]) continue;
      // The edge keeps the lit face's winding: lower to higher when that face runs e.lower then
      // e.higher, else reversed.
      bool forward = false;
      for (int k = 0; k < 3; ++k)
        if (f.v[k] == e.lower && f.v[(k + 1) % 3] == e.higher) forward = true;
      const Vec3& lo = vertices[static_cast<std::size_t>(e.lower)];
      const Vec3& hi = vertices[static_cast<std::size_t>(e.higher)];
      edges.push_back(forward ? Edge3{lo, hi} : Edge3{hi, lo});
    }
  }
}

// ---------------------------------------------------------------- triangulation

namespace {

// Inclusive test for a counter-clockwise a, b, c. p counts as inside when it lies left of or on
// all three edges, so a point on an edge or corner counts.
bool PointInTriangle(const PlanPoint& a, const PlanPoint& b, const PlanPoint& c, const PlanPoint& p) {
  const double ax = a.x, ay = a.y, bx = b.x, by = b.y, cx = c.x, cy = c.y, px = p.x, py = p.y;
  return (cx - bx) * (py - by) - (cy - by) * (px - bx) >= 0 && (ax - cx) * (py - cy) - (ay - cy) * (px - cx) >= 0 &&
         (bx - ax) * (py - ay) - (by - ay) * (px - ax) >= 0;
}

// Corner v, between u and w in remaining, is an ear when a, b, c turn strictly counter-clockwise
// and no other remaining point lies in or on that triangle.
bool IsEar(const std::vector<PlanPoint>& points, const std::vector<std::int32_t>& remaining, std::size_t u,
           std::size_t v, std::size_t w) {
  const PlanPoint& a = points[static_cast<std::size_t>(remaining[u])];
  const PlanPoint& b = points[static_cast<std::size_t>(remaining[v])];
  const PlanPoint& c = points[static_cast<std::size_t>(remaining[w])];
  // A reflex or nearly straight corner is never clipped.
  if ((double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x) < 1e-10) return false;
  for (std::size_t k = 0; k < remaining.size(); ++k) {
    if (k == u || k == v || k == w) continue;
    if (PointInTriangle(a, b, c, points[static_cast<std::size_t>(remaining[k])])) return false;
  }
  return true;
}

}  // namespace

// Ear clipping on a counter-clockwise outline, appending n - 2 triangles of point indices on
// success. Example, square (0,0), (1,0), (1,1), (0,1): u starts at 3 and (3, 0, 1) is an ear.
// Point 0 is removed and u steps back to 2, then (3, 1, 2) is an ear, giving two triangles. On
// failure the triangles already appended stay.
bool Triangulate(const std::vector<PlanPoint>& points, std::vector<std::array<std::int32_t, 3>>& triangles) {
  const std::size_t count = points.size();
  if (count < 3) return false;
  std::vector<std::int32_t> remaining(count);
  for (std::size_t i = 0; i < count; ++i) remaining[i] = static_cast<std::int32_t>(i);
  // Two failed corners per remaining point are allowed, reset after each ear, so an outline with
  // no ear ends with false instead of looping.
  std::size_t tries = 2 * count;
  std::size_t u = count - 1;
  while (remaining.size() > 2) {
    if (tries == 0) return false;
    const std::size_t n = remaining.size();
    u %= n;
    const std::size_t v = (u + 1) % n, w = (u + 2) % n;
    if (IsEar(points, remaining, u, v, w)) {
      triangles.push_back({remaining[u], remaining[v], remaining[w]});
      remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(v));
      // When v wrapped to index 0 behind u, the erase shifts u's point down one, and u follows it.
      if (v < u) --u;
      tries = 2 * remaining.size();
    } else {
      --tries;
      u = v;
    }
  }
  return true;
}

// ---------------------------------------------------------------- wall prisms

std::unique_ptr<uMesh3D> NewWallPrism(const uSetWall3D& walls, int level, int k, float wallHeightCm) {
  // A level without a cap passes -1, so the prism runs to the full wall height.
  auto mesh = std::make_unique<uMesh3D>();
  mesh->BuildWallPrism(walls, k, LevelCap(level), wallHeightCm);
  return mesh;
}

// Makes a closed solid from the wall piece's base outline: side quads up to the top, plus top and
// bottom caps. The vertices are shared through AddVertex, so every side edge pairs two faces for
// the silhouette search.
void uMesh3D::BuildWallPrism(const uSetWall3D& walls, int k, float cap, float wallHeightCm) {
  SetColor(0, 0, 0);
  const std::int32_t t0 = AddTexCoord(0, 0);
  const std::int32_t up = AddNormal(0, 0, 1);
  const uWall3D& piece = *walls.GetWall(k);
  // Example: with a wall height of 250 cm and no cap, cap is 250 * kPlanPerCm, about 130.8. The
  // top is the lower of that and the piece's own top.
  if (cap <= 0) cap = wallHeightCm * kPlanPerCm;
  const float top = std::min(piece.GetTop(), cap);
  const std::vector<Vec3>& v = piece.GetVertices();
  // A piece the level hides (a head above the cut) or without height (a
  // door's sill) casts nothing: a prism turned upside down would cast the
  // shadow of a wall that is not drawn.
  if (!(top > piece.GetBottom())) {
    Freeze();
    return;
  }
  const std::size_t n = v.size();
  auto normalOf = [&](const Vec3& a, const Vec3& b, const Vec3& c) {
    Vec3 nv = TriangleNormal(a, b, c);
    NormalizeVec3(nv);
    return AddNormal(nv.x, nv.y, nv.z);
  };
  // The vertex list is read as a closed ring: sides join consecutive vertices, and the outline
  // below leaves out the last vertex, which repeats the first. Each side is the quad top j, base
  // j, base j+1, top j+1, split into two triangles with a normal each.
  for (std::size_t j = 0; j + 1 < n; ++j) {
    const Vec3 a{v[j].x, v[j].y, top}, b = v[j], c = v[j + 1], d{v[j + 1].x, v[j + 1].y, top};
    const std::int32_t ia = AddVertex(a.x, a.y, a.z), ib = AddVertex(b.x, b.y, b.z);
    const std::int32_t ic = AddVertex(c.x, c.y, c.z), id = AddVertex(d.x, d.y, d.z);
    AddFace(ia, ib, ic, t0, t0, t0, normalOf(a, b, c));
    AddFace(ic, id, ia, t0, t0, t0, normalOf(c, d, a));
  }
  if (n >= 2) {
    std::vector<PlanPoint> outline;
    for (std::size_t j = 0; j + 1 < n; ++j) outline.push_back({v[j].x, v[j].y});
    std::vector<std::array<std::int32_t, 3>> triangles;
    // The caps reuse the side vertices: the top at height top, the bottom at each vertex's own z.
    // Triangles found before Triangulate gives up are still capped.
    Triangulate(outline, triangles);
    const std::int32_t down = AddNormal(0, 0, -1);
    for (const auto& tri : triangles) {
      std::int32_t topIndex[3], bottomIndex[3];
      for (int m = 0; m < 3; ++m) {
        const Vec3& p = v[static_cast<std::size_t>(tri[static_cast<std::size_t>(m)])];
        topIndex[m] = AddVertex(p.x, p.y, top);
        bottomIndex[m] = AddVertex(p.x, p.y, p.z);
      }
      AddFace(topIndex[0], topIndex[1], topIndex[2], t0, t0, t0, up);
      // The bottom takes each triangle backwards, so it faces down.
      AddFace(bottomIndex[2], bottomIndex[1], bottomIndex[0], t0, t0, t0, down);
    }
  }
  BuildEdges();
  Freeze();
}

// ---------------------------------------------------------------- opening frames

namespace {

struct FrameCorner {
  Vec3 p;
  uTexCoord t;
};
using FrameTriangle = std::array<FrameCorner, 3>;

// One box of the frame as the twelve triangles of its side-1 winding.
void AddBox(std::vector<FrameTriangle>& out, PlanPoint P, PlanPoint Q, PlanPoint D, float z0, float z1, bool swap) {
  // P to Q runs along one face of the box and D crosses it, so the box spans P, Q, QD and PD
  // between z0 and z1.
  const PlanPoint PD{P.x + D.x, P.y + D.y}, QD{Q.x + D.x, Q.y + D.y};
  auto at = [](PlanPoint X, float z) { return Vec3{X.x, X.y, z}; };
  struct Row {
    Vec3 a, b, c;
    uTexCoord ta, tb, tc;
  };
  const Row rows[12] = {
      {at(P, z0), at(Q, z0), at(Q, z1), {0, 1}, {1, 1}, {1, 0}},
      {at(Q, z1), at(P, z1), at(P, z0), {1, 0}, {0, 0}, {0, 1}},
      {at(PD, z0), at(QD, z1), at(QD, z0), {0, 1}, {1, 0}, {1, 1}},
      {at(QD, z1), at(PD, z0), at(PD, z1), {1, 0}, {0, 1}, {0, 0}},
      {at(PD, z0), at(QD, z0), at(P, z0), {0, 1}, {1, 1}, {1, 0}},
      {at(P, z0), at(QD, z0), at(Q, z0), {1, 0}, {0, 1}, {0, 0}},
      {at(PD, z1), at(P, z1), at(QD, z1), {0, 1}, {1, 0}, {1, 1}},
      {at(P, z1), at(Q, z1), at(QD, z1), {1, 0}, {0, 0}, {0, 1}},
      {at(P, z1), at(PD, z1), at(P, z0), {0, 1}, {1, 1}, {1, 0}},
      {at(P, z0), at(PD, z1), at(PD, z0), {1, 0}, {0, 0}, {0, 1}},
      {at(Q, z1), at(Q, z0), at(QD, z1), {0, 1}, {1, 0}, {1, 1}},
      {at(Q, z0), at(QD, z0), at(QD, z1), {1, 0}, {0, 1}, {0, 0}},
  };
  for (const Row& r : rows) {
    FrameTriangle t{FrameCorner{r.a, r.ta}, FrameCorner{r.b, r.tb}, FrameCorner{r.c, r.tc}};
    // Exchanging corners 1 and 2 reverses the winding while corner 0 stays first.
    if (swap) std::swap(t[1], t[2]);
    out.push_back(t);
  }
}

}  // namespace

// Frames an opening with up to four boxes, clipped to the level's cap: a sill when the opening is
// raised, a jamb at each end, and a head.
void uMesh3D::BuildOpeningFrame(const uObjInWall& opening, float cap, int side, float wallHeightCm) {
  SetColor(1, 1, 1);
  const float W = opening.GetHalfWidth() + 0.523223f;
  const float H = opening.GetHeight() * kPlanPerCm;
  const float R = opening.GetRaising() * kPlanPerCm;
  // Heights are in plan units. R is the opening's base and R + H its top. B is the head's
  // underside, 1.046446 below the top, and L is the cut, 0.523223 below the cap.
  const float B = R + H - 1.046446f;
  if (cap < 0) cap = wallHeightCm * kPlanPerCm;
  const float L = cap - 0.523223f;

  const bool sill = R != 0;
  float m;
  // Example: R 0, H 100 and cap 200 give no sill, and L 199.476777 lies above B 98.953554. So the
  // head runs from B to 100 and the jambs from 0 to 100. With cap 50, L is 49.476777, below B: no
  // head, and the jambs stop at L. An opening whose base lies above L leaves the mesh empty.
  if (R + 1.046446f < L) {
    m = R + 1.046446f;
  } else if (R > L) {
    Freeze();
    return;
  } else {
    m = L;
  }
  const bool head = L > B;
  const float o = R + H;
  const float v = head ? R + H : L;

  const float t = static_cast<float>(opening.GetAngle() * 0.017453292519943295);
  const float pi = 3.14159265358979f;
  const PlanPoint A{std::cos(t) * W, std::sin(t) * W};
  const float across = side == 1 ? t - pi / 2 : t + pi / 2;
  const PlanPoint D{std::cos(across) * 6.0170643f, std::sin(across) * 6.0170643f};
  const PlanPoint N{std::cos(t + pi) * 1.046446f, std::sin(t + pi) * 1.046446f};
  const PlanPoint E{opening.GetX() + A.x, opening.GetY() + A.y};
  const PlanPoint I{opening.GetX() - A.x, opening.GetY() - A.y};

  // D flips with the side, which mirrors every box, so side 0 reverses the winding to keep the
  // facing side 1 has.
  const bool sideSwap = side == 0;
  std::vector<FrameTriangle> triangles;
  if (sill) AddBox(triangles, E, I, D, R, m, sideSwap);
  AddBox(triangles, E, {E.x + N.x, E.y + N.y}, D, R, v, sideSwap);
  AddBox(triangles, I, {I.x - N.x, I.y - N.y}, D, R, v, !sideSwap);
  if (head) AddBox(triangles, E, I, D, B, o, sideSwap);

  // Each triangle's normal follows its own winding. Coinciding corners of neighbouring boxes merge
  // through AddVertex, and a repeated triangle with the same winding is dropped by AddFace.
  for (const FrameTriangle& tri : triangles) {
    Vec3 nv = TriangleNormal(tri[0].p, tri[1].p, tri[2].p);
    NormalizeVec3(nv);
    const std::int32_t n = AddNormal(nv.x, nv.y, nv.z);
    std::int32_t vi[3], ti[3];
    for (int k = 0; k < 3; ++k) {
      vi[k] = AddVertex(tri[static_cast<std::size_t>(k)].p.x, tri[static_cast<std::size_t>(k)].p.y,
                        tri[static_cast<std::size_t>(k)].p.z);
      ti[k] = AddTexCoord(tri[static_cast<std::size_t>(k)].t.u, tri[static_cast<std::size_t>(k)].t.v);
    }
    AddFace(vi[0], vi[1], vi[2], ti[0], ti[1], ti[2], n);
  }
  BuildEdges();
  Freeze();
}

// True only when every point lies beyond the same one of the six clip planes. m is read
// column-major, as OpenGL stores it.
bool WhollyOutsideClipVolume(const std::array<double, 16>& m, const Vec4* points, std::size_t count) {
  if (count == 0) return false;
  unsigned outside = 0x3F;  // one bit per side while every point so far lies beyond it
  for (std::size_t i = 0; i < count && outside; ++i) {
    const Vec4& v = points[i];
    double c[4];
    // Clip coordinates c = m times v. A point is beyond +x when x exceeds w and beyond -x when -x
    // exceeds w; y and z work the same way.
    for (std::size_t r = 0; r < 4; ++r) c[r] = m[r] * v.x + m[4 + r] * v.y + m[8 + r] * v.z + m[12 + r] * v.w;
    unsigned bits = 0;
    for (int axis = 0; axis < 3; ++axis) {
      // The margin grows with the coordinates, so a point on or very near a plane is not counted
      // beyond it. Example: w 1 and x 1.00005 give a margin of about 2e-4, more than the 5e-5
      // excess, so the point stays inside +x.
      const double hair = 1e-4 * (std::fabs(c[axis]) + std::fabs(c[3])) + 1e-9;
      if (c[axis] - c[3] > hair) bits |= 1u << (2 * axis);
      if (-c[axis] - c[3] > hair) bits |= 2u << (2 * axis);
    }
    outside &= bits;
  }
  // A bit still set names a plane that all the points lie beyond. The loop stops as soon as no bit
  // is left.
  return outside != 0;
}

}  // namespace ryn::roomsmith
