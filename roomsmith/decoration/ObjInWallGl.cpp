#include <GL/gl.h>

#include <cmath>

#include "decoration/ObjInWall.h"

namespace ryn::roomsmith {

namespace {

constexpr double kDegrees = 3.141592653589793 / 180.0;
constexpr float kJambDepth = 10.24f, kJambWidth = 2.56f, kSillHalf = 1.024f;

void Rect(float x0, float y0, float x1, float y1) {
  glBegin(GL_QUADS);
  glVertex2f(x0, y0);
  glVertex2f(x1, y0);
  glVertex2f(x1, y1);
  glVertex2f(x0, y1);
  glEnd();
}

// The arrow mark of a door, standing across the wall at x.
void DoorMark(float x) {
  Rect(x - 1.024f, -5.12f, x + 1.024f, 5.12f);
  glBegin(GL_TRIANGLES);
  glVertex2f(x + 3.072f, -5.12f);
  glVertex2f(x, -10.24f);
  glVertex2f(x - 3.072f, -5.12f);
  glVertex2f(x + 3.072f, 5.12f);
  glVertex2f(x - 3.072f, 5.12f);
  glVertex2f(x, 10.24f);
  glEnd();
}

// A quarter circle of the given radius about the hinge, from straight
// across the wall (t gives the side) round to the wall line towards
// `towards` (+1 or -1 along the wall).
void SwingPoints(float hingeX, float radius, float towards, float t) {
  for (int a = 0; a <= 80; a += 10) {
    const double r = a * kDegrees;
    glVertex2f(static_cast<float>(hingeX + radius * std::sin(r) * towards), static_cast<float>(radius * t * std::cos(r)));
  }
  glVertex2f(hingeX + radius * towards, 0);
}

void Swing(float hingeX, float radius, float towards, float t) {
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_DST_COLOR);
  glColor3f(0.15f, 0.4f, 0.9f);
  glBegin(GL_TRIANGLE_FAN);
  glVertex2f(hingeX, 0);
  SwingPoints(hingeX, radius, towards, t);
  glEnd();
  glDisable(GL_BLEND);
  glColor3f(0.5f, 0.6f, 0.75f);
  glBegin(GL_LINE_LOOP);
  glVertex2f(hingeX, 0);
  SwingPoints(hingeX, radius, towards, t);
  glEnd();
}

void Leaf(float x, float rotation, float length) {
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(0.42f, 0.72f, 0.42f, 0.65f);
  glPushMatrix();
  glTranslatef(x, 0, 0);
  glRotatef(rotation, 0, 0, 1);
  Rect(0, -kSillHalf, length, kSillHalf);
  glPopMatrix();
  glDisable(GL_BLEND);
}

}  // namespace

void uObjInWall::Draw2D() const {
  const float w = halfWidth_;
  glPushMatrix();
  glTranslatef(x_, y_, 0);
  glRotatef(angle_, 0, 0, 1);
  glLineWidth(1);
  glDisable(GL_TEXTURE_2D);
  if (wallId_ == -1)
    glColor3f(placing_.r, placing_.g, placing_.b);
  else if (selected_)
    glColor3f(1, 0.597656f, 0);
  else
    glColor3f(0, 0, 0);
  Rect(-w, kJambDepth, kJambWidth - w, -kJambDepth);
  Rect(w, -kJambDepth, w - kJambWidth, kJambDepth);
  Rect(w - kJambWidth, -kSillHalf, kJambWidth - w, kSillHalf);
  const bool oneWing = kind_ == kWindowOneWing || kind_ == kDoorOneWing;
  if (!IsWindow()) {
    if (oneWing) {
      DoorMark(0);
    } else {
      DoorMark(-w / 2);
      DoorMark(w / 2);
    }
  }
  const float s = flipRight_ ? 1.0f : -1.0f, t = flipUp_ ? 1.0f : -1.0f;
  const float turn = flipUp_ ? 1.0f : -1.0f;
  if (oneWing) {
    Swing(-w * s, 2 * w, s, t);
    if (flipRight_)
      Leaf(-w, turn * leafAngle_, 2 * w);
    else
      Leaf(w, turn * (180 - leafAngle_), 2 * w);
  } else {
    Swing(-w * s, w, s, t);
    Swing(w * s, w, -s, t);
    // The two leaves mirror each other about the centre: each lies from its
    // jamb inwards, so that closed they meet in the middle of the opening.
    Leaf(w, turn * (180 - leafAngle_), w);
    Leaf(-w, turn * leafAngle_, w);
  }
  glPopMatrix();
}

void uSetObjInWall::Draw2D() const {
  for (const auto& o : items_) o->Draw2D();
}

}  // namespace ryn::roomsmith
