// Lamp groups: free-standing lights of one to four bulbs on a circle around
// a centre, all sharing one colour, radii, strengths and switch. The bulbs
// are ordinary listed lamps (kind 2) owned by their group; the group keeps
// their layout. The module-level group list owns every group: groups are
// made with AddGroup and go with DeleteSelectedGroups or ClearGroups.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "decoration/Light2D.h"
#include "model/ByteStream.h"

namespace ryn::roomsmith {

inline constexpr int kMaxBulbs = 4;
inline constexpr float kGroupHeightCm = 120.0f;

class UGroupLight2D {
 public:
  UGroupLight2D() = default;
  ~UGroupLight2D() = default;
  UGroupLight2D(const UGroupLight2D&) = delete;
  UGroupLight2D& operator=(const UGroupLight2D&) = delete;

  // Where the bulb maps come from ("data/Lightmaps/v*map.jpg"); new bulbs
  // go without maps until it is set.
  static void SetProgramFolder(const std::string& folder);

  // 1 to 4; anything else changes nothing.
  void SetBulbCount(int n);
  int GetBulbCount() const { return bulbCount_; }
  ULight2D* GetBulb(int i) const;
  void Layout();
  void MoveTo(float x, float y);
  float GetX() const { return x_; }
  float GetY() const { return y_; }
  void SetDistance(float cm);
  float GetDistance() const { return distance_; }
  // Kept within 0..360.
  void SetRotation(float degrees);
  void Rotate(float delta) { SetRotation(rotation_ + delta); }
  float GetRotation() const { return rotation_; }
  void SetColor(float r, float g, float b);
  const TexTint& GetColor() const { return colour_; }
  void SetLightRadiusCm(float cm);
  void SetDarkRadiusCm(float cm);
  void SetDarkStrength(float v);
  void SetIntensity(float v);
  void SetOn(bool on);
  void SetSelected(bool s);
  float GetLightRadiusCm() const { return lightRadius_; }
  float GetDarkRadiusCm() const { return darkRadius_; }
  float GetDarkStrength() const { return darkStrength_; }
  float GetIntensity() const { return intensity_; }
  bool IsOn() const { return on_; }
  bool IsSelected() const { return selected_; }
  bool NearIcon(float x, float y) const;
  // Destroys the bulbs that are selected; the others are laid out as a
  // group of their number.
  void DeleteSelectedBulbs();

  void DrawIcon() const;
  void DrawSelection() const;

  // The group record: bulbs stored by their index in the lamp list.
  void Write(ByteWriter& out) const;
  // Takes the stored bulbs from the lamps read before, keeping their stored
  // places and values. Each lamp goes to one owner: a record naming a lamp
  // that is no unclaimed bulb, storing more than four bulbs or ending early
  // is refused (false).
  bool Read(ByteReader& in, LampPool& lamps);

 private:
  template <typename F>
  void ForBulbs(F f) {
    for (int i = 0; i < bulbCount_; ++i) f(*bulbs_[static_cast<std::size_t>(i)]);
  }
  void ApplyValues(ULight2D& bulb) const;

  std::array<std::unique_ptr<ULight2D>, kMaxBulbs> bulbs_;
  bool selected_ = false;
  float distance_ = 200;
  int bulbCount_ = 0;
  float rotation_ = 0;
  TexTint colour_{1, 1, 1};
  float lightRadius_ = 175, darkRadius_ = 500;
  float darkStrength_ = 1, intensity_ = 1;
  bool on_ = true;
  float x_ = 0, y_ = 0;
  float height_ = kGroupHeightCm;
};

// A new group with the defaults, at the end of the group list.
UGroupLight2D& AddGroup();
int GetGroupCount();
UGroupLight2D* GetGroup(int i);
bool HitTestGroups(float x, float y);
int GetGroupHitIndex();
bool AnyGroupSelected();
void DeselectAllGroups();
bool CommonDistance(float& cm);
bool CommonBulbCount(int& n);
void SetDistanceSelectedGroups(float cm);
void SetLightRadiusSelectedGroups(float cm);
void SetDarkRadiusSelectedGroups(float cm);
void SetDarkStrengthSelectedGroups(float v);
void SetIntensitySelectedGroups(float v);
void SetOnSelectedGroups(bool on);
void SetBulbCountSelectedGroups(int n);
void RotateSelectedGroups(float delta);
void DeleteSelectedGroups();
// Destroys every selected bulb, also one whose group is not selected; a
// group left without bulbs is destroyed with them.
void DeleteSelectedBulbs();
void DrawGroupIcons();
void DrawGroupSelections();
// Every centre through a canvas change (moved by dx, dy canvas units on a
// canvas of the old height becoming the new), then laid out again.
void OffsetAllLightGroups(float dx, float dy, float scale, float oldCanvasHeight, float newCanvasHeight);
// Every centre follows a drawing scale multiplied by `factor`; the bulbs
// keep their distance from it, a length in cm.
void ScaleAllLightGroups(float factor);

// The group block, after the lamp block.
void WriteGroups(ByteWriter& out);
// Refused as a whole on a broken record; groups read so far are gone again.
bool ReadGroups(ByteReader& in, LampPool& lamps);
void ClearGroups();
// The group list taken aside as a whole (see SwapLampList).
struct GroupListState {
  std::vector<std::unique_ptr<UGroupLight2D>> list;
  int hitIndex = -1;
};
void SwapGroupList(GroupListState& other);

}  // namespace ryn::roomsmith
