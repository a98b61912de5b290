// Outer perimeters: the outline of a connected group of walls seen from
// outside, as closed cycles of sketch points with the walls along them, an
// outer wall texture, a tint and a wall height. Outlines around rooms are
// the buildings' outer walls; outlines around no room are free-standing
// wall groups. Both are matched with the previous build's perimeters by
// their sketch wall ids, so what the user chose survives sketch edits that
// keep the walls.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "decoration/Rooms.h"
#include "decoration/TextureCache.h"
#include "model/ByteStream.h"
#include "model/Sketch.h"

namespace ryn::roomsmith {

class uSetWall2D;

// The id slot of a cycle edge that has no sketch wall: no real id takes it
// and it is not an end mark.
inline constexpr std::int32_t kNoWallId = -2;
// Pointer distance that hits a perimeter's wall, plan units.
inline constexpr float kPerimeterHitDistance = 10.0f;
inline constexpr const char* kDefaultOuterTexture = "data/Walls/Textures/Outer/Brick Wall01.jpg";

class uPerimeter2D {
 public:
  explicit uPerimeter2D(float wallHeightCm = 220);
  // One cycle of sketch point indices (a closed walk may repeat its first
  // point at the end), its wall indices and ids, and its length. A walk that
  // did not go round (closed false) has no wall on its closing edge.
  uPerimeter2D(const std::vector<std::int32_t>& cycle, std::uint8_t flag, const uSetObj& sketch, uTexLib* cache,
               float wallHeightCm, bool closed = true);
  ~uPerimeter2D();
  uPerimeter2D(const uPerimeter2D&) = delete;
  uPerimeter2D& operator=(const uPerimeter2D&) = delete;

  void SetTextureCache(uTexLib* cache) { cache_ = cache; }
  void AddCycle(const std::vector<std::int32_t>& cycle);
  // The sketch wall of every edge, the closing one included (-1 where the
  // sketch has none, and on the closing edge of a walk that is not closed).
  void AddWallIndices(const std::vector<std::int32_t>& cycle, const uSetObj& sketch, bool closed = true);
  // The sketch wall id of every edge but the closing one.
  void AddWallIds(const uSetObj& sketch, const std::vector<std::int32_t>& cycle);
  void ComputeLength(const uSetObj& sketch);

  int GetCycleCount() const { return static_cast<int>(cycles_.size()); }
  const std::vector<std::int32_t>& GetCycle(int i) const { return cycles_[static_cast<std::size_t>(i)]; }
  int GetWallIndexCount() const { return static_cast<int>(wallIndices_.size()); }
  const std::vector<std::int32_t>& GetWallIndices(int i) const { return wallIndices_[static_cast<std::size_t>(i)]; }
  // The points of cycle i along the sides the perimeter walls, in order:
  // back to its first point when a wall closes the cycle.
  std::vector<std::int32_t> GetChain(int i) const;
  const std::vector<std::vector<std::int32_t>>& GetWallIds() const { return wallIds_; }

  // An empty path leaves the perimeter without texture.
  void SetTexture(const std::string& path);
  std::string GetTexturePath() const;
  uTexLibRow* GetTexture() const { return texture_; }
  void SetHeight(float cm) { height_ = cm; }
  float GetHeight() const { return height_; }
  void SetColor(const TexTint& c) { tint_ = c; }
  const TexTint& GetColor() const { return tint_; }
  bool IsSelected() const { return selected_; }
  void SetSelected(bool s) { selected_ = s; }
  std::uint8_t GetFlag() const { return flag_; }
  float GetLength() const { return length_; }

  // Every cycle as wall halves in the given mode (the wall set's colours).
  void DrawWalls(int mode, const uSetWall2D& walls) const;
  bool HitTest(float x, float y, const uSetWall2D& walls) const;
  // Every id array of this perimeter lies within one of the other's.
  bool SameWalls(const uPerimeter2D& other) const;
  // Flag, wall height, outer texture (by path) and tint.
  void CopyAppearance(const uPerimeter2D& other);

  void Write(ByteWriter& out, const std::string& programFolder) const;
  // Refuses (false) a record that ends early or stores impossible lengths
  // or counts; a texture path leaving the program folder is dropped.
  bool Read(ByteReader& in, const std::string& programFolder);

 private:
  uTexLibRow* texture_ = nullptr;
  bool selected_ = false;
  std::uint8_t flag_ = 0;
  float height_;
  std::vector<std::vector<std::int32_t>> wallIds_;
  TexTint tint_;
  float length_ = 0;
  uTexLib* cache_ = nullptr;
  std::vector<std::vector<std::int32_t>> cycles_;
  std::vector<std::vector<std::int32_t>> wallIndices_;
};

using PerimeterList = OutlineList;

// A walk of sketch points that ends at its first point again.
inline bool WalkGoesRound(const std::vector<std::int32_t>& walk) { return walk.size() > 1 && walk.front() == walk.back(); }

// The longest old perimeter sharing with the given one a pair of
// consecutive wall ids in the same order; -1 when none does.
int BestMatch(const uPerimeter2D& perimeter, const PerimeterList& old);

class uSetPerimeter2D {
 public:
  uSetPerimeter2D() = default;
  // One perimeter per walk, in order; a walk that ends where it started is
  // a closed cycle.
  uSetPerimeter2D(const std::vector<std::vector<std::int32_t>>& walks, const uSetObj& sketch, uTexLib* cache,
                  float wallHeightCm);

  void SetTextureCache(uTexLib* cache) { cache_ = cache; }
  int GetCount() const { return static_cast<int>(items_.size()); }
  uPerimeter2D* GetItem(int i) const { return items_[static_cast<std::size_t>(i)].get(); }
  void Add(std::unique_ptr<uPerimeter2D> p) { items_.push_back(std::move(p)); }
  const PerimeterList& GetItems() const { return items_; }

  // Normal pass: every perimeter in mode 1, the unselected ones in mode 2;
  // selection pass: the selected ones in mode 3.
  void DrawWalls(const uSetWall2D& walls, bool selectionPass) const;
  bool HitTest(float x, float y, const uSetWall2D& walls);
  int GetHitIndex() const { return hit_; }
  // The hit perimeter alone selected (not toggled); true when one was hit.
  bool SelectAt(float x, float y, const uSetWall2D& walls);
  void DeselectAll();
  // The first selected perimeter's texture path, empty when none.
  std::string GetSelectedTexture() const;
  void SetDefaultTexture(const std::string& programFolder);
  // Each perimeter takes the appearance of the first old one with the same
  // walls.
  void TakeAppearance(const PerimeterList& old);

  void Write(ByteWriter& out, const std::string& programFolder) const;
  bool Read(ByteReader& in, const std::string& programFolder);

 private:
  uTexLib* cache_ = nullptr;
  int hit_ = -1;
  PerimeterList items_;
};

// The list of building outlines (perimeters around rooms) has the same
// record as the set.
void WritePerimeterList(ByteWriter& out, const PerimeterList& list, const std::string& programFolder);
bool ReadPerimeterList(ByteReader& in, PerimeterList& list, uTexLib* cache, const std::string& programFolder);

}  // namespace ryn::roomsmith
