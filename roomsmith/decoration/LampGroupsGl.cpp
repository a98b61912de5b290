/*
 * Draws lamp groups on the plan with immediate-mode OpenGL: each group's icon at its centre in the
 * group colour and, for a selected group, the lamp selection square with a line from the centre to
 * each bulb.
 */
#include <GL/gl.h>

#include "decoration/LampGroups.h"

namespace ryn::roomsmith {

void UGroupLight2D::DrawIcon() const { DrawLampIcon(x_, y_, colour_); }

void UGroupLight2D::DrawSelection() const {
  if (!selected_) return;
  // The group's square, then a line out to each of its bulbs.
  DrawLampSelectionSquare(x_, y_);
  glBegin(GL_LINES);
  for (int i = 0; i < bulbCount_; ++i) {
    glVertex2f(x_, y_);
    glVertex2f(bulbs_[static_cast<std::size_t>(i)]->GetX(), bulbs_[static_cast<std::size_t>(i)]->GetY());
  }
  glEnd();
  glLineWidth(1);
}

void DrawGroupIcons() {
  // Icons are drawn textured and alpha-blended, and both states are switched off again afterwards.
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
