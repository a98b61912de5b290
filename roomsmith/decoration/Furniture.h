// Furniture of the decoration plan: library pictures laid flat on the plan,
// placed, moved, turned and mirrored by the user. While an item is carried
// the set keeps it clear of other items (pushing it off what it overlaps)
// and of walls (turning it parallel to a wall it touches and setting it
// 10 cm off). An item owns copies of its library entry's lamps and keeps
// them where they stand in the picture.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "decoration/FurniLibRow.h"
#include "decoration/Light2D.h"
#include "decoration/Rooms.h"
#include "model/ByteStream.h"

namespace ryn::roomsmith {

class uSetWall2D;

// Plan units of half size per 64 pixels of opaque picture: 50 cm per 64
// pixels of full size.
inline constexpr double kFurnitureHalfSizePer64Pixels = 13.080574452003024;
// One picture pixel in plan units, for lamp positions.
inline constexpr float kFurniturePlanUnitsPerPixel = 0.40876794f;
// A picture pixel is part of the item's box above this alpha, and hit by
// the pointer above the second.
inline constexpr int kFurnitureBoxAlpha = 180;
inline constexpr int kFurnitureHitAlpha = 209;
// Carried items keep this far from a wall they are snapped to (10 cm).
inline constexpr float kFurnitureWallClearance = 5.2322297f;

// Opaque pixels of the silhouette: first column and row, last ones plus one.
struct PictureBox {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

class uFurniture {
 public:
  uFurniture();
  ~uFurniture();
  uFurniture(const uFurniture&) = delete;
  uFurniture& operator=(const uFurniture&) = delete;

  // Takes the entry (the old one goes with its lamp templates and the
  // item's lamps), copies its lamp templates and fits the item to the
  // picture.
  void SetLibraryRow(std::unique_ptr<uFurniLibRow> row);
  uFurniLibRow* GetLibraryRow() const { return row_.get(); }
  // "category/sub-category/item", the name of the 3D model; empty without
  // an entry.
  std::string GetLibraryFolder() const;

  void SetPosition(float x, float y);
  float GetX() const { return x_; }
  float GetY() const { return y_; }
  void Rotate(float delta);
  // Quarter turns times 90 plus the fine angle, degrees.
  float GetAngle() const { return static_cast<float>(quarterTurns_) * 90.0f + fineAngle_; }
  float GetFineAngle() const { return fineAngle_; }
  std::int32_t GetQuarterTurns() const { return quarterTurns_; }
  // Turns the item to the given angle (degrees) through its fine angle.
  void TurnTo(float degrees) { Rotate(degrees - GetAngle()); }
  void MirrorX();
  void MirrorY();
  bool IsMirroredX() const { return mirroredX_; }
  bool IsMirroredY() const { return mirroredY_; }
  // Upright and unmirrored again, as a newly chosen entry shows.
  void ResetOrientation();
  // The turn and mirrors another item had (quarter turns taken modulo 4).
  void SetOrientation(std::int32_t quarterTurns, float fineAngle, bool mirroredX, bool mirroredY);
  bool IsSelected() const { return selected_; }
  void SetSelected(bool s) { selected_ = s; }

  void FitToPicture();
  void UpdateCorners();
  void UpdateLamps();

  float GetHalfWidth() const { return halfWidth_; }
  float GetHalfHeight() const { return halfHeight_; }
  const PictureBox& GetPictureBox() const { return box_; }
  // L0..L3 about the centre, C0..C3 on the plan, and the texture
  // coordinates of the four corners in that order.
  const std::array<PlanPoint, 4>& GetLocalCorners() const { return local_; }
  const std::array<PlanPoint, 4>& GetCorners() const { return corners_; }
  const std::array<PlanPoint, 4>& GetTexCoords() const { return tex_; }
  const std::vector<std::unique_ptr<ULight2D>>& GetLamps() const { return lamps_; }

  // Over an opaque pixel of the picture as shown (mirrors included).
  bool ContainsPoint(float x, float y) const;
  // Within the item's unturned box, bounds included.
  bool BoxContains(PlanPoint p) const;

  // GL drawing in plan coordinates, into the current context.
  void Draw2D() const;
  void DrawShadow(float dx, float dy, float z, int alpha) const;
  void DrawCornerBox() const;

  // The furniture record; the folder relative to the program folder and
  // lamps by their index in the lamp list.
  void Write(ByteWriter& out, const std::string& programFolder) const;
  // Reads the library entry again from the program folder plus the stored
  // folder and takes the stored lamps from the pool, one owner each. False
  // for a record that ends early or stores impossible lengths. An entry
  // folder outside the program folder is not read: the item is left out.
  bool Read(ByteReader& in, const std::string& programFolder, uTexLib& cache, LampPool& lamps);

 private:
  std::array<PlanPoint, 4> tex_;
  PictureBox box_;
  std::unique_ptr<uFurniLibRow> row_;
  std::vector<std::unique_ptr<ULight2D>> lamps_;
  std::array<PlanPoint, 4> corners_;
  std::array<PlanPoint, 4> local_;
  float halfWidth_ = 0, halfHeight_ = 0;
  std::int32_t quarterTurns_ = 0;
  float fineAngle_ = 0;
  float x_ = 0, y_ = 0;
  bool selected_ = false;
  bool mirroredX_ = false, mirroredY_ = false;

  void SetHalfSizes(float hw, float hh);
};

// Where a carried item was picked up: plan position and whole angle.
struct FurnitureOrigin {
  float x = 0, y = 0, angle = 0;
};

class uSetFurniture {
 public:
  uSetFurniture() = default;
  ~uSetFurniture();
  uSetFurniture(const uSetFurniture&) = delete;
  uSetFurniture& operator=(const uSetFurniture&) = delete;

  void SetTextureCache(uTexLib* cache) { cache_ = cache; }
  uTexLib* GetTextureCache() const { return cache_; }
  // The preferences' shadow strength and length.
  void SetShadowParameters(float strength, float length) { shadowStrength_ = strength; shadowLength_ = length; }

  int GetCount() const { return static_cast<int>(items_.size()); }
  uFurniture* GetItem(int i) const { return items_[static_cast<std::size_t>(i)].get(); }
  uFurniture& Add(std::unique_ptr<uFurniture> item);
  // Lifts an item out of the set (picked up by the pointer).
  std::unique_ptr<uFurniture> Take(int i);
  int IndexOf(const uFurniture* item) const;

  bool HitTest(float x, float y);
  int GetHitIndex() const { return hit_; }
  bool SelectAt(float x, float y);
  bool ToggleSelectAt(float x, float y);
  void DeselectAll();
  bool AnySelected() const;
  void MirrorSelectedX();
  void MirrorSelectedY();
  void RotateSelected(float delta);
  void DeleteSelected();
  // A new entry for every selected item, upright and unmirrored; the
  // factory makes one entry per item.
  template <typename MakeRow>
  void SetLibraryRowSelected(MakeRow make) {
    for (auto& item : items_)
      if (item->IsSelected()) {
        item->SetLibraryRow(make());
        item->ResetOrientation();
      }
  }
  // The arrow keys: every selected item moves; when one of them cannot be
  // freed where it lands, every selected item moved so far goes back.
  void NudgeSelected(float dx, float dy);

  // Keeps the item (not in the set, or in it) clear of the other items and,
  // when walls are given, of the walls: true with the push to apply (0, 0
  // when nothing is in the way), false when no free push was found.
  bool ResolvePlacement(uFurniture& item, const uSetWall2D* walls, float& dx, float& dy, bool snapToCorners) const;
  bool IsPlacementFree(const uFurniture& item, const uFurniture* other, const uSetWall2D* walls, int exceptWall,
                       float dx, float dy) const;

  // A carried item at (x, y), the pointer plus the grab offset: pushed
  // clear when it can be; otherwise back at its angle of pick-up and, unless
  // it is new from the library or the clipboard, at its place of pick-up.
  // True when it stands where it was pushed.
  bool PlaceCarried(uFurniture& item, const uSetWall2D* walls, float x, float y, const FurnitureOrigin& origin,
                    bool isNew) const;

  // Grows the box by every item's position plus and minus twice its larger
  // half size; never shrinks it. False when the set is empty.
  bool GetBounds(float& minX, float& maxX, float& minY, float& maxY) const;
  // The canvas was shifted by (dx, dy) canvas units or changed height.
  void OffsetAll(float dx, float dy, float scale, float oldCanvasHeight, float newCanvasHeight);
  // The drawing scale was multiplied by `factor`: every item keeps its place
  // in its room, which has grown or shrunk about the plan's origin.
  void ScaleAll(float factor);

  // Shadows, then the pictures in list order.
  void Draw2D() const;
  void DrawShadows() const;
  // Every item's footprint in red, as while an item is carried.
  void DrawCornerBoxes() const;

  void Write(ByteWriter& out, const std::string& programFolder) const;
  // Refused as a whole (false, the set unchanged) on a broken record.
  bool Read(ByteReader& in, const std::string& programFolder, LampPool& lamps);

 private:
  bool WallSnap(uFurniture& item, const uSetWall2D& walls, float& best, float& dx, float& dy) const;

  std::vector<std::unique_ptr<uFurniture>> items_;
  int hit_ = -1;
  uTexLib* cache_ = nullptr;
  float shadowStrength_ = 1.67f, shadowLength_ = 1.0f;
};

// The alpha of each of the twelve furniture shadow layers at the given
// strength, each reaching farther and lying deeper.
std::array<int, 12> FurnitureShadowAlphas(float strength);
// The plan offset of shadow layer i at the given shadow length.
PlanPoint FurnitureShadowOffset(int layer, float length);

}  // namespace ryn::roomsmith
