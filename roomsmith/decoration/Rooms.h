// Rooms of the decoration model: each closed outline of the sketch with its
// floor, walls and what the user set on them. Room 0 of a set is the ground
// outside the rooms, a rectangle over the whole canvas.
//
// Plan coordinates: a sketch point (x, y) on a canvas of height H at
// drawing scale s lies at (x s, (H - y) s).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "decoration/TextureCache.h"
#include "model/ByteStream.h"
#include "model/Helpers.h"
#include "model/Sketch.h"

namespace ryn::roomsmith {

class uSetWall2D;
class uPerimeter2D;
// The building outlines rooms link to by index.
using OutlineList = std::vector<std::unique_ptr<uPerimeter2D>>;

struct PlanPoint {
  float x = 0, y = 0;
};

// Texture repeats per floor texture pixel scale.
inline constexpr float kTextureRepeat = 3.5f;
// A corner counts as convex below pi plus half a thousandth of a degree.
inline constexpr double kConvexLimit = 3.1416013802360534;

// Splits a simple polygon into convex pieces (vertex indices). The outline
// is expected clockwise in plan coordinates (y up), as rooms come from the
// sketch; a counter-clockwise one is taken in reverse. Always ends: where no
// cut can be found, the rest is left as one piece.
std::vector<std::vector<std::int32_t>> DecomposeConvex(const std::vector<PlanPoint>& polygon);

class uRoom2D {
 public:
  uRoom2D() = default;
  // A room from a room cycle of the sketch; degenerate cycles (spurs) it
  // adopts as further boundary loops leave the list.
  uRoom2D(const uSetObj& sketch, const RoomCycle& cycle, RoomCycleList& degenerate, float canvasHeight, float scale,
          float wallHeightCm);
  // The ground: a rectangle over the canvas.
  uRoom2D(float canvasWidth, float canvasHeight, float scale);
  ~uRoom2D();
  uRoom2D(const uRoom2D&) = delete;
  uRoom2D& operator=(const uRoom2D&) = delete;

  void SetTextureCache(uTexLib* cache) { cache_ = cache; }
  // Empty paths leave the room without that texture.
  void SetFloorTexture(const std::string& path);
  void SetWallTexture(const std::string& path);
  std::string GetFloorTexturePath() const;
  std::string GetWallTexturePath() const;
  uTexLibRow* GetFloorTexture() const { return floorTexture_; }
  uTexLibRow* GetWallTexture() const { return wallTexture_; }

  void ComputeTexCoords();
  void OffsetFloorTexture(float dx, float dy) { offsetX_ += dx; offsetY_ += dy; }
  void RotateFloorTexture() { rotation_ = (rotation_ + 1) % 4; }
  void ToggleMirrorU() { mirrorU_ = !mirrorU_; }
  void ToggleMirrorV() { mirrorV_ = !mirrorV_; }
  void SetFloorTextureScale(float f) { floorScale_ = f; }
  void SetWallTextureScale(float f) { wallScale_ = f; }
  float GetFloorTextureScale() const { return floorScale_; }
  float GetWallTextureScale() const { return wallScale_; }
  int GetFloorTextureRotation() const { return rotation_; }
  float GetFloorTextureOffsetX() const { return offsetX_; }
  float GetFloorTextureOffsetY() const { return offsetY_; }
  bool GetFloorTextureMirrorX() const { return mirrorU_; }
  bool GetFloorTextureMirrorY() const { return mirrorV_; }
  void SetFloorTint(const TexTint& t) { floorTint_ = t; }
  void SetWallTint(const TexTint& t) { wallTint_ = t; }
  const TexTint& GetFloorTint() const { return floorTint_; }
  const TexTint& GetWallTint() const { return wallTint_; }
  void SetWallHeight(float cm) { wallHeight_ = cm; }
  float GetWallHeight() const { return wallHeight_; }
  void SetHideWalls(bool h) { hideWalls_ = h; }
  bool GetHideWalls() const { return hideWalls_; }
  float GetEffectiveWallHeight() const { return hideWalls_ ? 0.0f : wallHeight_; }
  void SetSelected(bool s) { selected_ = s; }
  bool IsSelected() const { return selected_; }

  const std::vector<PlanPoint>& GetVertices() const { return vertices_; }
  const std::vector<PlanPoint>& GetTexCoords() const { return texCoords_; }
  const std::vector<std::vector<std::int32_t>>& GetPieces() const { return pieces_; }
  int GetPieceCount() const { return static_cast<int>(pieces_.size()); }
  bool HasWallIds() const { return hasWallIds_; }
  const std::vector<std::uint32_t>& GetWallIds() const { return wallIds_; }
  // Closed point-index cycles (first point repeated): the outline first.
  const std::vector<std::vector<std::int32_t>>& GetBoundaryLoops() const { return loops_; }
  const std::vector<std::vector<std::int32_t>>& GetWallChains() const { return chains_; }
  // Building outlines along the room, by their index in the outline list.
  const std::vector<std::int32_t>& GetPerimeterLinks() const { return links_; }
  void AddPerimeterLink(std::int32_t outline) { links_.push_back(outline); }
  void ClearPerimeterLinks() { links_.clear(); }

  // True when every wall id of this room is one of the old room's (both
  // grounds match each other).
  bool Matches(const uRoom2D& old) const;
  void CopyAppearance(const uRoom2D& old);
  // Odd number of outline sides crossing the segment to (-200, -200).
  bool ContainsPoint(float x, float y) const;
  // No shared vertex and the first vertex inside the other room.
  bool IsInside(const uRoom2D& other) const;
  // Flags the loop sides that belong to one of the walks and rebuilds the
  // wall chains from the flagged runs.
  void SetWallChains(const std::vector<std::vector<std::int32_t>>& walks);
  // When the walls show, every wall of the set with one of this room's ids casts a shadow.
  void MarkShadowWalls(uSetWall2D& walls) const;

  // GL drawing into the current context: the floor pieces with the floor
  // texture in the floor tint; the wall chains as centre lines or as wall
  // halves (modes as uSetWall2D draws them), the halves with the outside
  // halves of the building outlines along the room.
  void DrawFloor() const;
  void DrawWallLines(const uSetWall2D& walls, int mode) const;
  void DrawWalls(const uSetWall2D& walls, int mode, const OutlineList* outlines = nullptr) const;

  // The room record; paths are stored relative to the program folder.
  void Save(ByteWriter& out, const std::string& programFolder) const;
  bool Load(ByteReader& in, const std::string& programFolder);

 private:
  void BuildBoundaryLoops(const uSetObj& sketch, const RoomCycle& cycle, RoomCycleList& degenerate, float canvasHeight,
                          float scale);
  void SetTexture(uTexLibRow*& row, const std::string& path);

  float wallScale_ = 1.0f, floorScale_ = 0.7f;
  int rotation_ = 0;
  bool mirrorU_ = false, mirrorV_ = false;
  float offsetX_ = 0, offsetY_ = 0;
  float wallHeight_ = 0;
  uTexLibRow* floorTexture_ = nullptr;
  uTexLibRow* wallTexture_ = nullptr;
  bool hideWalls_ = false;
  bool hasWallIds_ = false;
  std::vector<std::uint32_t> wallIds_;
  std::vector<std::vector<std::int32_t>> loops_;
  std::vector<std::vector<std::uint8_t>> loopFlags_;
  std::vector<std::vector<std::int32_t>> chains_;
  std::vector<std::int32_t> links_;
  uTexLib* cache_ = nullptr;
  bool selected_ = false;
  TexTint floorTint_, wallTint_;
  std::vector<PlanPoint> vertices_;
  std::vector<PlanPoint> texCoords_;
  std::vector<std::vector<std::int32_t>> pieces_;
};

class uSetRoom2D {
 public:
  uSetRoom2D() = default;
  // Room i + 1 from room cycle i, room 0 the ground.
  uSetRoom2D(const uSetObj& sketch, const RoomCycleList& rooms, RoomCycleList& degenerate, int canvasWidth,
             int canvasHeight, float scale, float wallHeightCm);

  void SetTextureCache(uTexLib* cache);
  // Parquet floors and concrete walls everywhere, grass on the ground.
  void ApplyDefaultTextures(const std::string& programFolder);

  int GetCount() const { return static_cast<int>(rooms_.size()); }
  uRoom2D* GetRoom(int i) const { return rooms_[static_cast<std::size_t>(i)].get(); }
  // The last room holding the point, made the selected index; -1 when none.
  int FindRoomAt(float x, float y);
  int GetSelectedIndex() const { return selectedIndex_; }
  // The room at the point (the ground when none) alone selected.
  void SelectOnly(float x, float y);
  // The room at the point changes its selection, but the last selected
  // room stays selected.
  void ToggleAt(float x, float y);
  void DeselectAll();
  bool AnySelected() const;
  // The first selected room; null when none.
  uRoom2D* GetSelectedRoom() const;
  float GetSelectedWallHeight() const;
  void SetSelectedWallHeight(float cm);

  // Operations on every selected room.
  void SetFloorTextureSelected(const std::string& path);
  void SetWallTextureSelected(const std::string& path);
  // The floor texture scale times the factor, kept within 0.35..1.4.
  void ScaleFloorTextureSelected(float factor);
  void OffsetFloorTextureSelected(float dx, float dy);
  void RotateFloorTextureSelected();
  void ToggleMirrorUSelected();
  void ToggleMirrorVSelected();
  void SetWallTextureScaleSelected(float scale);
  void SetFloorTintSelected(const TexTint& tint);
  void SetWallTintSelected(const TexTint& tint);
  void SetHideWallsSelected(bool hide);

  // Every floor, ground first; 2D texturing stays on.
  void DrawFloors() const;
  // pass 0: walls of rooms showing them, then centre lines of rooms hiding
  // them; pass 1: the selected rooms in orange.
  void DrawRoomWalls(const uSetWall2D& walls, int pass, const OutlineList* outlines = nullptr) const;

  void Save(ByteWriter& out, const std::string& programFolder) const;
  bool Load(ByteReader& in, const std::string& programFolder);

 private:
  float canvasWidth_ = 0, canvasHeight_ = 0;
  uTexLib* cache_ = nullptr;
  int selectedIndex_ = -1;
  template <typename F>
  void ForSelected(F f) {
    for (auto& r : rooms_)
      if (r->IsSelected()) f(*r);
  }

  std::vector<std::unique_ptr<uRoom2D>> rooms_;
};

// The wall texture scale as the texture panel offers it: 0.25 to 2 in
// steps of 0.25; anything outside goes back to 1.
float CorrectWallTextureScale(float scale);

}  // namespace ryn::roomsmith
