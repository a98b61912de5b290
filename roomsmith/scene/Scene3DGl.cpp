/*
 * Draws a room's floor in the GL in two ways: textured and tinted for the scene, and positions
 * only for plain drawing (clip and shadow passes). Both first offer the floor to the active
 * geometry store, which fills its buffer through KeepFloor, and fall back to one GL polygon per
 * face when there is no store or it declines the draw.
 */
#include <GL/gl.h>

#include <vector>

#include "scene/GeometryStore.h"
#include "scene/Mesh3D.h"
#include "scene/Scene3D.h"

namespace ryn::roomsmith {

namespace {

// The floor's faces as the drawing hands them to the GL.
void KeepFloor(const FloorMesh& floor, std::vector<GeometryVertex>& out, std::vector<std::int32_t>& sizes) {
  // Each face's corners go out in order, with an upward normal and z at 0; sizes records the
  // corner count so that the store can split the faces again.
  for (const auto& face : floor.faces) {
    for (std::int32_t v : face) {
      const auto i = static_cast<std::size_t>(v);
      const uTexCoord t = i < floor.texCoords.size() ? floor.texCoords[i] : uTexCoord{};
      out.push_back({0, 0, 1, t.u, t.v, floor.vertices[i].x, floor.vertices[i].y, 0});
    }
    sizes.push_back(static_cast<std::int32_t>(face.size()));
  }
}

}  // namespace

void uRoom3D::DrawFloor() const {
  // Texturing is turned on only when the floor's texture has a GL name, so an untextured floor is
  // coloured by the tint alone.
  if (floorTexture_ && floorTexture_->GetGlTexture() != kNoGlTexture) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, floorTexture_->GetGlTexture());
  } else {
    glDisable(GL_TEXTURE_2D);
  }
  glColor3f(tint_.r, tint_.g, tint_.b);
  glNormal3f(0, 0, 1);
  // Kept only with a texture coordinate at every corner: else a corner
  // takes the current one, whatever came before.
  if (uGeometryStore* store = uGeometryStore::Active();
      store && floor_.texCoords.size() >= floor_.vertices.size() &&
      store->Draw(this, 0, uGeometryStore::Attribs::kAll, true, [this](auto& out, auto& sizes) { KeepFloor(floor_, out, sizes); }))
    return;
  for (const auto& face : floor_.faces) {
    glBegin(GL_POLYGON);
    for (std::int32_t v : face) {
      const auto i = static_cast<std::size_t>(v);
      if (i < floor_.texCoords.size()) glTexCoord2f(floor_.texCoords[i].u, floor_.texCoords[i].v);
      glVertex2f(floor_.vertices[i].x, floor_.vertices[i].y);
    }
    glEnd();
  }
}

void uRoom3D::DrawFloorPlain() const {
  std::vector<std::uint8_t>* reaching = PlainDrawClipList(this);
  // The list is filled only when its size does not match the face count. For example, an empty
  // list for 12 faces becomes 12 ones, and each face wholly outside the clip volume is then set to
  // 0.
  if (reaching && reaching->size() != floor_.faces.size()) {
    // A face the clip volume (an export's tile, a shadow pass's pixels)
    // cannot see draws nothing.
    reaching->assign(floor_.faces.size(), 1);
    std::vector<Vec4> corners;
    for (std::size_t f = 0; f < floor_.faces.size(); ++f) {
      corners.clear();
      for (std::int32_t v : floor_.faces[f])
        corners.push_back({floor_.vertices[static_cast<std::size_t>(v)].x, floor_.vertices[static_cast<std::size_t>(v)].y, 0, 1});
      if (PlainDrawLeavesOut(corners.data(), corners.size())) (*reaching)[f] = 0;
    }
  }
  if (uGeometryStore* store = uGeometryStore::Active();
      store && store->Draw(this, 0, uGeometryStore::Attribs::kPositions, false,
                           [this](auto& out, auto& sizes) { KeepFloor(floor_, out, sizes); }, reaching))
    return;
  for (std::size_t f = 0; f < floor_.faces.size(); ++f) {
    // Faces marked 0 are skipped here, just as the store skips them.
    if (reaching && !(*reaching)[f]) continue;
    glBegin(GL_POLYGON);
    for (std::int32_t v : floor_.faces[f]) glVertex2f(floor_.vertices[static_cast<std::size_t>(v)].x, floor_.vertices[static_cast<std::size_t>(v)].y);
    glEnd();
  }
}

}  // namespace ryn::roomsmith
