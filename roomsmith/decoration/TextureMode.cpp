#include "decoration/TextureMode.h"

#include <algorithm>

#include "model/RoomDetection.h"

namespace ryn::roomsmith {

uTextureMode::uTextureMode() : rooms_(std::make_unique<uSetRoom2D>()), walls_(std::make_unique<uSetWall2D>()) {
  rooms_->SetTextureCache(&roomTextures_);
}

uTextureMode::~uTextureMode() {
  // Rooms hold rows of the room cache: they go first.
  graph_.reset();
  rooms_.reset();
  walls_.reset();
}

void uTextureMode::Activate(const uSetObj& sketch, const DecorationSettings& settings) {
  active_ = true;
  BuildFromSketch(sketch, settings);
  roomTextures_.UploadAll();
  furnitureTextures_.UploadAll();
  if (IsIlluminationMode())
    SetIlluminationMode(false);
  else
    ResetSelection();
}

void uTextureMode::BuildFromSketch(const uSetObj& sketch, const DecorationSettings& settings) {
  DetectedRooms found = DetectRooms(sketch);
  const int width = static_cast<int>(settings.canvasWidth), height = static_cast<int>(settings.canvasHeight);
  auto rooms = std::make_unique<uSetRoom2D>(sketch, found.rooms, found.degenerate, width, height,
                                            settings.drawingScale, settings.wallHeightCm);
  rooms->SetTextureCache(&roomTextures_);
  rooms->ApplyDefaultTextures(settings.programFolder);
  // What the user set survives on every new room whose walls all were the
  // old room's; the last matching old room wins.
  if (rooms_) {
    for (int i = 0; i < rooms->GetCount(); ++i)
      for (int j = 0; j < rooms_->GetCount(); ++j)
        if (rooms->GetRoom(i)->Matches(*rooms_->GetRoom(j))) rooms->GetRoom(i)->CopyAppearance(*rooms_->GetRoom(j));
  }
  graph_.reset();
  rooms_ = std::move(rooms);

  walls_ = std::make_unique<uSetWall2D>(sketch, width, height, settings.drawingScale);
  walls_->SetColor(settings.wallColour);
  RebuildWalls(sketch, settings);
  graph_ = std::make_unique<URoom2DNavigation>(*rooms_);
  RefreshRoomState();
}

void uTextureMode::RebuildWalls(const uSetObj& sketch, const DecorationSettings& settings) {
  UWallDetector detector(sketch, *rooms_, settings.wallHeightCm);
  detector.Run();
  walls_->SetWallHeights(detector.CopyWallHeights());
  std::vector<std::vector<Walk>> roomWalks;
  std::vector<Walk> outer;
  detector.AssignWalks(detector.WalkAll(), roomWalks, outer);
  detector.JoinWalks(outer);
  for (auto& list : roomWalks) detector.JoinWalks(list);
  const std::vector<std::vector<std::int32_t>> along = detector.AdjacentRooms(outer);
  for (int r = 0; r < rooms_->GetCount(); ++r) rooms_->GetRoom(r)->SetWallChains(roomWalks[static_cast<std::size_t>(r)]);
  outlineWalks_.clear();
  freeWalks_.clear();
  for (std::size_t w = 0; w < outer.size(); ++w) {
    if (along[w].empty()) {
      freeWalks_.push_back(std::move(outer[w]));
      continue;
    }
    OutlineWalk o{std::move(outer[w]), along[w], -1};
    for (std::int32_t r : o.rooms) o.height = std::max(o.height, rooms_->GetRoom(r)->GetEffectiveWallHeight());
    outlineWalks_.push_back(std::move(o));
  }
  walls_->BuildJoints(kWallHalfThickness, detector);
}

void uTextureMode::RefreshRoomState() {
  for (int w = 0; w < walls_->GetWallCount(); ++w) walls_->SetShadowFlag(w, false);
  for (int r = 1; r < rooms_->GetCount(); ++r) rooms_->GetRoom(r)->MarkShadowWalls(*walls_);
  if (graph_) graph_->Update();
}

void uTextureMode::Clear() {
  graph_.reset();
  rooms_ = std::make_unique<uSetRoom2D>();
  rooms_->SetTextureCache(&roomTextures_);
  walls_ = std::make_unique<uSetWall2D>();
  outlineWalks_.clear();
  freeWalks_.clear();
  roomTextures_.Clear();
  furnitureTextures_.Clear();
  zoom_ = 1.0f;
}

void uTextureMode::ResetSelection() {
  // Rooms are what the mode works on until the user picks a tool.
  for (int r = 0; r < rooms_->GetCount(); ++r) rooms_->GetRoom(r)->SetSelected(false);
  selectionKind_ = kSelectRooms;
}

void uTextureMode::SetIlluminationMode(bool on) {
  ResetSelection();
  if (on) selectionKind_ = kSelectLights;
}

}  // namespace ryn::roomsmith
