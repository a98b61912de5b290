/*
 * Turns the 2D wall set into 3D wall pieces. Build walks each wall chain side by side:
 * GatherOutline gives a side's outline, and the host wall under it supplies the direction alpha
 * and its openings. CutOpenings splits the outline at those openings into full-height pieces and
 * per-opening quads. Each becomes a uWall3D, each quad twice, as a sill and as a head. points_
 * copies the wall set's points and grows by every cut point, while pieces_ and pieceOpening_ grow
 * in step. WallTopStrips separately gathers the top outlines of the 2D walls for a level.
 */
#include "scene/Walls3D.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>

#include "scene/Mesh3D.h"

namespace ryn::roomsmith {

namespace {

// Scales centimetre heights into the units of PlanPoint coordinates, so wall heights and plan
// positions share one space.
constexpr float kPlanPerCm = 0.523222978080121f;
constexpr double kTexelUnits = 26.161148904006048 / 64;  // 50 cm per 64 pixels
constexpr double kPi = 3.141592653589793;

double Dist(const PlanPoint& a, const PlanPoint& b) { return Distance(a.x, a.y, b.x, b.y); }

// Direction of the edge in degrees, shifted into 0..360; a zero-length edge
// counts as pointing down.
double EdgeAngle(const PlanPoint& a, const PlanPoint& b) {
  if (a.x == b.x && a.y == b.y) return 270;
  double d = std::atan2(double(b.y) - a.y, double(b.x) - a.x) * 180 / kPi;
  if (d < 0) d += 360;
  return d;
}

// Rounds to the nearest hundredth of a degree for the non-negative angles used here: 89.996 gives
// 9000.
std::int64_t Hundredths(double degrees) { return static_cast<std::int64_t>(degrees * 100 + 0.5); }

// Compares modulo 36000 so the seam at 0 and 360 degrees is crossed: 35999 and 0 differ by 1 and
// match, while angles 0.02 degrees or more apart do not.
bool SameAngle(std::int64_t a, std::int64_t b) {
  std::int64_t d = (a - b) % 36000;
  if (d < 0) d += 36000;
  return std::min(d, 36000 - d) < 2;
}

// A jamb line meets the edge: as the plain segment test, with the edge's
// ends widened by the cut-point tolerance so that an opening whose jamb runs
// through the end of a neighbour's cut still finds it.
bool CrossesEdge(const PlanPoint& p, const PlanPoint& q, const PlanPoint& j0, const PlanPoint& j1, PlanPoint& at) {
  const double ex = double(q.x) - p.x, ey = double(q.y) - p.y;
  const double jx = double(j1.x) - j0.x, jy = double(j1.y) - j0.y;
  const double d = jy * ex - jx * ey;
  if (d == 0) return false;
  const double ua = (jx * (double(p.y) - j0.y) - jy * (double(p.x) - j0.x)) / d;
  const double ub = (ex * (double(p.y) - j0.y) - ey * (double(p.x) - j0.x)) / d;
  const double length = std::sqrt(ex * ex + ey * ey);
  const double slack = length > 0 ? 0.005 / length : 0;
  if (ua < -slack || ua > 1 + slack || ub < 0 || ub > 1) return false;
  const double t = std::clamp(ua, 0.0, 1.0);
  at = {static_cast<float>(p.x + ex * t), static_cast<float>(p.y + ey * t)};
  return true;
}

// Merges a new point into an existing one within 0.01 on both axes, so cut points at the same spot
// share one index. The scan is linear and the first match wins.
std::int32_t FindOrAddVertex(std::vector<PlanPoint>& points, PlanPoint p) {
  for (std::size_t i = 0; i < points.size(); ++i)
    if (std::fabs(points[i].x - p.x) < 0.01f && std::fabs(points[i].y - p.y) < 0.01f)
      return static_cast<std::int32_t>(i);
  points.push_back(p);
  return static_cast<std::int32_t>(points.size() - 1);
}

// Directed test: only a followed directly by b counts, which on a closed chain includes the
// closing edge.
bool HasEdge(const std::vector<std::int32_t>& chain, std::int32_t a, std::int32_t b) {
  for (std::size_t k = 0; k + 1 < chain.size(); ++k)
    if (chain[k] == a && chain[k + 1] == b) return true;
  return false;
}

// An empty run stays empty rather than gaining a closing entry.
std::vector<std::int32_t> Closed(std::vector<std::int32_t> run) {
  if (!run.empty()) run.push_back(run.front());
  return run;
}

// Keys on the raw float bits, so only bit-identical positions match: 0.0 and -0.0 give different
// keys.
std::uint64_t PositionKey(const PlanPoint& p) {
  std::uint32_t x, y;
  std::memcpy(&x, &p.x, 4);
  std::memcpy(&y, &p.y, 4);
  return static_cast<std::uint64_t>(x) << 32 | y;
}

}  // namespace

// ---------------------------------------------------------------- one piece

uWall3D::uWall3D(const std::vector<std::int32_t>& chainIn, const std::vector<PlanPoint>& points,
                 const std::string& texturePath, float textureScale, uTexLib* cache, const TexTint& tint,
                 float& runningU, float bottomCm, float topCm)
    : cache_(cache), texturePath_(texturePath), tint_(tint) {
  top_ = topCm * kPlanPerCm;
  const float b = bottomCm * kPlanPerCm;
  float U = 0;
  if (cache_ && !texturePath.empty()) texture_ = cache_->Acquire(texturePath, std::nullopt, tint);
  // U is texture repeats per plan unit along the wall and V the plan height of one repeat. v is
  // measured from plan height 0 and falls going up, so pieces at different heights line up: with
  // scale 1 and a texture 64 high, V is 26.16 and a piece from 0 to 52.32 has v from 0 to -2.
  // Without a usable texture v runs 0 to 1 and U stays 0, so every u_ equals runningU.
  if (texture_ && texture_->GetTexture().GetWidth() > 0 && texture_->GetTexture().GetHeight() > 0 &&
      textureScale > 0) {
    U = static_cast<float>(1 / (textureScale * texture_->GetTexture().GetWidth() * kTexelUnits));
    const float V = static_cast<float>(textureScale * texture_->GetTexture().GetHeight() * kTexelUnits);
    vBottom_ = -b / V;
    vTop_ = vBottom_ - (top_ - b) / V;
  } else {
    vBottom_ = 0;
    vTop_ = 1;
  }

  std::vector<std::int32_t> chain = chainIn;
  // n counts entries up to the first negative one. A kChainSkip there is dropped so counting
  // resumes after it, while -1 or any other negative mark ends the chain.
  auto countChain = [&] {
    std::size_t n = 0;
    while (n < chain.size() && chain[n] >= 0) ++n;
    return n;
  };
  std::size_t n = countChain();
  if (n < chain.size() && chain[n] == kChainSkip) {
    chain.erase(chain.begin() + static_cast<std::ptrdiff_t>(n));
    n = countChain();
  }
  std::vector<PlanPoint> p;
  p.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto index = static_cast<std::size_t>(chain[i]);
    // An index outside points yields a default point instead of a read past the end.
    p.push_back(index < points.size() ? points[index] : PlanPoint{});
  }

  // The texture runs on along the wall by the leading straight edges only:
  // the caps and the way back along the centre line belong to no run.
  double straight = n >= 2 ? Dist(p[0], p[1]) : 0;
  // count ends one past the last later edge whose direction matches the first edge's within 0.01
  // degrees, and straight sums every edge up to it: edges east, east, north, west give count 2.
  if (n >= 2) {
    const double first = std::atan2(double(p[1].y) - p[0].y, double(p[1].x) - p[0].x) * 180 / kPi;
    std::size_t count = 1;
    for (std::size_t i = 1; i + 1 < n; ++i)
      if (std::fabs(EdgeAngle(p[i], p[i + 1]) - first) <= 0.01) count = i + 1;
    straight = 0;
    for (std::size_t i = 0; i < count; ++i) straight += Dist(p[i], p[i + 1]);
  }
  // The next piece starts its u from this value, while this piece's own u_ runs on around its
  // whole outline.
  const float nextU = static_cast<float>(runningU + U * straight);

  // Edges longer than kMaxWallSegment, measured from the last kept point, are split into k equal
  // parts, and zero-length edges are dropped. An edge of 130 with a limit of 52.32 gives k =
  // ceil(2.48) = 3, adding points at 1/3 and 2/3.
  std::vector<PlanPoint> kept;
  if (n > 0) kept.push_back(p[0]);
  for (std::size_t i = 1; i < n; ++i) {
    const PlanPoint last = kept.back();
    const double L = Dist(last, p[i]);
    if (L > kMaxWallSegment) {
      const int k = static_cast<int>(std::ceil(L / kMaxWallSegment));
      for (int m = 1; m < k; ++m) {
        const float f = static_cast<float>(m) / static_cast<float>(k);
        kept.push_back({last.x + (p[i].x - last.x) * f, last.y + (p[i].y - last.y) * f});
      }
      kept.push_back(p[i]);
    } else if (L > 0) {
      kept.push_back(p[i]);
    }
  }
  for (const PlanPoint& k : kept) vertices_.push_back({k.x, k.y, b});
  // u_ gets one entry per kept point plus one more for the edge back to the first point, so it is
  // one longer than vertices_.
  u_.reserve(kept.size() + 1);
  for (std::size_t j = 0; j < kept.size(); ++j)
    u_.push_back(j == 0 ? runningU : static_cast<float>(u_[j - 1] + U * Dist(kept[j - 1], kept[j])));
  if (!kept.empty()) u_.push_back(static_cast<float>(u_.back() + U * Dist(kept.back(), kept.front())));
  runningU = nextU;

  const std::size_t count = kept.size();
  normals_.reserve(2 * count);
  // Each point takes the normal of the edge starting at it, and the last point that of the edge
  // before. (dy, -dx) turns the edge a quarter turn clockwise, so (0,0) to (1,0) gives (0,-1,0).
  // With fewer than two points the vector stays zero. Each point gets two copies of its normal.
  for (std::size_t j = 0; j < count; ++j) {
    const std::size_t s = count < 2 ? 0 : std::min(j, count - 2);
    Vec3 nv{};
    if (count >= 2) nv = {kept[s + 1].y - kept[s].y, kept[s].x - kept[s + 1].x, 0};
    NormalizeVec3(nv);
    normals_.push_back(nv);
    normals_.push_back(nv);
  }
}

// Releases only what the constructor acquired, under the same path and tint.
uWall3D::~uWall3D() {
  if (cache_ && texture_) cache_->Release(texturePath_, tint_);
}

// Levels other than 2 and 3 show the whole piece. Otherwise a cap above the top shows all, a cap
// at or below the bottom hides the piece, and a cap between them cuts it with v interpolated:
// bottom 0, top 100, v 0 to -4 and cap 50 give vTop -2.
WallBand LevelBand(const uWall3D& piece, int level) {
  WallBand band{true, piece.GetTop(), piece.GetVTop()};
  if (level != 2 && level != 3) return band;
  const float c = LevelCap(level);
  const float bottom = piece.GetBottom();
  if (piece.GetTop() <= c) return band;
  if (c <= bottom) return {false, bottom, piece.GetVBottom()};
  band.top = c;
  band.vTop = piece.GetVBottom() + (piece.GetVTop() - piece.GetVBottom()) * (c - bottom) / (piece.GetTop() - bottom);
  return band;
}

// ---------------------------------------------------------------- outlines

std::vector<std::int32_t> GatherOutline(const uSetWall2D& walls, std::int32_t a, std::int32_t b) {
  // Each joint pairs an outline point with a centre-line vertex. All points of the start and end
  // joints come first in order, then the vertices in reverse with repeats dropped: joints (10,1),
  // (11,1), (12,2) give 10, 11, 12, 2, 1. Consecutive duplicates and a closing repeat are removed,
  // so the result is open.
  std::vector<std::int32_t> outline;
  const SideJoints* side = walls.GetSide(a, b);
  if (side == nullptr) return outline;
  std::vector<std::int32_t> vertices;
  for (const auto* list : {&side->start, &side->end})
    for (const JointPoint& j : *list) {
      outline.push_back(j.point);
      vertices.push_back(j.vertex);
    }
  for (auto it = vertices.rbegin(); it != vertices.rend(); ++it)
    if (it == vertices.rbegin() || *it != *(it - 1)) outline.push_back(*it);
  std::vector<std::int32_t> clean;
  for (std::int32_t v : outline)
    if (clean.empty() || clean.back() != v) clean.push_back(v);
  if (clean.size() > 1 && clean.back() == clean.front()) clean.pop_back();
  return clean;
}

// Needs a closed chain of valid point indices. along is the last edge along alpha and back holds
// every edge along alpha + 180. The start is the back edge reached first going forward from along:
// with 4 edges, along at 1 and back at 3 and 0, the distances are 2 and 3, so the chain restarts
// at edge 3.
void RotateChainToAngle(std::vector<std::int32_t>& chain, const std::vector<PlanPoint>& points, float alpha) {
  if (chain.size() < 3) return;
  // A beta of exactly 360 is left as it is, since SameAngle treats 36000 like 0.
  double beta = alpha + 180.0;
  if (beta > 360) beta -= 360;
  const std::int64_t h = Hundredths(alpha), g = Hundredths(beta);
  const std::size_t edges = chain.size() - 1;
  std::ptrdiff_t along = -1;
  std::vector<std::size_t> back;
  for (std::size_t k = 0; k < edges; ++k) {
    const std::int64_t a = Hundredths(EdgeAngle(points[static_cast<std::size_t>(chain[k])],
                                                 points[static_cast<std::size_t>(chain[k + 1])]));
    if (SameAngle(a, h)) along = static_cast<std::ptrdiff_t>(k);
    if (SameAngle(a, g)) back.push_back(k);
  }
  if (back.empty()) return;
  // Without an edge along alpha the first edge back along the wall starts.
  std::size_t start = back.front();
  if (along >= 0) {
    std::size_t best = edges;
    for (std::size_t k : back) {
      const std::size_t distance = (k + edges - static_cast<std::size_t>(along)) % edges;
      if (distance < best) best = distance, start = k;
    }
  }
  std::vector<std::int32_t> rotated;
  rotated.reserve(chain.size());
  for (std::size_t k = 0; k < edges; ++k) rotated.push_back(chain[(start + k) % edges]);
  rotated.push_back(rotated.front());
  chain = std::move(rotated);
}

void CutOpenings(const std::vector<std::int32_t>& outlineIn, float alpha, const std::vector<const uObjInWall*>& openings,
                 std::vector<PlanPoint>& points, std::vector<OutlinePiece>& full,
                 std::vector<OutlinePiece>& openingPieces) {
  struct Cut {
    int opening;
    std::int32_t first, second;
  };
  std::vector<std::int32_t> outline = outlineIn;
  std::vector<Cut> cuts;
  for (std::size_t o = 0; o < openings.size(); ++o) {
    const uObjInWall& op = *openings[o];
    const double theta = op.GetAngle() * kPi / 180;
    const double w = op.GetHalfWidth();
    const PlanPoint P1{static_cast<float>(op.GetX() - std::cos(theta) * w),
                       static_cast<float>(op.GetY() - std::sin(theta) * w)};
    const PlanPoint P2{static_cast<float>(op.GetX() + std::cos(theta) * w),
                       static_cast<float>(op.GetY() + std::sin(theta) * w)};
    double nx = std::cos(theta + kPi / 2), ny = std::sin(theta + kPi / 2);
    if (std::fabs(nx) < 0.0001) nx = 0;
    if (std::fabs(ny) < 0.0001) ny = 0;
    auto jamb = [&](const PlanPoint& P, PlanPoint& j0, PlanPoint& j1) {
      j0 = {static_cast<float>(P.x + 10000 * nx), static_cast<float>(P.y + 10000 * ny)};
      j1 = {static_cast<float>(P.x - 10000 * nx), static_cast<float>(P.y - 10000 * ny)};
    };
    PlanPoint a0, a1, b0, b1;
    jamb(P1, a0, a1);
    jamb(P2, b0, b1);

    // A cut needs both jambs to cross the same edge, and edges touching a gap are skipped. The
    // wrap-around index also tests the edge from the last entry back to the first, and size is
    // reread because insertions grow the outline.
    for (std::size_t i = 0; i < outline.size(); ++i) {
      const std::size_t size = outline.size();
      const std::int32_t p = outline[i], q = outline[(i + 1) % size];
      if (p == kOutlineGap || q == kOutlineGap) continue;
      PlanPoint x1, x2;
      const PlanPoint& pp = points[static_cast<std::size_t>(p)];
      const PlanPoint& qq = points[static_cast<std::size_t>(q)];
      if (!CrossesEdge(pp, qq, a0, a1, x1) || !CrossesEdge(pp, qq, b0, b1, x2)) continue;
      const std::int32_t c1 = FindOrAddVertex(points, x1);
      const std::int32_t c2 = FindOrAddVertex(points, x2);
      const PlanPoint& ps = points[static_cast<std::size_t>(p)];
      // The cut point nearer p goes first, so the gap follows the edge's own direction.
      const bool firstNearer = Dist(ps, points[static_cast<std::size_t>(c1)]) <= Dist(ps, points[static_cast<std::size_t>(c2)]);
      const std::int32_t nearIndex = firstNearer ? c1 : c2, farIndex = firstNearer ? c2 : c1;
      const std::int32_t before = outline[(i + size - 1) % size];
      const std::int32_t after = outline[(i + 2) % size];
      const int index = static_cast<int>(o);
      if (before == kOutlineGap && (p == c1 || p == c2)) {
        // The opening touches the gap before: it widens that gap.
        const std::int32_t other = p == c1 ? c2 : c1;
        outline[i] = other;
        cuts.push_back({index, p, other});
      } else if (after == kOutlineGap && (q == c1 || q == c2)) {
        const std::int32_t other = q == c1 ? c2 : c1;
        outline[(i + 1) % size] = other;
        cuts.push_back({index, other, q});
      } else {
        // Inserting near, gap, far after p turns the edge p..q into p..near and far..q with the
        // gap between.
        outline.insert(outline.begin() + static_cast<std::ptrdiff_t>(i) + 1, {nearIndex, kOutlineGap, farIndex});
        cuts.push_back({index, nearIndex, farIndex});
        i += 2;  // on with the edge from the far cut point
      }
    }
  }

  // m counts pairs of gaps. With 4 gaps (runs 0 to 3), the full pieces are run 3, a quad from the
  // first two entries of runs 0 and 2, then run 1.
  std::vector<std::size_t> gaps;
  for (std::size_t i = 0; i < outline.size(); ++i)
    if (outline[i] == kOutlineGap) gaps.push_back(i);
  if (gaps.empty()) {
    full.push_back({Closed(outline), -1});
  } else {
    // Runs between the gaps, the first starting after the first gap.
    std::vector<std::vector<std::int32_t>> runs;
    const std::size_t size = outline.size();
    for (std::size_t g = 0; g < gaps.size(); ++g) {
      std::vector<std::int32_t> run;
      for (std::size_t i = (gaps[g] + 1) % size; outline[i] != kOutlineGap; i = (i + 1) % size) run.push_back(outline[i]);
      runs.push_back(std::move(run));
    }
    const std::size_t m = gaps.size() / 2;
    auto run = [&](std::size_t r) { return r < runs.size() ? runs[r] : std::vector<std::int32_t>{}; };
    auto firstTwo = [&](std::size_t r, std::vector<std::int32_t>& out) {
      const auto& v = runs[r];
      for (std::size_t k = 0; k < 2 && k < v.size(); ++k) out.push_back(v[k]);
    };
    full.push_back({Closed(run(m == 0 ? 0 : 2 * m - 1)), -1});
    for (std::size_t v = 0; m >= 2 && v + 2 <= m; ++v) {
      std::vector<std::int32_t> quad;
      firstTwo(v, quad);
      firstTwo(2 * m - v - 2, quad);
      full.push_back({Closed(quad), -1});
    }
    // A single gap (an opening cut on one line only, as at a wall end)
    // leaves one run, the whole outline: it is walled once.
    if (m > 0) full.push_back({Closed(run(m - 1)), -1});
    // A piece under and over each opening, from its two cut records.
    std::vector<bool> used(cuts.size(), false);
    // Cuts of one opening pair up in recording order, each with the next unmatched one, and the
    // quad runs through the later cut and then the earlier one. An opening with only one cut gets
    // no piece.
    for (std::size_t k = 0; k < cuts.size(); ++k) {
      if (used[k]) continue;
      for (std::size_t l = k + 1; l < cuts.size(); ++l)
        if (!used[l] && cuts[l].opening == cuts[k].opening) {
          used[k] = used[l] = true;
          openingPieces.push_back(
              {Closed({cuts[l].first, cuts[l].second, cuts[k].first, cuts[k].second}), cuts[k].opening});
          break;
        }
    }
  }
  // Rotation fixes which corner of each quad comes first, which BuildChain's tests on Q[0] to Q[3]
  // depend on.
  for (OutlinePiece& piece : full) RotateChainToAngle(piece.chain, points, alpha);
  for (OutlinePiece& piece : openingPieces) RotateChainToAngle(piece.chain, points, alpha);
}

// ---------------------------------------------------------------- the set

int uSetWall3D::HostWallOf(std::int32_t a, std::int32_t b) const {
  // Matches either direction. The first wall with those ends wins, and -1 means none.
  for (std::size_t w = 0; w < wallEnds_.size(); ++w)
    if ((wallEnds_[w][0] == a && wallEnds_[w][1] == b) || (wallEnds_[w][0] == b && wallEnds_[w][1] == a))
      return static_cast<int>(w);
  return -1;
}

void uSetWall3D::Build(const uRoom2D& room, bool ground, const uSetWall2D& walls, const uSetObjInWall& openings,
                       const std::vector<PerimeterWalls>& perimeters, uTexLib* cache) {
  // A second call does nothing, even with other arguments. The walls and openings are kept by
  // pointer for BuildChain.
  if (built_) return;
  built_ = true;
  walls_ = &walls;
  openings_ = &openings;
  cache_ = cache;
  points_ = walls.GetPoints();

  // Each wall's end vertices, found by position as the joint builder finds them.
  std::map<std::uint64_t, std::int32_t> vertexAt;
  // Filling from the highest index down leaves the lowest index at each position. A wall end with
  // no vertex at exactly its position gets -1 in wallEnds_, so no outline edge can match it.
  for (int v = walls.GetVertexCount() - 1; v >= 0; --v) {
    const PlanPoint& p = walls.GetVertex(v);
    vertexAt[PositionKey(p)] = v;
  }
  wallEnds_.clear();
  for (int w = 0; w < walls.GetWallCount(); ++w) {
    const uWall2D& wall = walls.GetWall(w);
    auto find = [&](float x, float y) {
      const auto it = vertexAt.find(PositionKey({x, y}));
      return it == vertexAt.end() ? -1 : it->second;
    };
    wallEnds_.push_back({find(wall.x1, wall.y1), find(wall.x2, wall.y2)});
  }

  // An empty path leaves the pieces untextured.
  std::string wallTexture;
  if (room.GetWallTexture() != nullptr) wallTexture = room.GetWallTexture()->GetPath();
  for (const auto& chain : room.GetWallChains())
    BuildChain(chain, wallTexture, room.GetWallTextureScale(), 0, room.GetEffectiveWallHeight(), room.GetWallTint());
  if (!ground) return;
  for (const PerimeterWalls& perimeter : perimeters)
    for (const auto& chain : perimeter.chains)
      BuildChain(chain, perimeter.texturePath, 1.0f, 0, perimeter.heightCm, perimeter.tint);
}

void uSetWall3D::BuildChain(const std::vector<std::int32_t>& chain, const std::string& texture, float scale,
                            float bottomCm, float topCm, const TexTint& tint) {
  // u restarts at 0 for each chain and runs on across its sides.
  float runningU = 0;
  for (std::size_t c = 0; c + 1 < chain.size(); ++c) {
    const std::vector<std::int32_t> outline = GatherOutline(*walls_, chain[c], chain[c + 1]);
    if (outline.size() < 2) continue;

    // The host wall: the first centre-line segment of the outline.
    int host = -1;
    bool forward = true;
    // The host is the first outline edge, closing edge included, whose ends are a wall's two
    // vertices. forward tells whether the side runs the wall's own way, and 180 degrees are added
    // when it does not. Without a host, alpha stays 0 and no openings are cut.
    for (std::size_t k = 0; k < outline.size() && host < 0; ++k) {
      const std::int32_t a = outline[k], b = outline[(k + 1) % outline.size()];
      host = HostWallOf(a, b);
      if (host >= 0) forward = wallEnds_[static_cast<std::size_t>(host)][0] == a;
    }
    float alpha = 0;
    std::vector<const uObjInWall*> hosted;
    if (host >= 0) {
      const uWall2D& wall = walls_->GetWall(host);
      alpha = wall.GetAngleDegrees() + (forward ? 0.0f : 180.0f);
      if (alpha > 360) alpha -= 360;
      // Openings are picked by wall id and stable-sorted by parameter, the order along the wall
      // that CutOpenings takes.
      for (int i = 0; i < openings_->GetCount(); ++i)
        if (openings_->GetItem(i)->GetWallId() == wall.wallId) hosted.push_back(openings_->GetItem(i));
      std::stable_sort(hosted.begin(), hosted.end(), [](const uObjInWall* x, const uObjInWall* y) {
        return x->GetParameter() < y->GetParameter();
      });
    }

    std::vector<OutlinePiece> full, openingPieces;
    CutOpenings(outline, alpha, hosted, points_, full, openingPieces);

    // Full pieces in order along the side, each followed by the sill and
    // head pieces of the openings that lead from it to the next. With one
    // opening the last piece leads back to the first across that same
    // opening: each opening piece is walled once only.
    std::vector<bool> used(openingPieces.size(), false);
    auto isUsed = [&](const OutlinePiece& q) { return used[static_cast<std::size_t>(&q - openingPieces.data())]; };
    // After each full piece comes a run of opening quads. The run starts on an edge of this piece
    // and chains quad to quad, each quad's first corner being the previous one's second, until it
    // ends on an edge of the next piece (wrapping to the first). A failed run is dropped and the
    // next candidate tried.
    for (std::size_t i = 0; i < full.size(); ++i) {
      pieces_.push_back(std::make_unique<uWall3D>(full[i].chain, points_, texture, scale, cache_, tint, runningU,
                                                  bottomCm, topCm));
      pieceOpening_.push_back(-1);
      const auto& R = full[i].chain;
      const auto& S = full[(i + 1) % full.size()].chain;
      std::vector<const OutlinePiece*> run;
      for (const OutlinePiece& q : openingPieces) {
        const auto& Q = q.chain;
        if (isUsed(q) || Q.size() < 4 || (!HasEdge(R, Q[0], Q[3]) && !HasEdge(R, Q[2], Q[1]))) continue;
        run.assign(1, &q);
        bool grew = true;
        while (grew) {
          grew = false;
          for (const OutlinePiece& next : openingPieces)
            if (!isUsed(next) && next.chain.size() >= 4 && std::find(run.begin(), run.end(), &next) == run.end() &&
                next.chain[0] == run.back()->chain[1]) {
              run.push_back(&next);
              grew = true;
              break;
            }
        }
        const auto& last = run.back()->chain;
        if (HasEdge(S, last[2], last[1]) || HasEdge(S, last[0], last[3])) break;
        run.clear();
      }
      for (const OutlinePiece* piece : run) {
        used[static_cast<std::size_t>(piece - openingPieces.data())] = true;
        const uObjInWall& op = *hosted[static_cast<std::size_t>(piece->opening)];
        // The sill reaches from the floor to the raising, and the head from raising plus height to
        // the top, both capped at topCm: raising 90, height 120 and top 250 give 0..90 and
        // 210..250. The sill takes a copy of runningU, so only the head moves it on. The stored
        // index is the opening's place in the whole set, not in hosted.
        const float d = std::min(op.GetRaising(), topCm);
        const float e = std::min(topCm, d + op.GetHeight());
        float sillU = runningU;
        const int index = [&] {
          for (int k = 0; k < openings_->GetCount(); ++k)
            if (openings_->GetItem(k) == &op) return k;
          return -1;
        }();
        pieces_.push_back(
            std::make_unique<uWall3D>(piece->chain, points_, texture, scale, cache_, tint, sillU, 0.0f, d));
        pieceOpening_.push_back(index);
        pieces_.push_back(
            std::make_unique<uWall3D>(piece->chain, points_, texture, scale, cache_, tint, runningU, e, topCm));
        pieceOpening_.push_back(index);
      }
    }
  }
}

std::vector<WallTopStrip> WallTopStrips(const uSetWall2D& walls, int level) {
  // Levels 2 and 3 take their caps, and any other level takes the fixed cap, all in plan units.
  const float c = level == 2 ? kLevelCapMedium : level == 3 ? kLevelCapLow : 156.96689f;
  std::vector<WallTopStrip> strips;
  const auto& heights = walls.GetWallHeights();
  const auto& points = walls.GetPoints();
  std::map<std::uint64_t, std::int32_t> vertexAt;
  for (int v = walls.GetVertexCount() - 1; v >= 0; --v) vertexAt[PositionKey(walls.GetVertex(v))] = v;
  for (int w = 0; w < walls.GetWallCount(); ++w) {
    // Walls beyond the heights list are not reached. z must exceed 0.1, which also drops a NaN
    // height.
    if (static_cast<std::size_t>(w) >= heights.size()) break;
    const float z = std::min(c, heights[static_cast<std::size_t>(w)] * kPlanPerCm);
    if (!(z > 0.1f)) continue;
    const uWall2D& wall = walls.GetWall(w);
    const auto a = vertexAt.find(PositionKey({wall.x1, wall.y1}));
    const auto b = vertexAt.find(PositionKey({wall.x2, wall.y2}));
    if (a == vertexAt.end() || b == vertexAt.end()) continue;
    // Both directions of the wall are tried, giving one strip per side that has a joint record.
    // Each joint adds its centre-line vertex and then its outline point, skipping indices outside
    // points.
    for (const auto& [from, to] : {std::pair{a->second, b->second}, std::pair{b->second, a->second}}) {
      const SideJoints* side = walls.GetSide(from, to);
      if (side == nullptr) continue;
      WallTopStrip strip;
      strip.z = z;
      for (const auto* list : {&side->start, &side->end})
        for (const JointPoint& j : *list) {
          for (std::int32_t index : {j.vertex, j.point})
            if (index >= 0 && static_cast<std::size_t>(index) < points.size())
              strip.points.push_back(points[static_cast<std::size_t>(index)]);
        }
      strips.push_back(std::move(strip));
    }
  }
  return strips;
}

}  // namespace ryn::roomsmith
