/*
 * Draws the plan's walls in OpenGL: shadows cast by flagged walls, a chain of vertices as a line,
 * and a chain's wall sides as filled strips. Every drawer reads joint lists from GetSide and looks
 * their indices up in points_, so each joint index must lie within points_.
 */
#include <GL/gl.h>

#include <cmath>

#include "decoration/Walls2D.h"

namespace ryn::roomsmith {

void uSetWall2D::DrawShadows() const {
  float lx = -1, ly = 1, lz = -9;
  const float l = std::sqrt(lx * lx + ly * ly + lz * lz);
  // Only x and y take the shadow length; z stays normalised and negative, so dividing by it later
  // flips and scales the offset.
  lx = lx / l * shadowLength_;
  ly = ly / l * shadowLength_;
  lz = lz / l;
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // With a fresh depth buffer and GL_LESS, quads of one pass at the same z don't stack, so
  // overlapping shadows darken only once per pass.
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  const std::array<std::uint8_t, 6> alphas = ShadowPassAlphas(shadowStrength_);
  for (int p = 0; p < 6; ++p) {
    const float z = -1.0f - 0.1f * static_cast<float>(p);
    // The offset grows with each pass, from 70 to 220 times the factor, giving six layered shadows
    // of rising length.
    const float e = static_cast<float>((30 * p + 70) * 0.523222978080121) / lz;
    const float ox = lx * e, oy = ly * e;
    glColor4ub(0, 0, 0, alphas[static_cast<std::size_t>(p)]);
    for (std::size_t w = 0; w < walls_.size(); ++w) {
      if (!shadow_[w]) continue;
      for (int dir = 0; dir < 2; ++dir) {
        // A wall is shadowed from both sides, looked up once in each direction of its two ends.
        const SideJoints* side = dir == 0 ? GetSide(ends_[w][0], ends_[w][1]) : GetSide(ends_[w][1], ends_[w][0]);
        if (!side) continue;
        glBegin(GL_QUAD_STRIP);
        for (const auto* list : {&side->start, &side->end})
          for (const JointPoint& j : *list) {
            const PlanPoint& pt = points_[static_cast<std::size_t>(j.point)];
            glVertex3f(pt.x, pt.y, z);
            glVertex3f(pt.x + ox, pt.y + oy, z);
          }
        glEnd();
      }
    }
  }
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
}

}  // namespace ryn::roomsmith

namespace ryn::roomsmith {

void uSetWall2D::DrawChainLine(const std::vector<std::int32_t>& chain, int mode) const {
  // Modes 1 and 2 draw black, 3 orange, any other red.
  if (mode == 1 || mode == 2)
    glColor3f(0, 0, 0);
  else if (mode == 3)
    glColor3f(1, 0.597656f, 0);
  else
    glColor3f(1, 0, 0);
  glLineWidth(2);
  glBegin(GL_LINE_STRIP);
  for (std::int32_t v : chain)
    if (v >= 0 && v < GetVertexCount()) glVertex2f(vertices_[static_cast<std::size_t>(v)].x, vertices_[static_cast<std::size_t>(v)].y);
  glEnd();
  glLineWidth(1);
}

void uSetWall2D::DrawChainHalves(const std::vector<std::int32_t>& chain, int mode) const {
  if (chain.size() < 2) return;
  if (mode == 3)
    glColor3f(1, 0.597656f, 0);
  else if (mode == 103)
    glColor3f(1, 0.298828f, 0);
  else
    glColor3f(colour_.r, colour_.g, colour_.b);
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Each consecutive pair of chain vertices is one side; pairs with no side are skipped.
  for (std::size_t m = 0; m + 1 < chain.size(); ++m) {
    const SideJoints* side = GetSide(chain[m], chain[m + 1]);
    if (!side) continue;
    // Each pair gives a centre point (its vertex) and an outline point.
    glBegin(GL_QUAD_STRIP);
    for (const auto* list : {&side->start, &side->end})
      for (const JointPoint& j : *list) {
        const PlanPoint& centre = points_[static_cast<std::size_t>(j.vertex)];
        const PlanPoint& outline = points_[static_cast<std::size_t>(j.point)];
        glVertex2f(centre.x, centre.y);
        glVertex2f(outline.x, outline.y);
      }
    glEnd();
  }
  glDisable(GL_BLEND);
}

}  // namespace ryn::roomsmith
