/*
 * Keeps the sketch's points and walls and the rules every edit keeps between them. points_ and
 * walls_ own their objects through unique_ptr, walls hold raw pointers to their end points, and
 * each wall takes an id from nextWallId_. Edits run through AddPoint, AddWall, SplitWall,
 * MovePoint and MergePoint: a new point lands on an existing one within kPointReuseDistance or
 * splits a wall it touches, and a wall is split wherever it crosses another. While parked_ points
 * at a list, erased points move there instead of being freed, so no new point takes an address a
 * multi-step edit still holds. Save writes points then walls by list index; Load rebuilds them
 * through AddPoint and AppendWall.
 */
#include "Sketch.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "Helpers.h"

namespace ryn::roomsmith {

namespace {

PointF Pos(const uPoint* p) { return {p->GetX(), p->GetY()}; }

}  // namespace

// The difference is taken in float and squared in double; the test is strict, so a point exactly r
// away is not near.
bool uPoint::IsNear(double x, double y, double r) const {
  const float dx = static_cast<float>(x_ - x);
  const float dy = static_cast<float>(y_ - y);
  return static_cast<double>(dx) * dx + static_cast<double>(dy) * dy < r * r;
}

// After a box test widened by t, u places the foot of the perpendicular, 0 at A and 1 at B.
// excludeEnds drops 8 units at each end: on a wall 80 long m is 0.1, so only feet 8 to 72 units
// from A count. Walls shorter than 1 never hit; foot and point are truncated before their distance
// is compared with t.
bool uWall::HitTest(double x, double y, double t, bool excludeEnds) const {
  const double ax = a_->GetX(), ay = a_->GetY(), bx = b_->GetX(), by = b_->GetY();
  if (x < std::min(ax, bx) - t || x > std::max(ax, bx) + t || y < std::min(ay, by) - t || y > std::max(ay, by) + t)
    return false;
  const double lengthSquared = (bx - ax) * (bx - ax) + (by - ay) * (by - ay);
  const double length = std::sqrt(lengthSquared);
  if (length < 1) return false;
  const double u = ((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / lengthSquared;
  const double m = excludeEnds ? 8 / length : 0;
  if (u < m || u > 1 - m) return false;
  const double fx = std::trunc(ax + (bx - ax) * u), fy = std::trunc(ay + (by - ay) * u);
  const double px = std::trunc(x), py = std::trunc(y);
  return std::hypot(fx - px, fy - py) < t;
}

// The foot lies on the wall's line, not clamped to the wall: with extend it may stand up to
// kProjectionReach beyond either end, without it only between the ends. A wall of no length gives
// the point back unchanged.
std::optional<PointF> uWall::ProjectPoint(double x, double y, bool extend) const {
  const double ax = a_->GetX(), ay = a_->GetY(), bx = b_->GetX(), by = b_->GetY();
  const double lengthSquared = (bx - ax) * (bx - ax) + (by - ay) * (by - ay);
  if (lengthSquared == 0) return PointF{x, y};
  const double length = std::sqrt(lengthSquared);
  const double u = ((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / lengthSquared;
  const double m = extend ? kProjectionReach / length : 0;
  if (u < -m || u > 1 + m) return std::nullopt;
  return PointF{ax + (bx - ax) * u, ay + (by - ay) * u};
}

// ---- queries ----

int uSetObj::IndexOfPoint(const uPoint* p) const {
  for (std::size_t i = 0; i < points_.size(); ++i)
    if (points_[i].get() == p) return static_cast<int>(i);
  return -1;
}

int uSetObj::IndexOfWall(const uWall* w) const {
  for (std::size_t i = 0; i < walls_.size(); ++i)
    if (walls_[i].get() == w) return static_cast<int>(i);
  return -1;
}

uWall* uSetObj::FindWall(const uPoint* p, const uPoint* q) const {
  for (const auto& w : walls_)
    if (w->Joins(p, q)) return w.get();
  return nullptr;
}

int uSetObj::FindWallIndex(int i, int j) const {
  if (i < 0 || j < 0 || i >= GetPointCount() || j >= GetPointCount()) return -1;
  const uWall* w = FindWall(GetPoint(i), GetPoint(j));
  return w ? IndexOfWall(w) : -1;
}

uWall* uSetObj::FindWallById(std::uint32_t id) const {
  for (const auto& w : walls_)
    if (w->GetId() == id) return w.get();
  return nullptr;
}

// The first point in list order within r answers, which is not always the nearest; the other
// finders likewise take the first match.
uPoint* uSetObj::FindPointNear(double x, double y, double r) const {
  for (const auto& p : points_)
    if (p->IsNear(x, y, r)) return p.get();
  return nullptr;
}

uPoint* uSetObj::FindOtherPointNear(const uPoint* skip, double x, double y, double r) const {
  for (const auto& p : points_)
    if (p.get() != skip && p->IsNear(x, y, r)) return p.get();
  return nullptr;
}

uWall* uSetObj::FindWallNear(double x, double y, double tolerance) const {
  for (const auto& w : walls_)
    if (w->HitTest(x, y, tolerance, true)) return w.get();
  return nullptr;
}

bool uSetObj::IsPointUsed(const uPoint* p) const {
  return std::any_of(walls_.begin(), walls_.end(), [p](const auto& w) { return w->EndsAt(p); });
}

// Only widens the caller's values, so they must start at extremes or earlier bounds; an empty
// sketch leaves them as they were.
void uSetObj::GetBounds(int& minX, int& maxX, int& minY, int& maxY) const {
  for (const auto& p : points_) {
    const int x = TruncToInt(p->GetX()), y = TruncToInt(p->GetY());
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
  }
}

// Segments sharing an end never cross, nor do parallel or collinear ones; touching counts, as ua
// and ub may be 0 or 1. For (0,0)-(10,0) and (5,-5)-(5,5): d = 100, na = nb = 50, ua = 0.5,
// crossing (5,0). A crossing near an existing point takes that point's position.
std::optional<PointF> uSetObj::IntersectSegments(PointF p1, PointF p2, PointF p3, PointF p4) const {
  const auto same = [](PointF a, PointF b) { return a.x == b.x && a.y == b.y; };
  if (same(p1, p3) || same(p1, p4) || same(p2, p3) || same(p2, p4)) return std::nullopt;
  if (std::max(p1.x, p2.x) < std::min(p3.x, p4.x) || std::max(p3.x, p4.x) < std::min(p1.x, p2.x) ||
      std::max(p1.y, p2.y) < std::min(p3.y, p4.y) || std::max(p3.y, p4.y) < std::min(p1.y, p2.y))
    return std::nullopt;
  const double d = (p4.y - p3.y) * (p2.x - p1.x) - (p4.x - p3.x) * (p2.y - p1.y);
  if (d == 0) return std::nullopt;
  const double na = (p4.x - p3.x) * (p1.y - p3.y) - (p4.y - p3.y) * (p1.x - p3.x);
  const double nb = (p2.x - p1.x) * (p1.y - p3.y) - (p2.y - p1.y) * (p1.x - p3.x);
  if (na == 0 && nb == 0) return std::nullopt;
  const double ua = na / d, ub = nb / d;
  if (ua < 0 || ua > 1 || ub < 0 || ub > 1) return std::nullopt;
  PointF crossing{p1.x + ua * (p2.x - p1.x), p1.y + ua * (p2.y - p1.y)};
  if (const uPoint* near = FindPointNear(crossing.x, crossing.y, kPointReuseDistance)) crossing = Pos(near);
  return crossing;
}

bool uSetObj::CrossesOtherWall(const uPoint* a, const uPoint* b, const uWall* wall) const {
  for (const auto& w : walls_) {
    if (w.get() == wall) continue;
    if (IntersectSegments(Pos(a), Pos(b), Pos(w->GetPointA()), Pos(w->GetPointB()))) return true;
  }
  return false;
}

// ---- edits ----

uWall* uSetObj::AppendWall(uPoint* a, uPoint* b) {
  // A wall from a point to itself, one of no length, or a second wall
  // between the same two points would break the room walk and the
  // decoration's walls; such a wall is simply not made.
  if (a == nullptr || b == nullptr || a == b || a->SameAs(*b) || FindWall(a, b)) return nullptr;
  walls_.push_back(std::make_unique<uWall>(a, b, nextWallId_++));
  return walls_.back().get();
}

// An existing point wins over splitting a wall, and only then is a new point made, so the answer
// may be an earlier point.
uPoint* uSetObj::AddPoint(double x, double y) {
  if (uPoint* near = FindPointNear(x, y, kPointReuseDistance)) return near;
  if (uWall* wall = FindWallNear(x, y, kWallPickDistance)) return SplitWall(wall, x, y);
  points_.push_back(std::make_unique<uPoint>(static_cast<float>(x), static_cast<float>(y)));
  return points_.back().get();
}

void uSetObj::AddSegment(double x1, double y1, double x2, double y2) {
  if (std::fabs(x1 - x2) <= kOnWallDistance && std::fabs(y1 - y2) <= kOnWallDistance) return;
  uPoint* a = AddPoint(x1, y1);
  uPoint* b = AddPoint(x2, y2);
  AddWall(a, b);
}

void uSetObj::AddWall(uPoint* a, uPoint* b) {
  if (a == nullptr || b == nullptr || a == b || a->SameAs(*b) || FindWall(a, b)) return;

  std::vector<PointF> crossings;
  for (const auto& w : walls_) {
    const auto crossing = IntersectSegments(Pos(a), Pos(b), Pos(w->GetPointA()), Pos(w->GetPointB()));
    if (!crossing) continue;
    // Each crossing is moved onto the crossed wall's own line, so the split point lies on that
    // wall.
    if (const auto projected = w->ProjectPoint(crossing->x, crossing->y, true)) crossings.push_back(*projected);
  }

  if (!crossings.empty()) {
    const auto distanceFromA = [a](PointF c) {
      const float dx = static_cast<float>(c.x - a->GetX()), dy = static_cast<float>(c.y - a->GetY());
      return dx * dx + dy * dy;
    };
    // Sorting by distance from a lines the crossings up from a to b. For a wall (0,0) to (20,0)
    // crossing walls at x = 15 and x = 5, the result is a-(5,0), (5,0)-(15,0) and (15,0)-b.
    for (std::size_t i = 0; i < crossings.size(); ++i)
      for (std::size_t j = i + 1; j < crossings.size(); ++j)
        if (distanceFromA(crossings[i]) > distanceFromA(crossings[j])) std::swap(crossings[i], crossings[j]);

    std::vector<uPoint*> chain;
    for (const PointF c : crossings) {
      uPoint* p = AddPoint(c.x, c.y);
      if (!chain.empty() && p != chain.back()) AppendWall(chain.back(), p);
      chain.push_back(p);
    }
    AppendWall(a, chain.front());
    AppendWall(chain.back(), b);
    // Settle every point where it stands: points the crossings brought
    // within reach of each other merge, walls passing over points split.
    std::vector<uPoint*> all;
    // Pointers are copied first because MovePoint may merge points and so erase them from points_;
    // Contains skips those already gone.
    for (const auto& p : points_) all.push_back(p.get());
    for (uPoint* p : all)
      if (Contains(p)) MovePoint(p, p->GetX(), p->GetY());
    return;
  }

  // A point lying on the new wall splits it there.
  const uWall probe(a, b, 0);
  for (const auto& p : points_) {
    if (p.get() == a || p.get() == b) continue;
    if (probe.HitTest(p->GetX(), p->GetY(), kOnWallDistance, true)) {
      uPoint* middle = p.get();
      // Each half goes through AddWall again, so further points on it split it too, taken in list
      // order.
      AddWall(a, middle);
      AddWall(middle, b);
      return;
    }
  }
  AppendWall(a, b);
}

uPoint* uSetObj::SplitWall(uWall* wall, double x, double y) {
  if (wall == nullptr) return nullptr;
  uPoint* a = wall->GetPointA();
  uPoint* b = wall->GetPointB();
  uPoint* near = FindPointNear(x, y, kPointReuseDistance);
  if (near == a || near == b) return near;
  // Out of projection reach the raw position is used; a point already at the projected spot is
  // reused.
  const PointF at = wall->ProjectPoint(x, y, true).value_or(PointF{x, y});
  uPoint* point = FindPointNear(at.x, at.y, kPointReuseDistance);
  if (point == nullptr) {
    points_.push_back(std::make_unique<uPoint>(static_cast<float>(at.x), static_cast<float>(at.y)));
    point = points_.back().get();
  }
  // RemoveWall destroys the wall object, so wall must not be used past here; the two halves get
  // fresh ids.
  RemoveWall(wall);
  AppendWall(a, point);
  AppendWall(point, b);
  return point;
}

// Three outcomes: another point near the target absorbs p, a wall passing there away from its ends
// is split and the new point absorbs p, or p simply moves.
void uSetObj::MovePoint(uPoint* p, double x, double y) {
  if (p == nullptr || !Contains(p)) return;
  uPoint* q = FindOtherPointNear(p, x, y, kPointReuseDistance);
  if (q == nullptr) {
    uWall* wall = nullptr;
    for (const auto& w : walls_) {
      if (w->HitTest(x, y, kOnWallDistance, true)) {
        wall = w.get();
        break;
      }
    }
    if (wall == nullptr) {
      p->SetPosition(static_cast<float>(x), static_cast<float>(y));
      return;
    }
    q = SplitWall(wall, x, y);
  }
  MergePoint(p, q);
}

void uSetObj::ErasePoint(const uPoint* p) {
  for (auto it = points_.begin(); it != points_.end(); ++it) {
    if (it->get() != p) continue;
    // With parking on, the point outlives its removal from points_; otherwise it is freed here and
    // any pointer to it dangles.
    if (parked_) parked_->push_back(std::move(*it));
    points_.erase(it);
    return;
  }
}

void uSetObj::MergePoint(uPoint* p, uPoint* q) {
  if (p == nullptr || q == nullptr || p == q || !Contains(p) || !Contains(q)) return;
  // Walls between p and q go first, as they would run from q to q. In a triangle p, q, r, p-q goes
  // and p-r becomes a second q-r, which RemoveDuplicateWalls drops, keeping the earlier.
  walls_.erase(std::remove_if(walls_.begin(), walls_.end(), [&](const auto& w) { return w->Joins(p, q); }),
               walls_.end());
  for (const auto& w : walls_) {
    if (w->GetPointA() == p) w->SetPointA(q);
    if (w->GetPointB() == p) w->SetPointB(q);
  }
  ErasePoint(p);
  RemoveDuplicateWalls();
}

void uSetObj::RemoveDuplicateWalls() {
  for (std::size_t i = 0; i < walls_.size(); ++i) {
    const uWall* w = walls_[i].get();
    // j counts down from the end so an erase never skips a wall; of each pair the earliest in list
    // order stays.
    for (std::size_t j = walls_.size(); j-- > i + 1;)
      if (walls_[j]->Joins(w->GetPointA(), w->GetPointB())) walls_.erase(walls_.begin() + static_cast<long>(j));
  }
}

void uSetObj::RemoveWall(uWall* wall) {
  const int index = IndexOfWall(wall);
  if (index >= 0) walls_.erase(walls_.begin() + index);
}

void uSetObj::RemovePoint(uPoint* p) {
  if (!Contains(p)) return;
  // No wall may keep a dangling end.
  walls_.erase(std::remove_if(walls_.begin(), walls_.end(), [p](const auto& w) { return w->EndsAt(p); }),
               walls_.end());
  ErasePoint(p);
}

void uSetObj::DeleteWall(uWall* wall) {
  if (IndexOfWall(wall) < 0) return;
  uPoint* a = wall->GetPointA();
  uPoint* b = wall->GetPointB();
  RemoveWall(wall);
  if (!IsPointUsed(a)) ErasePoint(a);
  if (b != a && !IsPointUsed(b)) ErasePoint(b);
}

void uSetObj::DeletePoint(uPoint* p) {
  if (!Contains(p)) return;
  // Ids are collected first and looked up one by one, since each DeleteWall changes walls_ and may
  // erase p once its last wall goes.
  std::vector<std::uint32_t> ids;
  for (const auto& w : walls_)
    if (w->EndsAt(p)) ids.push_back(w->GetId());
  for (const std::uint32_t id : ids)
    if (uWall* w = FindWallById(id)) DeleteWall(w);
}

void uSetObj::ResolveCrossingsAt(uPoint* p) {
  if (!Contains(p)) return;
  struct Ends {
    std::uint32_t id;
    PointF a, b;
  };
  // Ends are saved as positions and ids because deleting the walls may free their points;
  // AddSegment then adds each wall again, split at every wall it crosses.
  std::vector<Ends> crossing;
  for (const auto& w : walls_)
    if (w->EndsAt(p) && CrossesOtherWall(w->GetPointA(), w->GetPointB(), w.get()))
      crossing.push_back({w->GetId(), Pos(w->GetPointA()), Pos(w->GetPointB())});
  for (const Ends& e : crossing)
    if (uWall* w = FindWallById(e.id)) DeleteWall(w);
  for (const Ends& e : crossing) AddSegment(e.a.x, e.a.y, e.b.x, e.b.y);
}

void uSetObj::ResolveAllCrossings() {
  std::vector<uPoint*> all;
  for (const auto& p : points_) all.push_back(p.get());
  // Points freed on the way must not be touched, nor a new point that took
  // a freed one's address: parking keeps every address distinct meanwhile.
  std::vector<std::unique_ptr<uPoint>> parked;
  auto* previous = parked_;
  // Only the outermost parking edit installs a list; a nested one reuses the caller's, and points
  // parked here are freed when parked leaves scope.
  if (!parked_) parked_ = &parked;
  for (uPoint* p : all)
    if (Contains(p)) ResolveCrossingsAt(p);
  parked_ = previous;
}

// Moves a copy of the wall by (dx, dy) and joins old and new ends: the wall is replaced by a-r,
// b-s and r-s. AddPoint and AddWall may merge the new points away, hence the Contains checks.
void uSetObj::ExtrudeWall(uWall* wall, double dx, double dy) {
  if (IndexOfWall(wall) < 0) return;
  uPoint* a = wall->GetPointA();
  uPoint* b = wall->GetPointB();
  const std::uint32_t id = wall->GetId();
  std::vector<std::unique_ptr<uPoint>> parked;
  auto* previous = parked_;
  if (!parked_) parked_ = &parked;
  uPoint* r = AddPoint(a->GetX() + dx, a->GetY() + dy);
  uPoint* s = AddPoint(b->GetX() + dx, b->GetY() + dy);
  // Adding the new ends may already have split the wall itself.
  if (uWall* still = FindWallById(id)) RemoveWall(still);
  AddWall(a, r);
  if (Contains(b) && Contains(s)) AddWall(b, s);
  if (Contains(r) && Contains(s)) AddWall(r, s);
  parked_ = previous;
}

std::optional<CornerCut> uSetObj::FindCornerCut(double x1, double y1, double x2, double y2) const {
  std::vector<std::pair<PointF, uWall*>> found;
  for (const auto& w : walls_) {
    const auto c = IntersectSegments({x1, y1}, {x2, y2}, Pos(w->GetPointA()), Pos(w->GetPointB()));
    if (!c) continue;
    found.emplace_back(*c, w.get());
    // Collecting stops at a third crossing; only a line crossing exactly two walls that share an
    // end makes a cut.
    if (found.size() == 3) break;
  }
  if (found.size() != 2) return std::nullopt;
  uWall* w1 = found[0].second;
  uWall* w2 = found[1].second;
  if (!w1->EndsAt(w2->GetPointA()) && !w1->EndsAt(w2->GetPointB())) return std::nullopt;
  return CornerCut{found[0].first, found[1].first, w1, w2};
}

void uSetObj::CutCorner(const CornerCut& cut) {
  uWall* w1 = cut.wall1;
  uWall* w2 = cut.wall2;
  if (IndexOfWall(w1) < 0 || IndexOfWall(w2) < 0 || w1 == w2) return;
  // For walls from (0,0) to (10,0) and (0,10) cut at (4,0) and (0,4), the plan keeps (10,0)-(4,0),
  // (0,10)-(0,4) and the new (4,0)-(0,4), and the corner point goes.
  uPoint* corner = w1->EndsAt(w2->GetPointA()) ? w2->GetPointA() : w2->GetPointB();
  if (!w1->EndsAt(corner)) return;
  const PointF far1 = Pos(w1->Other(corner)), far2 = Pos(w2->Other(corner));
  std::vector<std::unique_ptr<uPoint>> parked;
  auto* previous = parked_;
  if (!parked_) parked_ = &parked;
  RemoveWall(w1);
  RemoveWall(w2);
  AddSegment(far1.x, far1.y, cut.crossing1.x, cut.crossing1.y);
  AddSegment(far2.x, far2.y, cut.crossing2.x, cut.crossing2.y);
  AddSegment(cut.crossing1.x, cut.crossing1.y, cut.crossing2.x, cut.crossing2.y);
  if (Contains(corner) && !IsPointUsed(corner)) ErasePoint(corner);
  parked_ = previous;
}

PointF uSetObj::SnapToGeometry(double x, double y) const {
  if (const uPoint* p = FindPointNear(x, y, kPointReuseDistance)) return Pos(p);
  if (const uWall* w = FindWallNear(x, y, kWallPickDistance))
    if (const auto projected = w->ProjectPoint(x, y, true)) return *projected;
  return {x, y};
}

void uSetObj::OffsetAll(double dx, double dy) {
  if (dx == 0 && dy == 0) return;
  for (const auto& p : points_)
    p->SetPosition(static_cast<float>(p->GetX() + dx), static_cast<float>(p->GetY() + dy));
}

void uSetObj::Clear() {
  walls_.clear();
  points_.clear();
  nextWallId_ = 0;
}

// ---- storage ----

void uSetObj::Save(ByteWriter& out) const {
  // Layout: point count, x and y per point, wall count, then per wall both end indices and the id;
  // 8 bytes per point and 12 per wall, which Load checks the counts against.
  out.I32(GetPointCount());
  for (const auto& p : points_) {
    out.F32(p->GetX());
    out.F32(p->GetY());
  }
  out.I32(GetWallCount());
  for (const auto& w : walls_) {
    out.I32(IndexOfPoint(w->GetPointA()));
    out.I32(IndexOfPoint(w->GetPointB()));
    out.U32(w->GetId());
  }
}

bool uSetObj::Load(ByteReader& in) {
  Clear();
  const std::int32_t n = in.I32();
  if (!in.Ok()) return false;
  if (n > kMaxStoredItems) {
    in.Fail("the sketch has too many points");
    return false;
  }
  // Each point takes 8 bytes, so with 80 bytes left at most 10 points pass; a count claiming more
  // fails before byIndex is allocated.
  if (n < 0 || static_cast<std::uint64_t>(n) > in.Left() / 8) {
    in.FailCount(n, "the point count does not fit the file");
    return false;
  }
  // Each stored index stands for the point its add answered, which may be
  // an earlier point it merged into: never for a position in the list.
  std::vector<uPoint*> byIndex(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) {
    const float x = in.F32(), y = in.F32();
    if (!std::isfinite(x) || !std::isfinite(y)) {
      in.Fail("a point has no valid position");
      return false;
    }
    // AddPoint may merge a point into an earlier one or split a wall, so two indices can name one
    // point.
    byIndex[static_cast<std::size_t>(i)] = AddPoint(x, y);
  }
  const std::int32_t m = in.I32();
  if (!in.Ok()) return false;
  if (m > kMaxStoredItems) {
    in.Fail("the sketch has too many walls");
    return false;
  }
  if (m < 0 || static_cast<std::uint64_t>(m) > in.Left() / 12) {
    in.FailCount(m, "the wall count does not fit the file");
    return false;
  }
  bool anyId = false;
  std::uint32_t largestId = 0;
  std::unordered_set<std::uint32_t> ids;
  for (std::int32_t k = 0; k < m; ++k) {
    const std::int32_t ia = in.I32(), ib = in.I32();
    const std::uint32_t id = in.U32();
    if (ia < 0 || ia >= n || ib < 0 || ib >= n) {
      in.Fail("a wall names a point that does not exist");
      return false;
    }
    // Walls come back as they were saved. Running them through the
    // editing rules again would split some on every opening, and a plan
    // just opened would already differ from its file. Only walls the rules
    // could never have made (to the same point or place, or a second wall
    // between two points) are left out.
    if (uWall* w = AppendWall(byIndex[static_cast<std::size_t>(ia)], byIndex[static_cast<std::size_t>(ib)])) {
      // The decoration finds its walls by id: two walls with one id would
      // hand one wall's doors and windows to the other.
      if (!ids.insert(id).second) {
        in.Fail("two walls share an id");
        return false;
      }
      w->SetId(id);
    }
    // largestId also counts ids of walls left out, so nextWallId_ ends above every id in the file:
    // ids 3 and 7 give 8, no walls give 1.
    largestId = anyId ? std::max(largestId, id) : id;
    anyId = true;
  }
  nextWallId_ = anyId ? largestId + 1 : 1;
  return in.Ok();
}

// Checks that every wall ends at listed points, has length and has its own id; the first broken
// rule goes into why when given.
bool uSetObj::CheckConsistency(std::string* why) const {
  const auto fail = [why](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  std::unordered_set<const uPoint*> present;
  for (const auto& p : points_) present.insert(p.get());
  std::unordered_set<std::uint32_t> ids;
  for (const auto& w : walls_) {
    if (!present.count(w->GetPointA()) || !present.count(w->GetPointB())) return fail("a wall ends at a missing point");
    if (w->GetPointA() == w->GetPointB() || w->GetPointA()->SameAs(*w->GetPointB()))
      return fail("a wall has no length");
    if (!ids.insert(w->GetId()).second) return fail("two walls share an id");
  }
  return true;
}

}  // namespace ryn::roomsmith
