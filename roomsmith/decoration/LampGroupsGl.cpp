#include <GL/gl.h>

#include "decoration/LampGroups.h"

namespace ryn::roomsmith {

void UGroupLight2D::DrawIcon() const {
  const uTexLibRow* icon = GetLampIcon();
  if (!icon) return;
  const float r = kLampIconHalfSize;
  glColor3f(colour_.r, colour_.g, colour_.b);
  glBindTexture(GL_TEXTURE_2D, icon->GetGlTexture());
  glBegin(GL_QUADS);
  glTexCoord2f(0, 1);
  glVertex2f(x_ - r, y_ - r);
  glTexCoord2f(0, 0);
  glVertex2f(x_ - r, y_ + r);
  glTexCoord2f(1, 0);
  glVertex2f(x_ + r, y_ + r);
  glTexCoord2f(1, 1);
  glVertex2f(x_ + r, y_ - r);
  glEnd();
}

void UGroupLight2D::DrawSelection() const {
  if (!selected_) return;
  const float r = kLampIconHalfSize;
  glLineWidth(2);
  glColor3f(1, 0.597656f, 0);
  glBegin(GL_LINE_LOOP);
  glVertex2f(x_ - r, y_ - r);
  glVertex2f(x_ - r, y_ + r);
  glVertex2f(x_ + r, y_ + r);
  glVertex2f(x_ + r, y_ - r);
  glEnd();
  glBegin(GL_LINES);
  for (int i = 0; i < bulbCount_; ++i) {
    glVertex2f(x_, y_);
    glVertex2f(bulbs_[static_cast<std::size_t>(i)]->GetX(), bulbs_[static_cast<std::size_t>(i)]->GetY());
  }
  glEnd();
  glLineWidth(1);
}

void DrawGroupIcons() {
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  for (int i = 0; i < GetGroupCount(); ++i) GetGroup(i)->DrawIcon();
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
}

void DrawGroupSelections() {
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  for (int i = 0; i < GetGroupCount(); ++i) GetGroup(i)->DrawSelection();
}

}  // namespace ryn::roomsmith
