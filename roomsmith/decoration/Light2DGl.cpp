/*
 * Draws the plan's 2D lighting with the fixed-function GL pipeline, plus lamp icons and selection
 * outlines. DrawLights2D first writes a room-group number into every stencil pixel. It then adds
 * each lit lamp's light map only where the stencil equals that lamp's group, and builds a darkness
 * mask in destination alpha that dark maps raise around lamps. Finally it blends the ambient
 * colour in, weighted by that alpha. The lamp methods draw textured squares and rely on the blend
 * and stencil state DrawLights2D leaves set.
 */
#include <GL/gl.h>

#include "decoration/Light2D.h"
#include "decoration/Rooms.h"
#include "decoration/WallDetector.h"

namespace ryn::roomsmith {

namespace {

// Draws a textured square of half side r centred on (x, y), tinted by the current colour; the
// texture's v coordinate runs from 1 at the lower y edge to 0 at the upper.
void MapQuad(const uTexLibRow& map, float x, float y, float r) {
  glBindTexture(GL_TEXTURE_2D, map.GetGlTexture());
  glBegin(GL_QUADS);
  glTexCoord2f(0, 1);
  glVertex2f(x - r, y - r);
  glTexCoord2f(0, 0);
  glVertex2f(x - r, y + r);
  glTexCoord2f(1, 0);
  glVertex2f(x + r, y + r);
  glTexCoord2f(1, 1);
  glVertex2f(x + r, y - r);
  glEnd();
}

void ViewportQuad(float width, float height) {
  glBegin(GL_QUADS);
  glVertex2f(0, 0);
  glVertex2f(0, height);
  glVertex2f(width, height);
  glVertex2f(width, 0);
  glEnd();
}

// The viewport quads are drawn in pixels whatever the plan's transform.
void PixelQuad(int width, int height) {
  // Only the modelview is replaced by identity, so the quad spans 0..width by 0..height under the
  // unchanged projection; the push and pop hand the plan transform back to later draws.
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  ViewportQuad(static_cast<float>(width), static_cast<float>(height));
  glPopMatrix();
}

void StencilForLamp(const ULight2D& lamp, const uSetRoom2D& rooms, const URoom2DNavigation& graph) {
  // Later fragments pass only where the stencil equals the lamp's lit group, so its light stays
  // inside that group of rooms.
  glStencilFunc(GL_EQUAL, LitGroupOf(lamp, rooms, graph), 0xFF);
}

}  // namespace

void ULight2D::DrawLightMap() const {
  if (!lightMap_) return;
  // Alpha carries the intensity, which the additive GL_SRC_ALPHA, GL_ONE blend set by DrawLights2D
  // uses to scale the light.
  glColor4f(colour_.r, colour_.g, colour_.b, intensity_);
  MapQuad(*lightMap_, x_, y_, lightRadius_);
}

void ULight2D::DrawDarkMap() const {
  if (!darkMap_ || !on_) return;
  MapQuad(*darkMap_, x_, y_, darkRadius_);
}

void DrawLampIcon(float x, float y, const TexTint& colour) {
  const uTexLibRow* icon = GetLampIcon();
  if (!icon) return;
  glColor3f(colour.r, colour.g, colour.b);
  MapQuad(*icon, x, y, kLampIconHalfSize);
}

void DrawLampSelectionSquare(float x, float y) {
  const float r = kLampIconHalfSize;
  glLineWidth(2);
  glColor3f(1, 0.597656f, 0);
  glBegin(GL_LINE_LOOP);
  glVertex2f(x - r, y - r);
  glVertex2f(x - r, y + r);
  glVertex2f(x + r, y + r);
  glVertex2f(x + r, y - r);
  glEnd();
}

void ULight2D::DrawIcon() const { DrawLampIcon(x_, y_, colour_); }

void ULight2D::DrawSelection() const {
  if (!selected_) return;
  DrawLampSelectionSquare(x_, y_);
  // Restores the default width after the 2-pixel outline.
  glLineWidth(1);
}

void DrawLights2D(int width, int height, const uSetRoom2D& rooms, const URoom2DNavigation& graph) {
  // The stencil's 8 bits name the room groups, 254 the outside.
  if (rooms.GetCount() > kMaxLitRooms) return;
  // 1. Every room group marks its floors in the stencil; 254 elsewhere.
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_STENCIL_TEST);
  glStencilMask(0xFF);
  // With depth testing off every fragment passes, so each draw in this pass replaces the stencil
  // with the current reference value.
  glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
  glStencilFunc(GL_ALWAYS, 254, 0xFF);
  PixelQuad(width, height);
  const auto& groups = graph.GetGroups();
  for (std::size_t g = 0; g < groups.size(); ++g) {
    // Each group's floors overwrite the 254 with the group's index; a room listed in two groups
    // keeps the later index.
    glStencilFunc(GL_ALWAYS, static_cast<GLint>(g), 0xFF);
    for (int room : groups[g])
      if (room >= 0 && room < rooms.GetCount()) rooms.GetRoom(room)->DrawFloor();
  }
  glDisable(GL_STENCIL_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // A write mask of 0 freezes the stencil, so the later passes only read it.
  glStencilMask(0);

  // 2. Light maps, each confined to its lamp's room group.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_STENCIL_TEST);
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  for (int i = 0; i < GetLightCount(); ++i) {
    const ULight2D& lamp = *GetLight(i);
    if (!lamp.IsOn()) continue;
    StencilForLamp(lamp, rooms, graph);
    lamp.DrawLightMap();
  }

  // 3. Darkness everywhere, in the destination alpha only.
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  // Only alpha is written here and in pass 4, so the scene's colours stay untouched until pass 5.
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
  glColor4f(0, 0, 0, GetAmbientDarkness());
  PixelQuad(width, height);

  // 4. Dark maps lift the darkness around the lamps that are on.
  glEnable(GL_STENCIL_TEST);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  for (int i = 0; i < GetLightCount(); ++i) {
    const ULight2D& lamp = *GetLight(i);
    StencilForLamp(lamp, rooms, graph);
    glColor4f(1, 1, 1, lamp.GetDarkStrength());
    lamp.DrawDarkMap();
  }

  // 5. The ambient colour where the alpha says it is dark.
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_STENCIL_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // The result is ambient × (1 − dst alpha) + scene × dst alpha: an alpha of 0.3 gives 70% ambient
  // colour and 30% scene, so pixels whose alpha the dark maps raised keep more of the scene.
  glBlendFunc(GL_ONE_MINUS_DST_ALPHA, GL_DST_ALPHA);
  const TexTint& ambient = GetAmbientColor();
  glColor3f(ambient.r, ambient.g, ambient.b);
  PixelQuad(width, height);

  // 6.
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void DrawLampIcons() {
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  for (int i = 0; i < GetLightCount(); ++i)
    if (GetLight(i)->GetKind() == kFurnitureLamp) GetLight(i)->DrawIcon();
}

void DrawLampSelections() {
  // Blend and texturing are switched off so the selection loops come out as solid lines.
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  for (int i = 0; i < GetLightCount(); ++i)
    if (GetLight(i)->GetKind() == kFurnitureLamp) GetLight(i)->DrawSelection();
}

}  // namespace ryn::roomsmith
