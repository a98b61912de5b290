#include <GL/gl.h>

#include <vector>

#include "scene/Mesh3D.h"
#include "scene/Scene3D.h"

namespace ryn::roomsmith {

namespace {

// Under a draw clip, which faces of the floor reach it (worked out once per
// clip: every shadow pass draws the floor again); null without one.
const std::vector<std::uint8_t>* ReachingFaces(const void* owner, const FloorMesh& floor) {
  std::vector<std::uint8_t>* reaching = DrawClipList(owner);
  if (reaching && reaching->size() != floor.faces.size()) {
    reaching->assign(floor.faces.size(), 1);
    std::vector<Vec4> corners;
    for (std::size_t f = 0; f < floor.faces.size(); ++f) {
      corners.clear();
      for (std::int32_t v : floor.faces[f])
        corners.push_back({floor.vertices[static_cast<std::size_t>(v)].x, floor.vertices[static_cast<std::size_t>(v)].y, 0, 1});
      if (DrawLeavesOut(corners.data(), corners.size())) (*reaching)[f] = 0;
    }
  }
  return reaching;
}

}  // namespace

void uRoom3D::DrawFloor() const {
  if (floorTexture_ && floorTexture_->GetGlTexture() != kNoGlTexture) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, floorTexture_->GetGlTexture());
  } else {
    glDisable(GL_TEXTURE_2D);
  }
  glColor3f(tint_.r, tint_.g, tint_.b);
  glNormal3f(0, 0, 1);
  const std::vector<std::uint8_t>* reaching = ReachingFaces(this, floor_);
  for (std::size_t f = 0; f < floor_.faces.size(); ++f) {
    if (reaching && !(*reaching)[f]) continue;
    glBegin(GL_POLYGON);
    for (std::int32_t v : floor_.faces[f]) {
      const auto i = static_cast<std::size_t>(v);
      if (i < floor_.texCoords.size()) glTexCoord2f(floor_.texCoords[i].u, floor_.texCoords[i].v);
      glVertex2f(floor_.vertices[i].x, floor_.vertices[i].y);
    }
    glEnd();
  }
}

void uRoom3D::DrawFloorPlain() const {
  const std::vector<std::uint8_t>* reaching = ReachingFaces(this, floor_);
  for (std::size_t f = 0; f < floor_.faces.size(); ++f) {
    if (reaching && !(*reaching)[f]) continue;
    glBegin(GL_POLYGON);
    for (std::int32_t v : floor_.faces[f]) glVertex2f(floor_.vertices[static_cast<std::size_t>(v)].x, floor_.vertices[static_cast<std::size_t>(v)].y);
    glEnd();
  }
}

}  // namespace ryn::roomsmith
