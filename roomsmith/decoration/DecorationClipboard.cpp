/*
 * Holds one furniture item or one room appearance copied in decoration mode and pastes it onto
 * items and rooms. Each Copy first calls Clear and then sets content_, which every Paste checks
 * before touching anything. The CopySelected methods call Copy only when exactly one candidate is
 * selected.
 */
#include "decoration/DecorationClipboard.h"

#include <memory>

#include "decoration/FurniLibRow.h"
#include "decoration/TexturePaths.h"

namespace ryn::roomsmith {

void UDecorationClipboard::Clear() {
  libraryName_.clear();
  floorPath_.clear();
  wallPath_.clear();
  content_ = kEmpty;
}

void UDecorationClipboard::CopyFurniture(const uFurniture& item) {
  Clear();
  libraryName_ = item.GetLibraryFolder();
  quarterTurns_ = item.GetQuarterTurns();
  fineAngle_ = item.GetFineAngle();
  mirror1_ = item.IsMirroredX();
  mirror2_ = item.IsMirroredY();
  if (const uFurniLibRow* row = item.GetLibraryRow()) furnitureCache_ = &row->GetCache();
  content_ = kFurnitureItem;
}

bool UDecorationClipboard::PasteFurniture(uFurniture& item, uTexLib& cache, const std::string& programFolder) {
  if (content_ != kFurnitureItem) return false;
  // The one place furniture entry folders are spelled.
  const auto folder = FurnitureEntryFolder(programFolder, libraryName_);
  // An unknown folder ends the paste before the item is changed.
  if (!folder) return false;
  // From here on, the held cache is the one the pasted item draws on.
  furnitureCache_ = &cache;
  item.SetLibraryRow(std::make_unique<uFurniLibRow>(cache, *folder, programFolder));
  item.SetOrientation(quarterTurns_, fineAngle_, mirror1_, mirror2_);
  return true;
}

void UDecorationClipboard::CopyRoom(const uRoom2D& room) {
  Clear();
  floorPath_ = room.GetFloorTexturePath();
  wallPath_ = room.GetWallTexturePath();
  floorTint_ = room.GetFloorTint();
  wallTint_ = room.GetWallTint();
  floorMirrorU_ = room.GetFloorTextureMirrorX();
  floorMirrorV_ = room.GetFloorTextureMirrorY();
  floorRotation_ = room.GetFloorTextureRotation();
  floorScale_ = room.GetFloorTextureScale();
  content_ = kRoomAppearance;
}

bool UDecorationClipboard::PasteRoom(uSetRoom2D& rooms) const {
  if (content_ != kRoomAppearance) return false;
  // Index 0 is the ground, which never takes an appearance.
  for (int i = 1; i < rooms.GetCount(); ++i) {
    uRoom2D& room = *rooms.GetRoom(i);
    if (!room.IsSelected()) continue;
    room.SetFloorTexture(floorPath_);
    room.SetWallTexture(wallPath_);
    room.SetFloorTextureScale(floorScale_);
    // Rotation only turns forward, a quarter at a time.
    for (int turns = 0; turns < 4 && room.GetFloorTextureRotation() != floorRotation_; ++turns)
      room.RotateFloorTexture();
    // Mirrors are toggles, so each is flipped only when it differs.
    if (room.GetFloorTextureMirrorX() != floorMirrorU_) room.ToggleMirrorU();
    if (room.GetFloorTextureMirrorY() != floorMirrorV_) room.ToggleMirrorV();
    room.SetFloorTint(floorTint_);
    room.SetWallTint(wallTint_);
    // Texture coordinates are computed last, after every texture, rotation, mirror and scale
    // change above.
    room.ComputeTexCoords();
  }
  return true;
}

bool UDecorationClipboard::CopySelectedFurniture(const uSetFurniture& set) {
  const uFurniture* only = nullptr;
  for (int i = 0; i < set.GetCount(); ++i) {
    if (!set.GetItem(i)->IsSelected()) continue;
    // A second selected item ends the search before Clear is called, so the held content stays.
    if (only) return false;
    only = set.GetItem(i);
  }
  if (!only) return false;
  CopyFurniture(*only);
  return true;
}

bool UDecorationClipboard::CopySelectedRoom(const uSetRoom2D& rooms) {
  const uRoom2D* only = nullptr;
  // Room 0 is skipped, so a selected ground counts neither as the one room nor as a second.
  for (int i = 1; i < rooms.GetCount(); ++i) {
    if (!rooms.GetRoom(i)->IsSelected()) continue;
    if (only) return false;
    only = rooms.GetRoom(i);
  }
  if (!only) return false;
  CopyRoom(*only);
  return true;
}

}  // namespace ryn::roomsmith
