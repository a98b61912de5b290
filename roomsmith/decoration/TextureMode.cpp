/*
 * Builds and holds the decoration model: rooms, walls, building outlines, free-standing
 * perimeters, furniture, stairs, openings and lamp groups, over two texture caches, one for rooms
 * and perimeters and one for furniture. Activate runs BuildFromSketch, which makes new rooms from
 * the rooms detected in the sketch and copies appearance from matching old rooms. RebuildWalls
 * then splits the walks along the walls into room chains, building outlines and free walks, and
 * RebuildPerimeters carries the old appearance over and writes perimeter heights into the walls.
 * The room graph is dropped before the rooms it was built over are replaced, and made again once
 * rooms and perimeters are new. Sets that point into a cache are released before that cache is
 * cleared or destroyed.
 */
#include "decoration/TextureMode.h"

#include <algorithm>

#include "decoration/LampGroups.h"
#include "model/RoomDetection.h"

namespace ryn::roomsmith {

namespace {

// Makes an empty set already pointed at the given cache, so items added later load their textures
// through it; the cache has to outlive the set.
template <typename Set>
std::unique_ptr<Set> EmptySet(uTexLib* cache) {
  auto set = std::make_unique<Set>();
  set->SetTextureCache(cache);
  return set;
}

}  // namespace

uTextureMode::uTextureMode()
    : rooms_(std::make_unique<uSetRoom2D>()),
      walls_(std::make_unique<uSetWall2D>()),
      stairs_(std::make_unique<uSetStair2D>()),
      openings_(std::make_unique<uSetObjInWall>()),
      furniture_(EmptySet<uSetFurniture>(&furnitureTextures_)),
      perimeters_(EmptySet<uSetPerimeter2D>(&roomTextures_)) {
  // Rooms share the room cache with the perimeters and building outlines.
  rooms_->SetTextureCache(&roomTextures_);
}

// The graph goes first because it was built over the rooms and perimeters. The caches are declared
// first, so the language destroys them last, after any set left over.
uTextureMode::~uTextureMode() {
  // Everything holding rows of the two caches goes before them.
  graph_.reset();
  rooms_.reset();
  walls_.reset();
  furniture_.reset();
  perimeters_.reset();
  outlines_.clear();
}

// Skips links outside the outline list and returns the first one inside it, or null when none is.
uPerimeter2D* uTextureMode::FirstOutlineOf(const uRoom2D& room) const {
  for (std::int32_t link : room.GetPerimeterLinks())
    if (link >= 0 && static_cast<std::size_t>(link) < outlines_.size()) return outlines_[static_cast<std::size_t>(link)].get();
  return nullptr;
}

namespace {
// Calls f on each outline linked from each selected room. An outline along two selected rooms is
// visited once for each, which gives the same result for f that sets a texture or a tint.
template <typename F>
void ForOutlinesOfSelectedRooms(const uSetRoom2D& rooms, PerimeterList& outlines, F f) {
  for (int r = 0; r < rooms.GetCount(); ++r) {
    const uRoom2D& room = *rooms.GetRoom(r);
    if (!room.IsSelected()) continue;
    // Links read from a document may name outlines that no longer exist.
    for (std::int32_t link : room.GetPerimeterLinks())
      if (link >= 0 && static_cast<std::size_t>(link) < outlines.size()) f(*outlines[static_cast<std::size_t>(link)]);
  }
}
}  // namespace

void uTextureMode::SetOutlineTextureOfSelectedRooms(const std::string& path) {
  ForOutlinesOfSelectedRooms(*rooms_, outlines_, [&](uPerimeter2D& p) { p.SetTexture(path); });
}

void uTextureMode::SetOutlineTintOfSelectedRooms(const TexTint& tint) {
  ForOutlinesOfSelectedRooms(*rooms_, outlines_, [&](uPerimeter2D& p) { p.SetColor(tint); });
}

// Kept so that the walls and furniture made later by BuildFromSketch and Clear get the same
// values.
void uTextureMode::SetShadowParameters(float strength, float length) {
  shadowStrength_ = strength;
  shadowLength_ = length;
  walls_->SetShadowParameters(strength, length);
  furniture_->SetShadowParameters(strength, length);
}

// Only widens the box it is given, so the caller passes an inverted box or one already holding
// values.
bool uTextureMode::GetContentBounds(float& minX, float& maxX, float& minY, float& maxY) const {
  bool any = furniture_->GetBounds(minX, maxX, minY, maxY);
  // The call comes before `|| any` so that the stairs widen the box even when the furniture has
  // already set it.
  any = stairs_->GetBounds(minX, maxX, minY, maxY) || any;
  auto take = [&](float x, float y) {
    minX = std::min(minX, x), maxX = std::max(maxX, x);
    minY = std::min(minY, y), maxY = std::max(maxY, y);
    any = true;
  };
  // Each lamp group adds its own position and the position of each of its bulbs.
  for (int g = 0; g < GetGroupCount(); ++g) {
    const UGroupLight2D& group = *GetGroup(g);
    take(group.GetX(), group.GetY());
    for (int b = 0; b < group.GetBulbCount(); ++b) take(group.GetBulb(b)->GetX(), group.GetBulb(b)->GetY());
  }
  return any;
}

std::vector<PointF> uTextureMode::ContentCorners() const {
  // Grown from an inverted box, so the first thing found sets it.
  float minX = 3.0e38f, maxX = -3.0e38f, minY = 3.0e38f, maxY = -3.0e38f;
  // Two opposite corners, not four: furniture spanning x 2..8 and y 1..5 gives (2, 1) and (8, 5).
  if (!GetContentBounds(minX, maxX, minY, maxY)) return {};
  return {{minX, minY}, {maxX, maxY}};
}

void uTextureMode::OffsetAll(float dx, float dy, float scale, float oldCanvasHeight, float newCanvasHeight) {
  // A scale of zero moves nothing at all.
  if (scale == 0) return;
  furniture_->OffsetAll(dx, dy, scale, oldCanvasHeight, newCanvasHeight);
  stairs_->OffsetAll(dx, dy, scale, oldCanvasHeight, newCanvasHeight);
  OffsetAllLightGroups(dx, dy, scale, oldCanvasHeight, newCanvasHeight);
}

void uTextureMode::ScaleContent(float factor) {
  // Factors of zero or below, NaN (which fails `> 0`) and exactly 1 leave everything where it is.
  if (!(factor > 0) || factor == 1) return;
  furniture_->ScaleAll(factor);
  stairs_->ScaleAll(factor);
  ScaleAllLightGroups(factor);
}

void uTextureMode::Activate(const uSetObj& sketch, const DecorationSettings& settings) {
  active_ = true;
  BuildFromSketch(sketch, settings);
  // Both caches upload again after the rebuild, so textures that the new rooms and outlines load
  // are included.
  roomTextures_.UploadAll();
  furnitureTextures_.UploadAll();
  // Either branch ends with no room selected and rooms as the selection kind, since
  // SetIlluminationMode(false) resets the selection too.
  if (IsIlluminationMode())
    SetIlluminationMode(false);
  else
    ResetSelection();
}

void uTextureMode::BuildFromSketch(const uSetObj& sketch, const DecorationSettings& settings) {
  DetectedRooms found = DetectRooms(sketch);
  // The canvas size is cut to whole units for the room and wall sets.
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
  // The graph refers to the old rooms, so it must go before they are replaced.
  graph_.reset();
  rooms_ = std::move(rooms);

  walls_ = std::make_unique<uSetWall2D>(sketch, width, height, settings.drawingScale);
  walls_->SetColor(settings.wallColour);
  // Saved shadow values, since a new wall set does not carry the old one's.
  walls_->SetShadowParameters(shadowStrength_, shadowLength_);
  // Runs before the graph is built, because the graph reads the perimeters that RebuildWalls
  // makes.
  RebuildWalls(sketch, settings);
  graph_ = std::make_unique<URoom2DNavigation>(*rooms_, *perimeters_);
  RefreshRoomState();
  // Openings move onto the new wall set, whose walls may be numbered differently.
  openings_->RebindToWalls(*walls_);
}

void uTextureMode::RebuildWalls(const uSetObj& sketch, const DecorationSettings& settings) {
  // RebuildPerimeters adds the links again with the new outline indices, so stale ones must not
  // stay.
  for (int r = 0; r < rooms_->GetCount(); ++r) rooms_->GetRoom(r)->ClearPerimeterLinks();
  UWallDetector detector(sketch, *rooms_, settings.wallHeightCm);
  detector.Run();
  walls_->SetWallHeights(detector.CopyWallHeights());
  std::vector<std::vector<Walk>> roomWalks;
  std::vector<Walk> outer;
  detector.AssignWalks(detector.WalkAll(), roomWalks, outer);
  detector.JoinWalks(outer);
  for (auto& list : roomWalks) detector.JoinWalks(list);
  // For each outer walk, the rooms along its other side; an empty entry means the walk bounds no
  // room.
  const std::vector<std::vector<std::int32_t>> along = detector.AdjacentRooms(outer);
  for (int r = 0; r < rooms_->GetCount(); ++r) rooms_->GetRoom(r)->SetWallChains(roomWalks[static_cast<std::size_t>(r)]);
  outlineWalks_.clear();
  freeWalks_.clear();
  for (std::size_t w = 0; w < outer.size(); ++w) {
    if (along[w].empty()) {
      freeWalks_.push_back(std::move(outer[w]));
      continue;
    }
    // The height starts at -1 and grows to the tallest wall among those rooms: rooms with 250 and
    // 280 give 280.
    OutlineWalk o{std::move(outer[w]), along[w], -1};
    for (std::int32_t r : o.rooms) o.height = std::max(o.height, rooms_->GetRoom(r)->GetEffectiveWallHeight());
    outlineWalks_.push_back(std::move(o));
  }
  // Perimeters are rebuilt before the joints, and they rewrite the wall heights set just above.
  RebuildPerimeters(sketch, settings);
  walls_->BuildJoints(kWallHalfThickness, detector);
}

void uTextureMode::RebuildPerimeters(const uSetObj& sketch, const DecorationSettings& settings) {
  const std::string brick = settings.programFolder + kDefaultOuterTexture;
  PerimeterList outlines;
  for (const OutlineWalk& o : outlineWalks_) {
    auto outline = std::make_unique<uPerimeter2D>(o.walk, 0, sketch, &roomTextures_, settings.wallHeightCm);
    outline->SetTexture(brick);
    outline->SetHeight(o.height);
    // The index is taken before the push, so it is this outline's position in the new list.
    for (std::int32_t r : o.rooms) rooms_->GetRoom(r)->AddPerimeterLink(static_cast<std::int32_t>(outlines.size()));
    outlines.push_back(std::move(outline));
  }
  // An old outline with exactly the same walls hands over its whole appearance; when there is none
  // and BestMatch finds an old outline (an index of 0 or more), only its texture path is taken.
  for (auto& outline : outlines) {
    const auto same = std::find_if(outlines_.begin(), outlines_.end(),
                                   [&](const auto& old) { return outline->SameWalls(*old); });
    if (same != outlines_.end()) {
      // Its height comes from its rooms, whatever the old outline had.
      const float height = outline->GetHeight();
      outline->CopyAppearance(**same);
      outline->SetHeight(height);
    } else if (const int best = BestMatch(*outline, outlines_); best >= 0) {
      outline->SetTexture(outlines_[static_cast<std::size_t>(best)]->GetTexturePath());
    }
  }
  outlines_ = std::move(outlines);
  outlinesExist_ = true;

  auto perimeters = std::make_unique<uSetPerimeter2D>(freeWalks_, sketch, &roomTextures_, settings.wallHeightCm);
  perimeters->SetDefaultTexture(settings.programFolder);
  // The old perimeters' appearance is taken before they are replaced.
  perimeters->TakeAppearance(perimeters_->GetItems());
  perimeters_ = std::move(perimeters);
  // Free-standing walls stand as high as their perimeter says. The heights
  // are written through the new perimeters' wall indices: the old ones
  // may name walls the sketch edit has renumbered.
  std::vector<float> heights = walls_->GetWallHeights();
  for (int p = 0; p < perimeters_->GetCount(); ++p) {
    const uPerimeter2D& perimeter = *perimeters_->GetItem(p);
    for (int c = 0; c < perimeter.GetWallIndexCount(); ++c)
      for (std::int32_t w : perimeter.GetWallIndices(c))
        if (w >= 0 && static_cast<std::size_t>(w) < heights.size()) heights[static_cast<std::size_t>(w)] = perimeter.GetHeight();
  }
  walls_->SetWallHeights(std::move(heights));
}

void uTextureMode::RefreshRoomState() {
  // Every flag is cleared first so a wall that no room marks any more loses its shadow.
  for (int w = 0; w < walls_->GetWallCount(); ++w) walls_->SetShadowFlag(w, false);
  for (int r = 1; r < rooms_->GetCount(); ++r) rooms_->GetRoom(r)->MarkShadowWalls(*walls_);
  // The graph may be absent, as after Clear or a document without rooms.
  if (graph_) graph_->Update();
}

void uTextureMode::Clear() {
  // Dropped before the rooms it was built over are replaced.
  graph_.reset();
  rooms_ = std::make_unique<uSetRoom2D>();
  rooms_->SetTextureCache(&roomTextures_);
  walls_ = std::make_unique<uSetWall2D>();
  // The shadow values survive the clear, so walls and furniture made later keep them.
  walls_->SetShadowParameters(shadowStrength_, shadowLength_);
  outlineWalks_.clear();
  freeWalks_.clear();
  // Sets holding rows of the caches go before the rows do.
  furniture_ = EmptySet<uSetFurniture>(&furnitureTextures_);
  furniture_->SetShadowParameters(shadowStrength_, shadowLength_);
  perimeters_ = EmptySet<uSetPerimeter2D>(&roomTextures_);
  outlines_.clear();
  outlinesExist_ = false;
  stairs_ = std::make_unique<uSetStair2D>();
  openings_ = std::make_unique<uSetObjInWall>();
  ClearGroups();
  // The caches are cleared only after every set that points into them has been replaced.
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
  // Turning illumination off leaves rooms as the selection kind set by ResetSelection.
  if (on) selectionKind_ = kSelectLights;
}

}  // namespace ryn::roomsmith
