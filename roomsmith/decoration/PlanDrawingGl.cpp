/*
 * Draws the decoration plan with fixed-function OpenGL. DrawPlan sets up a projection of one unit
 * per pixel and switches off state the shared 3D view may have left. It then clears and applies
 * the zoom and offset. It draws the layers back to front: floors, stairs, shadows and furniture,
 * illumination, perimeters and room walls with openings between them, then what the pointer
 * carries, the ground frame, lamp icons and wall-length labels. Last it restores both matrices.
 * The helpers draw the orange ground frame in pixels and the carried object, and DrawWallLengths
 * loads the plan font on each call.
 */
#include <GL/gl.h>

#include "decoration/GlfText.h"
#include "decoration/LampGroups.h"
#include "decoration/Light2D.h"
#include "decoration/PlanDrawing.h"

namespace ryn::roomsmith {

namespace {

// The four corners go into the GL_QUADS batch the caller has opened, so this is only called
// between glBegin and glEnd.
void Quad(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3) {
  glVertex2f(x0, y0);
  glVertex2f(x1, y1);
  glVertex2f(x2, y2);
  glVertex2f(x3, y3);
}

// Along the work area's edges in pixels, whatever the zoom.
void DrawGroundFrame(float w, float h) {
  const float b = kGroundFrameWidth;
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  // With an identity model-view only DrawPlan's pixel projection applies, so the frame ignores
  // zoom and offset.
  glLoadIdentity();
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glColor3f(kSelectionOrange.r, kSelectionOrange.g, kSelectionOrange.b);
  glBegin(GL_QUADS);
  // These are the bottom, top, right and left bands, each b pixels wide, and the corners are
  // covered twice.
  Quad(0, 0, 0, b, w, b, w, 0);
  Quad(0, h, 0, h - b, w, h - b, w, h);
  Quad(w, 0, w - b, 0, w - b, h, w, h);
  Quad(0, 0, b, 0, b, h, 0, h);
  glEnd();
  // The plan's zoom and offset come back for whatever is drawn after the frame.
  glPopMatrix();
}

void DrawCarried(const uTextureMode& mode, const PlanCarried& carried) {
  if (carried.furniture) {
    // The footprints the placement tests work on, as while dragging.
    if (mode.GetFurniture()) mode.GetFurniture()->DrawCornerBoxes();
    glColor3f(1, 0, 0);
    carried.furniture->DrawCornerBox();
    // Texturing and alpha blending are on only for the piece's 2D image and go off again, so later
    // untextured drawing is not affected.
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    carried.furniture->Draw2D();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
  }
  if (carried.stair) {
    // The stair fill is blended, and its outline is drawn after blending is off.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    carried.stair->DrawFill();
    glDisable(GL_BLEND);
    carried.stair->DrawOutline();
  }
  if (carried.opening) carried.opening->Draw2D();
  // The window's two end points are drawn as 8-pixel dots with the line between them; point size
  // and line width go back to 1 for the drawing after.
  if (carried.windowPoints) {
    glPointSize(8);
    glColor3f(0.75f, 0.75f, 0.25f);
    glBegin(GL_POINTS);
    glVertex2f(carried.windowStart.x, carried.windowStart.y);
    glVertex2f(carried.windowEnd.x, carried.windowEnd.y);
    glEnd();
    glLineWidth(3.5f);
    if (carried.windowAccepted)
      glColor3f(0, 1, 0);
    else
      glColor3f(1, 0, 0);
    glBegin(GL_LINES);
    glVertex2f(carried.windowStart.x, carried.windowStart.y);
    glVertex2f(carried.windowEnd.x, carried.windowEnd.y);
    glEnd();
    glPointSize(1);
    glLineWidth(1);
  }
}

}  // namespace

void DrawPlan(const uTextureMode& mode, const PlanView& view, const PlanCarried* carried) {
  const float w = static_cast<float>(view.width), h = static_cast<float>(view.height);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // Origin at the bottom left with one unit per pixel, which is what PlanToPixel's y flip assumes.
  glOrtho(0, w, 0, h, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  // The context is shared with the 3D view: whatever it left switched on
  // (lights, culling, masks) must not reach the plan.
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  // The write masks are opened first because glClear only reaches the bits the masks let through.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

  // Plan coordinates from here; z = 0 sits mid-depth for the shadow passes.
  glScalef(view.zoom, view.zoom, 1);
  glTranslatef(view.offsetX, view.offsetY, 1);

  const uSetRoom2D* rooms = mode.GetRooms();
  const uSetWall2D* walls = mode.GetWalls();
  // The floors may leave texturing on, so it is switched off before the stairs.
  if (rooms) rooms->DrawFloors();
  glDisable(GL_TEXTURE_2D);
  if (mode.GetStairs()) mode.GetStairs()->Draw2D();
  const uSetFurniture* furniture = mode.GetFurniture();
  // Without shadowsOverFurniture the wall shadows are drawn before the furniture, so the furniture
  // covers them; with it they are drawn after and fall over the furniture.
  if (walls && view.wallsCastShadows && !view.shadowsOverFurniture) walls->DrawShadows();
  if (furniture) furniture->Draw2D();
  if (walls && view.wallsCastShadows && view.shadowsOverFurniture) walls->DrawShadows();

  // Illumination is shown whenever lights are being selected, or when the view asks for it; either
  // way it needs both the rooms and the room graph.
  const bool illumination = mode.GetSelectionKind() == kSelectLights;
  if ((illumination || view.showIllumination) && rooms && mode.GetRoomGraph())
    DrawLights2D(view.width, view.height, *rooms, *mode.GetRoomGraph());

  // The illumination pass may leave texturing or blending on, so both are switched off before the
  // walls.
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  if (walls) {
    const uSetPerimeter2D* perimeters = mode.GetPerimeters();
    // Normal perimeter pass, room walls in mode 0, openings, room walls in mode 1, and the
    // selected perimeters last, so the selection stays on top of the walls and openings.
    if (perimeters) perimeters->DrawWalls(*walls, false);
    if (rooms) rooms->DrawRoomWalls(*walls, 0, &mode.GetBuildingOutlines());
    if (mode.GetOpenings()) mode.GetOpenings()->Draw2D();
    if (rooms) rooms->DrawRoomWalls(*walls, 1, &mode.GetBuildingOutlines());
    if (perimeters) perimeters->DrawWalls(*walls, true);
  }
  if (carried) DrawCarried(mode, *carried);

  // Room 0 is the canvas-sized ground room the room set's constructor puts first; selecting it
  // shows the frame, except while lights are being selected.
  if (!illumination && rooms && rooms->GetCount() > 0 && rooms->GetRoom(0)->IsSelected()) DrawGroundFrame(w, h);

  if (illumination) {
    DrawLampIcons();
    DrawGroupIcons();
    DrawLampSelections();
    DrawGroupSelections();
  }
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  // The labels come last, over everything else in the plan.
  if (view.showWallLengths && walls) DrawWallLengths(*walls, view);

  // The matrices are popped in the reverse order of their pushes, and the model-view is left
  // current; the caller swaps the buffers.
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glFlush();
}

void DrawWallLengths(const uSetWall2D& walls, const PlanView& view) {
  // The font is loaded and unloaded on every call; if it cannot be loaded, no label is drawn.
  InitFonts();
  if (LoadFont(view.programFolder + "fonts/arial1.glf") < 0) return;
  EnableFontOption(kFontOutline);
  SetSymbolSpace(0.7f);
  SetOutlineColor(1, 1, 1, 0);
  for (int i = 0; i < walls.GetWallCount(); ++i) {
    const WallLengthLabel label = MakeWallLengthLabel(walls.GetWall(i), view.unitFactor, view.unitName);
    if (!label.shown) continue;
    glPushMatrix();
    // Translate, then turn, then scale: the turn and the 6-times scale act about the label's
    // anchor.
    glTranslatef(label.x, label.y, 0);
    if (label.rotation != 0) glRotatef(label.rotation, 0, 0, 1);
    glScalef(6, 6, 6);
    // The label keeps its 10 units from the wall with the edge of its text,
    // not with the middle of its glyphs: clear of the wall and of the door
    // marks across it.
    if (const GlfFont* font = CurrentFont()) glTranslatef(0, LabelTextShift(label, *font), 0);
    // After the scale and the shift, the string is drawn in font units in the colour left by the
    // drawing before.
    DrawFilledString(label.text);
    glPopMatrix();
  }
  UnloadFont();
}

}  // namespace ryn::roomsmith
