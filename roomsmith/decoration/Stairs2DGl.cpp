/*
 * Draws stairs in plan coordinates with fixed-function OpenGL, reading only the step lines that
 * BuildStepLines left in lines_. DrawFill shades the band between each pair of consecutive step
 * lines. DrawOutline draws the walking line, an arrowhead at each point along the walking
 * direction, and the step edges. uSetStair2D::Draw2D turns texturing off, fills every stair with
 * alpha blending, then draws every outline without blending, so the lines lie on top of all fills.
 */
#include <GL/gl.h>

#include <cmath>

#include "decoration/Stairs2D.h"

namespace ryn::roomsmith {

namespace {

// Half the opening of each arrowhead, 22.5 degrees in radians, so the two barbs stand 45 degrees
// apart.
constexpr double kArrowSpread = 22.5 * 3.141592653589793 / 180.0;

// Turns u counterclockwise by a radians with the 2D rotation matrix; (1, 0) turned by 22.5 degrees
// gives about (0.924, 0.383).
PlanPoint Rotated(PlanPoint u, double a) {
  const double c = std::cos(a), s = std::sin(a);
  return {static_cast<float>(c * u.x - s * u.y), static_cast<float>(s * u.x + c * u.y)};
}

}  // namespace

void uStair2D::DrawFill() const {
  for (std::size_t i = 0; i + 1 < lines_.size(); ++i) {
    const uStair2DStepLine& a = lines_[i];
    const uStair2DStepLine& b = lines_[i + 1];
    // A rise between two edges shows lighter than a winder at one height.
    const float x = a.z != b.z ? 1.0f : 0.9f;
    // The 0.75 alpha only shows through because Draw2D enables blending before calling this.
    glColor4f(x, x, x, 0.75f);
    // The vertex order a1, a2, b1, b2 makes two triangles that cover the band between the edges,
    // as long as both edges run the same way.
    glBegin(GL_TRIANGLE_STRIP);
    glVertex2f(a.x1, a.y1);
    glVertex2f(a.x2, a.y2);
    glVertex2f(b.x1, b.y1);
    glVertex2f(b.x2, b.y2);
    glEnd();
  }
}

void uStair2D::DrawOutline() const {
  if (upwards_)
    glColor3f(0, 0, 0.9f);
  else
    glColor3f(0.9f, 0, 0);
  glBegin(GL_LINE_STRIP);
  for (const PlanPoint& p : points_) glVertex2f(p.x, p.y);
  glEnd();
  const std::size_t n = points_.size();
  if (n >= 2) {
    const float size = halfWidth_ * 0.6f;
    glBegin(GL_TRIANGLES);
    for (std::size_t k = 0; k < n; ++k) {
      // The walk leaves P along one segment, or reaches the far end along
      // the last one.
      PlanPoint from, to;
      if (beginToEnd_) {
        from = k + 1 < n ? points_[k] : points_[k - 1];
        to = k + 1 < n ? points_[k + 1] : points_[k];
      } else {
        from = k > 0 ? points_[k] : points_[1];
        to = k > 0 ? points_[k - 1] : points_[0];
      }
      PlanPoint u{to.x - from.x, to.y - from.y};
      const float l = std::hypot(u.x, u.y);
      // Two equal consecutive points give a zero-length direction; skipping them avoids dividing
      // by zero and draws no arrow there.
      if (l <= 0) continue;
      u = {u.x / l, u.y / l};
      const PlanPoint p = points_[k];
      // The apex lies size ahead of the point along u, and each barb lies size back from the apex
      // along u turned by the spread; a half width of 0.5 gives size 0.3.
      const PlanPoint apex{p.x + size * u.x, p.y + size * u.y};
      const PlanPoint left = Rotated(u, kArrowSpread), right = Rotated(u, -kArrowSpread);
      glVertex2f(apex.x, apex.y);
      glVertex2f(apex.x - size * left.x, apex.y - size * left.y);
      glVertex2f(apex.x - size * right.x, apex.y - size * right.y);
    }
    glEnd();
  }
  for (std::size_t i = 0; i + 1 < lines_.size(); ++i) {
    const uStair2DStepLine& a = lines_[i];
    const uStair2DStepLine& b = lines_[i + 1];
    if (inConstruction_)
      glColor3f(0, 0.6f, 0);
    else
      glColor3f(0.6f, 0.6f, 0.6f);
    glBegin(GL_LINES);
    glVertex2f(a.x1, a.y1);
    glVertex2f(a.x2, a.y2);
    glEnd();
    // Selection colours only the side lines joining consecutive edges; the cross edge above stays
    // green or grey.
    if (inConstruction_)
      glColor3f(0, 0.6f, 0);
    else if (selected_)
      glColor3f(1, 0.597656f, 0);
    else
      glColor3f(0.6f, 0.6f, 0.6f);
    glBegin(GL_LINES);
    glVertex2f(a.x1, a.y1);
    glVertex2f(b.x1, b.y1);
    glVertex2f(a.x2, a.y2);
    glVertex2f(b.x2, b.y2);
    glEnd();
  }
}

void uSetStair2D::Draw2D() const {
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  for (const auto& s : items_) s->DrawFill();
  glDisable(GL_BLEND);
  for (const auto& s : items_) s->DrawOutline();
}

}  // namespace ryn::roomsmith
