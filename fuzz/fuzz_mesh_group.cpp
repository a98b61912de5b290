// The mesh group files of 3D models (".grp"): whatever the bytes, a group
// read has every index inside its array, and writing it back gives bytes
// that read as the same group.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "scene/ModelFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ryn::roomsmith;
  const auto meshes = ParseMeshGroup(data, size);
  if (!meshes) return 0;
  std::vector<const uMesh3D*> list;
  for (const auto& m : *meshes) {
    const int nV = m->GetVertexCount(), nF = m->GetFaceCount(), nN = m->GetNormalCount(),
              nT = m->GetTexCoordCount(), nE = m->GetEdgeCount();
    for (const uFace3D& f : m->GetFaces()) {
      for (int k = 0; k < 3; ++k)
        if (f.v[k] < 0 || f.v[k] >= nV || f.t[k] < 0 || f.t[k] >= nT || f.n[k] < 0 || f.n[k] >= nN ||
            f.e[k] < -1 || f.e[k] >= nE)
          std::abort();
      if (f.faceNormal < 0 || f.faceNormal >= nN) std::abort();
    }
    for (const uEdge3D& e : m->GetEdges())
      if (e.lower < 0 || e.lower >= nV || e.higher < 0 || e.higher >= nV || e.firstFace < 0 || e.firstFace >= nF ||
          e.secondFace < -1 || e.secondFace >= nF)
        std::abort();
    list.push_back(m.get());
  }
  const std::vector<std::uint8_t> bytes = MeshGroupBytes(list);
  if (bytes.size() > size) std::abort();
  const auto again = ParseMeshGroup(bytes.data(), bytes.size());
  if (!again || again->size() != meshes->size() || MeshGroupBytes([&] {
        std::vector<const uMesh3D*> l;
        for (const auto& m : *again) l.push_back(m.get());
        return l;
      }()) != bytes)
    std::abort();
  return 0;
}
