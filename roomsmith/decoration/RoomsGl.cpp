/*
 * Draws rooms with immediate-mode OpenGL into the current context: uSetRoom2D walks its rooms, and
 * each uRoom2D sends its own floor pieces to GL, hands its wall chains to uSetWall2D and hands its
 * linked outlines to uPerimeter2D.
 */
#include <GL/gl.h>

#include "decoration/Perimeters.h"
#include "decoration/Rooms.h"
#include "decoration/Walls2D.h"

namespace ryn::roomsmith {

void uRoom2D::DrawFloor() const {
  glColor3f(floorTint_.r, floorTint_.g, floorTint_.b);
  if (floorTexture_) glBindTexture(GL_TEXTURE_2D, floorTexture_->GetGlTexture());
  for (const auto& piece : pieces_) {
    glBegin(GL_POLYGON);
    // An index past the vertices is skipped, and texture coordinates are sent only while
    // texCoords_ reaches the index.
    for (std::int32_t i : piece) {
      const std::size_t v = static_cast<std::size_t>(i);
      if (v >= vertices_.size()) continue;
      if (v < texCoords_.size()) glTexCoord2f(texCoords_[v].x, texCoords_[v].y);
      glVertex2f(vertices_[v].x, vertices_[v].y);
    }
    glEnd();
  }
}

void uRoom2D::DrawWallLines(const uSetWall2D& walls, int mode) const {
  for (const auto& chain : chains_) walls.DrawChainLine(chain, mode);
}

void uRoom2D::DrawWalls(const uSetWall2D& walls, int mode, const OutlineList* outlines) const {
  for (const auto& chain : chains_) walls.DrawChainHalves(chain, mode);
  if (!outlines) return;
  // Links outside the outline list are skipped. Mode 3 draws the outline halves in mode 103, and
  // any other mode draws them in 101.
  for (std::int32_t link : links_)
    if (link >= 0 && static_cast<std::size_t>(link) < outlines->size())
      (*outlines)[static_cast<std::size_t>(link)]->DrawWalls(mode == 3 ? 103 : 101, walls);
}

void uSetRoom2D::DrawFloors() const {
  glEnable(GL_TEXTURE_2D);
  for (const auto& r : rooms_) r->DrawFloor();
}

void uSetRoom2D::DrawRoomWalls(const uSetWall2D& walls, int pass, const OutlineList* outlines) const {
  // Room 0, the ground, gets no walls. Every shown room is drawn in mode 1 before any room is
  // drawn in mode 2, so all mode-2 drawing comes after all mode-1 drawing.
  if (pass == 0) {
    for (std::size_t i = 1; i < rooms_.size(); ++i)
      if (!rooms_[i]->GetHideWalls()) rooms_[i]->DrawWalls(walls, 1, outlines);
    for (std::size_t i = 1; i < rooms_.size(); ++i) {
      if (rooms_[i]->GetHideWalls())
        rooms_[i]->DrawWallLines(walls, 1);
      else
        rooms_[i]->DrawWalls(walls, 2, outlines);
    }
    return;
  }
  // Any other pass draws only the selected rooms, in mode 3.
  for (std::size_t i = 1; i < rooms_.size(); ++i) {
    if (!rooms_[i]->IsSelected()) continue;
    if (rooms_[i]->GetHideWalls())
      rooms_[i]->DrawWallLines(walls, 3);
    else
      rooms_[i]->DrawWalls(walls, 3, outlines);
  }
}

}  // namespace ryn::roomsmith
