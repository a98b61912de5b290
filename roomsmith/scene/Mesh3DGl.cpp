#include <GL/gl.h>

#include "scene/Mesh3D.h"

namespace ryn::roomsmith {

namespace {

void EmitFaces(const uMesh3D& mesh) {
  const auto& vertices = mesh.GetVertices();
  const auto& normals = mesh.GetNormals();
  const auto& texCoords = mesh.GetTexCoords();
  glBegin(GL_TRIANGLES);
  for (const uFace3D& f : mesh.GetFaces())
    for (int k = 0; k < 3; ++k) {
      const Vec3& n = normals[static_cast<std::size_t>(f.n[k])];
      const uTexCoord& t = texCoords[static_cast<std::size_t>(f.t[k])];
      const Vec3& v = vertices[static_cast<std::size_t>(f.v[k])];
      glNormal3f(n.x, n.y, n.z);
      glTexCoord2f(t.u, t.v);
      glVertex3f(v.x, v.y, v.z);
    }
  glEnd();
}

}  // namespace

void DrawMesh(const uMesh3D& mesh) {
  const Vec3& c = mesh.GetColor();
  glColor3f(c.x, c.y, c.z);
  EmitFaces(mesh);
}

void DrawMeshPlain(const uMesh3D& mesh) { EmitFaces(mesh); }

}  // namespace ryn::roomsmith
