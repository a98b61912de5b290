/*
 * Draws furniture on the plan with OpenGL immediate mode. Each item draws its textured picture
 * quad in its own frame, translated to its position and rotated by its angle. A set first lays
 * down twelve layers of translucent shadows for every item, then draws the pictures over them. A
 * shadow uses the same quad and texture coordinates as its picture, with the silhouette texture
 * tinted black. Corner boxes are a separate pass of red lines with texturing off.
 */
#include <GL/gl.h>

#include "decoration/Furniture.h"

namespace ryn::roomsmith {

namespace {

// The selection outline stands this far outside the picture.
constexpr float kOutlineMargin = 5.0f;

// Emits one quad, pairing each of the four local corners with the texture coordinate at the same
// index.
void PictureQuad(const std::array<PlanPoint, 4>& local, const std::array<PlanPoint, 4>& tex) {
  glBegin(GL_QUADS);
  for (std::size_t i = 0; i < 4; ++i) {
    glTexCoord2f(tex[i].x, tex[i].y);
    glVertex3f(local[i].x, local[i].y, 0);
  }
  glEnd();
}

}  // namespace

void uFurniture::Draw2D() const {
  const uTexLibRow* colour = row_ ? row_->GetColourPicture() : nullptr;
  glPushMatrix();
  glTranslatef(x_, y_, 0);
  glRotatef(GetAngle(), 0, 0, 1);
  // Without a colour picture, whatever texture was bound before stays bound; the white colour
  // leaves the texture's colours unchanged.
  if (colour) glBindTexture(GL_TEXTURE_2D, colour->GetGlTexture());
  glColor4f(1, 1, 1, 1);
  PictureQuad(local_, tex_);
  if (selected_) {
    // Texturing is turned off so the line takes the flat outline colour, and back on afterwards
    // for the items drawn next.
    glDisable(GL_TEXTURE_2D);
    glLineWidth(2);
    glColor4f(1, 0.597656f, 0, 1);
    // Pushes each corner outward by the margin, taking corner 0 as the (+x, +y) one and going
    // round. For example, corner 3 at (-20, 10) with signs (-1, 1) becomes (-25, 15).
    static constexpr float kSigns[4][2] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
    glBegin(GL_LINE_LOOP);
    for (std::size_t i = 0; i < 4; ++i)
      glVertex2f(local_[i].x + kSigns[i][0] * kOutlineMargin, local_[i].y + kSigns[i][1] * kOutlineMargin);
    glEnd();
    glLineWidth(1);
    glEnable(GL_TEXTURE_2D);
  }
  glPopMatrix();
}

void uFurniture::DrawShadow(float dx, float dy, float z, int alpha) const {
  const uTexLibRow* silhouette = row_ ? row_->GetSilhouette() : nullptr;
  glPushMatrix();
  glTranslatef(x_ + dx, y_ + dy, z);
  glRotatef(GetAngle(), 0, 0, 1);
  if (silhouette) glBindTexture(GL_TEXTURE_2D, silhouette->GetGlTexture());
  glColor4ub(0, 0, 0, static_cast<GLubyte>(alpha));
  PictureQuad(local_, tex_);
  glPopMatrix();
}

void uFurniture::DrawCornerBox() const {
  glBegin(GL_LINE_LOOP);
  for (const PlanPoint& c : corners_) glVertex2f(c.x, c.y);
  glEnd();
}

void uSetFurniture::DrawShadows() const {
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glShadeModel(GL_FLAT);
  const std::array<int, 12> alphas = FurnitureShadowAlphas(shadowStrength_);
  for (int layer = 0; layer < 12; ++layer) {
    const PlanPoint offset = FurnitureShadowOffset(layer, shadowLength_);
    // Each layer sits a little deeper: layer 0 at z = -1.0, layer 11 at z = -2.1.
    const float z = -1.0f - 0.1f * static_cast<float>(layer);
    for (const auto& f : items_) f->DrawShadow(offset.x, offset.y, z, alphas[static_cast<std::size_t>(layer)]);
  }
  glDisable(GL_BLEND);
  glShadeModel(GL_SMOOTH);
}

void uSetFurniture::Draw2D() const {
  glEnable(GL_TEXTURE_2D);
  // Shadows are drawn first so the pictures cover them.
  DrawShadows();
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  for (const auto& f : items_) f->Draw2D();
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
}

void uSetFurniture::DrawCornerBoxes() const {
  glDisable(GL_TEXTURE_2D);
  glColor3f(1, 0, 0);
  for (const auto& f : items_) f->DrawCornerBox();
}

}  // namespace ryn::roomsmith
