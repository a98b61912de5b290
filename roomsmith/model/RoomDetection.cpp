/*
 * Finds the faces of a sketch's wall graph by walking it. The constructor turns each wall's ends
 * into point indices, and LinkWalls records, at both ends of every wall, which wall a walk
 * continues on. Detect walks each wall side once, cuts spurs out of the walks, sorts them by their
 * angle sum into rooms, outer outlines and degenerate cycles, and SortRooms orders the rooms by
 * nesting. DetectRooms runs one detector and copies its rooms and degenerate cycles out.
 */
#include "RoomDetection.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace ryn::roomsmith {

// pointIndex_.at throws std::out_of_range when a wall ends at a point the sketch does not list.
uRoomDet::uRoomDet(const uSetObj& sketch) : sketch_(sketch) {
  for (int i = 0; i < sketch.GetPointCount(); ++i) pointIndex_.emplace(sketch.GetPoint(i), i);
  const int walls = sketch.GetWallCount();
  endA_.resize(static_cast<std::size_t>(walls));
  endB_.resize(static_cast<std::size_t>(walls));
  for (int i = 0; i < walls; ++i) {
    endA_[static_cast<std::size_t>(i)] = pointIndex_.at(sketch.GetWall(i)->GetPointA());
    endB_[static_cast<std::size_t>(i)] = pointIndex_.at(sketch.GetWall(i)->GetPointB());
  }
  links_.resize(static_cast<std::size_t>(walls));
  LinkWalls();
}

double uRoomDet::TurnAngle(const uPoint& first, const uPoint& vertex, const uPoint& third) {
  const double vx = std::trunc(vertex.GetX()), vy = std::trunc(vertex.GetY());
  return AngleAtVertex(std::trunc(first.GetX()), std::trunc(first.GetY()), vx, vy, std::trunc(third.GetX()),
                       std::trunc(third.GetY()));
}

void uRoomDet::LinkWalls() {
  // Walls at each point in list order, so that among equal angles the first
  // wall in the list wins, as a plain scan over all walls would choose.
  std::vector<std::vector<std::int32_t>> at(static_cast<std::size_t>(sketch_.GetPointCount()));
  for (std::size_t w = 0; w < links_.size(); ++w) {
    at[static_cast<std::size_t>(endA_[w])].push_back(static_cast<std::int32_t>(w));
    if (endB_[w] != endA_[w]) at[static_cast<std::size_t>(endB_[w])].push_back(static_cast<std::int32_t>(w));
  }
  // Among the other walls at vertex, successor picks the one whose far end makes the smallest
  // angle from the direction back to from; at a point no other wall meets it answers the wall
  // itself, so the walk turns back along that wall's other side.
  const auto successor = [&](std::size_t wall, std::int32_t from, std::int32_t vertex) {
    double best = 8;  // above any angle
    std::int32_t chosen = static_cast<std::int32_t>(wall);
    for (const std::int32_t other : at[static_cast<std::size_t>(vertex)]) {
      if (static_cast<std::size_t>(other) == wall) continue;
      const std::int32_t far = endA_[static_cast<std::size_t>(other)] == vertex ? endB_[static_cast<std::size_t>(other)]
                                                                            : endA_[static_cast<std::size_t>(other)];
      const double angle = TurnAngle(*sketch_.GetPoint(from), *sketch_.GetPoint(vertex), *sketch_.GetPoint(far));
      if (angle < best) {
        best = angle;
        chosen = other;
      }
    }
    return chosen;
  };
  for (std::size_t w = 0; w < links_.size(); ++w) {
    links_[w].nextAtB = successor(w, endA_[w], endB_[w]);
    links_[w].nextAtA = successor(w, endB_[w], endA_[w]);
    links_[w].walkedAB = links_[w].walkedBA = false;
  }
}

// A point seen at j and again at i means the walk went out and came back; the pair widens while
// the neighbours mirror each other, c[j..i) moves to the degenerate list and the gap closes,
// keeping c[j]. For 0,1,2,3,2,1,4 the spur 1,2,3,2 is cut, leaving 0,1,4.
void uRoomDet::CutSpurs(RoomCycle& c) {
  std::size_t n = c.size();
  std::size_t i = 0;
  while (i < n) {
    bool cut = false;
    for (std::size_t j = 0; j < i; ++j) {
      if (c[i] != c[j]) continue;
      while (j > 0 && i < n - 1 && c[i + 1] == c[j - 1]) {
        ++i;
        --j;
      }
      degenerate_.emplace_back(c.begin() + static_cast<long>(j), c.begin() + static_cast<long>(i));
      std::copy(c.begin() + static_cast<long>(i) + 1, c.begin() + static_cast<long>(n),
                c.begin() + static_cast<long>(j) + 1);
      n -= i - j;
      i = j + 1;
      cut = true;
      break;
    }
    if (!cut) ++i;
  }
  c.resize(n);
}

int uRoomDet::ClassifyCycle(const RoomCycle& c) const {
  const std::size_t n = c.size();
  // Two points or fewer, or a walk whose second point equals its last, enclose nothing; with n ==
  // 2 the test always holds.
  if (n <= 1 || c[1] == c[n - 1]) return -1;
  double sum = 0;
  for (std::size_t j = 0; j < n; ++j)
    sum += TurnAngle(*sketch_.GetPoint(c[j]), *sketch_.GetPoint(c[(j + 1) % n]), *sketch_.GetPoint(c[(j + 2) % n]));
  // The sum goes from radians to whole degrees so a square's 360 is not lost to floating-point
  // error; its four angles are either all 90 (360, not above (4 - 2) * 180, a room) or all 270
  // (1080, an outer outline).
  const int degrees = RoundToInt(static_cast<float>(sum * 57.29577951308232));
  return degrees <= static_cast<int>(n - 2) * 180 ? 0 : 1;
}

// Crossing parity: each room edge crossed by the segment from the truncated point to (-1000,
// -1000) flips inside.
bool uRoomDet::ContainsPoint(const RoomCycle& room, const uPoint& p) const {
  const double x = std::trunc(p.GetX()), y = std::trunc(p.GetY());
  bool inside = false;
  for (std::size_t k = 0; k < room.size(); ++k) {
    const uPoint* s = sketch_.GetPoint(room[k]);
    const uPoint* e = sketch_.GetPoint(room[(k + 1) % room.size()]);
    if (SegmentsIntersect(x, y, -1000, -1000, s->GetX(), s->GetY(), e->GetX(), e->GetY())) inside = !inside;
  }
  return inside;
}

// The key counts the rooms sharing no corner with r whose first point lies inside r. mark is never
// cleared: each room stamps its own index, which no other room's stamp or the initial -1 can
// equal.
int uRoomDet::NestingKey(std::size_t r, std::vector<std::int32_t>& mark) const {
  // Mark r's points once; another room shares a point when it meets a mark.
  const auto stamp = static_cast<std::int32_t>(r);
  double lowX = HUGE_VAL, lowY = HUGE_VAL;
  for (const std::int32_t i : rooms_[r]) {
    mark[static_cast<std::size_t>(i)] = stamp;
    lowX = std::min(lowX, static_cast<double>(sketch_.GetPoint(i)->GetX()));
    lowY = std::min(lowY, static_cast<double>(sketch_.GetPoint(i)->GetY()));
  }
  int key = 0;
  for (std::size_t s = 0; s < rooms_.size(); ++s) {
    if (s == r || rooms_[s].empty()) continue;
    if (std::any_of(rooms_[s].begin(), rooms_[s].end(),
                    [&](std::int32_t i) { return mark[static_cast<std::size_t>(i)] == stamp; }))
      continue;
    // The parity ray runs from the point toward (-1000, -1000): a point left
    // of or above every corner of r crosses none of its edges.
    const uPoint& first = *sketch_.GetPoint(rooms_[s].front());
    if (std::trunc(first.GetX()) < lowX || std::trunc(first.GetY()) < lowY) continue;
    if (ContainsPoint(rooms_[r], first)) ++key;
  }
  return key;
}

std::vector<std::int32_t> uRoomDet::SortRooms() {
  std::vector<std::int32_t> keys(rooms_.size());
  std::vector<std::int32_t> mark(static_cast<std::size_t>(sketch_.GetPointCount()), -1);
  for (std::size_t r = 0; r < rooms_.size(); ++r) keys[r] = NestingKey(r, mark);
  std::vector<std::size_t> order(rooms_.size());
  std::iota(order.begin(), order.end(), 0);
  // Largest key first; among equal keys the room found first.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] > keys[b]; });
  RoomCycleList sorted;
  std::vector<std::int32_t> sortedKeys;
  // Keys move with their rooms, so the returned vector stays aligned with rooms_; a room holding
  // two others gets key 2 and comes before them.
  for (const std::size_t r : order) {
    sorted.push_back(std::move(rooms_[r]));
    sortedKeys.push_back(keys[r]);
  }
  rooms_ = std::move(sorted);
  return sortedKeys;
}

std::optional<std::vector<std::int32_t>> uRoomDet::Detect() {
  if (links_.empty()) return std::nullopt;
  rooms_.clear();
  outer_.clear();
  degenerate_.clear();

  RoomCycleList cycles;
  // Walks start on the first wall whose side A -> B is still open; once
  // every such side is walked, on the first whose side B -> A is.
  std::size_t scanAB = 0, scanBA = 0;
  for (;;) {
    while (scanAB < links_.size() && links_[scanAB].walkedAB) ++scanAB;
    std::size_t wall;
    std::int32_t current;
    if (scanAB < links_.size()) {
      wall = scanAB;
      current = endA_[wall];
    } else {
      while (scanBA < links_.size() && links_[scanBA].walkedBA) ++scanBA;
      if (scanBA == links_.size()) break;
      wall = scanBA;
      current = endB_[wall];
    }
    RoomCycle walk;
    for (;;) {
      walk.push_back(current);
      WallLinks& link = links_[wall];
      const bool fromA = current == endA_[wall];
      bool& walked = fromA ? link.walkedAB : link.walkedBA;
      // A walk stops on reaching a side already walked; each side is marked before it is left, so
      // no side belongs to two walks.
      if (walked) break;
      walked = true;
      current = fromA ? endB_[wall] : endA_[wall];
      wall = static_cast<std::size_t>(fromA ? link.nextAtB : link.nextAtA);
    }
    // The last point pushed is where the walk met a walked side; on a walk closed at its start it
    // repeats the first: a square gives 0,1,2,3,0 and keeps 0,1,2,3, a lone wall gives A,B,A and
    // keeps A,B, which ClassifyCycle calls degenerate.
    if (walk.size() > 2) walk.pop_back();
    cycles.push_back(std::move(walk));
  }

  for (RoomCycle& c : cycles) {
    const std::size_t n = c.size();
    // A spur right at the walk's start: rotate it inside so the cut finds it whole.
    if (n >= 5 && c[0] == c[2]) {
      for (std::size_t i = 4; i < n; ++i) {
        if (c[i] == c[3] && c[(i + 1) % n] == c[0]) {
          std::rotate(c.begin(), c.begin() + 1, c.begin() + static_cast<long>(i) + 1);
          break;
        }
      }
    }
    CutSpurs(c);
    switch (ClassifyCycle(c)) {
      case -1: degenerate_.push_back(std::move(c)); break;
      case 0: rooms_.push_back(std::move(c)); break;
      default: outer_.push_back(std::move(c)); break;
    }
  }
  return SortRooms();
}

DetectedRooms DetectRooms(const uSetObj& sketch) {
  uRoomDet detector(sketch);
  DetectedRooms found;
  found.keys = detector.Detect();
  found.rooms = detector.GetRoomCycles();
  found.degenerate = detector.GetDegenerateCycles();
  return found;
}

}  // namespace ryn::roomsmith
