// A closed box mesh with outward faces for the render tests' scenes.
#pragma once

#include <cstdint>
#include <memory>

#include "scene/Mesh3D.h"

namespace rtest {

// Standing on the floor, or from z0 up to height.
inline std::unique_ptr<ryn::roomsmith::uMesh3D> Box(float x0, float y0, float x1, float y1, float height, float z0 = 0) {
  auto m = std::make_unique<ryn::roomsmith::uMesh3D>();
  const std::int32_t t = m->AddTexCoord(0, 0);
  std::int32_t v[8];
  for (int i = 0; i < 8; ++i)
    v[i] = m->AddVertex(i & 1 ? x1 : x0, (i >> 1) & 1 ? y1 : y0, (i >> 2) & 1 ? height : z0);
  const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  const float normals[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
  for (int q = 0; q < 6; ++q) {
    const std::int32_t n = m->AddNormal(normals[q][0], normals[q][1], normals[q][2]);
    m->AddFace(v[quads[q][0]], v[quads[q][1]], v[quads[q][2]], t, t, t, n);
    m->AddFace(v[quads[q][0]], v[quads[q][2]], v[quads[q][3]], t, t, t, n);
  }
  m->BuildEdges();
  m->Freeze();
  return m;
}

}  // namespace rtest
