/*
 * Turns each plan stair into texture coordinates and a closed mesh. uStair3D reads the step lines,
 * whose z values are fractions of the stair's height, and lays out u/v for both sides, each tread
 * and each riser, plus each line's direction; uSetStair3D makes one per stair and holds its
 * texture. uMesh3D::BuildFromStair walks consecutive line pairs as steps, then caps the last and
 * first lines.
 */
#include "scene/Stairs3D.h"

#include <cmath>

namespace ryn::roomsmith {

namespace {

// Plan units per centimetre; the stair's height in cm is scaled by it.
constexpr float kPlanPerCm = 0.523222978080121f;
// The numerator is 50 × kPlanPerCm, so for a 64-texel-wide texture pu_ = 1 / 26.16, and a
// 52.32-unit riser spans u from 0 to 2.
constexpr double kTexelUnits = 26.161148904006048 / 64;  // 50 cm per 64 pixels

struct P2 {
  float x, y;
};

// A step line runs from (x1, y1) on side A to (x2, y2) on side B.
P2 Start(const uStair2DStepLine& l) { return {l.x1, l.y1}; }
P2 End(const uStair2DStepLine& l) { return {l.x2, l.y2}; }
float Length(P2 a, P2 b) { return static_cast<float>(std::hypot(double(a.x) - b.x, double(a.y) - b.y)); }

}  // namespace

// Keeps a pointer to the plan stair's step lines, so the uStair2D must outlive this object.
// Without a texture, or with a zero-sized one, pu_ and pv_ stay 0 and every coordinate built below
// is 0; the builders read the scales, so they run after them.
uStair3D::uStair3D(const uStair2D& stair, uTexLibRow* texture)
    : lines_(&stair.GetStepLines()), height_(stair.GetHeightCm() * kPlanPerCm), texture_(texture) {
  if (texture_ && texture_->GetTexture().GetWidth() > 0 && texture_->GetTexture().GetHeight() > 0) {
    pu_ = static_cast<float>(1 / (texture_->GetTexture().GetWidth() * kTexelUnits));
    pv_ = static_cast<float>(1 / (texture_->GetTexture().GetHeight() * kTexelUnits));
    pvFlat_ = pv_;
  }
  BuildSideTexCoords();
  BuildTreadTexCoords();
  BuildRiserTexCoords();
  BuildStepDirections();
}

void uStair3D::BuildSideTexCoords() {
  const auto& lines = *lines_;
  const float hv = height_ * pv_;
  sideA_.resize(lines.size());
  sideB_.resize(lines.size());
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const float v = -lines[k].z * hv;
    if (k == 0) {
      sideA_[0] = {0, v};
      sideB_[0] = {0, v};
      continue;
    }
    sideA_[k] = {sideA_[k - 1].u - pu_ * Length(Start(lines[k]), Start(lines[k - 1])), v};
    sideB_[k] = {sideB_[k - 1].u + pu_ * Length(End(lines[k]), End(lines[k - 1])), v};
  }
}

// One tread per pair of consecutive lines. Each tread's q[1] continues the previous tread's q[3],
// so the pattern carries on across steps; the other corners are q[1] minus scaled offsets of
// rotated points from T's end.
void uStair3D::BuildTreadTexCoords() {
  const auto& lines = *lines_;
  treads_.clear();
  for (std::size_t k = 0; k + 1 < lines.size(); ++k) {
    const auto& S = lines[k];
    const auto& T = lines[k + 1];
    double psi;
    // When both lines share their end (a winder pivot), that edge has no direction, so the angle
    // is taken between their starts instead.
    if (S.x2 == T.x2 && S.y2 == T.y2)
      psi = std::atan2(double(S.y1) - T.y1, double(S.x1) - T.x1);
    else
      psi = std::atan2(double(S.y2) - T.y2, double(S.x2) - T.x2);
    // Rotating by −psi lays the chosen S–T edge along the x axis, so u follows that edge.
    const float c = static_cast<float>(std::cos(-psi)), s = static_cast<float>(std::sin(-psi));
    auto turn = [&](P2 p) { return P2{p.x * c - p.y * s, p.y * c + p.x * s}; };
    const P2 sa = turn(Start(S)), sb = turn(End(S)), ta = turn(Start(T)), tb = turn(End(T));
    std::array<uTexCoord, 4> q{};
    q[1] = k == 0 ? uTexCoord{0, 0} : treads_.back()[3];
    auto from = [&](P2 a, P2 b) { return uTexCoord{q[1].u - (a.x - b.x) * pu_, q[1].v - (a.y - b.y) * pvFlat_}; };
    q[3] = from(sb, tb);
    q[2] = from(sa, tb);
    q[0] = from(ta, tb);
    // Winder steps meet in one corner: both corners there share one u.
    if (sa.x == ta.x && sa.y == ta.y) {
      // Compared in hundredths: if q[2] already sits at q[1]'s u, the shared corners take q[3]'s
      // u, otherwise q[1]'s.
      const float u = RoundToInt(q[2].u * 100) == RoundToInt(q[1].u * 100) ? q[3].u : q[1].u;
      q[0].u = q[2].u = u;
    } else if (sb.x == tb.x && sb.y == tb.y) {
      const float u = RoundToInt(q[3].u * 100) == RoundToInt(q[0].u * 100) ? q[2].u : q[0].u;
      q[1].u = q[3].u = u;
    }
    treads_.push_back(q);
  }
}

// v spans the rise (T.z − S.z) × height_ × pv_, u the scaled length of line k; corners 0 and 1
// carry v = rise, 2 and 3 carry v = 0.
void uStair3D::BuildRiserTexCoords() {
  const auto& lines = *lines_;
  const float hv = height_ * pv_;
  risers_.clear();
  for (std::size_t k = 0; k + 1 < lines.size(); ++k) {
    const auto& S = lines[k];
    const auto& T = lines[k + 1];
    const float l = Length(Start(S), End(S));
    const float rise = (T.z - S.z) * hv;
    risers_.push_back({uTexCoord{0, rise}, uTexCoord{l * pu_, rise}, uTexCoord{0, 0}, uTexCoord{l * pu_, 0}});
  }
}

// Start minus end of each line, flat; BuildFromStair uses it as side A's normal, negated for side
// B, and turned a quarter for rising risers and the first cap.
void uStair3D::BuildStepDirections() {
  directions_.clear();
  for (const auto& l : *lines_) directions_.push_back({l.x1 - l.x2, l.y1 - l.y2, 0});
}

// Each Acquire is paired with a Release in the destructor; with no cache or a null row, nothing is
// released.
uSetStair3D::uSetStair3D(const uSetStair2D& stairs, uTexLib* cache) : cache_(cache) {
  for (int i = 0; i < stairs.GetCount(); ++i) {
    const uStair2D& stair = *stairs.GetItem(i);
    uTexLibRow* row = cache_ ? cache_->Acquire(stair.GetTexturePath()) : nullptr;
    stairs_.push_back(std::make_unique<uStair3D>(stair, row));
  }
}

uSetStair3D::~uSetStair3D() {
  for (const auto& stair : stairs_)
    if (cache_ && stair->GetTexture()) cache_->Release(stair->GetTexture());
}

void uMesh3D::BuildFromStair(const uStair3D& stair) {
  SetTexture(stair.GetTexture());
  const auto& lines = stair.GetStepLines();
  const float H = stair.GetHeight();
  const auto& A = stair.GetSideA();
  const auto& B = stair.GetSideB();
  const std::size_t n = lines.size();
  auto at = [&](float x, float y, float z) { return AddVertex(x, y, z); };
  auto tex = [&](const uTexCoord& t) { return AddTexCoord(t.u, t.v); };
  auto normal = [&](Vec3 v) {
    NormalizeVec3(v);
    return AddNormal(v.x, v.y, v.z);
  };
  auto face = [&](std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t ta, std::int32_t tb, std::int32_t tc,
                  std::int32_t nn) { AddFace(a, b, c, ta, tb, tc, nn); };

  for (std::size_t k = 0; k + 1 < n; ++k) {
    const auto& S = lines[k];
    const auto& T = lines[k + 1];
    const auto& P = lines[k == 0 ? 0 : k - 1];
    const Vec3& D = stair.GetDirections()[k];
    const float zP = P.z * H, zS = S.z * H, zT = T.z * H;
    const auto& r = stair.GetRisers()[k];
    const auto& c = stair.GetTreads()[k];
    const std::size_t km1 = k == 0 ? 0 : k - 1;

    // Walked downwards the riser is the drop in front of the next, lower
    // block: its winding turns round, and its normal with it.
    const bool down = zT < zS;
    const std::int32_t nr = down ? normal(TriangleNormal({T.x2, T.y2, zT}, {T.x1, T.y1, zT}, {T.x1, T.y1, zS}))
                                 : normal({-D.y, D.x, 0});
    face(at(T.x2, T.y2, zT), at(T.x1, T.y1, zT), at(T.x1, T.y1, zS), tex(r[3]), tex(r[2]), tex(r[0]), nr);
    face(at(T.x1, T.y1, zS), at(T.x2, T.y2, zS), at(T.x2, T.y2, zT), tex(r[0]), tex(r[1]), tex(r[3]), nr);

    const std::int32_t na = normal(D);
    const std::int32_t nb = normal({-D.x, -D.y, -D.z});
    // For k = 0, zP = zS, so each side's third face has two equal corners and covers no area.
    if (zP <= zS && !down) {
      // Each side rises from the floor to the tread, with a corner where the
      // lower block before it ends.
      face(at(T.x1, T.y1, 0), at(S.x1, S.y1, 0), at(S.x1, S.y1, zP), tex({A[k + 1].u, 0}), tex({A[k].u, 0}),
           tex({A[k].u, A[km1].v}), na);
      face(at(S.x1, S.y1, zP), at(T.x1, T.y1, zS), at(T.x1, T.y1, 0), tex({A[k].u, A[km1].v}),
           tex({A[k + 1].u, A[k].v}), tex({A[k + 1].u, 0}), na);
      face(at(S.x1, S.y1, zS), at(T.x1, T.y1, zS), at(S.x1, S.y1, zP), tex({A[k].u, A[k].v}),
           tex({A[k + 1].u, A[k].v}), tex({A[k].u, A[km1].v}), na);

      face(at(S.x2, S.y2, zP), at(S.x2, S.y2, 0), at(T.x2, T.y2, 0), tex({B[k].u, B[km1].v}), tex({B[k].u, 0}),
           tex({B[k + 1].u, 0}), nb);
      face(at(T.x2, T.y2, 0), at(T.x2, T.y2, zS), at(S.x2, S.y2, zP), tex({B[k + 1].u, 0}),
           tex({B[k + 1].u, B[k].v}), tex({B[k].u, B[km1].v}), nb);
      face(at(S.x2, S.y2, zP), at(T.x2, T.y2, zS), at(S.x2, S.y2, zS), tex({B[k].u, B[km1].v}),
           tex({B[k + 1].u, B[k].v}), tex({B[k].u, B[k].v}), nb);
    } else {
      // Walked downwards the block before is the taller one: reaching up to
      // its height here would stand a fin over this tread. The side stops at
      // the tread, with a corner where the lower block after it starts.
      const float zC = zT > 0 && zT < zS ? zT : zS;
      // E.g. walking down from zS = 30 to zT = 20, the side's far edge stops at 20 and takes line
      // k+1's v; when zT is 0 or not below zS it stops at zS with line k's v.
      const float vC = zT > 0 && zT < zS ? A[k + 1].v : A[k].v;
      const float wC = zT > 0 && zT < zS ? B[k + 1].v : B[k].v;
      face(at(T.x1, T.y1, 0), at(S.x1, S.y1, 0), at(S.x1, S.y1, zS), tex({A[k + 1].u, 0}), tex({A[k].u, 0}),
           tex({A[k].u, A[k].v}), na);
      face(at(S.x1, S.y1, zS), at(T.x1, T.y1, zS), at(T.x1, T.y1, zC), tex({A[k].u, A[k].v}),
           tex({A[k + 1].u, A[k].v}), tex({A[k + 1].u, vC}), na);
      face(at(S.x1, S.y1, zS), at(T.x1, T.y1, zC), at(T.x1, T.y1, 0), tex({A[k].u, A[k].v}), tex({A[k + 1].u, vC}),
           tex({A[k + 1].u, 0}), na);

      face(at(S.x2, S.y2, zS), at(S.x2, S.y2, 0), at(T.x2, T.y2, 0), tex({B[k].u, B[k].v}), tex({B[k].u, 0}),
           tex({B[k + 1].u, 0}), nb);
      face(at(T.x2, T.y2, 0), at(T.x2, T.y2, zC), at(S.x2, S.y2, zS), tex({B[k + 1].u, 0}), tex({B[k + 1].u, wC}),
           tex({B[k].u, B[k].v}), nb);
      face(at(S.x2, S.y2, zS), at(T.x2, T.y2, zC), at(T.x2, T.y2, zS), tex({B[k].u, B[k].v}), tex({B[k + 1].u, wC}),
           tex({B[k + 1].u, B[k].v}), nb);
    }

    // Steps whose line lies at the floor (|z| ≤ 0.001) get no tread and no underside, as both
    // would lie at z = 0.
    if (std::fabs(S.z) > 0.001f) {
      const std::int32_t up = normal({0, 0, 1});
      face(at(T.x2, T.y2, zS), at(T.x1, T.y1, zS), at(S.x1, S.y1, zS), tex(c[3]), tex(c[2]), tex(c[0]), up);
      face(at(S.x1, S.y1, zS), at(S.x2, S.y2, zS), at(T.x2, T.y2, zS), tex(c[0]), tex(c[1]), tex(c[3]), up);
      const std::int32_t down = normal({0, 0, -1});
      face(at(S.x1, S.y1, 0), at(T.x1, T.y1, 0), at(T.x2, T.y2, 0), tex(c[0]), tex(c[2]), tex(c[3]), down);
      face(at(T.x2, T.y2, 0), at(S.x2, S.y2, 0), at(S.x1, S.y1, 0), tex(c[3]), tex(c[1]), tex(c[0]), down);
    }
  }

  // The end caps all use texture coordinate (0, 0); with exactly one line they are the only faces,
  // since the step loop adds none.
  if (n > 0) {
    const std::int32_t t0 = AddTexCoord(0, 0);
    const auto& L = lines[n - 1];
    const float zL = L.z * H;
    const Vec3 b0{L.x2, L.y2, zL}, b1{L.x2, L.y2, 0}, a1{L.x1, L.y1, 0};
    const std::int32_t nl = normal(TriangleNormal(b0, b1, a1));
    face(at(L.x2, L.y2, zL), at(L.x2, L.y2, 0), at(L.x1, L.y1, 0), t0, t0, t0, nl);
    face(at(L.x1, L.y1, 0), at(L.x1, L.y1, zL), at(L.x2, L.y2, zL), t0, t0, t0, nl);

    const auto& F = lines[0];
    const float zF = F.z * H;
    const Vec3& DF = stair.GetDirections()[0];
    const std::int32_t nf = normal({-DF.y, DF.x, 0});
    face(at(F.x1, F.y1, zF), at(F.x1, F.y1, 0), at(F.x2, F.y2, 0), t0, t0, t0, nf);
    face(at(F.x2, F.y2, 0), at(F.x2, F.y2, zF), at(F.x1, F.y1, zF), t0, t0, t0, nf);
  }
  BuildEdges();
  Freeze();
}

}  // namespace ryn::roomsmith
