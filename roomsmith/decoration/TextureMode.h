// The decoration mode's model side: the owner of the decoration model. Each
// activation rebuilds rooms and walls from the sketch, carries what the user
// set on the old rooms over to the new rooms that keep their walls, and
// works out wall heights, wall chains and the walks along the buildings'
// outsides. The window side (events, drawing, panels) sits on top of this.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "decoration/Furniture.h"
#include "decoration/ObjInWall.h"
#include "decoration/Perimeters.h"
#include "decoration/Rooms.h"
#include "decoration/Stairs2D.h"
#include "decoration/TextureCache.h"
#include "decoration/WallDetector.h"
#include "decoration/Walls2D.h"
#include "model/DocumentValues.h"
#include "model/Sketch.h"

namespace ryn::roomsmith {

// What the rebuild needs of the sketch canvas and the preferences.
struct DecorationSettings {
  float canvasWidth = 0, canvasHeight = 0;  // sketch canvas, canvas units
  float drawingScale = 1;
  float wallHeightCm = 220;
  TexTint wallColour{1, 1, 1};
  std::string programFolder;  // with its trailing '/'
};

// An outer walk along rooms: where a building outline goes.
struct OutlineWalk {
  Walk walk;
  std::vector<std::int32_t> rooms;  // rooms along its other side
  float height = -1;                // the tallest of those rooms' walls
};

enum SelectionKind : int {
  kSelectNothing = 0,
  kSelectFurniture = 1,
  kSelectRooms = 2,
  kSelectWindows = 3,
  kSelectDoors = 4,
  kSelectStairs = 5,
  kSelectPerimeters = 6,
  kSelectLights = 7,
  kSelectTwoPointWindow = 8,
};

class uTextureMode {
 public:
  uTextureMode();
  ~uTextureMode();
  uTextureMode(const uTextureMode&) = delete;
  uTextureMode& operator=(const uTextureMode&) = delete;

  // Enters the mode: rebuilds from the sketch, renews every GL texture
  // (the context may be new) and leaves illumination mode.
  void Activate(const uSetObj& sketch, const DecorationSettings& settings);
  void Deactivate() { active_ = false; }
  bool IsActive() const { return active_; }

  void BuildFromSketch(const uSetObj& sketch, const DecorationSettings& settings);
  // Also rebuilds the perimeters, carrying over what the user set on those
  // whose walls stayed.
  void RebuildWalls(const uSetObj& sketch, const DecorationSettings& settings);
  // Shadow flags from the rooms that show their walls, then the room groups.
  void RefreshRoomState();
  // A new or loading document: every set empty, every texture gone.
  void Clear();

  // The decoration block of the document, with the module's lamp and group
  // lists as they stand. Openings whose wall has left the sketch are not
  // written; the model itself keeps them (the change test writes too).
  void Save(ByteWriter& out, const DecorationBlock& values, const uSetObj& sketch,
            const std::string& programFolder) const;
  // Reads the block into this model, emptied first, and the module's lamp
  // and group lists; every count, index, kind, number and path is checked
  // against the bytes left, the sketch read before and the data folder.
  // False on the first fault: the model is then incomplete and must be
  // thrown away (a DecorationContent read from a file does so).
  bool Load(ByteReader& in, DecorationBlock& values, const uSetObj& sketch, const std::string& programFolder);
  // Whether the building outlines have been worked out (decoration mode
  // was entered, or a document stored them).
  bool HasBuildingOutlines() const { return outlinesExist_; }

  int GetSelectionKind() const { return selectionKind_; }
  void SetSelectionKind(int kind) { selectionKind_ = kind; }
  void ResetSelection();
  void SetIlluminationMode(bool on);
  bool IsIlluminationMode() const { return selectionKind_ == kSelectLights; }

  uSetRoom2D* GetRooms() const { return rooms_.get(); }
  uSetWall2D* GetWalls() const { return walls_.get(); }
  URoom2DNavigation* GetRoomGraph() const { return graph_.get(); }
  uTexLib& GetRoomTextures() { return roomTextures_; }
  uTexLib& GetFurnitureTextures() { return furnitureTextures_; }
  const std::vector<OutlineWalk>& GetOutlineWalks() const { return outlineWalks_; }
  // Walks along walls that bound no room (free-standing walls).
  const std::vector<Walk>& GetFreeWalks() const { return freeWalks_; }
  uSetStair2D* GetStairs() const { return stairs_.get(); }
  uSetObjInWall* GetOpenings() const { return openings_.get(); }
  uSetFurniture* GetFurniture() const { return furniture_.get(); }
  // Free-standing wall groups, and the outlines of the buildings.
  uSetPerimeter2D* GetPerimeters() const { return perimeters_.get(); }
  const PerimeterList& GetBuildingOutlines() const { return outlines_; }
  // The first building outline along the room; null when none is.
  uPerimeter2D* FirstOutlineOf(const uRoom2D& room) const;
  // The outer texture and tint of every outline along a selected room.
  void SetOutlineTextureOfSelectedRooms(const std::string& path);
  void SetOutlineTintOfSelectedRooms(const TexTint& tint);
  // The preferences' shadow strength and length, for walls and furniture.
  void SetShadowParameters(float strength, float length);

  // The box of what the plan holds besides the sketch, in plan units:
  // furniture with its margin, stairs, lamp groups and their bulbs. False,
  // with the box untouched, when there is none of them.
  bool GetContentBounds(float& minX, float& maxX, float& minY, float& maxY) const;
  // The corners of that box, none when it is empty.
  std::vector<PointF> ContentCorners() const;
  // The sketch canvas was shifted by (dx, dy) canvas units or changed
  // height: furniture, stairs and lamp groups keep their sketch places.
  void OffsetAll(float dx, float dy, float scale, float oldCanvasHeight, float newCanvasHeight);
  // The drawing scale was multiplied by `factor`, so every room grows or
  // shrinks by it about the plan's origin at the next rebuild: furniture,
  // stairs and lamp groups move with their rooms (doors and windows follow
  // their walls by themselves).
  void ScaleContent(float factor);

  float GetZoom() const { return zoom_; }
  void SetZoom(float z) { zoom_ = z; }

 private:
  uTexLib roomTextures_;
  uTexLib furnitureTextures_;
  std::unique_ptr<uSetRoom2D> rooms_;
  std::unique_ptr<uSetWall2D> walls_;
  void RebuildPerimeters(const uSetObj& sketch, const DecorationSettings& settings);

  std::unique_ptr<URoom2DNavigation> graph_;
  std::unique_ptr<uSetStair2D> stairs_;
  std::unique_ptr<uSetObjInWall> openings_;
  std::unique_ptr<uSetFurniture> furniture_;
  std::unique_ptr<uSetPerimeter2D> perimeters_;
  PerimeterList outlines_;
  bool outlinesExist_ = false;
  float shadowStrength_ = 1.67f, shadowLength_ = 1.0f;
  std::vector<OutlineWalk> outlineWalks_;
  std::vector<Walk> freeWalks_;
  int selectionKind_ = kSelectNothing;
  bool active_ = false;
  float zoom_ = 1.0f;
};

}  // namespace ryn::roomsmith
