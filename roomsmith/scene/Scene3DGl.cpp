#include <GL/gl.h>

#include <vector>

#include "scene/Mesh3D.h"
#include "scene/Scene3D.h"

namespace ryn::roomsmith {

void uRoom3D::DrawFloor() const {
  if (floorTexture_ && floorTexture_->GetGlTexture() != kNoGlTexture) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, floorTexture_->GetGlTexture());
  } else {
    glDisable(GL_TEXTURE_2D);
  }
  glColor3f(tint_.r, tint_.g, tint_.b);
  glNormal3f(0, 0, 1);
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
  if (reaching && reaching->size() != floor_.faces.size()) {
    // A face the export's tile cannot see draws nothing.
    reaching->assign(floor_.faces.size(), 1);
    std::vector<Vec4> corners;
    for (std::size_t f = 0; f < floor_.faces.size(); ++f) {
      corners.clear();
      for (std::int32_t v : floor_.faces[f])
        corners.push_back({floor_.vertices[static_cast<std::size_t>(v)].x, floor_.vertices[static_cast<std::size_t>(v)].y, 0, 1});
      if (PlainDrawLeavesOut(corners.data(), corners.size())) (*reaching)[f] = 0;
    }
  }
  for (std::size_t f = 0; f < floor_.faces.size(); ++f) {
    if (reaching && !(*reaching)[f]) continue;
    glBegin(GL_POLYGON);
    for (std::int32_t v : floor_.faces[f]) glVertex2f(floor_.vertices[static_cast<std::size_t>(v)].x, floor_.vertices[static_cast<std::size_t>(v)].y);
    glEnd();
  }
}

}  // namespace ryn::roomsmith
