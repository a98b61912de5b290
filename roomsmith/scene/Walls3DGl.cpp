#include <GL/gl.h>

#include "scene/GeometryStore.h"
#include "scene/Walls3D.h"

namespace ryn::roomsmith {

namespace {

// Every band segment goes to the GL as the two triangles the wall prism
// splits it into, never as a quad: how a quad is cut is the driver's choice,
// and it may cut the textured drawing (a draw per piece) and the bare one
// (a room's pieces in one draw) along different diagonals. The shadow passes
// find the visible wall by an equal-depth test against the textured
// drawing; on a different cut the depths part in the last bit along rows
// and columns of pixels, which then miss the shadow.
template <class Corner>
void ForEachBandCorner(const uWall3D& piece, const WallBand& band, Corner&& corner) {
  const auto& v = piece.GetVertices();
  const auto& u = piece.GetU();
  const float vBottom = piece.GetVBottom();
  for (std::size_t j = 0; j + 1 < v.size(); ++j) {
    // a over b at this end, d over c at the next one.
    const Vec3 a{v[j].x, v[j].y, band.top}, b = v[j], c = v[j + 1], d{v[j + 1].x, v[j + 1].y, band.top};
    corner(a, 2 * j, u[j], band.vTop);
    corner(b, 2 * j, u[j], vBottom);
    corner(c, 2 * j + 1, u[j + 1], vBottom);
    corner(c, 2 * j + 1, u[j + 1], vBottom);
    corner(d, 2 * j + 1, u[j + 1], band.vTop);
    corner(a, 2 * j, u[j], band.vTop);
  }
}

void EmitBands(const uWall3D& piece, const WallBand& band, bool full, int level) {
  const auto& n = piece.GetNormals();
  if (uGeometryStore* store = uGeometryStore::Active()) {
    const auto keep = [&](std::vector<GeometryVertex>& out, std::vector<std::int32_t>&) {
      ForEachBandCorner(piece, band, [&](const Vec3& p, std::size_t normal, float s, float t) {
        out.push_back({n[normal].x, n[normal].y, n[normal].z, s, t, p.x, p.y, p.z});
      });
    };
    // The band differs only between the levels that cut it.
    const int variant = level == 2 || level == 3 ? level : 1;
    if (store->Draw(&piece, variant, full ? uGeometryStore::Attribs::kAll : uGeometryStore::Attribs::kPositions, full,
                    keep))
      return;
  }
  glBegin(GL_TRIANGLES);
  ForEachBandCorner(piece, band, [&](const Vec3& p, std::size_t normal, float s, float t) {
    if (full) {
      glNormal3f(n[normal].x, n[normal].y, n[normal].z);
      glTexCoord2f(s, t);
    }
    glVertex3f(p.x, p.y, p.z);
  });
  glEnd();
}

}  // namespace

void uWall3D::Draw(int level, const TexTint& wallColour) const {
  const WallBand band = LevelBand(*this, level);
  if (!band.visible || vertices_.size() < 2) return;
  glColor3f(1, 1, 1);
  if (texture_ != nullptr && texture_->GetGlTexture() != kNoGlTexture) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture_->GetGlTexture());
  } else {
    glDisable(GL_TEXTURE_2D);
  }
  EmitBands(*this, band, true, level);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glColor3f(wallColour.r, wallColour.g, wallColour.b);
  const std::size_t n = vertices_.size();
  glBegin(GL_POLYGON);
  for (std::size_t j = 0; j + 1 < n; ++j) glVertex3f(vertices_[j].x, vertices_[j].y, band.top);
  glEnd();
  glBegin(GL_POLYGON);
  for (std::size_t j = n; j-- > 0;) glVertex3f(vertices_[j].x, vertices_[j].y, vertices_[j].z);
  glEnd();
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_LIGHTING);
}

void uWall3D::DrawPlain(int level) const {
  const WallBand band = LevelBand(*this, level);
  if (!band.visible || vertices_.size() < 2) return;
  EmitBands(*this, band, false, level);
}

void uSetWall3D::Draw(int level) const {
  const TexTint colour = walls_ ? walls_->GetColor() : TexTint{};
  for (const auto& piece : pieces_) piece->Draw(level, colour);
}

void uSetWall3D::DrawPlain(int level) const {
  for (const auto& piece : pieces_) piece->DrawPlain(level);
}

void uSetWall3D::DrawWallTops(int level) const {
  if (walls_ == nullptr) return;
  const GLboolean lighting = glIsEnabled(GL_LIGHTING);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  const TexTint& c = walls_->GetColor();
  glColor3f(c.r, c.g, c.b);
  const std::size_t at = static_cast<std::size_t>(level >= 1 && level <= 3 ? level : 1);
  auto& tops = tops_[at];
  std::call_once(topsOnce_[at], [&] { tops = WallTopStrips(*walls_, level); });
  for (const WallTopStrip& strip : *tops) {
    glBegin(GL_QUAD_STRIP);
    for (const PlanPoint& p : strip.points) glVertex3f(p.x, p.y, strip.z);
    glEnd();
  }
  if (lighting) glEnable(GL_LIGHTING);
}

}  // namespace ryn::roomsmith
