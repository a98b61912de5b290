/*
 * Turns the sketch's points and walls into an undirected graph of point indices and gives each
 * wall a height from the rooms whose loops run along it. It then walks the directed sides of the
 * walls, taking the smallest turn at each point while the height holds. Run must come first: it
 * fills the end, neighbour and wall lookup tables that everything else reads, and it resets the
 * walked set that DoWalk fills. AssignWalks, JoinWalks and AdjacentRooms then sort the walks by
 * room. URoom2DNavigation links rooms that share wall ids and groups rooms with hidden walls.
 */
#include "decoration/WallDetector.h"

#include <algorithm>
#include <cmath>

#include "decoration/Perimeters.h"

namespace ryn::roomsmith {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 2 * kPi;

// Maps an angle into (0, 2 pi], so 0 becomes 2 pi and -pi/2 becomes 3 pi/2; each loop pass adds or
// removes one full turn.
double Normalise(double t) {
  while (t <= 0) t += kTwoPi;
  while (t > kTwoPi) t -= kTwoPi;
  return t;
}

// Only the direction p to q counts, so a side is told apart from the opposite side of the same
// wall.
bool LoopsHoldSide(const uRoom2D& room, std::int32_t p, std::int32_t q) {
  for (const auto& loop : room.GetBoundaryLoops())
    for (std::size_t i = 0; i + 1 < loop.size(); ++i)
      if (loop[i] == p && loop[i + 1] == q) return true;
  return false;
}

// A walk needs at least two points to count as closed, so a lone point never does.
bool Closed(const Walk& w) { return w.size() >= 2 && w.front() == w.back(); }

}  // namespace

UWallDetector::UWallDetector(const uSetObj& sketch, const uSetRoom2D& rooms, float defaultWallHeightCm)
    : sketch_(sketch), rooms_(rooms), defaultHeight_(defaultWallHeightCm) {}

// A wall with an unknown end, or with both ends on one point, keeps -1 in endA_ and endB_ and gets
// no neighbours, so WalkAll skips it and WallAt never finds it. When two walls join the same pair,
// wallAt_ keeps the first one because emplace does not replace an existing key, while neighbours_
// gets the pair twice.
void UWallDetector::Run() {
  pointCount_ = sketch_.GetPointCount();
  wallCount_ = sketch_.GetWallCount();
  endA_.assign(static_cast<std::size_t>(wallCount_), -1);
  endB_.assign(static_cast<std::size_t>(wallCount_), -1);
  neighbours_.assign(static_cast<std::size_t>(pointCount_), {});
  wallAt_.clear();
  walked_.clear();
  for (int w = 0; w < wallCount_; ++w) {
    const uWall* wall = sketch_.GetWall(w);
    const std::int32_t a = sketch_.IndexOfPoint(wall->GetPointA()), b = sketch_.IndexOfPoint(wall->GetPointB());
    if (a < 0 || b < 0 || a == b) continue;
    endA_[static_cast<std::size_t>(w)] = a;
    endB_[static_cast<std::size_t>(w)] = b;
    neighbours_[static_cast<std::size_t>(a)].push_back(b);
    neighbours_[static_cast<std::size_t>(b)].push_back(a);
    wallAt_.emplace(Key(a, b), w);
    wallAt_.emplace(Key(b, a), w);
  }
  // Heights read wallAt_, so they are worked out after it is filled.
  ComputeWallHeights();
}

int UWallDetector::WallAt(std::int32_t a, std::int32_t b) const {
  const auto it = wallAt_.find(Key(a, b));
  return it == wallAt_.end() ? -1 : it->second;
}

// Both directions of a wall give the same height; -1 when no wall joins a and b.
float UWallDetector::SideHeight(std::int32_t a, std::int32_t b) const {
  const int w = WallAt(a, b);
  return w < 0 ? -1.0f : heights_[static_cast<std::size_t>(w)];
}

// A wall takes the largest effective height of any room, room 0 included, whose loop runs along it
// in either direction. So a wall between a 250 and a 300 room stands at 300. Only walls left below
// 0 get the default, so a height of 0 from a room stays 0.
void UWallDetector::ComputeWallHeights() {
  heights_.assign(static_cast<std::size_t>(wallCount_), -1.0f);
  for (int r = 0; r < rooms_.GetCount(); ++r) {
    const uRoom2D& room = *rooms_.GetRoom(r);
    const float h = room.GetEffectiveWallHeight();
    for (const auto& loop : room.GetBoundaryLoops())
      for (std::size_t i = 0; i + 1 < loop.size(); ++i) {
        const int w = WallAt(loop[i], loop[i + 1]);
        if (w >= 0) heights_[static_cast<std::size_t>(w)] = std::max(heights_[static_cast<std::size_t>(w)], h);
      }
  }
  for (float& h : heights_)
    if (h < 0) h = defaultHeight_;
}

// Works from the heading of p0 to p1 and the heading of p1 to p2. Heading east then north gives a2
// - a1 = pi/2 and a turn angle of pi/2, while east then south gives 3 pi/2. Coincident points give
// atan2(0, 0) = 0.
double UWallDetector::TurnAngle(std::int32_t p0, std::int32_t p1, std::int32_t p2) const {
  const uPoint* a = sketch_.GetPoint(p0);
  const uPoint* b = sketch_.GetPoint(p1);
  const uPoint* c = sketch_.GetPoint(p2);
  const double a1 = std::atan2(static_cast<double>(b->GetY()) - a->GetY(), static_cast<double>(b->GetX()) - a->GetX());
  const double a2 = std::atan2(static_cast<double>(c->GetY()) - b->GetY(), static_cast<double>(c->GetX()) - b->GetX());
  return Normalise(kPi - Normalise(a2 - a1));
}

// At a dead end, where prev is cur's only neighbour, the walk turns back onto the wall's other
// side unless that side is already walked. Otherwise it takes the smallest turn among walls on the
// same face. It stops with -1 when that wall has another height or when its side has already been
// walked.
std::int32_t UWallDetector::NextVertex(std::int32_t prev, std::int32_t cur) const {
  const auto& around = neighbours_[static_cast<std::size_t>(cur)];
  if (around.size() == 1 && around[0] == prev) return Walked(cur, prev) ? -1 : prev;
  const float h = SideHeight(prev, cur);
  // A walk stays on one face of the walls and ends where the wall going on
  // along that face has another height. Passing over to the next wall of its
  // own height would leave the face: round a taller room's outside, where a
  // lower neighbour's face of the wall they share would go to the building's
  // outline and be walled in brick. Walls of no height (a room hiding its
  // walls) are no walls to a face of standing ones.
  const auto onFace = [&](float height) { return h > 0 ? height > 0 : height == h; };
  std::int32_t best = -1;
  double bestAngle = kTwoPi;
  for (std::int32_t n : around) {
    if (n == prev || !onFace(SideHeight(cur, n))) continue;
    const double angle = TurnAngle(prev, cur, n);
    if (angle < bestAngle) {
      best = n;
      bestAngle = angle;
    }
  }
  // The smallest turn is chosen among all standing walls before the height is checked. So a 300
  // wall at the smallest turn ends a 250 walk instead of being passed over for a further 250 wall.
  if (best < 0 || SideHeight(cur, best) != h) return -1;
  return Walked(cur, best) ? -1 : best;
}

// Unlike NextVertex, this ignores the walked set and accepts only walls of exactly the same
// height. It reports 2 pi for the turn back at a dead end. When no wall of that height goes on, it
// returns -1 with an angle of 2 pi.
std::int32_t UWallDetector::NextVertexAngle(std::int32_t prev, std::int32_t cur, float& angle) const {
  const auto& around = neighbours_[static_cast<std::size_t>(cur)];
  if (around.size() == 1 && around[0] == prev) {
    angle = static_cast<float>(kTwoPi);
    return prev;
  }
  const float h = SideHeight(prev, cur);
  std::int32_t best = -1;
  float bestAngle = static_cast<float>(kTwoPi);
  for (std::int32_t n : around) {
    if (n == prev || SideHeight(cur, n) != h) continue;
    const float a = static_cast<float>(TurnAngle(prev, cur, n));
    if (a < bestAngle) {
      best = n;
      bestAngle = a;
    }
  }
  angle = bestAngle;
  return best;
}

// Each side is marked walked as the walk leaves it, the last one included, so later walks cannot
// take it. A closed walk stops when its next side would be its already-marked first side, leaving
// the first point repeated at the end. Five walls allow at most 12 points.
Walk UWallDetector::DoWalk(std::int32_t a, std::int32_t b) {
  Walk walk{a, b};
  // A walk passes each side at most once.
  const std::size_t limit = 2 * static_cast<std::size_t>(wallCount_) + 2;
  while (walk.size() < limit) {
    const std::int32_t prev = walk[walk.size() - 2], cur = walk.back();
    const std::int32_t next = NextVertex(prev, cur);
    walked_.insert(Key(prev, cur));
    if (next < 0) break;
    walk.push_back(next);
  }
  return walk;
}

// Both directions of each linked wall are tried in wall order. Since walks only step onto unmarked
// sides, each side of a linked wall lands in exactly one walk.
std::vector<Walk> UWallDetector::WalkAll() {
  std::vector<Walk> walks;
  for (int w = 0; w < wallCount_; ++w) {
    const std::int32_t a = endA_[static_cast<std::size_t>(w)], b = endB_[static_cast<std::size_t>(w)];
    if (a < 0) continue;
    if (!Walked(a, b)) walks.push_back(DoWalk(a, b));
    if (!Walked(b, a)) walks.push_back(DoWalk(b, a));
  }
  return walks;
}

// Room 0 never owns a walk, and a room without loops cannot own one. Every side of the walk must
// follow one of the room's loops in the same direction, and lower room indices win when several
// rooms qualify.
void UWallDetector::AssignWalks(const std::vector<Walk>& walks, std::vector<std::vector<Walk>>& roomLists,
                                std::vector<Walk>& outer) const {
  roomLists.resize(static_cast<std::size_t>(rooms_.GetCount()));
  for (const Walk& walk : walks) {
    int owner = -1;
    for (int r = 1; r < rooms_.GetCount() && owner < 0; ++r) {
      const uRoom2D& room = *rooms_.GetRoom(r);
      bool all = !room.GetBoundaryLoops().empty();
      for (std::size_t k = 0; all && k + 1 < walk.size(); ++k) all = LoopsHoldSide(room, walk[k], walk[k + 1]);
      if (all) owner = r;
    }
    if (owner >= 0)
      roomLists[static_cast<std::size_t>(owner)].push_back(walk);
    else
      outer.push_back(walk);
  }
}

// Merges a walk with another that continues it at either end on a wall of the same height,
// choosing the smallest turn at the join; for example, 1,2,3 and 3,4 become 1,2,3,4. For an open
// walk both thresholds start at 4 pi, above any turn. For a closed walk they start at its own
// turns at its first and second points. After each merge the scan restarts at the first walk, so
// it ends only when no walk joins another.
void UWallDetector::JoinWalks(std::vector<Walk>& list) const {
  for (std::size_t i = 0; i < list.size();) {
    const Walk& r = list[i];
    if (r.size() < 2) {
      ++i;
      continue;
    }
    const float hs = SideHeight(r[0], r[1]), he = SideHeight(r[r.size() - 2], r.back());
    double b = 4 * kPi, c = 4 * kPi;
    if (Closed(r) && r.size() >= 3) {
      b = TurnAngle(r[r.size() - 2], r[0], r[1]);
      c = TurnAngle(r[0], r[1], r[2]);
    }
    std::size_t append = list.size(), prepend = list.size();
    for (std::size_t j = i + 1; j < list.size(); ++j) {
      const Walk& o = list[j];
      if (o.size() < 2) continue;
      if (o.front() == r.back() && SideHeight(o[0], o[1]) == he) {
        const double a = TurnAngle(r[r.size() - 2], r.back(), o[1]);
        if (a < b) {
          b = a;
          append = j;
        }
      }
      if (o.back() == r.front() && SideHeight(o[o.size() - 2], o.back()) == hs) {
        const double a = TurnAngle(o[o.size() - 2], o.back(), r[1]);
        if (a < c) {
          c = a;
          prepend = j;
        }
      }
    }
    // When neither end finds a partner, both candidates are still list.size() and the walk is
    // skipped.
    const std::size_t take = b < c ? append : prepend;
    if (take == list.size()) {
      ++i;
      continue;
    }
    Walk joined;
    if (take == append) {
      joined = r;
      joined.insert(joined.end(), list[take].begin() + 1, list[take].end());
    } else {
      joined = list[take];
      joined.insert(joined.end(), r.begin() + 1, r.end());
    }
    // The join is built in its own vector because r refers into list. take is always above i, so
    // erasing it leaves list[i] in place.
    list[i] = std::move(joined);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(take));
    i = 0;
  }
}

// Each side is checked reversed, k+1 to k, against every room including room 0. Rooms are listed
// in index order, each once, whenever any of their loop sides runs the opposite way along the
// walk.
std::vector<std::vector<std::int32_t>> UWallDetector::AdjacentRooms(const std::vector<Walk>& list) const {
  std::vector<std::vector<std::int32_t>> out;
  for (const Walk& walk : list) {
    std::vector<std::int32_t> along;
    for (int r = 0; r < rooms_.GetCount(); ++r) {
      bool found = false;
      for (std::size_t k = 0; !found && k + 1 < walk.size(); ++k)
        found = LoopsHoldSide(*rooms_.GetRoom(r), walk[k + 1], walk[k]);
      if (found) along.push_back(r);
    }
    out.push_back(std::move(along));
  }
  return out;
}

// --- URoom2DNavigation -----------------------------------------------------

URoom2DNavigation::URoom2DNavigation(const uSetRoom2D& rooms, const uSetPerimeter2D& perimeters)
    : rooms_(rooms), roomCount_(rooms.GetCount()) {
  // With no rooms every table stays empty, and Update returns at once.
  if (roomCount_ == 0) return;
  // Only non-negative ids are kept, sorted so binary_search can test each room's walls below.
  for (int p = 0; p < perimeters.GetCount(); ++p)
    for (const auto& ids : perimeters.GetItem(p)->GetWallIds())
      for (std::int32_t id : ids)
        if (id >= 0) perimeterWallIds_.push_back(static_cast<std::uint32_t>(id));
  std::sort(perimeterWallIds_.begin(), perimeterWallIds_.end());
  const std::size_t n = static_cast<std::size_t>(roomCount_);
  adjacent_.assign(n, {});
  enclosing_.assign(n, 0);
  // Room 0 has no enclosing room and starts group 0; every other room starts as enclosed by room
  // 0.
  enclosing_[0] = -1;
  touchesPerimeter_.assign(n, false);
  wallsHidden_.assign(n, false);
  groupId_.assign(n, -1);
  groupId_[0] = 0;
  // Rooms are adjacent when they share any wall id.
  auto shares = [&](const uRoom2D& a, const uRoom2D& b) {
    for (std::uint32_t id : a.GetWallIds())
      if (std::find(b.GetWallIds().begin(), b.GetWallIds().end(), id) != b.GetWallIds().end()) return true;
    return false;
  };
  // Room 0 is skipped on both sides, so it has no neighbours and never touches a perimeter.
  for (int i = 1; i < roomCount_; ++i) {
    const uRoom2D& room = *rooms_.GetRoom(i);
    for (int j = 1; j < roomCount_; ++j)
      if (j != i && shares(room, *rooms_.GetRoom(j))) adjacent_[static_cast<std::size_t>(i)].push_back(j);
    for (std::uint32_t id : room.GetWallIds())
      if (std::binary_search(perimeterWallIds_.begin(), perimeterWallIds_.end(), id))
        touchesPerimeter_[static_cast<std::size_t>(i)] = true;
  }
  // The enclosing room is the highest earlier room that holds room i without sharing a wall with
  // it. Rooms with none keep 0, and a later room is never tried.
  for (int i = 1; i < roomCount_; ++i) {
    const auto& adj = adjacent_[static_cast<std::size_t>(i)];
    for (int j = i - 1; j >= 1; --j) {
      const bool neighbour = std::find(adj.begin(), adj.end(), j) != adj.end();
      if (!neighbour && rooms_.GetRoom(i)->IsInside(*rooms_.GetRoom(j))) {
        enclosing_[static_cast<std::size_t>(i)] = j;
        break;
      }
    }
  }
}

// Relabels every room's group from the current hide-walls flags. A room with hidden walls takes
// the group of the first earlier neighbour that also hides its walls; any other room gets a new
// id.
void URoom2DNavigation::Update() {
  if (roomCount_ == 0) return;
  for (int i = 1; i < roomCount_; ++i) wallsHidden_[static_cast<std::size_t>(i)] = rooms_.GetRoom(i)->GetHideWalls();
  // Room 0 is renumbered first, so groupId_[0] is 0 both after construction and after each Update.
  // New ids therefore start at 1.
  int counter = groupId_[0];
  for (int i = 1; i < roomCount_; ++i) {
    auto& g = groupId_[static_cast<std::size_t>(i)];
    g = -1;
    if (wallsHidden_[static_cast<std::size_t>(i)])
      for (std::int32_t j : adjacent_[static_cast<std::size_t>(i)])
        if (j < i && wallsHidden_[static_cast<std::size_t>(j)]) {
          g = groupId_[static_cast<std::size_t>(j)];
          break;
        }
    if (g < 0) g = ++counter;
  }
  // A room with hidden walls that touches a free-standing perimeter joins its enclosing room's
  // group, or room 0's group when it has none. Only rooms up to i are relabelled. For example, if
  // rooms 2 and 3 are in group 5 and room 3 is enclosed by room 1 in group 1, both move to group 1
  // when i is 3.
  for (int i = 1; i < roomCount_; ++i) {
    if (!wallsHidden_[static_cast<std::size_t>(i)] || !touchesPerimeter_[static_cast<std::size_t>(i)]) continue;
    const int from = groupId_[static_cast<std::size_t>(i)];
    const int outer = enclosing_[static_cast<std::size_t>(i)];
    const int to = groupId_[static_cast<std::size_t>(outer > 0 ? outer : 0)];
    for (int j = 1; j <= i; ++j)
      if (groupId_[static_cast<std::size_t>(j)] == from) groupId_[static_cast<std::size_t>(j)] = to;
  }
  // Renumber in order of each group's first room.
  std::unordered_map<int, int> renumber;
  // Room 0 is seen first, so it always lands in group 0, and each group lists its rooms in index
  // order.
  groups_.clear();
  for (int i = 0; i < roomCount_; ++i) {
    const int old = groupId_[static_cast<std::size_t>(i)];
    auto it = renumber.find(old);
    if (it == renumber.end()) {
      it = renumber.emplace(old, static_cast<int>(groups_.size())).first;
      groups_.emplace_back();
    }
    groups_[static_cast<std::size_t>(it->second)].push_back(i);
  }
  // Every old id was added to renumber above, so operator[] only finds existing keys here.
  for (int i = 0; i < roomCount_; ++i)
    groupId_[static_cast<std::size_t>(i)] = renumber[groupId_[static_cast<std::size_t>(i)]];
}

}  // namespace ryn::roomsmith
