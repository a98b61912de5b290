/*
 * Turns the plan model into the 3D scene the renderer draws. Each room becomes a uRoom3D whose
 * floor is either a textured grid over the ground rectangle (room 0) or the room's floor pieces
 * cut into cells along x and y, with texture coordinates from the room's floor layout; its walls
 * are built alongside. uScene3D builds the rooms, the stairs and two model tables (furniture, and
 * doors and windows) first, then BuildRoomLists, which sorts furniture, lamps, wall prisms, stairs
 * and opening frames into per-room lists that point into those tables and stairs. Every texture
 * taken from the cache with Acquire is handed back with Release in a destructor.
 */
#include "scene/Scene3D.h"

#include <algorithm>
#include <cmath>

#include "decoration/Light2D.h"
#include "decoration/TextureMode.h"
#include "model/Sketch.h"

namespace ryn::roomsmith {

// Coordinates are compared exactly, so a cut point that two neighbouring pieces compute
// identically becomes one shared vertex; each call scans every vertex.
std::int32_t FloorMesh::FindOrAddVertex(float x, float y) {
  for (std::size_t i = 0; i < vertices.size(); ++i)
    if (vertices[i].x == x && vertices[i].y == y) return static_cast<std::int32_t>(i);
  vertices.push_back({x, y});
  return static_cast<std::int32_t>(vertices.size() - 1);
}

namespace {

float Coord(const PlanPoint& p, int axis) { return axis == 0 ? p.x : p.y; }

// Drops consecutive repeats (also last against first); fewer than three
// vertices leave nothing.
std::vector<std::int32_t> Tidy(const std::vector<std::int32_t>& polygon) {
  std::vector<std::int32_t> out;
  for (std::int32_t v : polygon)
    if (out.empty() || out.back() != v) out.push_back(v);
  while (out.size() > 1 && out.back() == out.front()) out.pop_back();
  if (out.size() < 3) out.clear();
  return out;
}

}  // namespace

// Cuts the polygon on the lines axis = start, start + step, … and appends the pieces to out,
// lowest first. Each round splits at the first two crossing edges and keeps cutting the upper
// part. Example with step 1 and a rectangle spanning 0 to 2.5: at 0 the cut points are its own
// corners, the lower part collapses and Tidy drops it; the cuts at 1 and 2 give strips 0–1, 1–2
// and 2–2.5.
void SliceAlong(FloorMesh& floor, int axis, std::vector<std::int32_t> polygon, float start, float step,
                std::vector<std::vector<std::int32_t>>& out) {
  // Each round either finishes the polygon or moves the line on by a step,
  // so a polygon of finite extent ends.
  while (!polygon.empty()) {
    const std::size_t n = polygon.size();
    int crossing[2] = {-1, -1};
    int found = 0;
    // largest tells a polygon that merely misses the current line (it reaches above it) from one
    // lying wholly at or below it.
    float largest = -INFINITY;
    for (std::size_t k = 0; k < n; ++k) {
      const float a = Coord(floor.vertices[static_cast<std::size_t>(polygon[k])], axis);
      const float b = Coord(floor.vertices[static_cast<std::size_t>(polygon[(k + 1) % n])], axis);
      largest = std::max(largest, a);
      // An edge crosses when one end is strictly above the line and the other at or below it, so a
      // vertex lying on the line counts for only one of its two edges.
      if (found < 2 && ((a > start && b <= start) || (b > start && a <= start))) crossing[found++] = static_cast<int>(k);
    }
    // With fewer than two crossings, a polygon reaching above the line only moves the line up a
    // step; one at or below it is the last piece.
    if (found < 2) {
      if (largest > start) {
        start += step;
        continue;
      }
      if (auto done = Tidy(polygon); !done.empty()) out.push_back(std::move(done));
      return;
    }
    auto crossAt = [&](int k) {
      const PlanPoint p = floor.vertices[static_cast<std::size_t>(polygon[static_cast<std::size_t>(k)])];
      const PlanPoint q = floor.vertices[static_cast<std::size_t>(polygon[(static_cast<std::size_t>(k) + 1) % n])];
      // t is the fraction along the edge where it meets the line; the two ends lie on opposite
      // sides, so the denominator is not zero.
      const float t = (start - Coord(p, axis)) / (Coord(q, axis) - Coord(p, axis));
      return axis == 0 ? floor.FindOrAddVertex(start, p.y + (q.y - p.y) * t)
                       : floor.FindOrAddVertex(p.x + (q.x - p.x) * t, start);
    };
    // Cut points go through FindOrAddVertex so both halves, and pieces cut later at the same spot,
    // share them.
    const std::int32_t in = crossAt(crossing[0]);
    const std::int32_t outPoint = crossAt(crossing[1]);
    // first runs from the first crossing edge to the second, second runs the rest of the way
    // round, each closed by the two cut points.
    std::vector<std::int32_t> first{in}, second{outPoint};
    for (int k = crossing[0] + 1; k <= crossing[1]; ++k) first.push_back(polygon[static_cast<std::size_t>(k)]);
    first.push_back(outPoint);
    for (std::size_t k = static_cast<std::size_t>(crossing[1]) + 1; k <= static_cast<std::size_t>(crossing[0]) + n; ++k)
      second.push_back(polygon[k % n]);
    second.push_back(in);
    // Each half's first own vertex after its cut point tells which side of the line the half lies
    // on.
    const float firstStart = Coord(floor.vertices[static_cast<std::size_t>(first[1])], axis);
    const float secondStart = Coord(floor.vertices[static_cast<std::size_t>(second[1])], axis);
    std::vector<std::int32_t>& below = firstStart < secondStart ? first : second;
    std::vector<std::int32_t>& above = firstStart < secondStart ? second : first;
    // The lower half is finished; only the upper half is cut again at the next line.
    if (auto done = Tidy(below); !done.empty()) out.push_back(std::move(done));
    polygon = Tidy(above);
    start += step;
  }
}

// Both passes cut on lines from 0 at kFloorSliceStep, so every face is at most one step wide each
// way and pieces of different rooms are cut on the same lines.
void FloorMesh::AddPiece(const std::vector<std::int32_t>& polygon) {
  std::vector<std::vector<std::int32_t>> strips;
  SliceAlong(*this, 0, polygon, 0, kFloorSliceStep, strips);
  for (auto& strip : strips) SliceAlong(*this, 1, std::move(strip), 0, kFloorSliceStep, faces);
}

void BuildGroundGrid(FloorMesh& floor, PlanPoint p0, uTexCoord t0, PlanPoint p1, uTexCoord t1) {
  // At least one cell each way; an extent worth 2.3 cells gives 3.
  const int c = std::max(1, static_cast<int>(std::ceil((p1.x - p0.x) * kGroundCellsPerUnit)));
  const int n = std::max(1, static_cast<int>(std::ceil((p1.y - p0.y) * kGroundCellsPerUnit)));
  floor.vertices.assign(static_cast<std::size_t>((c + 1) * (n + 1)), {});
  floor.texCoords.assign(floor.vertices.size(), {});
  for (int i = 0; i <= c; ++i)
    for (int j = 0; j <= n; ++j) {
      // Vertex (i, j) sits at j + (n + 1)·i: columns of n + 1 vertices along y, one column per
      // step in x.
      const std::size_t k = static_cast<std::size_t>(j + (n + 1) * i);
      const float fi = static_cast<float>(i) / static_cast<float>(c), fj = static_cast<float>(j) / static_cast<float>(n);
      floor.vertices[k] = {p0.x + (p1.x - p0.x) * fi, p0.y + (p1.y - p0.y) * fj};
      floor.texCoords[k] = {t0.u + (t1.u - t0.u) * fi, t0.v + (t1.v - t0.v) * fj};
    }
  floor.faces.clear();
  for (int k = 0; k < c * n; ++k) {
    // Face k is cell (k / n, k % n). With c = 2, n = 3, face 4 is cell (1, 1): m = 5 and corners
    // 5, 9, 10, 6 are vertices (1,1), (2,1), (2,2), (1,2).
    const int m = k % n + (n + 1) * (k / n);
    floor.faces.push_back({m, m + n + 1, m + n + 2, m + 1});
  }
}

uTexCoord FloorTexCoord(const FloorTextureLayout& l, float x, float y) {
  // With the texture's size known, the x scale divides by its width and the y scale by its height,
  // so a texel covers the same plan length on both axes.
  float a = kFloorTextureDensity, b = kFloorTextureDensity;
  if (l.textureWidth > 0 && l.textureHeight > 0) {
    a = kFloorTextureDensity / static_cast<float>(l.textureHeight);
    b = kFloorTextureDensity / static_cast<float>(l.textureWidth);
  }
  // Each quarter turn rotates by -π/2; rotation 1 sends (p, q) to about (q, -p).
  const float phi = static_cast<float>(l.rotation) * -1.5707963267948966f;
  const float p = l.scale * b * x + l.offsetX;
  // y is negated, and offsetY subtracted, so v runs against the plan's y.
  const float q = -l.scale * a * y - l.offsetY;
  uTexCoord t{p * std::cos(phi) - q * std::sin(phi), q * std::cos(phi) + p * std::sin(phi)};
  // Mirroring comes after scale, offset and rotation, about 0.5.
  if (l.mirrorU) t.u = 1 - t.u;
  if (l.mirrorV) t.v = 1 - t.v;
  return t;
}

uRoom3D::uRoom3D(const uRoom2D& room, bool ground, uTexLib* cache) : cache_(cache), tint_(room.GetFloorTint()) {
  const auto& v = room.GetVertices();
  const auto& t = room.GetTexCoords();
  // The ground grid spans room vertices 3 and 1 with their texture coordinates, zero when fewer
  // than four are given; a ground room with fewer than four vertices gets no floor.
  if (ground && v.size() >= 4) {
    const uTexCoord t3 = t.size() >= 4 ? uTexCoord{t[3].x, t[3].y} : uTexCoord{};
    const uTexCoord t1 = t.size() >= 4 ? uTexCoord{t[1].x, t[1].y} : uTexCoord{};
    BuildGroundGrid(floor_, v[3], t3, v[1], t1);
  } else if (!ground) {
    for (const auto& piece : room.GetPieces()) {
      std::vector<std::int32_t> polygon;
      for (std::int32_t index : piece) {
        // Indices outside the vertex list are skipped, not fatal; a piece left with fewer than
        // three vertices is dropped.
        if (index < 0 || static_cast<std::size_t>(index) >= v.size()) continue;
        const PlanPoint p = v[static_cast<std::size_t>(index)];
        polygon.push_back(floor_.FindOrAddVertex(p.x, p.y));
      }
      std::reverse(polygon.begin(), polygon.end());
      if (polygon.size() >= 3) floor_.AddPiece(polygon);
    }
  }
  const std::string path = room.GetFloorTexturePath();
  // Given back in the destructor; no cache or an empty path leaves the floor untextured.
  if (cache_ && !path.empty()) floorTexture_ = cache_->Acquire(path, std::nullopt, tint_);
  // Runs after cutting so cut points get coordinates too; the ground keeps the grid's interpolated
  // ones.
  if (!ground) {
    FloorTextureLayout layout;
    if (floorTexture_) {
      layout.textureWidth = floorTexture_->GetTexture().GetWidth();
      layout.textureHeight = floorTexture_->GetTexture().GetHeight();
    }
    layout.scale = room.GetFloorTextureScale();
    layout.rotation = room.GetFloorTextureRotation();
    layout.mirrorU = room.GetFloorTextureMirrorX();
    layout.mirrorV = room.GetFloorTextureMirrorY();
    layout.offsetX = room.GetFloorTextureOffsetX();
    layout.offsetY = room.GetFloorTextureOffsetY();
    floor_.texCoords.clear();
    for (const PlanPoint& p : floor_.vertices) floor_.texCoords.push_back(FloorTexCoord(layout, p.x, p.y));
  }
}

uRoom3D::~uRoom3D() {
  if (cache_ && floorTexture_) cache_->Release(floorTexture_);
}

std::string OpeningModelTexture(const std::string& programFolder, const std::string& modelPath) {
  // The size file beside the model names the texture; an empty name gives an empty path, meaning
  // none.
  const std::string name = ReadOpeningTextureName(modelPath + ".txt");
  return name.empty() ? std::string() : programFolder + "data/3D/textures/" + name;
}

uScene3D::uScene3D(uTextureMode& model, const uSetObj& sketch, const SceneSettings& settings, uTexLib* cache)
    : settings_(settings), cache_(cache) {
  uSetRoom2D* rooms = model.GetRooms();
  uSetWall2D* walls = model.GetWalls();
  uSetObjInWall* openings = model.GetOpenings();
  // Without an opening set, walls and the opening table are built from an empty static one, so
  // neither needs a null check.
  static const uSetObjInWall kNoOpenings;
  const uSetObjInWall& openingSet = openings ? *openings : kNoOpenings;
  // Plan size comes from room 0's vertex 1, the far corner of the ground grid.
  if (rooms && rooms->GetCount() > 0 && rooms->GetRoom(0)->GetVertices().size() >= 2) {
    planWidth_ = rooms->GetRoom(0)->GetVertices()[1].x;
    planHeight_ = rooms->GetRoom(0)->GetVertices()[1].y;
  }
  // The ground carries the walls of every free-standing perimeter and of
  // every building outline.
  std::vector<PerimeterWalls> perimeterWalls;
  // Each perimeter's cycles are copied into the list every room's walls are built from.
  auto addPerimeter = [&](const uPerimeter2D& p) {
    PerimeterWalls w;
    for (int c = 0; c < p.GetCycleCount(); ++c) w.cycles.push_back(p.GetCycle(c));
    w.texturePath = p.GetTexturePath();
    w.tint = p.GetColor();
    w.heightCm = p.GetHeight();
    perimeterWalls.push_back(std::move(w));
  };
  if (model.GetPerimeters())
    for (int i = 0; i < model.GetPerimeters()->GetCount(); ++i) addPerimeter(*model.GetPerimeters()->GetItem(i));
  for (const auto& outline : model.GetBuildingOutlines())
    if (outline) addPerimeter(*outline);

  if (rooms && walls)
    for (int i = 0; i < rooms->GetCount(); ++i) {
      // Room 0 is built as the ground. Without both rooms and walls no room is built, and
      // BuildRoomLists then leaves contents_ empty.
      auto room = std::make_unique<uRoom3D>(*rooms->GetRoom(i), i == 0, cache_);
      room->GetWalls().Build(*rooms->GetRoom(i), i == 0, *walls, openingSet, perimeterWalls, cache_);
      rooms_.push_back(std::move(room));
    }
  static const uSetStair2D kNoStairs;
  stairs_ = std::make_unique<uSetStair3D>(model.GetStairs() ? *model.GetStairs() : kNoStairs, cache_);
  furniture_ = std::make_unique<uFur3DTable>(settings_.programFolder);
  openings_ = std::make_unique<uFur3DTable>(settings_.programFolder);
  // Without a notice of their own, the tables use the one set by SetDefaultModelNotice.
  if (settings_.modelNotice) {
    furniture_->SetNotice(settings_.modelNotice);
    openings_->SetNotice(settings_.modelNotice);
  }
  // Plan order is kept so table item i is the plan's furniture i; the table keeps its own copy for
  // BuildRoomLists.
  std::vector<FurniturePlacement> placements;
  if (model.GetFurniture())
    for (int i = 0; i < model.GetFurniture()->GetCount(); ++i) {
      const uFurniture& f = *model.GetFurniture()->GetItem(i);
      placements.push_back({f.GetLibraryFolder(), f.GetX(), f.GetY(), f.GetQuarterTurns(), f.GetFineAngle(),
                            f.IsMirroredX(), f.IsMirroredY()});
    }
  furniture_->BuildForFurniture(placements);
  openings_->BuildForOpenings(openingSet);
  // Must come last: the lists point into the rooms, tables and stairs made above.
  BuildRoomLists(model, sketch);
}

uScene3D::~uScene3D() {
  // The per-room lists point into the tables and the stairs: they go first.
  for (RoomContents& c : contents_)
    for (uTexLibRow* row : c.frameTextures)
      if (row && cache_) cache_->Release(row);
  contents_.clear();
}

std::vector<unsigned> uScene3D::TextureNames() const {
  std::vector<unsigned> names;
  auto add = [&names](const uTexLibRow* row) {
    if (row && row->GetGlTexture() != kNoGlTexture) names.push_back(row->GetGlTexture());
  };
  for (std::size_t i = 0; i < rooms_.size(); ++i) {
    const uRoom3D& room = *rooms_[i];
    add(room.GetFloorTexture());
    for (int k = 0; k < room.GetWalls().GetCount(); ++k) add(room.GetWalls().GetWall(k)->GetTexture());
    // contents_ has one entry per room, set in BuildRoomLists; only furniture placed in a room
    // adds textures here, while every opening item's textures are added below.
    const RoomContents& c = contents_[i];
    for (const auto& stair : c.stairs) add(stair->GetTexture());
    for (const auto* rows : c.furnitureTextures)
      for (const uTexLibRow* row : *rows) add(row);
    for (const uTexLibRow* row : c.frameTextures) add(row);
  }
  for (int i = 0; i < openings_->GetItemCount(); ++i)
    for (const uTexLibRow* row : openings_->GetItemTextures(i)) add(row);
  // Many rows can share one GL name; sort and unique leave each name once.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

int uScene3D::GetLampCount() const {
  int n = 0;
  // Lamps outside every room are in no list and not counted.
  for (const RoomContents& c : contents_) n += static_cast<int>(c.lights.size());
  return n;
}

// Only widens the bounds passed in: the caller seeds them, and with no walls they come back
// unchanged.
void uScene3D::GetWallBounds(float& minX, float& maxX, float& minY, float& maxY) const {
  for (const auto& room : rooms_)
    for (int k = 0; k < room->GetWalls().GetCount(); ++k)
      for (const Vec3& v : room->GetWalls().GetWall(k)->GetVertices()) {
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y);
        maxY = std::max(maxY, v.y);
      }
}

void uScene3D::BuildRoomLists(uTextureMode& model, const uSetObj& sketch) {
  contents_.clear();
  contents_.resize(rooms_.size());
  uSetRoom2D* rooms = model.GetRooms();
  if (!rooms || rooms_.empty()) return;
  // FindRoomAt's index counts only if it names a built room; otherwise -1 and the item is left
  // out.
  auto roomAt = [&](float x, float y) {
    const int r = rooms->FindRoomAt(x, y);
    return r >= 0 && static_cast<std::size_t>(r) < contents_.size() ? r : -1;
  };
  const auto& furnitureSet = furniture_->GetFurnitureSet();
  // Bounded by both counts, so an item is matched by index only where both lists have it.
  for (int i = 0; i < furniture_->GetItemCount() && static_cast<std::size_t>(i) < furnitureSet.size(); ++i) {
    const int r = roomAt(furnitureSet[static_cast<std::size_t>(i)].x, furnitureSet[static_cast<std::size_t>(i)].y);
    if (r < 0) continue;
    contents_[static_cast<std::size_t>(r)].furnitureMeshes.push_back(&furniture_->GetItemMeshes(i));
    contents_[static_cast<std::size_t>(r)].furnitureTextures.push_back(&furniture_->GetItemTextures(i));
  }
  for (int i = 0; i < GetLightCount(); ++i) {
    const ULight2D* lamp = GetLight(i);
    if (!lamp) continue;
    const int r = roomAt(lamp->GetX(), lamp->GetY());
    if (r >= 0) contents_[static_cast<std::size_t>(r)].lights.push_back(std::make_unique<ULight3D>(*lamp));
  }
  // Three prisms per wall, one for each level 1 to 3, kept in wallPrisms[level - 1].
  for (std::size_t r = 0; r < rooms_.size(); ++r)
    for (int k = 0; k < rooms_[r]->GetWalls().GetCount(); ++k)
      for (int level = 1; level <= 3; ++level)
        contents_[r].wallPrisms[static_cast<std::size_t>(level - 1)].push_back(
            NewWallPrism(rooms_[r]->GetWalls(), level, k, settings_.wallHeightCm));
  for (int s = 0; s < stairs_->GetCount(); ++s) {
    const uStair3D& stair = stairs_->GetStair(s);
    if (stair.GetStepLines().empty()) continue;
    // A stair belongs to the room holding the second end of its first step line; stairs without
    // step lines or outside every room get no mesh.
    const int r = roomAt(stair.GetStepLines().front().x2, stair.GetStepLines().front().y2);
    if (r < 0) continue;
    auto mesh = std::make_unique<uMesh3D>();
    mesh->BuildFromStair(stair);
    mesh->SetTexture(stair.GetTexture());
    contents_[static_cast<std::size_t>(r)].stairs.push_back(std::move(mesh));
    contents_[static_cast<std::size_t>(r)].stairTextures.push_back(stair.GetTexture());
  }
  BuildOpeningFrames(model, sketch);
}

void uScene3D::AddFrames(int room, const uObjInWall& opening, int side, const std::string& texturePath) {
  RoomContents& c = contents_[static_cast<std::size_t>(room)];
  // One frame per level, capped by LevelCap; the texture is pushed once per call, so
  // frameTextures[k] goes with frames[level][k] on every level.
  for (int level = 1; level <= 3; ++level) {
    auto frame = std::make_unique<uMesh3D>();
    frame->BuildOpeningFrame(opening, LevelCap(level), side, settings_.wallHeightCm);
    c.frames[static_cast<std::size_t>(level - 1)].push_back(std::move(frame));
  }
  // Null without a cache or a texture path; the destructor skips nulls.
  c.frameTextures.push_back(cache_ && !texturePath.empty() ? cache_->Acquire(texturePath) : nullptr);
}

void uScene3D::BuildOpeningFrames(uTextureMode& model, const uSetObj& sketch) {
  uSetObjInWall* openings = model.GetOpenings();
  if (!openings || contents_.empty()) return;
  std::vector<const uPerimeter2D*> perimeters;
  if (model.GetPerimeters())
    for (int i = 0; i < model.GetPerimeters()->GetCount(); ++i) perimeters.push_back(model.GetPerimeters()->GetItem(i));
  for (const auto& outline : model.GetBuildingOutlines())
    if (outline) perimeters.push_back(outline.get());
  for (int o = 0; o < openings->GetCount(); ++o) {
    const uObjInWall& opening = *openings->GetItem(o);
    // The id names the sketch wall across rebuilds; an unbound opening has
    // none and gets no frame.
    if (opening.GetWallId() < 0) continue;
    const uWall* wall = sketch.FindWallById(static_cast<std::uint32_t>(opening.GetWallId()));
    if (!wall) continue;
    const std::int32_t a = sketch.IndexOfPoint(wall->GetPointA());
    const std::int32_t b = sketch.IndexOfPoint(wall->GetPointB());
    // One path per opening; each AddFrames call takes its own reference to it.
    const std::string texture =
        OpeningModelTexture(settings_.programFolder, openings_->OpeningModelPath(opening.GetStylePath(), opening.IsWindow()));
    // Side 1 when the loop runs a to b, 0 when it runs b to a.
    auto sideIn = [&](const std::vector<std::int32_t>& loop, bool closed) {
      const std::size_t n = loop.size();
      // When closed, the loop's last entry repeats its first and n - 1 edges are checked;
      // otherwise n, the last wrapping round. Loop [a, b, c] gives 1, [c, b, a] gives 0.
      const std::size_t edges = closed ? (n > 0 ? n - 1 : 0) : n;
      for (std::size_t k = 0; k < edges; ++k) {
        const std::int32_t p = loop[k], q = loop[(k + 1) % n];
        if (p == a && q == b) return 1;
        if (p == b && q == a) return 0;
      }
      return -1;
    };
    for (const uPerimeter2D* perimeter : perimeters)
      for (int c = 0; c < perimeter->GetCycleCount(); ++c) {
        std::vector<std::int32_t> cycle = perimeter->GetCycle(c);
        while (!cycle.empty() && cycle.back() < 0) cycle.pop_back();
        if (const int side = sideIn(cycle, false); side >= 0) {
          // Perimeter and outline walls are framed in room 0, the ground; break stops at one cycle
          // per perimeter, so another perimeter holding the wall adds frames of its own.
          AddFrames(0, opening, side, texture);
          break;
        }
      }
    uSetRoom2D* rooms = model.GetRooms();
    // Every inner room whose boundary holds the wall gets frames, so a wall between two rooms is
    // framed from both, with opposite sides.
    for (int j = 1; j < rooms->GetCount() && static_cast<std::size_t>(j) < contents_.size(); ++j)
      for (const auto& loop : rooms->GetRoom(j)->GetBoundaryLoops())
        if (const int side = sideIn(loop, true); side >= 0) {
          AddFrames(j, opening, side, texture);
          break;
        }
  }
}

}  // namespace ryn::roomsmith
