/*
 * Draws a uMesh3D's triangles in the current GL context, either through the active uGeometryStore
 * or, when there is none or it declines, with immediate-mode glBegin/glEnd calls. Both paths send
 * each corner's normal, texture coordinate and position in the face's vertex order. Plain drawing
 * can also be held to a per-thread clip matrix: SetPlainDrawClip starts a fresh state, and each
 * mesh's bounding box is tested once against it and the answer kept until the matrix is set again
 * or cleared. The same state hands out per-owner byte lists that are empty again after every new
 * matrix.
 */
#include <GL/gl.h>

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "scene/GeometryStore.h"
#include "scene/Mesh3D.h"

namespace ryn::roomsmith {

namespace {

// Normal and texture coordinate go before glVertex3f because GL gives a vertex the current normal
// and texture coordinate; the face's indices are assumed valid, as ParseMeshRecord checks for
// loaded meshes.
void EmitFace(const uMesh3D& mesh, const uFace3D& f) {
  for (int k = 0; k < 3; ++k) {
    const Vec3& n = mesh.GetNormals()[static_cast<std::size_t>(f.n[k])];
    const uTexCoord& t = mesh.GetTexCoords()[static_cast<std::size_t>(f.t[k])];
    const Vec3& v = mesh.GetVertices()[static_cast<std::size_t>(f.v[k])];
    glNormal3f(n.x, n.y, n.z);
    glTexCoord2f(t.u, t.v);
    glVertex3f(v.x, v.y, v.z);
  }
}

// Same corner order and attribute order as EmitFace, packed into one GeometryVertex per corner for
// the store.
void KeepFace(const uMesh3D& mesh, const uFace3D& f, std::vector<GeometryVertex>& out) {
  for (int k = 0; k < 3; ++k) {
    const Vec3& n = mesh.GetNormals()[static_cast<std::size_t>(f.n[k])];
    const uTexCoord& t = mesh.GetTexCoords()[static_cast<std::size_t>(f.t[k])];
    const Vec3& v = mesh.GetVertices()[static_cast<std::size_t>(f.v[k])];
    out.push_back({n.x, n.y, n.z, t.u, t.v, v.x, v.y, v.z});
  }
}

// plain: only the positions count (the colours are masked), but the current
// normal and texture coordinate end as the call-by-call drawing leaves them.
void EmitFaces(const uMesh3D& mesh, bool plain) {
  // The mesh's address is the store's key; the callback fills the vertex list only when the store
  // asks for it, and a false return from Draw falls through to immediate mode.
  if (uGeometryStore* store = uGeometryStore::Active())
    if (store->Draw(&mesh, 0, plain ? uGeometryStore::Attribs::kPositions : uGeometryStore::Attribs::kAll, true,
                    [&mesh](std::vector<GeometryVertex>& out, std::vector<std::int32_t>&) {
                      for (const uFace3D& f : mesh.GetFaces()) KeepFace(mesh, f, out);
                    }))
      return;
  glBegin(GL_TRIANGLES);
  for (const uFace3D& f : mesh.GetFaces()) EmitFace(mesh, f);
  glEnd();
}

// The clip volume plain drawing is held to, which meshes reach it, and the
// lists kept for others (a floor's faces).
struct PlainDrawClipState {
  std::array<double, 16> clip{};
  std::unordered_map<const uMesh3D*, bool> reaches;
  std::unordered_map<const void*, std::vector<std::uint8_t>> lists;
};
// Threads drawing parts of a picture at once hold their drawing to their own part.
thread_local std::unique_ptr<PlainDrawClipState> plainDrawClip;

// try_emplace stores true before the test, so a mesh is measured once per clip matrix; later calls
// return the kept answer.
bool MeshReachesPlainClip(const uMesh3D& mesh) {
  auto [it, added] = plainDrawClip->reaches.try_emplace(&mesh, true);
  if (!added) return it->second;
  const auto& vertices = mesh.GetVertices();
  // A mesh without vertices counts as reaching the volume, so it is never culled.
  if (vertices.empty()) return true;
  Vec3 lo = vertices.front(), hi = vertices.front();
  for (const Vec3& v : vertices) {
    lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
    hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
  }
  Vec4 corners[8];
  // Bits 0, 1 and 2 of k pick hi or lo on x, y and z: k = 5 gives (hi.x, lo.y, hi.z), and k from 0
  // to 7 covers all eight box corners.
  for (int k = 0; k < 8; ++k)
    corners[k] = {(k & 1) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 4) ? hi.z : lo.z, 1};
  it->second = !WhollyOutsideClipVolume(plainDrawClip->clip, corners, 8);
  return it->second;
}

}  // namespace

void SetPlainDrawClip(const std::array<double, 16>* clip) {
  if (!clip) {
    plainDrawClip.reset();
    return;
  }
  // A new state rather than a changed matrix: the reach answers and owner lists of the old matrix
  // are dropped with it.
  plainDrawClip = std::make_unique<PlainDrawClipState>();
  plainDrawClip->clip = *clip;
}

bool PlainDrawClipSet() { return plainDrawClip != nullptr; }

std::vector<std::uint8_t>* PlainDrawClipList(const void* owner) {
  // operator[] creates an empty list for an owner seen for the first time under this matrix.
  return plainDrawClip ? &plainDrawClip->lists[owner] : nullptr;
}

bool PlainDrawLeavesOut(const Vec4* points, std::size_t count) {
  return plainDrawClip && WhollyOutsideClipVolume(plainDrawClip->clip, points, count);
}

void DrawMesh(const uMesh3D& mesh) {
  const Vec3& c = mesh.GetColor();
  glColor3f(c.x, c.y, c.z);
  EmitFaces(mesh, false);
}

void DrawMeshPlain(const uMesh3D& mesh) {
  if (plainDrawClip && !MeshReachesPlainClip(mesh)) return;
  EmitFaces(mesh, true);
}

void DrawMeshFacesPlain(const uMesh3D& mesh, const std::vector<std::int32_t>& faces) {
  // Culled on the whole mesh's box, not on the chosen faces.
  if (plainDrawClip && !MeshReachesPlainClip(mesh)) return;
  // Keyed by the address of the face list, so different face selections of one mesh are told
  // apart.
  if (uGeometryStore* store = uGeometryStore::Active())
    if (store->Draw(&faces, 0, uGeometryStore::Attribs::kPositions, true,
                    [&mesh, &faces](std::vector<GeometryVertex>& out, std::vector<std::int32_t>&) {
                      for (const std::int32_t f : faces) KeepFace(mesh, mesh.GetFaces()[static_cast<std::size_t>(f)], out);
                    }))
      return;
  glBegin(GL_TRIANGLES);
  for (const std::int32_t f : faces) EmitFace(mesh, mesh.GetFaces()[static_cast<std::size_t>(f)]);
  glEnd();
}

}  // namespace ryn::roomsmith
