/*
 * Manages lamp groups. Each UGroupLight2D owns up to kMaxBulbs bulbs, lays them out in a ring
 * around its centre, and pushes its colour, radii, intensity, on and selection values into them.
 * All groups live in one function-local GroupModule, together with the hit index of the last hit
 * test and the program folder used for light map paths. The free functions act on that list,
 * mostly on the selected groups. Groups are written to and read from a byte stream, where each
 * group names its bulbs by their index in the lamp pool.
 */
#include "decoration/TexturePaths.h"
#include "decoration/LampGroups.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "decoration/CommonValue.h"

namespace ryn::roomsmith {

namespace {

// hitIndex is the list position found by HitTestGroups, or -1; it is reset when groups are
// removed, since positions shift.
struct GroupModule {
  std::vector<std::unique_ptr<UGroupLight2D>> list;
  int hitIndex = -1;
  std::string programFolder;
};

GroupModule& Groups() {
  static GroupModule m;
  return m;
}

// Calls f on each selected group in list order.
template <typename F>
void ForSelectedGroups(F f) {
  for (auto& g : Groups().list)
    if (g->IsSelected()) f(*g);
}

}  // namespace

void UGroupLight2D::SetProgramFolder(const std::string& folder) { Groups().programFolder = folder; }

UGroupLight2D& AddGroup() {
  Groups().list.push_back(std::make_unique<UGroupLight2D>());
  return *Groups().list.back();
}

ULight2D* UGroupLight2D::GetBulb(int i) const {
  return i >= 0 && i < bulbCount_ ? bulbs_[static_cast<std::size_t>(i)].get() : nullptr;
}

// With no program folder set, the bulb keeps its own map paths; the other values are taken from
// the group in any case.
void UGroupLight2D::ApplyValues(ULight2D& bulb) const {
  const std::string& folder = Groups().programFolder;
  if (!folder.empty()) {
    bulb.SetLightMapPath(DataLibraryFolder(folder, DataLibrary::Lightmaps) + "/vlightmap.jpg");
    bulb.SetDarkMapPath(DataLibraryFolder(folder, DataLibrary::Lightmaps) + "/vdarkmap.jpg");
  }
  bulb.SetColor(colour_.r, colour_.g, colour_.b);
  bulb.SetLightRadiusCm(lightRadius_);
  bulb.SetDarkRadiusCm(darkRadius_);
  bulb.SetDarkStrength(darkStrength_);
  bulb.SetIntensity(intensity_);
  bulb.SetOn(on_);
  bulb.SetSelected(selected_);
}

void UGroupLight2D::SetBulbCount(int n) {
  // Counts outside 1..kMaxBulbs are ignored. Bulbs past the new count are dropped and missing ones
  // made, so existing bulbs keep their objects. The ring is then laid out again and the group's
  // values copied into the bulbs.
  if (n < 1 || n > kMaxBulbs) return;
  for (int i = n; i < kMaxBulbs; ++i) bulbs_[static_cast<std::size_t>(i)].reset();
  for (int i = 0; i < n; ++i) {
    auto& bulb = bulbs_[static_cast<std::size_t>(i)];
    if (!bulb) bulb = std::make_unique<ULight2D>();
  }
  bulbCount_ = n;
  Layout();
  ForBulbs([this](ULight2D& b) { ApplyValues(b); });
}

void UGroupLight2D::Layout() {
  // The ring radius is distance_ times a fixed factor.
  const double d = static_cast<double>(distance_) * 0.523222978080121;
  for (int i = 0; i < bulbCount_; ++i) {
    ULight2D& bulb = *bulbs_[static_cast<std::size_t>(i)];
    // A single bulb stands at the group's centre.
    if (bulbCount_ == 1) {
      bulb.SetPosition(x_, y_, height_);
      continue;
    }
    // Bulb i sits at rotation - i*360/n - n*90 degrees. For example, two bulbs at rotation 0 get
    // -180 and -360 degrees, which the subtraction below places at (x_ + d, y_) and (x_ - d, y_).
    const double a = (rotation_ - i * 360.0 / bulbCount_ - bulbCount_ * 90.0) * std::numbers::pi / 180.0;
    bulb.SetPosition(static_cast<float>(x_ - d * std::cos(a)), static_cast<float>(y_ - d * std::sin(a)), height_);
  }
}

void UGroupLight2D::MoveTo(float x, float y) {
  const float dx = x - x_, dy = y - y_;
  x_ = x;
  y_ = y;
  // The bulbs shift by the same amount and keep their arrangement; no new layout is made.
  ForBulbs([&](ULight2D& b) { b.SetPosition2D(b.GetX() + dx, b.GetY() + dy); });
}

void UGroupLight2D::SetDistance(float cm) {
  distance_ = cm;
  Layout();
}

void UGroupLight2D::SetRotation(float degrees) {
  // Wraps by one turn only: -30 becomes 330 and 400 becomes 40.
  if (degrees < 0) degrees += 360;
  if (degrees > 360) degrees -= 360;
  rotation_ = degrees;
  Layout();
}

void UGroupLight2D::SetColor(float r, float g, float b) {
  colour_ = {r, g, b};
  ForBulbs([&](ULight2D& l) { l.SetColor(r, g, b); });
}
void UGroupLight2D::SetLightRadiusCm(float cm) {
  lightRadius_ = cm;
  ForBulbs([&](ULight2D& l) { l.SetLightRadiusCm(cm); });
}
void UGroupLight2D::SetDarkRadiusCm(float cm) {
  darkRadius_ = cm;
  ForBulbs([&](ULight2D& l) { l.SetDarkRadiusCm(cm); });
}
void UGroupLight2D::SetDarkStrength(float v) {
  darkStrength_ = v;
  ForBulbs([&](ULight2D& l) { l.SetDarkStrength(v); });
}
void UGroupLight2D::SetIntensity(float v) {
  intensity_ = v;
  ForBulbs([&](ULight2D& l) { l.SetIntensity(v); });
}
void UGroupLight2D::SetOn(bool on) {
  on_ = on;
  ForBulbs([&](ULight2D& l) { l.SetOn(on); });
}
void UGroupLight2D::SetSelected(bool s) {
  selected_ = s;
  ForBulbs([&](ULight2D& l) { l.SetSelected(s); });
}

void UGroupLight2D::DeleteSelectedBulbs() {
  int kept = 0;
  // Kept bulbs move to the front in their original order and deleted ones are freed, so every slot
  // behind the kept bulbs ends up empty.
  for (int i = 0; i < bulbCount_; ++i) {
    auto& bulb = bulbs_[static_cast<std::size_t>(i)];
    if (bulb->IsSelected()) {
      bulb.reset();
    } else {
      if (kept != i) bulbs_[static_cast<std::size_t>(kept)] = std::move(bulb);
      ++kept;
    }
  }
  if (kept == bulbCount_) return;
  bulbCount_ = kept;
  // The bulbs left stand where a group of their number stands.
  Layout();
}

bool UGroupLight2D::NearIcon(float x, float y) const {
  // A hit means closer than twice the icon's half size to the centre.
  return std::hypot(x - x_, y - y_) < 2 * kLampIconHalfSize;
}

void UGroupLight2D::Write(ByteWriter& out) const {
  // A record holds 11 floats, one byte and a bulb count, which makes 44 + 1 + 4 = 49 bytes before
  // any bulb indices.
  for (float v : {distance_, rotation_, colour_.r, colour_.g, colour_.b, lightRadius_, darkRadius_, darkStrength_,
                  intensity_, x_, y_})
    out.F32(v);
  out.U8(on_ ? 1 : 0);
  std::vector<std::int32_t> indices;
  for (int i = 0; i < bulbCount_; ++i) {
    const int index = IndexOfLight(bulbs_[static_cast<std::size_t>(i)].get());
    // Bulbs the lamp pool cannot index are left out, and the count written covers only the indices
    // written.
    if (index >= 0) indices.push_back(index);
  }
  out.I32(static_cast<std::int32_t>(indices.size()));
  for (std::int32_t index : indices) out.I32(index);
}

bool UGroupLight2D::Read(ByteReader& in, LampPool& lamps) {
  float v[11];
  for (float& f : v) f = in.F32();
  const std::uint8_t on = in.U8();
  const std::int32_t count = in.I32();
  if (!in.Ok()) return false;
  // Each index takes 4 bytes, so a count the remaining bytes cannot hold is refused before
  // allocating.
  if (count < 0 || count > kMaxBulbs || static_cast<std::size_t>(count) > in.Left() / 4) {
    in.Fail("a lamp group with an impossible number of bulbs");
    return false;
  }
  std::vector<std::int32_t> indices(static_cast<std::size_t>(count));
  for (std::int32_t& index : indices) index = in.I32();
  if (!in.Ok()) return false;
  // The group's fields change only after every value and index has been read.
  distance_ = v[0], rotation_ = v[1];
  colour_ = {v[2], v[3], v[4]};
  lightRadius_ = v[5], darkRadius_ = v[6], darkStrength_ = v[7], intensity_ = v[8];
  x_ = v[9], y_ = v[10];
  on_ = on != 0;
  for (auto& bulb : bulbs_) bulb.reset();
  bulbCount_ = 0;
  for (std::int32_t index : indices) {
    // A null result from the pool fails the read, leaving the bulbs taken so far in the group.
    auto bulb = lamps.Take(index, kGroupBulb);
    if (!bulb) {
      in.Fail("a lamp group names a lamp that is no free bulb");
      return false;
    }
    bulbs_[static_cast<std::size_t>(bulbCount_++)] = std::move(bulb);
  }
  return true;
}

int GetGroupCount() { return static_cast<int>(Groups().list.size()); }

UGroupLight2D* GetGroup(int i) {
  const auto& list = Groups().list;
  return i >= 0 && i < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(i)].get() : nullptr;
}

bool HitTestGroups(float x, float y) {
  GroupModule& m = Groups();
  m.hitIndex = -1;
  for (std::size_t i = 0; i < m.list.size(); ++i)
    if (m.list[i]->NearIcon(x, y)) {
      m.hitIndex = static_cast<int>(i);
      return true;
    }
  return false;
}

int GetGroupHitIndex() { return Groups().hitIndex; }

bool AnyGroupSelected() {
  const auto& list = Groups().list;
  return std::any_of(list.begin(), list.end(), [](const auto& g) { return g->IsSelected(); });
}

void DeselectAllGroups() {
  for (auto& g : Groups().list) g->SetSelected(false);
}

bool CommonDistance(float& cm) {
  return CommonSelectedValue<float>(Groups().list, [](const UGroupLight2D& g) { return g.GetDistance(); }, cm);
}
bool CommonBulbCount(int& n) {
  return CommonSelectedValue<int>(Groups().list, [](const UGroupLight2D& g) { return g.GetBulbCount(); }, n);
}

void SetDistanceSelectedGroups(float cm) { ForSelectedGroups([&](UGroupLight2D& g) { g.SetDistance(cm); }); }
void SetLightRadiusSelectedGroups(float cm) { ForSelectedGroups([&](UGroupLight2D& g) { g.SetLightRadiusCm(cm); }); }
void SetDarkRadiusSelectedGroups(float cm) { ForSelectedGroups([&](UGroupLight2D& g) { g.SetDarkRadiusCm(cm); }); }
void SetDarkStrengthSelectedGroups(float v) { ForSelectedGroups([&](UGroupLight2D& g) { g.SetDarkStrength(v); }); }
void SetIntensitySelectedGroups(float v) { ForSelectedGroups([&](UGroupLight2D& g) { g.SetIntensity(v); }); }
void SetOnSelectedGroups(bool on) { ForSelectedGroups([&](UGroupLight2D& g) { g.SetOn(on); }); }
void SetBulbCountSelectedGroups(int n) { ForSelectedGroups([&](UGroupLight2D& g) { g.SetBulbCount(n); }); }
void RotateSelectedGroups(float delta) { ForSelectedGroups([&](UGroupLight2D& g) { g.Rotate(delta); }); }
void DeleteSelectedGroups() {
  GroupModule& m = Groups();
  std::erase_if(m.list, [](const auto& g) { return g->IsSelected(); });
  m.hitIndex = -1;
}

void DeleteSelectedBulbs() {
  GroupModule& m = Groups();
  // A group whose every bulb was deleted goes too: the lights panel has no
  // group of no bulbs to show, and the user deleted all there was of it.
  const auto size = m.list.size();
  std::erase_if(m.list, [](const auto& g) {
    // Groups that already had no bulbs are kept; only a group this call empties is removed.
    if (g->GetBulbCount() == 0) return false;
    g->DeleteSelectedBulbs();
    return g->GetBulbCount() == 0;
  });
  // Removal shifts positions, so the old hit index would no longer name the same group.
  if (m.list.size() != size) m.hitIndex = -1;
}

void OffsetAllLightGroups(float dx, float dy, float scale, float oldCanvasHeight, float newCanvasHeight) {
  for (auto& g : Groups().list) {
    // Converts to canvas units with y measured from the old canvas height, applies the offset, and
    // converts back using the new height. For example, scale 2, heights 100 and 120, and a group
    // at (40, 60) with offset (5, 10) moves to (50, 80).
    const float sx = g->GetX() / scale, sy = oldCanvasHeight - g->GetY() / scale;
    const float x = scale * (sx + dx), y = scale * (newCanvasHeight - (sy + dy));
    g->MoveTo(x, y);
    // MoveTo only shifts the bulbs, so Layout places them on the ring again.
    g->Layout();
  }
}

void ScaleAllLightGroups(float factor) {
  for (auto& g : Groups().list) {
    // Only the centre is scaled; Layout keeps the ring at its unscaled distance.
    g->MoveTo(g->GetX() * factor, g->GetY() * factor);
    g->Layout();
  }
}

void WriteGroups(ByteWriter& out) {
  const auto& list = Groups().list;
  // A leading 0 byte marks no groups; a 1 is followed by the count and the records.
  if (list.empty()) {
    out.U8(0);
    return;
  }
  out.U8(1);
  out.I32(static_cast<std::int32_t>(list.size()));
  for (const auto& g : list) g->Write(out);
}

bool ReadGroups(ByteReader& in, LampPool& lamps) {
  const std::uint8_t exists = in.U8();
  if (!in.Ok()) return false;
  if (exists == 0) return true;
  if (exists != 1) {
    in.Fail("a lamp group block of an unknown form");
    return false;
  }
  const std::int32_t count = in.I32();
  // A group record takes at least 49 bytes.
  if (!in.Ok() || count < 0 || static_cast<std::size_t>(count) > in.Left() / 49) {
    in.Fail("more lamp groups than the file holds");
    return false;
  }
  // Groups are built aside and appended only once all have been read, so a failed read adds no
  // group and existing groups stay.
  std::vector<std::unique_ptr<UGroupLight2D>> made;
  for (std::int32_t i = 0; i < count; ++i) {
    made.push_back(std::make_unique<UGroupLight2D>());
    if (!made.back()->Read(in, lamps)) return false;
  }
  for (auto& g : made) Groups().list.push_back(std::move(g));
  return true;
}

void SwapGroupList(GroupListState& other) {
  // Exchanges the whole list and hit index with the caller's state; swapping again brings them
  // back.
  std::swap(Groups().list, other.list);
  std::swap(Groups().hitIndex, other.hitIndex);
}

void ClearGroups() {
  Groups().list.clear();
  Groups().hitIndex = -1;
}

}  // namespace ryn::roomsmith
