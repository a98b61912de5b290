// The decoration mode's own clipboard, apart from the system clipboard: one
// furniture item (its library entry, turn and mirrors) or the appearance of
// one room (textures, tints, floor mirrors, rotation and scale). Each copy
// replaces what was held; pasting leaves it, so it can be pasted again.
// Position, lamps, wall texture scale, floor offsets, wall height and the
// hide-walls switch are not carried; the ground (room 0) is never a source
// or a target.
#pragma once

#include <cstdint>
#include <string>

#include "decoration/Furniture.h"
#include "decoration/Rooms.h"
#include "decoration/TextureCache.h"

namespace ryn::roomsmith {

class UDecorationClipboard {
 public:
  enum Content : int { kEmpty = -1, kFurnitureItem = 0, kRoomAppearance = 1 };

  UDecorationClipboard() = default;

  void Clear();
  int GetContent() const { return content_; }

  void CopyFurniture(const uFurniture& item);
  // A new item made by the caller gets a library entry of its own for the
  // copied item's folder in the furniture library, on the given cache, and
  // the copied turn and mirrors. False (the item untouched) when no
  // furniture item is held.
  bool PasteFurniture(uFurniture& item, uTexLib& cache, const std::string& programFolder);

  void CopyRoom(const uRoom2D& room);
  // Every selected room but the ground takes the held appearance; its
  // floor offsets stay. False when no room appearance is held.
  bool PasteRoom(uSetRoom2D& rooms) const;

  // Copies only a single selection: false, with the held content kept, when
  // none or several items (or rooms besides the ground) are selected.
  bool CopySelectedFurniture(const uSetFurniture& set);
  bool CopySelectedRoom(const uSetRoom2D& rooms);

  const std::string& GetLibraryName() const { return libraryName_; }
  const std::string& GetFloorTexturePath() const { return floorPath_; }
  const std::string& GetWallTexturePath() const { return wallPath_; }
  int GetFloorRotation() const { return floorRotation_; }
  uTexLib* GetFurnitureTextureCache() const { return furnitureCache_; }

 private:
  std::string libraryName_;
  float fineAngle_ = 0;
  std::int32_t quarterTurns_ = 0;
  bool mirror1_ = false, mirror2_ = false;
  uTexLib* furnitureCache_ = nullptr;
  std::string floorPath_, wallPath_;
  TexTint floorTint_, wallTint_;
  bool floorMirrorU_ = false, floorMirrorV_ = false;
  int floorRotation_ = 0;
  float floorScale_ = 0;
  int content_ = kEmpty;
};

}  // namespace ryn::roomsmith
