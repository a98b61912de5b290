/*
 * Keeps the model side of doors and windows set into walls. Each opening stores its centre, angle,
 * parameter along its host wall, and that wall's id and index. The set owns the openings in list
 * order. Placement checks project the opening's two ends against the wall ends and against every
 * other opening's ends. After a wall rebuild, RebindToWalls finds each opening's wall by id, pulls
 * the opening back onto it and drops those that no longer fit, while ReindexToSketch only renews
 * the indices. Write and Read use one flat binary record per opening.
 */
#include "decoration/ObjInWall.h"

#include <algorithm>
#include <cmath>

#include "decoration/TexturePaths.h"
#include "model/Helpers.h"

namespace ryn::roomsmith {

namespace {

constexpr double kDegrees = 3.141592653589793 / 180.0;
constexpr std::int32_t kMaxStoredPath = 4096;
// Ends of two openings closer than this touch.
constexpr float kTouching = 1.0f;

float Distance(PlanPoint a, PlanPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The parameter of p's foot on the line a-b (0 at a, 1 at b) and p's
// distance from that line.
void Project(PlanPoint p, PlanPoint a, PlanPoint b, float& t, float& distance) {
  // Example: p (5, 3) against a (0, 0) and b (10, 0) gives t = 50/100 = 0.5 and distance |5·0 −
  // 3·10| / 10 = 3. A zero-length line falls back to t 0 and the distance to a.
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float lengthSquared = dx * dx + dy * dy;
  if (lengthSquared <= 0) {
    t = 0;
    distance = Distance(p, a);
    return;
  }
  t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared;
  distance = std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / std::sqrt(lengthSquared);
}

bool InsideSegment(PlanPoint p, PlanPoint a, PlanPoint b) {
  float t = 0, d = 0;
  Project(p, a, b, t, d);
  // Both bounds on t are strict, so an end exactly at a or b is not inside; NoOverlap covers that
  // case with its end-to-end distance test.
  return t > 0 && t < 1 && d <= kTouching;
}

}  // namespace

bool IsOpeningKind(std::int32_t kind) {
  return kind == kWindowOneWing || kind == kWindowTwoWings || kind == kDoorOneWing || kind == kDoorTwoWings;
}

void uObjInWall::Bind(float x, float y, float parameter, std::int32_t wallIndex, std::int32_t wallId, float angle,
                      const uWall2D& wall) {
  host_ = wall;
  wallId_ = wallId;
  wallIndex_ = wallIndex;
  x_ = x;
  y_ = y;
  parameter_ = parameter;
  angle_ = angle;
}

void uObjInWall::GetEnds(PlanPoint& e1, PlanPoint& e2) const {
  // Angle 0 puts the ends at x ∓ halfWidth on the same y; angle 90 puts them at y ∓ halfWidth on
  // the same x.
  const float c = static_cast<float>(std::cos(angle_ * kDegrees)), s = static_cast<float>(std::sin(angle_ * kDegrees));
  e1 = {x_ - halfWidth_ * c, y_ - halfWidth_ * s};
  e2 = {x_ + halfWidth_ * c, y_ + halfWidth_ * s};
}

bool uObjInWall::ContainsPoint(float x, float y) const {
  const double c = std::cos(angle_ * kDegrees), s = std::sin(angle_ * kDegrees);
  const double dx = x - x_, dy = y - y_;
  // r is the offset along the opening's direction and o the offset across it, both in the
  // opening's own frame.
  const double r = dx * c + dy * s;
  const double o = -dx * s + dy * c;
  const double w = halfWidth_;
  const double across = flipUp_ ? o : -o;
  // Only the side of the wall line chosen by flipUp_ holds the swing, so points on the other side
  // miss.
  if (across < 0) return false;
  if (kind_ == kWindowOneWing || kind_ == kDoorOneWing) {
    const double along = flipRight_ ? w + r : w - r;
    // One wing is a quarter disc of radius 2w hinged at the end chosen by flipRight_: with w 10
    // and flipRight_ false, the point r 5, across 3 gives along 5 and 25 + 9 ≤ 400, a hit.
    return along >= 0 && along * along + across * across <= 4 * w * w;
  }
  // Two wings are two quarter discs of radius w, hinged at r = −w and r = +w; a point in either
  // counts.
  const double first = r + w, second = w - r;
  return (first >= 0 && first * first + across * across <= w * w) ||
         (second >= 0 && second * second + across * across <= w * w);
}

void uObjInWall::Write(ByteWriter& out, const std::string& programFolder) const {
  const std::string stored = StoredDataPath(stylePath_, programFolder).value_or(std::string());
  out.I32(static_cast<std::int32_t>(stored.size()));
  for (char ch : stored) out.U8(static_cast<std::uint8_t>(ch));
  // Record layout: path length, path bytes, these eight floats in order, then five 32-bit ints,
  // which makes 52 bytes besides the path.
  for (float v : {angle_, x_, y_, parameter_, halfWidth_, height_, raising_, leafAngle_}) out.F32(v);
  out.I32(wallId_);
  out.I32(wallIndex_);
  out.I32(kind_);
  out.I32(flipRight_ ? 1 : 0);
  out.I32(flipUp_ ? 1 : 0);
}

bool uObjInWall::Read(ByteReader& in, const std::string& programFolder) {
  const std::int32_t length = in.I32();
  if (!in.Ok()) return false;
  if (length < 0 || length > kMaxStoredPath || static_cast<std::size_t>(length) > in.Left()) {
    in.Fail("an opening style path of an impossible length");
    return false;
  }
  std::string stored(static_cast<std::size_t>(length), '\0');
  for (char& ch : stored) ch = static_cast<char>(in.U8());
  float v[8];
  for (float& f : v) f = in.F32();
  const std::int32_t wallId = in.I32(), wallIndex = in.I32(), kind = in.I32();
  const std::int32_t flipRight = in.I32(), flipUp = in.I32();
  // All fixed fields are read before this single Ok() check.
  if (!in.Ok()) return false;
  if (!IsOpeningKind(kind)) {
    in.Fail("an opening of an unknown kind");
    return false;
  }
  const auto style = ResolveDocumentPath(stored, programFolder);
  if (!style) {
    in.Fail("an opening style path leaves the data folder");
    return false;
  }
  // Members change only after every check has passed, so a refused record leaves the opening as it
  // was.
  angle_ = v[0], x_ = v[1], y_ = v[2], parameter_ = v[3], halfWidth_ = v[4], height_ = v[5], raising_ = v[6];
  leafAngle_ = v[7];
  wallId_ = wallId;
  wallIndex_ = wallIndex;
  kind_ = kind;
  flipRight_ = flipRight != 0;
  flipUp_ = flipUp != 0;
  stylePath_ = *style;
  return true;
}

// --- the set -----------------------------------------------------------------

uObjInWall& uSetObjInWall::Add(std::unique_ptr<uObjInWall> item) {
  items_.push_back(std::move(item));
  return *items_.back();
}

std::unique_ptr<uObjInWall> uSetObjInWall::Take(int i) {
  if (i < 0 || i >= GetCount()) return nullptr;
  auto item = std::move(items_[static_cast<std::size_t>(i)]);
  items_.erase(items_.begin() + i);
  // The taken opening gets wall id −1, which Draw2D shows in its placing colour; hit_ is cleared
  // because the indices after i have shifted.
  item->Unbind();
  hit_ = -1;
  return item;
}

uObjInWall& uSetObjInWall::BindNew(std::unique_ptr<uObjInWall> opening, float x, float y, float parameter,
                                   std::int32_t wallIndex, const uWall2D& wall) {
  opening->Bind(x, y, parameter, wallIndex, wall.wallId, wall.GetAngleDegrees(), wall);
  return Add(std::move(opening));
}

bool uSetObjInWall::HitTest(float x, float y) {
  hit_ = -1;
  for (int i = 0; i < GetCount(); ++i)
    if (items_[static_cast<std::size_t>(i)]->ContainsPoint(x, y)) {
      hit_ = i;
      return true;
    }
  return false;
}

void uSetObjInWall::SelectAt(float x, float y) {
  const bool hit = HitTest(x, y);
  // All openings but the hit one are deselected, and the hit one toggles; a click on empty plan
  // clears every selection.
  for (int i = 0; i < GetCount(); ++i)
    if (!hit || i != hit_) items_[static_cast<std::size_t>(i)]->SetSelected(false);
  if (hit) items_[static_cast<std::size_t>(hit_)]->SetSelected(!items_[static_cast<std::size_t>(hit_)]->IsSelected());
}

void uSetObjInWall::ToggleSelectAt(float x, float y, bool windows) {
  if (!HitTest(x, y)) return;
  uObjInWall& item = *items_[static_cast<std::size_t>(hit_)];
  if (item.IsWindow() != windows) return;
  if (!item.IsSelected()) {
    item.SetSelected(true);
    return;
  }
  const auto selected = std::count_if(items_.begin(), items_.end(), [](const auto& o) { return o->IsSelected(); });
  // A selected opening is deselected only if another stays selected, so this path never empties
  // the selection.
  if (selected > 1) item.SetSelected(false);
}

void uSetObjInWall::DeselectAll() {
  for (auto& o : items_) o->SetSelected(false);
}

bool uSetObjInWall::AnySelected() const {
  return std::any_of(items_.begin(), items_.end(), [](const auto& o) { return o->IsSelected(); });
}

void uSetObjInWall::DeleteSelected() {
  std::erase_if(items_, [](const auto& o) { return o->IsSelected(); });
  hit_ = -1;
}

void uSetObjInWall::FlipSelected(bool horizontal, bool vertical) {
  for (auto& o : items_) {
    if (!o->IsSelected()) continue;
    // The angle is folded into 0..179 after adding 360, so −30 becomes 150 and 200 becomes 20.
    // Within about 45° of the x axis the horizontal button maps to flipRight_; otherwise the two
    // buttons swap roles.
    const int a = TruncToInt(static_cast<double>(o->GetAngle()) + 360) % 180;
    const bool alongX = a < 46 || a > 134;
    const bool toggleRight = alongX ? horizontal : vertical;
    const bool toggleUp = alongX ? vertical : horizontal;
    if (toggleRight) o->SetFlipRight(!o->GetFlipRight());
    if (toggleUp) o->SetFlipUp(!o->GetFlipUp());
  }
}

void uSetObjInWall::SetFlipRightSelected(bool b) {
  for (auto& o : items_)
    if (o->IsSelected()) o->SetFlipRight(b);
}
void uSetObjInWall::SetFlipUpSelected(bool b) {
  for (auto& o : items_)
    if (o->IsSelected()) o->SetFlipUp(b);
}
void uSetObjInWall::SetKindSelected(std::int32_t kind) {
  if (!IsOpeningKind(kind)) return;
  for (auto& o : items_)
    if (o->IsSelected()) o->SetKind(kind);
}
void uSetObjInWall::SetHalfWidthSelected(float w) {
  for (auto& o : items_)
    if (o->IsSelected()) o->SetHalfWidth(w);
}

namespace {
// An opening whose wall height is unknown has no ceiling to keep under.
bool WallHeight(const std::vector<float>& heights, std::int32_t index, float& h) {
  if (index < 0 || static_cast<std::size_t>(index) >= heights.size()) return false;
  h = heights[static_cast<std::size_t>(index)];
  return true;
}
}  // namespace

void uSetObjInWall::SetHeightSelected(float h, const std::vector<float>& wallHeights) {
  // h is captured by reference, so a clamp made for one opening also applies to the selected
  // openings after it. Example: a wall of 250 with raising 100 and h 200 gives 310 > 250, so h
  // becomes 140; below 25 the opening is erased.
  std::erase_if(items_, [&](const std::unique_ptr<uObjInWall>& o) {
    if (!o->IsSelected()) return false;
    float wall = 0;
    if (WallHeight(wallHeights, o->GetWallIndex(), wall) && h + o->GetRaising() + 10 > wall)
      h = wall - o->GetRaising() - 10;
    if (h < kOpeningMinimumHeightCm) return true;
    o->SetHeight(h);
    return false;
  });
  hit_ = -1;
}

void uSetObjInWall::SetRaisingSelected(float r, const std::vector<float>& wallHeights) {
  std::erase_if(items_, [&](const std::unique_ptr<uObjInWall>& o) {
    if (!o->IsSelected()) return false;
    // Windows keep a raising of at least 10. When the wall is too short the height gives way, not
    // the raising, and an opening left under 25 high is erased; r is captured by reference like h
    // above.
    if (o->IsWindow() && r < 10) r = 10;
    o->SetRaising(r);
    float wall = 0;
    if (WallHeight(wallHeights, o->GetWallIndex(), wall) && r + o->GetHeight() + 10 > wall)
      o->SetHeight(wall - r - 10);
    return o->GetHeight() < kOpeningMinimumHeightCm;
  });
  hit_ = -1;
}

bool uSetObjInWall::CanPlace(const uObjInWall& opening, const uWall2D& wall) const {
  if (2 * opening.GetHalfWidth() >= wall.length) return false;
  PlanPoint e1, e2;
  opening.GetEnds(e1, e2);
  const PlanPoint a{wall.x1, wall.y1}, b{wall.x2, wall.y2};
  for (PlanPoint e : {e1, e2}) {
    float t = 0, d = 0;
    Project(e, a, b, t, d);
    // Each end must lie at least kOpeningEndMargin from both wall ends, so on a wall of length 100
    // it needs t between 0.05 and 0.95.
    if (wall.length * t < kOpeningEndMargin || wall.length * (1 - t) < kOpeningEndMargin) return false;
  }
  return NoOverlap(e1, e2);
}

bool uSetObjInWall::NoOverlap(PlanPoint e1, PlanPoint e2) const {
  // Every member is compared, including one equal to the checked opening, whose coinciding ends
  // count as touching.
  if (Distance(e1, e2) < kOpeningMinimumLength) return false;
  for (const auto& other : items_) {
    PlanPoint f1, f2;
    other->GetEnds(f1, f2);
    for (PlanPoint e : {e1, e2})
      for (PlanPoint f : {f1, f2})
        if (Distance(e, f) <= kTouching) return false;
    if (InsideSegment(e1, f1, f2) || InsideSegment(e2, f1, f2) || InsideSegment(f1, e1, e2) ||
        InsideSegment(f2, e1, e2))
      return false;
  }
  return true;
}

void uSetObjInWall::RebindToWalls(const uSetWall2D& walls) {
  std::erase_if(items_, [&](const std::unique_ptr<uObjInWall>& o) {
    int index = -1;
    for (int i = 0; i < walls.GetWallCount(); ++i)
      if (walls.GetWall(i).wallId == o->GetWallId()) {
        index = i;
        break;
      }
    if (index < 0) return true;
    const uWall2D& wall = walls.GetWall(index);
    // An opening wider than its wall is narrowed to 80% of the wall length, a half width of 0.4 of
    // it.
    if (wall.length / 2 < o->GetHalfWidth()) o->SetHalfWidth(0.4f * wall.length);
    float t = o->GetParameter();
    if (wall.length > 0) {
      const float w = o->GetHalfWidth();
      // t is pulled in so the half width fits on the wall: length 100, half width 10 and t 0.05
      // give t 0.1.
      if (wall.length * t < w) t = w / wall.length;
      else if (wall.length * (1 - t) < w) t = 1 - w / wall.length;
    }
    o->Bind(wall.x1 + (wall.x2 - wall.x1) * t, wall.y1 + (wall.y2 - wall.y1) * t, t, index, o->GetWallId(),
            wall.GetAngleDegrees(), wall);
    return false;
  });
  hit_ = -1;
  // With fewer than two openings the placement check is skipped. Otherwise openings are accepted
  // greedily in list order, so an earlier opening wins over a later one it overlaps, and rejected
  // ones are destroyed with the old vector.
  if (items_.size() < 2) return;
  uSetObjInWall accepted;
  for (auto& o : items_)
    if (accepted.CanPlace(*o, o->GetHostWall())) accepted.items_.push_back(std::move(o));
  items_ = std::move(accepted.items_);
}

void uSetObjInWall::ReindexToSketch(const uSetObj& sketch) {
  std::erase_if(items_, [&](const std::unique_ptr<uObjInWall>& o) {
    for (int i = 0; i < sketch.GetWallCount(); ++i)
      if (static_cast<std::int32_t>(sketch.GetWall(i)->GetId()) == o->GetWallId()) {
        // Only the wall index changes, to the matching sketch position; position, angle and the
        // host wall copy stay as they were.
        o->Bind(o->GetX(), o->GetY(), o->GetParameter(), i, o->GetWallId(), o->GetAngle(), o->GetHostWall());
        return false;
      }
    return true;
  });
  hit_ = -1;
}

void uSetObjInWall::Write(ByteWriter& out, const std::string& programFolder) const {
  out.I32(static_cast<std::int32_t>(items_.size()));
  for (const auto& o : items_) o->Write(out, programFolder);
}

bool uSetObjInWall::Read(ByteReader& in, const std::string& programFolder) {
  const std::int32_t count = in.I32();
  // An opening record takes at least 56 bytes.
  if (!in.Ok() || count < 0 || static_cast<std::size_t>(count) > in.Left() / 56) {
    in.FailCount(count, "more openings than the file holds");
    return false;
  }
  std::vector<std::unique_ptr<uObjInWall>> read;
  for (std::int32_t i = 0; i < count; ++i) {
    read.push_back(std::make_unique<uObjInWall>());
    if (!read.back()->Read(in, programFolder)) return false;
  }
  // The set is replaced only when every record was read; on failure it keeps its previous
  // openings.
  items_ = std::move(read);
  hit_ = -1;
  return true;
}

}  // namespace ryn::roomsmith
