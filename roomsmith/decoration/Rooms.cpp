/*
 * Builds and edits the 2D rooms of the plan. Each room comes from a cycle of sketch points: its
 * vertices are scaled and y-flipped into plan units, its floor is cut into convex pieces by a
 * recursive decomposer, and its floor texture coordinates follow from scale, offset, quarter turns
 * and mirrors. Degenerate cycles that lie inside a room become extra boundary loops of that room,
 * and the loop edges covered by wall walks form its wall chains. The set keeps the canvas-sized
 * ground room first and then one room per sketch cycle, tracks the selection, applies edits to
 * every selected room, and saves and loads each room as a binary record.
 */
#include "decoration/Rooms.h"

#include <algorithm>
#include <cmath>

#include "decoration/TexturePaths.h"
#include "decoration/Walls2D.h"

namespace ryn::roomsmith {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Counter-clockwise angle at j from the direction towards k to the
// direction towards i.
double CornerAngle(const PlanPoint& i, const PlanPoint& j, const PlanPoint& k) {
  // u points from j towards k, and v from j towards i.
  double ux = k.x - j.x, uy = k.y - j.y, vx = i.x - j.x, vy = i.y - j.y;
  const double lu = std::sqrt(ux * ux + uy * uy), lv = std::sqrt(vx * vx + vy * vy);
  // A zero-length side stays the zero vector; its dot product is then 0 and the angle comes out as
  // a quarter turn.
  if (lu > 0) { ux /= lu; uy /= lu; }
  if (lv > 0) { vx /= lv; vy /= lv; }
  double d = ux * vx + uy * vy;
  // Rounding can push the dot product just outside [-1, 1], and acos is defined only within that
  // range.
  if (d > 1 && d < 1.000000001) d = 1;
  if (d < -1 && d > -1.000000001) d = -1;
  d = std::clamp(d, -1.0, 1.0);
  double a = std::acos(d);
  // A negative cross product means v lies clockwise of u, so the angle becomes 2π minus it and the
  // result spans [0, 2π): a clockwise quarter turn gives 3π/2.
  if (ux * vy - uy * vx < 0) a = kTwoPi - a;
  return a;
}

// Splits a polygon, given as indices into p, into convex pieces that are appended to out; it holds
// both by reference, so they must outlive it.
class Decomposer {
 public:
  Decomposer(const std::vector<PlanPoint>& p, std::vector<std::vector<std::int32_t>>& out) : p_(p), out_(out) {}

  // s holds point indices, and a chain of positions 0 .. n-1 is grown from the start. Position e
  // is the candidate the chain's last point would reach next.
  void Run(std::vector<std::int32_t> s) {
    std::size_t count = s.size();
    if (count < 3) return;
    // Every round either grows the chain, drops a corner or cuts a part
    // off; a polygon no cut fits (self-touching, degenerate) would go on
    // for ever, so the rounds are bounded and the rest becomes one piece.
    std::size_t budget = 16 * count * count + 64;
    // The chain starts with two points, and the first candidate is position 2.
    std::size_t n = 2;
    std::size_t e = 2;
    while (budget-- > 0) {
      const PlanPoint& last = p_[s[n - 1]];
      // This is the turn at the chain's last point between its previous point and the candidate.
      // The candidate is taken only when this turn is below kConvexLimit and the segment to it
      // crosses no side of s.
      const float turn = static_cast<float>(CornerAngle(p_[s[e]], last, p_[s[n - 2]]));
      if (turn < kConvexLimit && !CrossesSides(s, n - 1, e)) {
        // The position right after the chain, which wraps to 0 once the chain covers all of s.
        const std::size_t after = n == count ? 0 : n;
        if (e == after) {
          if (e == 0) {
            // Having come round to position 0, s is convex only if the corner at its first point
            // is convex too. Then it is emitted whole; otherwise the chain drops its last point
            // and the search resumes from there.
            if (CornerAngle(p_[s[1]], p_[s[0]], p_[s[n - 1]]) < kConvexLimit) {
              out_.push_back(s);
              return;
            }
            --n;
            e = n;
          } else {
            ++n;
          }
        } else {
          // The candidate is not the next point, so the part of s from lo to hi inclusive is cut
          // off as its own polygon and decomposed, and its inner points leave s. With 6 points,
          // chain end at 2 and e at 5, the piece is positions 2..5 and s keeps 0, 1, 2, 5.
          const std::size_t lo = std::min(n - 1, e), hi = std::max(n - 1, e);
          Run(std::vector<std::int32_t>(s.begin() + static_cast<std::ptrdiff_t>(lo),
                                        s.begin() + static_cast<std::ptrdiff_t>(hi) + 1));
          s.erase(s.begin() + static_cast<std::ptrdiff_t>(lo) + 1, s.begin() + static_cast<std::ptrdiff_t>(hi));
          count = s.size();
          // The chain is always positions 0 .. n - 1; cut-out chain positions go with s.
          if (e < n - 1) n -= hi - lo - 1;
          // The search restarts at the chain's last point, and the step below moves e to the point
          // after it.
          e = n - 1;
          if (count < 3) return;
        }
      }
      e = (e + 1) % count;
      // The chain never shrinks below two points.
      if (n < 2) n = 2;
    }
    // When the budget runs out, whatever remains of s is kept as one piece.
    out_.push_back(s);
  }

 private:
  // Reports whether the segment between positions a and b crosses any side of s that does not
  // touch either end; the modulo includes the closing side.
  bool CrossesSides(const std::vector<std::int32_t>& s, std::size_t a, std::size_t b) const {
    const std::size_t count = s.size();
    const PlanPoint& pa = p_[s[a]];
    const PlanPoint& pb = p_[s[b]];
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t j = (i + 1) % count;
      if (i == a || i == b || j == a || j == b) continue;
      const PlanPoint& q1 = p_[s[i]];
      const PlanPoint& q2 = p_[s[j]];
      if (SegmentsIntersect(pa.x, pa.y, pb.x, pb.y, q1.x, q1.y, q2.x, q2.y)) return true;
    }
    return false;
  }

  const std::vector<PlanPoint>& p_;
  std::vector<std::vector<std::int32_t>>& out_;
};

// Shoelace formula: the area is positive for counter-clockwise order in y-up coordinates.
double SignedArea(const std::vector<PlanPoint>& p) {
  double a = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const PlanPoint& u = p[i];
    const PlanPoint& v = p[(i + 1) % p.size()];
    a += static_cast<double>(u.x) * v.y - static_cast<double>(v.x) * u.y;
  }
  return a / 2;
}

}  // namespace

std::vector<std::vector<std::int32_t>> DecomposeConvex(const std::vector<PlanPoint>& polygon) {
  std::vector<std::vector<std::int32_t>> pieces;
  std::vector<std::int32_t> s(polygon.size());
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::int32_t>(i);
  // Polygons with positive signed area are reversed, so Run always walks them in the same winding.
  if (SignedArea(polygon) > 0) std::reverse(s.begin(), s.end());
  Decomposer(polygon, pieces).Run(std::move(s));
  return pieces;
}

float CorrectWallTextureScale(float scale) {
  // A scale outside [0.25, 2], or NaN, becomes 1; any other scale rounds to the nearest quarter:
  // 0.6 gives 2.9, truncated to 2, so 0.5.
  if (!(scale >= 0.25f && scale <= 2.0f)) return 1.0f;
  return static_cast<float>(static_cast<int>(4 * scale + 0.5f)) * 0.25f;
}

// --- uRoom2D ----------------------------------------------------------------

uRoom2D::uRoom2D(const uSetObj& sketch, const RoomCycle& cycle, RoomCycleList& degenerate, float canvasHeight,
                 float scale, float wallHeightCm)
    : wallHeight_(wallHeightCm), hasWallIds_(true) {
  const std::size_t n = cycle.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Edge i runs to the next point, and the last edge wraps to the first; an edge without a
    // sketch wall stores 0xFFFFFFFF.
    const int w = sketch.FindWallIndex(cycle[i], cycle[(i + 1) % n]);
    wallIds_.push_back(w >= 0 ? sketch.GetWall(w)->GetId() : 0xFFFFFFFFu);
    const uPoint* p = sketch.GetPoint(cycle[i]);
    // y is flipped against the canvas height and then scaled, the same mapping the inside test in
    // BuildBoundaryLoops uses.
    vertices_.push_back({p->GetX() * scale, (canvasHeight - p->GetY()) * scale});
  }
  ComputeTexCoords();
  pieces_ = DecomposeConvex(vertices_);
  // This comes after the vertices are filled, because adopting loops tests points with
  // ContainsPoint on them.
  BuildBoundaryLoops(sketch, cycle, degenerate, canvasHeight, scale);
}

uRoom2D::uRoom2D(float canvasWidth, float canvasHeight, float scale) {
  // The ground room covers the whole canvas as one piece and has no boundary loops or wall ids
  // from the sketch.
  vertices_ = {{0, canvasHeight * scale}, {canvasWidth * scale, canvasHeight * scale}, {canvasWidth * scale, 0}, {0, 0}};
  pieces_ = {{0, 1, 2, 3}};
  ComputeTexCoords();
}

uRoom2D::~uRoom2D() {
  // The texture rows came from the cache, so they are handed back to it only when one is set.
  if (cache_) {
    if (floorTexture_) cache_->Release(floorTexture_);
    if (wallTexture_) cache_->Release(wallTexture_);
  }
}

// Loop 0 is the room's own cycle, closed by repeating its first point. The degenerate cycles
// adopted here are erased from the caller's list, so rooms built earlier get first pick and no
// cycle goes to two rooms.
void uRoom2D::BuildBoundaryLoops(const uSetObj& sketch, const RoomCycle& cycle, RoomCycleList& degenerate,
                                 float canvasHeight, float scale) {
  auto closed = [](const RoomCycle& c) {
    std::vector<std::int32_t> loop(c.begin(), c.end());
    if (!loop.empty()) loop.push_back(loop.front());
    return loop;
  };
  auto inside = [&](std::int32_t index) {
    const uPoint* p = sketch.GetPoint(index);
    return ContainsPoint(p->GetX() * scale, (canvasHeight - p->GetY()) * scale);
  };
  auto adopt = [&](std::size_t d) {
    loops_.push_back(closed(degenerate[d]));
    // Every loop gets one wall flag per point, all cleared until SetWallChains runs.
    loopFlags_.emplace_back(loops_.back().size(), 0);
    degenerate.erase(degenerate.begin() + static_cast<std::ptrdiff_t>(d));
  };
  loops_.push_back(closed(cycle));
  loopFlags_.emplace_back(loops_.back().size(), 0);

  // Spurs hanging from the outline into the room.
  for (std::size_t d = 0; d < degenerate.size();) {
    const RoomCycle& c = degenerate[d];
    std::size_t onOutline = c.size();
    for (std::size_t i = 0; i < c.size() && onOutline == c.size(); ++i)
      if (std::find(cycle.begin(), cycle.end(), c[i]) != cycle.end()) onOutline = i;
    bool take = onOutline < c.size();
    for (std::size_t i = 0; take && i < c.size(); ++i)
      if (i != onOutline && !inside(c[i])) take = false;
    if (take)
      adopt(d);
    else
      ++d;
  }
  // Cycles hanging from those, as long as any is found.
  for (bool again = true; again;) {
    again = false;
    for (std::size_t d = 0; d < degenerate.size() && !again; ++d) {
      const RoomCycle& c = degenerate[d];
      bool shares = false;
      for (std::int32_t q : c)
        for (const auto& loop : loops_)
          if (std::find(loop.begin(), loop.end(), q) != loop.end()) shares = true;
      if (!shares) continue;
      bool all = true;
      for (std::int32_t q : c) all = all && inside(q);
      if (all) {
        adopt(d);
        again = true;
      }
    }
  }
}

// The new row is acquired before the old one is released; an empty path leaves no texture, and
// without a cache nothing changes.
void uRoom2D::SetTexture(uTexLibRow*& row, const std::string& path) {
  if (!cache_) return;
  uTexLibRow* old = row;
  row = path.empty() ? nullptr : cache_->Acquire(path);
  if (old) cache_->Release(old);
}

void uRoom2D::SetFloorTexture(const std::string& path) {
  SetTexture(floorTexture_, path);
  // The texture coordinates depend on the floor texture's pixel size, so they are recomputed.
  ComputeTexCoords();
}

void uRoom2D::SetWallTexture(const std::string& path) { SetTexture(wallTexture_, path); }

std::string uRoom2D::GetFloorTexturePath() const { return floorTexture_ ? floorTexture_->GetPath() : std::string(); }
std::string uRoom2D::GetWallTexturePath() const { return wallTexture_ ? wallTexture_->GetPath() : std::string(); }

void uRoom2D::ComputeTexCoords() {
  // With a floor texture, kTextureRepeat is divided by its width and height, so its repeat follows
  // the image size; without one it is used as is.
  float su = kTextureRepeat, sv = kTextureRepeat;
  if (floorTexture_ && floorTexture_->GetTexture().GetWidth() > 0 && floorTexture_->GetTexture().GetHeight() > 0) {
    su = kTextureRepeat / static_cast<float>(floorTexture_->GetTexture().GetWidth());
    sv = kTextureRepeat / static_cast<float>(floorTexture_->GetTexture().GetHeight());
  }
  // rotation counts quarter turns of -π/2: rotation 1 gives cos 0 and sin -1, so u becomes v0 and
  // v becomes -u0.
  const double a = rotation_ * -1.5707963267948966;
  const double ca = std::cos(a), sa = std::sin(a);
  texCoords_.resize(vertices_.size());
  for (std::size_t i = 0; i < vertices_.size(); ++i) {
    const double u0 = floorScale_ * su * vertices_[i].x + offsetX_;
    const double v0 = -floorScale_ * sv * vertices_[i].y - offsetY_;
    double u = u0 * ca - v0 * sa, v = u0 * sa + v0 * ca;
    if (mirrorU_) u = 1 - u;
    // The mirrors flip about 1 after the turn.
    if (mirrorV_) v = 1 - v;
    texCoords_[i] = {static_cast<float>(u), static_cast<float>(v)};
  }
}

bool uRoom2D::Matches(const uRoom2D& old) const {
  // Rooms without wall ids match only each other. Otherwise every id of this room, 0xFFFFFFFF
  // included, must appear somewhere in the old room; order and duplicates do not matter.
  if (!hasWallIds_ || !old.hasWallIds_) return !hasWallIds_ && !old.hasWallIds_;
  for (std::uint32_t id : wallIds_)
    if (std::find(old.wallIds_.begin(), old.wallIds_.end(), id) == old.wallIds_.end()) return false;
  return true;
}

void uRoom2D::CopyAppearance(const uRoom2D& old) {
  wallScale_ = old.wallScale_;
  floorScale_ = old.floorScale_;
  rotation_ = old.rotation_;
  mirrorU_ = old.mirrorU_;
  mirrorV_ = old.mirrorV_;
  offsetX_ = old.offsetX_;
  offsetY_ = old.offsetY_;
  hideWalls_ = old.hideWalls_;
  wallHeight_ = old.wallHeight_;
  // The textures are taken by path through this room's cache. SetFloorTexture recomputes the
  // coordinates with the scale, offset, turn and mirrors copied above.
  SetFloorTexture(old.GetFloorTexturePath());
  SetWallTexture(old.GetWallTexturePath());
  floorTint_ = old.floorTint_;
  wallTint_ = old.wallTint_;
}

bool uRoom2D::ContainsPoint(float x, float y) const {
  const std::size_t n = vertices_.size();
  int crossings = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const PlanPoint& a = vertices_[i];
    const PlanPoint& b = vertices_[(i + 1) % n];
    // A segment from the point to (-200, -200) is counted against each side; an odd count means
    // inside.
    if (SegmentsIntersect(a.x, a.y, b.x, b.y, x, y, -200, -200)) ++crossings;
  }
  return crossings % 2 == 1;
}

bool uRoom2D::IsInside(const uRoom2D& other) const {
  if (vertices_.empty()) return false;
  for (const PlanPoint& a : vertices_)
    for (const PlanPoint& b : other.vertices_)
      if (a.x == b.x && a.y == b.y) return false;
  return other.ContainsPoint(vertices_[0].x, vertices_[0].y);
}

void uRoom2D::SetWallChains(const std::vector<std::vector<std::int32_t>>& walks) {
  // The flags are cleared and resized, because the loops can differ from those the flags were last
  // sized for.
  for (auto& flags : loopFlags_) std::fill(flags.begin(), flags.end(), 0);
  loopFlags_.resize(loops_.size());
  for (std::size_t l = 0; l < loops_.size(); ++l) loopFlags_[l].resize(loops_[l].size(), 0);
  for (const auto& walk : walks)
    for (std::size_t k = 0; k + 1 < walk.size(); ++k) {
      bool done = false;
      for (std::size_t l = 0; l < loops_.size() && !done; ++l)
        for (std::size_t i = 0; i + 1 < loops_[l].size() && !done; ++i)
          if (loops_[l][i] == walk[k] && loops_[l][i + 1] == walk[k + 1]) {
            loopFlags_[l][i] = 1;
            done = true;
          }
    }
  chains_.clear();
  for (std::size_t l = 0; l < loops_.size(); ++l) {
    std::vector<std::int32_t> run;
    // Runs of flagged edges become chains: in loop a, b, c, d, a with edges b-c and c-d flagged,
    // the chain is b, c, d.
    for (std::size_t i = 0; i + 1 < loops_[l].size(); ++i) {
      if (loopFlags_[l][i]) {
        if (run.empty()) run.push_back(loops_[l][i]);
        run.push_back(loops_[l][i + 1]);
      } else if (!run.empty()) {
        chains_.push_back(std::move(run));
        run.clear();
      }
    }
    if (!run.empty()) chains_.push_back(std::move(run));
  }
}

void uRoom2D::MarkShadowWalls(uSetWall2D& walls) const {
  // Rooms with hidden walls mark none; otherwise every 2D wall whose id is among the room's ids
  // gets its shadow flag.
  if (hideWalls_) return;
  for (int w = 0; w < walls.GetWallCount(); ++w)
    if (std::find(wallIds_.begin(), wallIds_.end(), static_cast<std::uint32_t>(walls.GetWall(w).wallId)) !=
        wallIds_.end())
      walls.SetShadowFlag(w, true);
}

void uRoom2D::Save(ByteWriter& out, const std::string& programFolder) const {
  // The record layout is four floats, four ints, two path lengths then their bytes, two tints, the
  // vertices with their texture coordinates, the id flag and ids, the loops, the piece sizes then
  // their indices, the wall height and the links; Load reads it in this order.
  for (float f : {wallScale_, floorScale_, offsetX_, offsetY_}) out.F32(f);
  out.I32(rotation_);
  out.I32(mirrorU_);
  out.I32(mirrorV_);
  out.I32(hideWalls_);
  // A path StoredDataPath returns nothing for is saved as empty, so the room loads without that
  // texture.
  const std::string floor = StoredDataPath(GetFloorTexturePath(), programFolder).value_or("");
  const std::string wall = StoredDataPath(GetWallTexturePath(), programFolder).value_or("");
  out.I32(static_cast<std::int32_t>(floor.size()));
  out.I32(static_cast<std::int32_t>(wall.size()));
  for (char c : floor) out.U8(static_cast<std::uint8_t>(c));
  for (char c : wall) out.U8(static_cast<std::uint8_t>(c));
  for (const TexTint* t : {&floorTint_, &wallTint_}) {
    out.F32(t->r);
    out.F32(t->g);
    out.F32(t->b);
  }
  out.I32(static_cast<std::int32_t>(vertices_.size()));
  for (std::size_t i = 0; i < vertices_.size(); ++i) {
    out.F32(vertices_[i].x);
    out.F32(vertices_[i].y);
    out.F32(i < texCoords_.size() ? texCoords_[i].x : 0);
    out.F32(i < texCoords_.size() ? texCoords_[i].y : 0);
  }
  out.U8(hasWallIds_ ? 1 : 0);
  if (hasWallIds_)
    for (std::size_t i = 0; i < vertices_.size(); ++i) out.U32(i < wallIds_.size() ? wallIds_[i] : 0xFFFFFFFFu);
  out.I32(static_cast<std::int32_t>(loops_.size()));
  for (const auto& loop : loops_) {
    out.I32(static_cast<std::int32_t>(loop.size()));
    for (std::int32_t v : loop) out.I32(v);
  }
  out.I32(static_cast<std::int32_t>(pieces_.size()));
  for (const auto& piece : pieces_) out.I32(static_cast<std::int32_t>(piece.size()));
  for (const auto& piece : pieces_)
    for (std::int32_t v : piece) out.I32(v);
  out.F32(wallHeight_);
  out.I32(static_cast<std::int32_t>(links_.size()));
  for (std::int32_t l : links_) out.I32(l);
}

bool uRoom2D::Load(ByteReader& in, const std::string& programFolder) {
  // Counts come from the file: each is checked against the bytes left
  // before anything is allocated for it.
  auto count = [&](std::size_t bytesEach) -> std::size_t {
    const std::int32_t n = in.I32();
    if (n < 0 || static_cast<std::size_t>(n) * bytesEach > in.Left()) {
      in.Fail("a room count does not fit the file");
      return 0;
    }
    return static_cast<std::size_t>(n);
  };
  auto text = [&](std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n && in.Ok(); ++i) s.push_back(static_cast<char>(in.U8()));
    return s;
  };
  // The wall scale is snapped to quarter steps, and the rotation is kept to 0..3 quarter turns.
  wallScale_ = CorrectWallTextureScale(in.F32());
  floorScale_ = in.F32();
  offsetX_ = in.F32();
  offsetY_ = in.F32();
  rotation_ = in.I32() & 3;
  mirrorU_ = in.I32() != 0;
  mirrorV_ = in.I32() != 0;
  hideWalls_ = in.I32() != 0;
  const std::size_t floorLength = count(1);
  const std::size_t wallLength = count(1);
  const std::string floor = text(floorLength), wall = text(wallLength);
  for (TexTint* t : {&floorTint_, &wallTint_}) {
    t->r = in.F32();
    t->g = in.F32();
    t->b = in.F32();
  }
  // Each vertex takes 16 bytes: its position and its texture coordinate.
  const std::size_t n = count(16);
  vertices_.resize(n);
  texCoords_.resize(n);
  for (std::size_t i = 0; i < n && in.Ok(); ++i) {
    vertices_[i] = {in.F32(), in.F32()};
    texCoords_[i] = {in.F32(), in.F32()};
  }
  hasWallIds_ = in.U8() != 0;
  wallIds_.clear();
  if (hasWallIds_) {
    // Each wall id takes 4 bytes.
    if (n * 4 > in.Left()) in.Fail("a room count does not fit the file");
    for (std::size_t i = 0; i < n && in.Ok(); ++i) wallIds_.push_back(in.U32());
  }
  loops_.assign(count(4), {});
  for (auto& loop : loops_) {
    loop.resize(count(4));
    for (auto& v : loop) v = in.I32();
  }
  loopFlags_.clear();
  chains_.clear();
  pieces_.assign(count(4), {});
  for (auto& piece : pieces_) {
    const std::int32_t size = in.I32();
    if (size < 0 || static_cast<std::size_t>(size) * 4 > in.Left()) in.Fail("a room count does not fit the file");
    // A piece whose size fails the check is left empty.
    piece.resize(in.Ok() ? static_cast<std::size_t>(size) : 0);
  }
  for (auto& piece : pieces_)
    for (auto& v : piece) {
      v = in.I32();
      // Every index in a piece must name one of the n vertices just read.
      if (v < 0 || static_cast<std::size_t>(v) >= n) in.Fail("a floor piece names a vertex the room lacks");
    }
  wallHeight_ = in.F32();
  links_.assign(count(4), 0);
  for (auto& l : links_) l = in.I32();
  // The textures are applied only after the whole record has been read.
  if (!in.Ok()) return false;
  // The stored texture coordinates are kept: the textures only come back.
  const std::vector<PlanPoint> kept = texCoords_;
  SetFloorTexture(ResolveStoredDataPath(floor, programFolder).value_or(""));
  SetWallTexture(ResolveStoredDataPath(wall, programFolder).value_or(""));
  texCoords_ = kept;
  return true;
}

// --- uSetRoom2D -------------------------------------------------------------

uSetRoom2D::uSetRoom2D(const uSetObj& sketch, const RoomCycleList& rooms, RoomCycleList& degenerate, int canvasWidth,
                       int canvasHeight, float scale, float wallHeightCm)
    : canvasWidth_(static_cast<float>(canvasWidth)), canvasHeight_(static_cast<float>(canvasHeight)) {
  // Room 0 is the canvas-sized ground room, ahead of the sketch's rooms.
  rooms_.push_back(std::make_unique<uRoom2D>(canvasWidth_, canvasHeight_, scale));
  for (const RoomCycle& cycle : rooms)
    rooms_.push_back(std::make_unique<uRoom2D>(sketch, cycle, degenerate, canvasHeight_, scale, wallHeightCm));
}

void uSetRoom2D::SetTextureCache(uTexLib* cache) {
  cache_ = cache;
  for (auto& r : rooms_) r->SetTextureCache(cache);
}

void uSetRoom2D::ApplyDefaultTextures(const std::string& programFolder) {
  if (rooms_.empty()) return;
  for (auto& r : rooms_) {
    r->SetFloorTexture(DataLibraryFolder(programFolder, DataLibrary::Floors) + "/Textures/Wood-Parquet/Wood02.jpg");
    r->SetWallTexture(DataLibraryFolder(programFolder, DataLibrary::Walls) + "/Textures/Outer/Concrete Wall01.jpg");
  }
  // The ground room's floor is changed from parquet to grass; the wall texture stays the same for
  // all rooms.
  rooms_[0]->SetFloorTexture(DataLibraryFolder(programFolder, DataLibrary::Floors) + "/Textures/Garden-Out/Grass03.jpg");
}

int uSetRoom2D::FindRoomAt(float x, float y) {
  selectedIndex_ = -1;
  // The search runs from the last room to the first, so a later room wins over an earlier one
  // containing the same point; -1 when none does.
  for (int i = GetCount() - 1; i >= 0; --i)
    if (rooms_[static_cast<std::size_t>(i)]->ContainsPoint(x, y)) {
      selectedIndex_ = i;
      break;
    }
  return selectedIndex_;
}

void uSetRoom2D::SelectOnly(float x, float y) {
  int hit = FindRoomAt(x, y);
  // A miss selects the ground room.
  if (hit < 0) hit = 0;
  for (int i = 0; i < GetCount(); ++i) rooms_[static_cast<std::size_t>(i)]->SetSelected(i == hit);
}

void uSetRoom2D::ToggleAt(float x, float y) {
  const int hit = FindRoomAt(x, y);
  if (hit < 0) return;
  uRoom2D& room = *rooms_[static_cast<std::size_t>(hit)];
  if (!room.IsSelected()) {
    room.SetSelected(true);
    return;
  }
  room.SetSelected(false);
  // Deselecting the only selected room is undone, so a toggle never leaves the set with no
  // selection.
  if (!AnySelected()) room.SetSelected(true);
}

void uSetRoom2D::DeselectAll() {
  for (auto& r : rooms_) r->SetSelected(false);
}

bool uSetRoom2D::AnySelected() const { return GetSelectedRoom() != nullptr; }

uRoom2D* uSetRoom2D::GetSelectedRoom() const {
  for (const auto& r : rooms_)
    if (r->IsSelected()) return r.get();
  return nullptr;
}

float uSetRoom2D::GetSelectedWallHeight() const {
  const uRoom2D* r = GetSelectedRoom();
  // Returns 0 when nothing is selected, and the first selected room's height otherwise.
  return r ? r->GetWallHeight() : 0.0f;
}

void uSetRoom2D::SetSelectedWallHeight(float cm) {
  if (uRoom2D* r = GetSelectedRoom()) r->SetWallHeight(cm);
}

void uSetRoom2D::SetFloorTextureSelected(const std::string& path) {
  ForSelected([&](uRoom2D& r) { r.SetFloorTexture(path); });
}
void uSetRoom2D::SetWallTextureSelected(const std::string& path) {
  ForSelected([&](uRoom2D& r) { r.SetWallTexture(path); });
}
void uSetRoom2D::ScaleFloorTextureSelected(float factor) {
  ForSelected([&](uRoom2D& r) {
    // The scale stays in [0.35, 1.4]: 1.2 times 1.25 gives 1.5, which is held at 1.4.
    r.SetFloorTextureScale(std::clamp(r.GetFloorTextureScale() * factor, 0.35f, 1.4f));
    r.ComputeTexCoords();
  });
}
void uSetRoom2D::OffsetFloorTextureSelected(float dx, float dy) {
  ForSelected([&](uRoom2D& r) {
    r.OffsetFloorTexture(dx, dy);
    r.ComputeTexCoords();
  });
}
void uSetRoom2D::RotateFloorTextureSelected() {
  ForSelected([](uRoom2D& r) {
    r.RotateFloorTexture();
    r.ComputeTexCoords();
  });
}
void uSetRoom2D::ToggleMirrorUSelected() {
  ForSelected([](uRoom2D& r) {
    r.ToggleMirrorU();
    r.ComputeTexCoords();
  });
}
void uSetRoom2D::ToggleMirrorVSelected() {
  ForSelected([](uRoom2D& r) {
    r.ToggleMirrorV();
    r.ComputeTexCoords();
  });
}
void uSetRoom2D::SetWallTextureScaleSelected(float scale) {
  ForSelected([&](uRoom2D& r) { r.SetWallTextureScale(scale); });
}
void uSetRoom2D::SetFloorTintSelected(const TexTint& tint) {
  ForSelected([&](uRoom2D& r) { r.SetFloorTint(tint); });
}
void uSetRoom2D::SetWallTintSelected(const TexTint& tint) {
  ForSelected([&](uRoom2D& r) { r.SetWallTint(tint); });
}
void uSetRoom2D::SetHideWallsSelected(bool hide) {
  ForSelected([&](uRoom2D& r) { r.SetHideWalls(hide); });
}

void uSetRoom2D::Save(ByteWriter& out, const std::string& programFolder) const {
  out.I32(static_cast<std::int32_t>(rooms_.size()));
  for (const auto& r : rooms_) r->Save(out, programFolder);
}

bool uSetRoom2D::Load(ByteReader& in, const std::string& programFolder) {
  const std::int32_t n = in.I32();
  // A room record takes at least 73 bytes.
  if (n < 0 || static_cast<std::size_t>(n) * 73 > in.Left()) {
    in.Fail("the room count does not fit the file");
    return false;
  }
  // The rooms are cleared only after the count passes its check. A room that then fails ends the
  // load, keeping the rooms read before it.
  rooms_.clear();
  for (std::int32_t i = 0; i < n; ++i) {
    auto room = std::make_unique<uRoom2D>();
    // The cache is set before Load, so the loaded texture paths can be acquired.
    room->SetTextureCache(cache_);
    if (!room->Load(in, programFolder)) return false;
    rooms_.push_back(std::move(room));
  }
  return true;
}

}  // namespace ryn::roomsmith
