/*
 * Lays out stairs drawn as a polyline of plan points with a width, a step depth and a height, all
 * in plan units. Each change of the points ends in BuildStepLines, which puts lines across the
 * stair every step depth and fans them round the corners. CountSteps and SetStepHeights then turn
 * the running heights of those lines into levels from 0 to 1. uSetStair2D owns the stairs,
 * remembers the index of the last hit and stores each stair as one record.
 */
#include "decoration/Stairs2D.h"

#include <algorithm>
#include <cmath>

#include "decoration/Light2D.h"
#include "decoration/TexturePaths.h"
#include "model/Helpers.h"

namespace ryn::roomsmith {

namespace {

constexpr std::int32_t kMaxStoredPath = 4096;
// Beyond this the mitre turns back on itself: the fan moves to the other side.
constexpr double kFanLimit = 2.3561;
// Documents may hold any step depth: a depth of a hair over a long run would
// otherwise ask for billions of step lines.
constexpr std::size_t kMaxStairLines = 20000;

PlanPoint Add(PlanPoint a, PlanPoint b) { return {a.x + b.x, a.y + b.y}; }
PlanPoint Sub(PlanPoint a, PlanPoint b) { return {a.x - b.x, a.y - b.y}; }
PlanPoint Scale(PlanPoint a, float k) { return {a.x * k, a.y * k}; }
float Length(PlanPoint a) { return std::hypot(a.x, a.y); }

}  // namespace

uStair2D::uStair2D()
    : height_(250 * kPlanUnitsPerCm), halfWidth_(120 * kPlanUnitsPerCm * 0.5f), stepDepth_(35 * kPlanUnitsPerCm) {}

void uStair2D::SetWidthCm(float cm) { halfWidth_ = cm * kPlanUnitsPerCm * 0.5f; }
void uStair2D::SetStepDepthCm(float cm) { stepDepth_ = cm * kPlanUnitsPerCm; }
void uStair2D::SetHeightCm(float cm) { height_ = cm * kPlanUnitsPerCm; }
float uStair2D::GetWidthCm() const { return halfWidth_ * kCmPerPlanUnit * 2; }
float uStair2D::GetStepDepthCm() const { return stepDepth_ * kCmPerPlanUnit; }
float uStair2D::GetHeightCm() const { return height_ * kCmPerPlanUnit; }
float uStair2D::GetStepHeightCm() const { return stepFraction_ * height_ * kCmPerPlanUnit; }

// The first point is taken as given. Any later point must lie at least the full width from the
// last one, and on success x and y receive the point actually used.
bool uStair2D::CanAddPoint(float& x, float& y) const {
  if (points_.empty()) return true;
  const PlanPoint last = points_.back();
  PlanPoint candidate{x, y};
  if (Length(Sub(candidate, last)) < 2 * halfWidth_) return false;
  if (points_.size() >= 2) {
    const PlanPoint back = Sub(points_[points_.size() - 2], last);
    const PlanPoint ahead = Sub(candidate, last);
    // This is the angle from the backward direction to the new one, made 0..360. At most 90 or at
    // least 270 means a turn of 90 degrees or more, so the point is moved onto the perpendicular
    // to the previous run through the last point. Example: points (0, 0), (100, 0), half width 20,
    // candidate (50, 50): -45 becomes 315, the normal is (0, -1), along is -50, and the point
    // becomes (100, 50), 50 away, so it is accepted.
    double angle = (std::atan2(ahead.y, ahead.x) - std::atan2(back.y, back.x)) * 180.0 / 3.141592653589793;
    if (angle < 0) angle += 360;
    if (angle <= 90 || angle >= 270) {
      const float length = Length(back);
      if (length > 0) {
        const PlanPoint normal{-back.y / length, back.x / length};
        const float along = ahead.x * normal.x + ahead.y * normal.y;
        candidate = Add(last, Scale(normal, along));
      }
      if (Length(Sub(candidate, last)) < 2 * halfWidth_) return false;
    }
  }
  x = candidate.x;
  y = candidate.y;
  return true;
}

// Copies the line s-t every step depth toward u, each copy raised by stepFraction_ through h,
// which the caller carries into the next run. The count is capped so lines_ stays within
// kMaxStairLines: with 19998 lines already, at most 2 are added.
void uStair2D::FillRun(PlanPoint s, PlanPoint t, PlanPoint u, float& h) {
  const PlanPoint toward = Sub(u, s);
  const float distance = Length(toward);
  if (stepDepth_ <= 0 || distance <= 0) return;
  const std::size_t room = kMaxStairLines > lines_.size() ? kMaxStairLines - lines_.size() : 0;
  const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(std::max(0, TruncToInt(distance / stepDepth_))), room));
  const PlanPoint d = Scale(toward, 1 / distance);
  for (int i = 1; i <= n; ++i) {
    h += stepFraction_;
    const PlanPoint step = Scale(d, static_cast<float>(i) * stepDepth_);
    AddLine(Add(s, step), Add(t, step), h);
  }
}

// stepFraction_ is one over the steps of all runs, or 1 when that total is under two. These
// running heights only mark where steps change, since SetStepHeights replaces them.
void uStair2D::BuildStepLines() {
  const std::size_t n = points_.size();
  if (n < 2) return;
  double total = 0;
  for (std::size_t i = 0; i + 1 < n; ++i)
    if (stepDepth_ > 0) total += TruncToInt(Length(Sub(points_[i + 1], points_[i])) / stepDepth_);
  stepFraction_ = total < 2 ? 1.0f : static_cast<float>(1.0 / total);
  lines_.clear();

  // The direction of run k is turned a quarter turn clockwise, so offset() points from the centre
  // line to the right edge: s starts on the left and t on the right.
  auto offsetAngle = [&](std::size_t k) {
    const PlanPoint d = Sub(points_[k + 1], points_[k]);
    return std::atan2(static_cast<double>(d.y), static_cast<double>(d.x)) - 3.141592653589793 / 2;
  };
  auto offset = [&](double a) {
    return PlanPoint{static_cast<float>(std::cos(a)) * halfWidth_, static_cast<float>(std::sin(a)) * halfWidth_};
  };
  float h = 0;
  double aPrev = offsetAngle(0);
  PlanPoint oPrev = offset(aPrev);
  PlanPoint s = Sub(points_[0], oPrev), t = Add(points_[0], oPrev);
  AddLine(s, t, h);
  for (std::size_t k = 1; k + 1 < n; ++k) {
    const PlanPoint p = points_[k];
    const double a = offsetAngle(k);
    const PlanPoint o = offset(a);
    // Half the turn, the bisecting direction and the mitre half-length give l and r, the right and
    // left corners where the edges of both runs meet. Example: a run along +x, then one along +y
    // at (100, 0), half width 20: e is pi/4, b is -pi/4, l is (120, -20) and r is (80, 20).
    const double e = (a - aPrev) / 2;
    const double b = aPrev + e;
    const double m = halfWidth_ / std::cos(e);
    const PlanPoint mitre{static_cast<float>(m * std::cos(b)), static_cast<float>(m * std::sin(b))};
    const PlanPoint l = Add(p, mitre), r = Sub(p, mitre);
    // The fan pivots on the inner corner: l when e is in (-kFanLimit, 0) or above kFanLimit, r
    // otherwise, straight runs included. The run fills up to the point across from the pivot.
    // Three lines at one height then join the pivot to the old run end, to the mitre and to the
    // new run start, and the next run starts from there.
    if ((e > -kFanLimit && e < 0) || e > kFanLimit) {
      FillRun(s, t, Sub(l, Scale(oPrev, 2)), h);
      AddLine(Sub(l, Scale(oPrev, 2)), l, h);
      AddLine(r, l, h);
      AddLine(Sub(l, Scale(o, 2)), l, h);
      s = Sub(l, Scale(o, 2));
      t = l;
    } else {
      FillRun(s, t, r, h);
      AddLine(r, Add(r, Scale(oPrev, 2)), h);
      AddLine(r, l, h);
      AddLine(r, Add(r, Scale(o, 2)), h);
      s = r;
      t = Add(r, Scale(o, 2));
    }
    aPrev = a;
    oPrev = o;
  }
  const PlanPoint last = points_[n - 1];
  FillRun(s, t, Sub(last, oPrev), h);
  AddLine(Sub(last, oPrev), Add(last, oPrev), h);
  CountSteps();
  SetStepHeights();
}

// Each height change between neighbouring lines counts as a step. The count is at least 1, so
// SetStepHeights never divides by zero.
void uStair2D::CountSteps() {
  int steps = 0;
  for (std::size_t i = 0; i + 1 < lines_.size(); ++i)
    if (lines_[i].z != lines_[i + 1].z) ++steps;
  steps_ = std::max(steps, 1);
}

void uStair2D::SetStepHeights() {
  // Counted steps times the step height rather than a running sum, so a
  // stair of many steps still ends at exactly 1 (or 0).
  const double c = 1.0 / steps_;
  int k = 0;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    // This is read before line i is overwritten, while line i + 1 still holds its running height.
    // Example: heights 0, 0.5, 0.5, 1 give 2 steps and levels 0, 0.5, 0.5, 1, or 1, 0.5, 0.5, 0
    // when beginToEnd_ is false.
    const bool changes = i + 1 < lines_.size() && lines_[i].z != lines_[i + 1].z;
    const double rise = std::min(1.0, k * c);
    lines_[i].z = static_cast<float>(beginToEnd_ ? rise : 1.0 - rise);
    if (changes) ++k;
  }
}

// A hit needs the point to project between the ends of a run and lie within half the width of it.
// Zero-length runs, the areas past the first and last points, and outside corners do not count.
bool uStair2D::HitTest(float x, float y) const {
  const PlanPoint q{x, y};
  for (std::size_t i = 0; i + 1 < points_.size(); ++i) {
    const PlanPoint a = points_[i], d = Sub(points_[i + 1], a);
    const float lengthSquared = d.x * d.x + d.y * d.y;
    if (lengthSquared <= 0) continue;
    const PlanPoint v = Sub(q, a);
    const float t = (v.x * d.x + v.y * d.y) / lengthSquared;
    if (t < 0 || t > 1) continue;
    if (std::fabs(v.x * d.y - v.y * d.x) / std::sqrt(lengthSquared) <= halfWidth_) return true;
  }
  return false;
}

void uStair2D::MoveBy(float oldX, float oldY, float newX, float newY) {
  for (PlanPoint& p : points_) {
    p.x += newX - oldX;
    p.y += newY - oldY;
  }
  BuildStepLines();
}

// Points go back to sketch coordinates with the old canvas height, move by (dx, dy) there and
// return with the new height. Example: scale 2, heights 500 then 600, point (20, 900), shift (5,
// 5): sketch (10, 50) becomes (15, 55), then plan (30, 1090).
void uStair2D::OffsetAll(float dx, float dy, float scale, float oldCanvasHeight, float newCanvasHeight) {
  for (PlanPoint& p : points_) {
    const float sx = p.x / scale, sy = oldCanvasHeight - p.y / scale;
    p = {scale * (sx + dx), scale * (newCanvasHeight - (sy + dy))};
  }
  BuildStepLines();
}

void uStair2D::ScaleAll(float factor) {
  for (PlanPoint& p : points_) p = {p.x * factor, p.y * factor};
  BuildStepLines();
}

// Only widens the bounds it is given, so the caller must seed them.
void uStair2D::ExtendBounds(float& minX, float& minY, float& maxX, float& maxY) const {
  auto take = [&](float x, float y) {
    minX = std::min(minX, x), maxX = std::max(maxX, x);
    minY = std::min(minY, y), maxY = std::max(maxY, y);
  };
  for (const PlanPoint& p : points_) take(p.x, p.y);
  for (const auto& l : lines_) take(l.x1, l.y1), take(l.x2, l.y2);
}

// An empty path and no points make the shortest record, 36 bytes. A path that StoredDataPath gives
// nothing for is written as empty.
void uStair2D::Write(ByteWriter& out, const std::string& programFolder) const {
  const std::string stored = StoredDataPath(texturePath_, programFolder).value_or(std::string());
  out.I32(static_cast<std::int32_t>(stored.size()));
  for (char ch : stored) out.U8(static_cast<std::uint8_t>(ch));
  for (float v : {halfWidth_, stepFraction_, stepDepth_, height_}) out.F32(v);
  out.I32(steps_);
  out.I32(upwards_ ? 1 : 0);
  out.I32(beginToEnd_ ? 1 : 0);
  out.I32(static_cast<std::int32_t>(points_.size()));
  for (const PlanPoint& p : points_) {
    out.F32(p.x);
    out.F32(p.y);
  }
}

// Everything is read into locals and checked before any member changes, so a failed read leaves
// the stair as it was.
bool uStair2D::Read(ByteReader& in, const std::string& programFolder) {
  const std::int32_t length = in.I32();
  if (!in.Ok()) return false;
  if (length < 0 || length > kMaxStoredPath || static_cast<std::size_t>(length) > in.Left()) {
    in.Fail("a stair texture path of an impossible length");
    return false;
  }
  std::string stored(static_cast<std::size_t>(length), '\0');
  for (char& ch : stored) ch = static_cast<char>(in.U8());
  float v[4];
  for (float& f : v) f = in.F32();
  in.I32();  // the step count is worked out again
  const std::int32_t upwards = in.I32(), beginToEnd = in.I32(), count = in.I32();
  if (!in.Ok()) return false;
  // Each point takes 8 bytes, so a count the rest of the file cannot hold is refused before
  // allocating.
  if (count < 0 || static_cast<std::size_t>(count) > in.Left() / 8) {
    in.Fail("a stair with more points than the file holds");
    return false;
  }
  std::vector<PlanPoint> points(static_cast<std::size_t>(count));
  for (PlanPoint& p : points) {
    p.x = in.F32();
    p.y = in.F32();
  }
  if (!in.Ok()) return false;
  const auto texture = ResolveDocumentPath(stored, programFolder);
  if (!texture) {
    in.Fail("a stair texture path leaves the data folder");
    return false;
  }
  // The step fraction read here lasts only when there are fewer than two points; otherwise
  // BuildStepLines works it out again.
  halfWidth_ = v[0], stepFraction_ = v[1], stepDepth_ = v[2], height_ = v[3];
  upwards_ = upwards != 0;
  beginToEnd_ = beginToEnd != 0;
  points_ = std::move(points);
  BuildStepLines();
  texturePath_ = *texture;
  return true;
}

void uSetStair2D::Add(std::unique_ptr<uStair2D> stair) {
  stair->SetInConstruction(false);
  items_.push_back(std::move(stair));
}

// Returns null when i is out of range. hit_ is reset because the indices after i shift.
std::unique_ptr<uStair2D> uSetStair2D::Take(int i) {
  if (i < 0 || i >= GetCount()) return nullptr;
  auto stair = std::move(items_[static_cast<std::size_t>(i)]);
  items_.erase(items_.begin() + i);
  hit_ = -1;
  return stair;
}

bool uSetStair2D::HitTest(float x, float y) {
  hit_ = -1;
  for (int i = 0; i < GetCount(); ++i)
    if (items_[static_cast<std::size_t>(i)]->HitTest(x, y)) {
      hit_ = i;
      return true;
    }
  return false;
}

// Every other stair, or every stair when nothing is hit, is deselected, and the hit one flips its
// selection.
bool uSetStair2D::SelectAt(float x, float y) {
  const bool hit = HitTest(x, y);
  DeselectOthers();
  if (hit) items_[static_cast<std::size_t>(hit_)]->SetSelected(!items_[static_cast<std::size_t>(hit_)]->IsSelected());
  return hit;
}

void uSetStair2D::DeselectOthers() {
  for (int i = 0; i < GetCount(); ++i)
    if (i != hit_) items_[static_cast<std::size_t>(i)]->SetSelected(false);
}

bool uSetStair2D::AnySelected() const {
  return std::any_of(items_.begin(), items_.end(), [](const auto& s) { return s->IsSelected(); });
}

void uSetStair2D::DeleteSelected() {
  std::erase_if(items_, [](const auto& s) { return s->IsSelected(); });
  hit_ = -1;
}

void uSetStair2D::OffsetAll(float dx, float dy, float scale, float oldCanvasHeight, float newCanvasHeight) {
  for (auto& s : items_) s->OffsetAll(dx, dy, scale, oldCanvasHeight, newCanvasHeight);
}

void uSetStair2D::ScaleAll(float factor) {
  for (auto& s : items_) s->ScaleAll(factor);
}

// With no stairs the bounds stay untouched and false is returned.
bool uSetStair2D::GetBounds(float& minX, float& maxX, float& minY, float& maxY) const {
  for (const auto& s : items_) s->ExtendBounds(minX, minY, maxX, maxY);
  return !items_.empty();
}

void uSetStair2D::Write(ByteWriter& out, const std::string& programFolder) const {
  out.I32(static_cast<std::int32_t>(items_.size()));
  for (const auto& s : items_) s->Write(out, programFolder);
}

// Stairs are built in a separate list, so a failure part way keeps the current ones.
bool uSetStair2D::Read(ByteReader& in, const std::string& programFolder) {
  const std::int32_t count = in.I32();
  // A stair record takes at least 36 bytes.
  if (!in.Ok() || count < 0 || static_cast<std::size_t>(count) > in.Left() / 36) {
    in.Fail("more stairs than the file holds");
    return false;
  }
  std::vector<std::unique_ptr<uStair2D>> read;
  for (std::int32_t i = 0; i < count; ++i) {
    read.push_back(std::make_unique<uStair2D>());
    if (!read.back()->Read(in, programFolder)) return false;
    read.back()->SetInConstruction(false);
  }
  items_ = std::move(read);
  hit_ = -1;
  return true;
}

}  // namespace ryn::roomsmith
