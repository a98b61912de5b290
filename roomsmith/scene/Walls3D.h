// The walls of a 3D room: vertical bands over the closed outlines of the
// wall set, with doors and windows cut out. Around each opening a wall side
// splits into full-height pieces and, under and over the opening, a sill
// and a head piece. Outlines and cut points live in growable arrays: a long
// wall run with many openings only costs memory.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "decoration/ObjInWall.h"
#include "decoration/Rooms.h"
#include "decoration/TextureCache.h"
#include "decoration/Walls2D.h"
#include "model/Helpers.h"

namespace ryn::roomsmith {

// Marks in outlines: a gap left by an opening, and an entry a chain drops.
inline constexpr std::int32_t kOutlineGap = -2;
inline constexpr std::int32_t kChainSkip = -3;

// Pieces taller than this (100 cm) are split so per-vertex lighting shows
// the fall-off of the lamps.
inline constexpr float kMaxWallSegment = 52.322296f;

class uWall3D {
 public:
  // chain: point indices, closed (first repeated), optionally ended by -1.
  // runningU is the texture coordinate along the wall run; it moves on by
  // the length of the piece's leading straight edges.
  uWall3D(const std::vector<std::int32_t>& chain, const std::vector<PlanPoint>& points, const std::string& texturePath,
          float textureScale, uTexLib* cache, const TexTint& tint, float& runningU, float bottomCm, float topCm);
  ~uWall3D();
  uWall3D(const uWall3D&) = delete;
  uWall3D& operator=(const uWall3D&) = delete;

  int GetVertexCount() const { return static_cast<int>(vertices_.size()); }
  const std::vector<Vec3>& GetVertices() const { return vertices_; }
  const std::vector<float>& GetU() const { return u_; }
  const std::vector<Vec3>& GetNormals() const { return normals_; }
  float GetTop() const { return top_; }
  float GetBottom() const { return vertices_.empty() ? 0.0f : vertices_.front().z; }
  float GetVBottom() const { return vBottom_; }
  float GetVTop() const { return vTop_; }
  uTexLibRow* GetTexture() const { return texture_; }

  // GL drawing at a wall-height level: the textured band with the top and
  // bottom caps in the wall colour, or the bare band for the shadow passes.
  void Draw(int level, const TexTint& wallColour) const;
  void DrawPlain(int level) const;

 private:
  uTexLib* cache_ = nullptr;
  uTexLibRow* texture_ = nullptr;
  std::string texturePath_;
  TexTint tint_;
  float vBottom_ = 0, vTop_ = 1, top_ = 0;
  std::vector<Vec3> vertices_;
  std::vector<float> u_;
  std::vector<Vec3> normals_;
};

// How much of a piece a wall-height level shows: levels 2 and 3 cut at 150
// and 50 cm with the texture's v cut in proportion.
struct WallBand {
  bool visible = true;
  float top = 0, vTop = 0;
};
WallBand LevelBand(const uWall3D& piece, int level);

// The walls a perimeter adds around the ground: its cycles of sketch point
// indices (not closed) with texture, tint and height.
struct PerimeterWalls {
  std::vector<std::vector<std::int32_t>> cycles;
  std::string texturePath;
  TexTint tint;
  float heightCm = 0;
};

// A piece of an outline cut by openings, with the opening it lies under and
// over (-1 for a full-height piece).
struct OutlinePiece {
  std::vector<std::int32_t> chain;  // closed
  int opening = -1;
};

// The outline of the directed wall side a to b: along its outline points
// and back along the centre line. Empty when the side has no record.
std::vector<std::int32_t> GatherOutline(const uSetWall2D& walls, std::int32_t a, std::int32_t b);
// Rotates a closed chain to start with the edge along alpha + 180 degrees
// that follows the last edge along alpha.
void RotateChainToAngle(std::vector<std::int32_t>& chain, const std::vector<PlanPoint>& points, float alpha);
// Cuts the host wall's openings (sorted along the wall) out of an outline.
// points grows by the cut points. Full pieces first, then opening pieces.
void CutOpenings(const std::vector<std::int32_t>& outline, float alpha, const std::vector<const uObjInWall*>& openings,
                 std::vector<PlanPoint>& points, std::vector<OutlinePiece>& full, std::vector<OutlinePiece>& openingPieces);

// The tops of the 2D walls at a level: per wall side a strip through its
// outline points at min(level cap, wall height); walls 0.1 or lower are left
// out. Level 1 caps at 300 cm.
struct WallTopStrip {
  float z = 0;
  std::vector<PlanPoint> points;
};
std::vector<WallTopStrip> WallTopStrips(const uSetWall2D& walls, int level);

class uSetWall3D {
 public:
  uSetWall3D() = default;
  uSetWall3D(const uSetWall3D&) = delete;
  uSetWall3D& operator=(const uSetWall3D&) = delete;

  // Builds the pieces once; a second call does nothing. Perimeters are only
  // walled for the ground (room 0).
  void Build(const uRoom2D& room, bool ground, const uSetWall2D& walls, const uSetObjInWall& openings,
             const std::vector<PerimeterWalls>& perimeters, uTexLib* cache);

  int GetCount() const { return static_cast<int>(pieces_.size()); }
  const uWall3D* GetWall(int i) const { return pieces_[static_cast<std::size_t>(i)].get(); }
  const std::vector<PlanPoint>& GetPoints() const { return points_; }
  // Which opening each piece lies under or over; -1 for full pieces.
  int GetPieceOpening(int i) const { return pieceOpening_[static_cast<std::size_t>(i)]; }

  void Draw(int level) const;
  void DrawPlain(int level) const;
  void DrawWallTops(int level) const;

 private:
  void BuildChain(const std::vector<std::int32_t>& chain, const std::string& texture, float scale, float bottomCm,
                  float topCm, const TexTint& tint);
  int HostWallOf(std::int32_t a, std::int32_t b) const;

  bool built_ = false;
  const uSetWall2D* walls_ = nullptr;
  const uSetObjInWall* openings_ = nullptr;
  uTexLib* cache_ = nullptr;
  std::vector<PlanPoint> points_;
  std::vector<std::unique_ptr<uWall3D>> pieces_;
  std::vector<int> pieceOpening_;
  std::vector<std::array<std::int32_t, 2>> wallEnds_;
  // The wall tops of each level, worked out on their first drawing (by
  // whichever thread draws first: pictures are drawn in parts at once).
  mutable std::array<std::optional<std::vector<WallTopStrip>>, 4> tops_;
  mutable std::array<std::once_flag, 4> topsOnce_;
};

}  // namespace ryn::roomsmith
