// Doors and windows of the decoration plan, the model side: each opening is
// bound to a wall by the sketch wall's id and sits at a place along it.
// Placement keeps openings off the wall ends and apart from each other;
// every rebuild of the walls binds the openings again, narrowing or removing
// those that no longer fit.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "decoration/Walls2D.h"
#include "model/ByteStream.h"
#include "model/Sketch.h"

namespace ryn::roomsmith {

enum OpeningKind : std::int32_t {
  kWindowOneWing = 1,
  kWindowTwoWings = 17,
  kDoorOneWing = 16,
  kDoorTwoWings = 256,
};
inline bool IsWindowKind(std::int32_t kind) { return (kind & 1) != 0; }
bool IsOpeningKind(std::int32_t kind);

// Panel width in cm to plan half width, and back.
inline constexpr float kHalfWidthPerCm = 0.26142857142857145f;
inline constexpr float kCmPerHalfWidth = 3.8251366120218577f;
// Openings keep this far from wall ends, plan units.
inline constexpr float kOpeningEndMargin = 5.0f;
// 25 cm, the narrowest opening, in plan units.
inline constexpr float kOpeningMinimumLength = 13.080574f;
inline constexpr float kOpeningMinimumHeightCm = 25.0f;

class uObjInWall {
 public:
  uObjInWall() = default;

  void Bind(float x, float y, float parameter, std::int32_t wallIndex, std::int32_t wallId, float angle,
            const uWall2D& wall);
  void SetPosition(float x, float y) { x_ = x; y_ = y; }
  void SetAngle(float degrees) { angle_ = degrees; }
  void Unbind() { wallId_ = -1; }

  float GetX() const { return x_; }
  float GetY() const { return y_; }
  float GetAngle() const { return angle_; }
  float GetParameter() const { return parameter_; }
  float GetHalfWidth() const { return halfWidth_; }
  void SetHalfWidth(float w) { halfWidth_ = w; }
  float GetHeight() const { return height_; }
  void SetHeight(float cm) { height_ = cm; }
  float GetRaising() const { return raising_; }
  void SetRaising(float cm) { raising_ = cm; }
  float GetLeafAngle() const { return leafAngle_; }
  void SetLeafAngle(float a) { leafAngle_ = a; }
  std::int32_t GetWallId() const { return wallId_; }
  std::int32_t GetWallIndex() const { return wallIndex_; }
  const uWall2D& GetHostWall() const { return host_; }
  std::int32_t GetKind() const { return kind_; }
  void SetKind(std::int32_t kind) { kind_ = kind; }
  bool IsWindow() const { return IsWindowKind(kind_); }
  bool GetFlipRight() const { return flipRight_; }
  bool GetFlipUp() const { return flipUp_; }
  void SetFlipRight(bool b) { flipRight_ = b; }
  void SetFlipUp(bool b) { flipUp_ = b; }
  bool IsSelected() const { return selected_; }
  void SetSelected(bool s) { selected_ = s; }
  // Full path of the style picture (also naming the 3D model).
  const std::string& GetStylePath() const { return stylePath_; }
  void SetStylePath(const std::string& path) { stylePath_ = path; }

  // The symbol's colour while the opening is carried, not yet bound.
  void SetPlacingColour(float r, float g, float b) { placing_ = {r, g, b}; }
  const TexTint& GetPlacingColour() const { return placing_; }

  // The two ends along the opening's direction.
  void GetEnds(PlanPoint& e1, PlanPoint& e2) const;
  // The plan symbol: jambs, sill, the swing of the wings and their leaves,
  // in plan coordinates into the current GL context.
  void Draw2D() const;
  // Inside the swing of its wings.
  bool ContainsPoint(float x, float y) const;

  void Write(ByteWriter& out, const std::string& programFolder) const;
  // Refuses (false) a record that ends early, an impossible path length or
  // an unknown kind; a style path leaving the program folder is dropped.
  bool Read(ByteReader& in, const std::string& programFolder);

 private:
  TexTint placing_{1, 0, 0};
  bool selected_ = false;
  float angle_ = 0;
  float x_ = 0, y_ = 0;
  float parameter_ = 0;
  float halfWidth_ = 16.992857f;
  float height_ = 90, raising_ = 100;
  float leafAngle_ = 0;
  uWall2D host_;
  std::int32_t wallId_ = -1, wallIndex_ = -1;
  std::int32_t kind_ = kWindowOneWing;
  bool flipRight_ = false, flipUp_ = false;
  std::string stylePath_;
};

class uSetObjInWall {
 public:
  int GetCount() const { return static_cast<int>(items_.size()); }
  uObjInWall* GetItem(int i) const { return items_[static_cast<std::size_t>(i)].get(); }
  uObjInWall& Add(std::unique_ptr<uObjInWall> item);
  // Takes an opening out of the set (picked up by the pointer).
  std::unique_ptr<uObjInWall> Take(int i);
  // Every opening in list order.
  void Draw2D() const;
  uObjInWall& BindNew(std::unique_ptr<uObjInWall> opening, float x, float y, float parameter,
                      std::int32_t wallIndex, const uWall2D& wall);

  bool HitTest(float x, float y);
  int GetHitIndex() const { return hit_; }
  void SelectAt(float x, float y);
  void ToggleSelectAt(float x, float y, bool windows);
  void DeselectAll();
  bool AnySelected() const;
  void DeleteSelected();
  // Mirrors as seen on the screen: the toolbar's buttons.
  void FlipSelected(bool horizontal, bool vertical);
  void SetFlipRightSelected(bool b);
  void SetFlipUpSelected(bool b);
  void SetKindSelected(std::int32_t kind);
  void SetHalfWidthSelected(float w);
  // Heights and raisings fit under the wall heights (cm) by wall index;
  // openings that cannot stay 25 cm high go.
  void SetHeightSelected(float h, const std::vector<float>& wallHeights);
  void SetRaisingSelected(float r, const std::vector<float>& wallHeights);

  // Whether the opening, as now placed on the wall, keeps off the wall's
  // ends and from every opening of this set.
  bool CanPlace(const uObjInWall& opening, const uWall2D& wall) const;
  bool NoOverlap(PlanPoint e1, PlanPoint e2) const;

  void RebindToWalls(const uSetWall2D& walls);
  void ReindexToSketch(const uSetObj& sketch);

  void Write(ByteWriter& out, const std::string& programFolder) const;
  bool Read(ByteReader& in, const std::string& programFolder);

 private:
  std::vector<std::unique_ptr<uObjInWall>> items_;
  int hit_ = -1;
};

}  // namespace ryn::roomsmith
