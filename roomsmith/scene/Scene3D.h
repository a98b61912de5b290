// The 3D scene of a decorated plan: a 3D room per decoration room with its
// floor tessellated into cells of about 50 cm and its wall pieces, the
// stairs, the model tables of the furniture and the openings, and per room
// everything the renderer draws and shadows with that room's own lights.
// Plain C++ apart from the drawing calls in Scene3DGl.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "decoration/Rooms.h"
#include "decoration/TextureCache.h"
#include "scene/Light3D.h"
#include "scene/Mesh3D.h"
#include "scene/ModelFiles.h"
#include "scene/Stairs3D.h"
#include "scene/Walls3D.h"

namespace ryn::roomsmith {

class uTextureMode;
class uSetObj;

// Floor cells are cut at whole multiples of this (about 50 cm).
inline constexpr float kFloorSliceStep = 26.0f;
// Cells of the ground grid per plan unit (one per 50 cm at most).
inline constexpr float kGroundCellsPerUnit = 0.038224623f;
inline constexpr float kFloorTextureDensity = 3.5f;

// A floor being built: vertices shared by exact position, convex faces of
// vertex indices.
struct FloorMesh {
  std::vector<PlanPoint> vertices;
  std::vector<uTexCoord> texCoords;
  std::vector<std::vector<std::int32_t>> faces;

  std::int32_t FindOrAddVertex(float x, float y);
  // Cuts a convex polygon at x = start, start + step, ... into strips and
  // every strip at y = 0, 26, ... into faces.
  void AddPiece(const std::vector<std::int32_t>& polygon);
};

// Cuts the polygon (floor vertex indices) along x (axis 0) or y (axis 1)
// from the line at start on, step by step; every finished part goes to out.
void SliceAlong(FloorMesh& floor, int axis, std::vector<std::int32_t> polygon, float start, float step,
                std::vector<std::vector<std::int32_t>>& out);

// The ground's grid between opposite corners with their texture coordinates.
void BuildGroundGrid(FloorMesh& floor, PlanPoint corner0, uTexCoord tex0, PlanPoint corner1, uTexCoord tex1);

// What the floor texture coordinates depend on.
struct FloorTextureLayout {
  int textureWidth = 0, textureHeight = 0;  // 0: no picture
  float scale = 1;
  int rotation = 0;  // quarter turns
  bool mirrorU = false, mirrorV = false;
  float offsetX = 0, offsetY = 0;
};
uTexCoord FloorTexCoord(const FloorTextureLayout& layout, float x, float y);

class uRoom3D {
 public:
  // The room's walls are built by the caller (they need the wall set).
  uRoom3D(const uRoom2D& room, bool ground, uTexLib* cache);
  ~uRoom3D();
  uRoom3D(const uRoom3D&) = delete;
  uRoom3D& operator=(const uRoom3D&) = delete;

  uSetWall3D& GetWalls() { return walls_; }
  const uSetWall3D& GetWalls() const { return walls_; }
  const FloorMesh& GetFloor() const { return floor_; }
  uTexLibRow* GetFloorTexture() const { return floorTexture_; }
  const TexTint& GetFloorTint() const { return tint_; }

  void DrawFloor() const;
  void DrawFloorPlain() const;

 private:
  uSetWall3D walls_;
  FloorMesh floor_;
  uTexLib* cache_;
  uTexLibRow* floorTexture_ = nullptr;
  TexTint tint_;
};

// Everything the renderer draws for one room.
struct RoomContents {
  std::vector<const std::vector<uMesh3D*>*> furnitureMeshes;
  std::vector<const std::vector<uTexLibRow*>*> furnitureTextures;
  std::vector<std::unique_ptr<ULight3D>> lights;
  std::array<std::vector<std::unique_ptr<uMesh3D>>, 3> wallPrisms;  // levels 1, 2, 3
  std::vector<std::unique_ptr<uMesh3D>> stairs;
  std::vector<uTexLibRow*> stairTextures;
  std::array<std::vector<std::unique_ptr<uMesh3D>>, 3> frames;  // levels 1, 2, 3
  std::vector<uTexLibRow*> frameTextures;                       // per frame, none allowed
};

// What the build reads besides the decoration model.
struct SceneSettings {
  float wallHeightCm = 220;
  std::string programFolder;  // with its trailing '/'
  ModelNotice modelNotice;    // missing model files; none: quiet
};

class uScene3D {
 public:
  // cache: the view's texture cache for floors, walls, stairs and frames.
  uScene3D(uTextureMode& model, const uSetObj& sketch, const SceneSettings& settings, uTexLib* cache);
  ~uScene3D();
  uScene3D(const uScene3D&) = delete;
  uScene3D& operator=(const uScene3D&) = delete;

  float GetPlanWidth() const { return planWidth_; }
  float GetPlanHeight() const { return planHeight_; }
  int GetRoomCount() const { return static_cast<int>(rooms_.size()); }
  const uRoom3D& GetRoom(int i) const { return *rooms_[static_cast<std::size_t>(i)]; }
  const RoomContents& GetContents(int i) const { return contents_[static_cast<std::size_t>(i)]; }
  RoomContents& GetContents(int i) { return contents_[static_cast<std::size_t>(i)]; }
  const uFur3DTable& GetFurnitureTable() const { return *furniture_; }
  const uFur3DTable& GetOpeningTable() const { return *openings_; }
  uFur3DTable& GetFurnitureTable() { return *furniture_; }
  uFur3DTable& GetOpeningTable() { return *openings_; }
  int GetLampCount() const;
  // The GL names of every texture the scene's drawing binds, ascending.
  std::vector<unsigned> TextureNames() const;
  // Grows the box by every wall piece vertex of every room.
  void GetWallBounds(float& minX, float& maxX, float& minY, float& maxY) const;

 private:
  void BuildRoomLists(uTextureMode& model, const uSetObj& sketch);
  void BuildOpeningFrames(uTextureMode& model, const uSetObj& sketch);
  void AddFrames(int room, const uObjInWall& opening, int side, const std::string& texturePath);

  SceneSettings settings_;
  uTexLib* cache_;
  float planWidth_ = 0, planHeight_ = 0;
  std::vector<std::unique_ptr<uRoom3D>> rooms_;
  std::unique_ptr<uSetStair3D> stairs_;
  std::unique_ptr<uFur3DTable> furniture_;
  std::unique_ptr<uFur3DTable> openings_;
  std::vector<RoomContents> contents_;
};

// The texture named by an opening model's description ("<model>.txt": a size
// line, then the texture's name under data/3D/textures); empty when none.
std::string OpeningModelTexture(const std::string& programFolder, const std::string& modelPath);

}  // namespace ryn::roomsmith
