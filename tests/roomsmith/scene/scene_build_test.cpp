/*
 * Checks how rooms, floors, walls, frames, furniture and lamps are turned into a 3D scene, and how
 * opening-model texture names are resolved. The free tests build FloorMesh grids and pieces
 * directly, then check their vertex layout, their winding and how they are cut into columns. The
 * SceneBuild fixture draws two squares of sketch segments that share the edge at sketch x = 400
 * and builds the decoration mode from them, giving three rooms with room 0 as the outside. Each
 * test then adds furniture, a door or a lamp before it constructs uScene3D from the mode, the
 * sketch, the scene settings and the texture cache.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "decoration/LampGroups.h"
#include "decoration/Light2D.h"
#include "decoration/TextureMode.h"
#include "scene/Scene3D.h"

namespace ryn::roomsmith {
namespace {

// Serves as both canvas sides and the plan size: Plan flips sketch y against it, so sketch y 100
// becomes plan y 900.
constexpr float kCanvas = 1000;

// Twice the area of a floor polygon (positive counter-clockwise).
double Area2(const FloorMesh& floor, const std::vector<std::int32_t>& face) {
  // Shoelace sum of consecutive cross products, with the index wrapping through the modulo: the
  // square (0,0),(1,0),(1,1),(0,1) gives 0 + 1 + 1 + 0 = 2.
  double a = 0;
  for (std::size_t k = 0; k < face.size(); ++k) {
    const PlanPoint p = floor.vertices[static_cast<std::size_t>(face[k])];
    const PlanPoint q = floor.vertices[static_cast<std::size_t>(face[(k + 1) % face.size()])];
    a += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
  }
  return a;
}

TEST(GroundGrid, CellsOfAtMostFiftyCentimetres) {
  FloorMesh floor;
  // Expected layout is 100 split into four columns of 25 and 60 into three rows of 20, so 5 × 4
  // vertices and 4 × 3 faces; face 4 is the cell with corners (1,1)=5, (2,1)=9, (2,2)=10, (1,2)=6.
  BuildGroundGrid(floor, {0, 0}, {0, 0}, {100, 60}, {1, 2});
  ASSERT_EQ(floor.vertices.size(), 20u);
  ASSERT_EQ(floor.faces.size(), 12u);
  EXPECT_EQ(floor.faces[4], (std::vector<std::int32_t>{5, 9, 10, 6}));
  // Vertex (i, j) sits at j + 4 i: column 1, row 2 is index 6.
  EXPECT_FLOAT_EQ(floor.vertices[6].x, 25);
  EXPECT_FLOAT_EQ(floor.vertices[6].y, 40);
  // Index 19 is the last vertex (i 4, j 3), where the texture coordinates reach the last
  // argument's (1, 2).
  EXPECT_FLOAT_EQ(floor.texCoords[19].u, 1);
  EXPECT_FLOAT_EQ(floor.texCoords[19].v, 2);
  for (const auto& face : floor.faces) EXPECT_GT(Area2(floor, face), 0) << "every cell faces up";
}

TEST(FloorPieces, CutAtMultiplesOfTwentySixKeepingTheirArea) {
  struct Case {
    float x0, y0, x1, y1;
    std::size_t faces;
  };
  // Face counts follow the lines at multiples of 26: 30..50 stays within 26..52, 10..70 crosses 26
  // and 52 for three faces, adding y 10..40 across 26 doubles that to six, and -40..-30 lies
  // within -52..-26.
  for (const Case c : {Case{30, 30, 50, 50, 1}, Case{10, 30, 70, 50, 3}, Case{10, 10, 70, 40, 6},
                       Case{-40, 30, -30, 50, 1}}) {
    SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " .. " << c.x1 << "," << c.y1);
    FloorMesh floor;
    const std::vector<std::int32_t> piece{floor.FindOrAddVertex(c.x0, c.y0), floor.FindOrAddVertex(c.x1, c.y0),
                                          floor.FindOrAddVertex(c.x1, c.y1), floor.FindOrAddVertex(c.x0, c.y1)};
    floor.AddPiece(piece);
    ASSERT_EQ(floor.faces.size(), c.faces);
    double area = 0;
    for (const auto& face : floor.faces) {
      EXPECT_GE(face.size(), 3u);
      EXPECT_GT(Area2(floor, face), 0) << "winding kept";
      area += Area2(floor, face) / 2;
      float lo = 1e9f, hi = -1e9f;
      for (std::int32_t v : face) {
        lo = std::min(lo, floor.vertices[static_cast<std::size_t>(v)].x);
        hi = std::max(hi, floor.vertices[static_cast<std::size_t>(v)].x);
      }
      // A face touching a line still counts as one column: x 26..50 gives floor(1) = 1 and
      // ceil(1.92) - 1 = 1.
      EXPECT_EQ(std::floor(lo / 26), std::ceil(hi / 26) - 1) << "a face lies within one column";
    }
    // The faces together must keep the piece's area, for example 60 × 30 = 1800.
    EXPECT_NEAR(area, (c.x1 - c.x0) * (c.y1 - c.y0), 1e-3);
  }
}

TEST(FloorPieces, ATriangleCrossingALineSplitsIntoTwo) {
  FloorMesh floor;
  // The right triangle of legs 12 has an area of 72 (144 doubled) and crosses x = 26, so it splits
  // in two with that area kept.
  floor.AddPiece({floor.FindOrAddVertex(20, 2), floor.FindOrAddVertex(32, 2), floor.FindOrAddVertex(20, 14)});
  ASSERT_EQ(floor.faces.size(), 2u);
  EXPECT_NEAR(Area2(floor, floor.faces[0]) + Area2(floor, floor.faces[1]), 144, 1e-3);
}

TEST(FloorTexCoords, RotationAndMirrorFollowThePlan) {
  FloorTextureLayout plain;
  plain.textureWidth = 350;
  plain.textureHeight = 175;
  const uTexCoord t = FloorTexCoord(plain, 100, 50);
  EXPECT_FLOAT_EQ(t.u, 1.0f);   // 1 × 3.5 / 350 × 100
  EXPECT_FLOAT_EQ(t.v, -1.0f);  // −3.5 / 175 × 50
  FloorTextureLayout turned = plain;
  turned.rotation = 1;
  // One rotation step turns the plain (1, -1) at this point into (-1, -1).
  const uTexCoord r = FloorTexCoord(turned, 100, 50);
  EXPECT_NEAR(r.u, -1.0f, 1e-5);
  EXPECT_NEAR(r.v, -1.0f, 1e-5);
  FloorTextureLayout mirrored = plain;
  mirrored.mirrorU = true;
  EXPECT_FLOAT_EQ(FloorTexCoord(mirrored, 100, 50).u, 0.0f);
}

// Two rooms side by side: sketch x 100..400 and 400..700, y 100..400.
class SceneBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    // Texture GL calls are set empty and every notice is silenced before building, so loading
    // textures with no file or context stays quiet.
    SetTextureGlCalls({});
    settings_.canvasWidth = settings_.canvasHeight = kCanvas;
    settings_.wallHeightCm = 220;
    mode_.GetRoomTextures().SetNotice(Quiet());
    cache_.SetNotice(Quiet());
    for (float x : {100.0f, 400.0f}) {
      sketch_.AddSegment(x, 100, x + 300, 100);
      sketch_.AddSegment(x + 300, 100, x + 300, 400);
      sketch_.AddSegment(x + 300, 400, x, 400);
      sketch_.AddSegment(x, 400, x, 100);
    }
    mode_.BuildFromSketch(sketch_, settings_);
    // Two rooms plus room 0, which the later tests treat as the outside.
    ASSERT_EQ(mode_.GetRooms()->GetCount(), 3);
    sceneSettings_.wallHeightCm = 220;
    sceneSettings_.modelNotice = [](const std::string&, ModelProblem) {};
  }
  // Removes the lamp groups that AddGroup made, so they are gone before the next test.
  void TearDown() override { ClearGroups(); }
  static TextureNotice Quiet() {
    return [](const std::string&, const std::string&, TextureProblem) {};
  }
  // Plan (x, y) of sketch (x, y) at scale 1.
  static PlanPoint Plan(float x, float y) { return {x, kCanvas - y}; }
  // Returns the room at a sketch point; the tests expect a positive index inside either square.
  int RoomAt(float x, float y) { return mode_.GetRooms()->FindRoomAt(Plan(x, y).x, Plan(x, y).y); }
  void AddFurniture(float x, float y) {
    auto f = std::make_unique<uFurniture>();
    f->SetPosition(Plan(x, y).x, Plan(x, y).y);
    mode_.GetFurniture()->Add(std::move(f));
  }
  // A door in the shared wall (sketch x = 400) at sketch y = 250.
  void AddDoorInSharedWall() {
    // Takes the first wall whose two x ends are both 400, the shared edge. Sketch y 250 is plan y
    // 750, and the wall runs between plan y 600 and 900, so the fraction along it is 0.5 in either
    // direction: (750 - 600) / 300 or (750 - 900) / -300.
    const uSetWall2D& walls = *mode_.GetWalls();
    for (int i = 0; i < walls.GetWallCount(); ++i) {
      const uWall2D& w = walls.GetWall(i);
      if (w.x1 != 400 || w.x2 != 400) continue;
      auto o = std::make_unique<uObjInWall>();
      o->SetKind(16);
      const PlanPoint at = Plan(400, 250);
      o->Bind(at.x, at.y, (at.y - w.y1) / (w.y2 - w.y1), i, w.wallId, w.GetAngleDegrees(), w);
      mode_.GetOpenings()->Add(std::move(o));
      return;
    }
    FAIL() << "no shared wall";
  }

  DecorationSettings settings_;
  SceneSettings sceneSettings_;
  uTextureMode mode_;
  uSetObj sketch_;
  uTexLib cache_;
};

TEST_F(SceneBuild, RoomsFloorsAndWallPrisms) {
  const uScene3D scene(mode_, sketch_, sceneSettings_, &cache_);
  ASSERT_EQ(scene.GetRoomCount(), 3);
  EXPECT_FLOAT_EQ(scene.GetPlanWidth(), kCanvas);
  EXPECT_FLOAT_EQ(scene.GetPlanHeight(), kCanvas);
  // 1000 plan units → 39 cells each way.
  EXPECT_EQ(scene.GetRoom(0).GetFloor().faces.size(), 39u * 39u);
  // Rooms 1 and 2 are each 300 × 300 in the sketch; their floors stay within that square and cover
  // at least 80% of it.
  for (int r = 1; r < 3; ++r) {
    SCOPED_TRACE(r);
    double area = 0;
    for (const auto& face : scene.GetRoom(r).GetFloor().faces) area += Area2(scene.GetRoom(r).GetFloor(), face) / 2;
    EXPECT_GT(area, 0.8 * 300 * 300) << "the floor covers the room inside its walls";
    EXPECT_LE(area, 300.0 * 300.0 + 1);
    const RoomContents& c = scene.GetContents(r);
    const std::size_t pieces = static_cast<std::size_t>(scene.GetRoom(r).GetWalls().GetCount());
    EXPECT_GT(pieces, 0u);
    // Each level of wallPrisms holds exactly one prism for each wall piece of the room.
    for (const auto& level : c.wallPrisms) EXPECT_EQ(level.size(), pieces) << "one prism per piece and level";
  }
}

TEST_F(SceneBuild, FurnitureAndLampsGoToTheRoomThatHoldsThem) {
  AddFurniture(550, 250);  // room on the right
  // Sketch (50, 50) lies outside both squares, so its furniture is expected in room 0.
  AddFurniture(50, 50);    // outside: the ground
  UGroupLight2D& lamp = AddGroup();
  lamp.MoveTo(Plan(250, 250).x, Plan(250, 250).y);
  const int right = RoomAt(550, 250), left = RoomAt(250, 250);
  ASSERT_GT(right, 0);
  ASSERT_GT(left, 0);
  ASSERT_NE(right, left);
  const uScene3D scene(mode_, sketch_, sceneSettings_, &cache_);
  for (int r = 0; r < 3; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(scene.GetContents(r).furnitureMeshes.size(), r == right || r == 0 ? 1u : 0u);
    EXPECT_EQ(scene.GetContents(r).furnitureTextures.size(), scene.GetContents(r).furnitureMeshes.size());
    // Each bulb of the lamp becomes a light in the left room, and no other room gets any.
    EXPECT_EQ(scene.GetContents(r).lights.size(), static_cast<std::size_t>(r == left ? lamp.GetBulbCount() : 0));
  }
}

TEST_F(SceneBuild, ADoorBetweenTwoRoomsHasAFrameOnEachSide) {
  AddDoorInSharedWall();
  const uScene3D scene(mode_, sketch_, sceneSettings_, &cache_);
  for (int r = 0; r < 3; ++r) {
    SCOPED_TRACE(r);
    const RoomContents& c = scene.GetContents(r);
    // The door gives a frame to each room it joins and none to room 0, at every level.
    const std::size_t expected = r == 0 ? 0u : 1u;
    for (const auto& level : c.frames) EXPECT_EQ(level.size(), expected);
    EXPECT_EQ(c.frameTextures.size(), expected);
    if (expected) {
      EXPECT_GT(c.frames[0][0]->GetFaceCount(), 0);
    }
  }
  // The two frames stand on opposite sides of the wall.
  const auto& a = scene.GetContents(1).frames[0][0]->GetVertices();
  const auto& b = scene.GetContents(2).frames[0][0]->GetVertices();
  // Averages each frame's vertex x; exactly one of the averages may fall below the wall line at
  // 400.
  float ax = 0, bx = 0;
  for (const Vec3& v : a) ax += v.x / static_cast<float>(a.size());
  for (const Vec3& v : b) bx += v.x / static_cast<float>(b.size());
  EXPECT_NE(ax < 400, bx < 400);
}

// The wall pieces of a room standing on one face of the shared wall (sketch
// x = 400): within the wall's half thickness on that side, along its length.
int PiecesOnFace(const uSetWall3D& walls, bool right) {
  // Plan y of sketch 100..400 is 900..600, so a piece counts when all of its vertices lie between
  // plan y 600 and 900, widened by one wall thickness at each end, and within half a thickness of
  // x = 400 on the chosen side, with 0.01 to spare.
  int count = 0;
  for (int k = 0; k < walls.GetCount(); ++k) {
    const auto& v = walls.GetWall(k)->GetVertices();
    const bool on = std::all_of(v.begin(), v.end(), [&](const Vec3& p) {
      const float across = right ? p.x - 400 : 400 - p.x;
      return across > -0.01f && across < kWallHalfThickness + 0.01f && p.y > kCanvas - 400 - 2 * kWallHalfThickness &&
             p.y < kCanvas - 100 + 2 * kWallHalfThickness;
    });
    if (on && v.size() >= 3) ++count;
  }
  return count;
}

// Either room taller than its neighbour: each room keeps its own face of the
// wall they share, in its own texture, and the outside walls of the
// buildings, whatever their height, stay outside.
TEST_F(SceneBuild, ARoomOfAnotherWallHeightLeavesItsNeighboursFaceOfTheSharedWallInside) {
  for (const bool leftTaller : {true, false}) {
    SCOPED_TRACE(leftTaller ? "left taller" : "right taller");
    const int left = RoomAt(250, 250), right = RoomAt(550, 250);
    // Heights are set on the mode's rooms and take effect only through the rebuild that follows,
    // before the scene is built.
    mode_.GetRooms()->GetRoom(leftTaller ? left : right)->SetWallHeight(280);
    mode_.GetRooms()->GetRoom(leftTaller ? right : left)->SetWallHeight(220);
    mode_.BuildFromSketch(sketch_, settings_);
    const uScene3D scene(mode_, sketch_, sceneSettings_, &cache_);
    EXPECT_EQ(PiecesOnFace(scene.GetRoom(0).GetWalls(), true), 0) << "no outside wall on the right-hand face";
    EXPECT_EQ(PiecesOnFace(scene.GetRoom(0).GetWalls(), false), 0) << "no outside wall on the left-hand face";
    EXPECT_GE(PiecesOnFace(scene.GetRoom(RoomAt(550, 250)).GetWalls(), true), 1);
    EXPECT_GE(PiecesOnFace(scene.GetRoom(RoomAt(250, 250)).GetWalls(), false), 1);
    // The ground walls the six outer sides of the two rooms, once each.
    EXPECT_EQ(scene.GetRoom(0).GetWalls().GetCount(), 6);
  }
}

TEST_F(SceneBuild, BuildingAndFreeingOverAndOverLeavesNothingBehind) {
  AddFurniture(550, 250);
  AddDoorInSharedWall();
  AddGroup().MoveTo(Plan(250, 250).x, Plan(250, 250).y);
  // Each scene is destroyed at the end of its iteration, so a thousand builds would pile up cache
  // rows if any were kept.
  for (int i = 0; i < 1000; ++i) {
    const uScene3D scene(mode_, sketch_, sceneSettings_, &cache_);
    ASSERT_EQ(scene.GetRoomCount(), 3);
  }
  EXPECT_EQ(cache_.GetCount(), 0) << "every texture row went back to the cache";
}

TEST(OpeningModelTexture, StaysInsideTheTextureFolder) {
  const std::string dir = testing::TempDir() + "opening_model/";
  std::filesystem::create_directories(dir);
  struct Case {
    const char* text;
    std::string expected;
  };
  // The second line of the text file names the texture, which resolves under the program folder's
  // data/3D/textures/ with any trailing CR dropped. A parent reference, an absolute path, a
  // missing name, a name of only CRs or a name with a tab gives "".
  for (const Case& c : {Case{"120 x 64\nwood.jpg\n", "/prog/data/3D/textures/wood.jpg"},
                        Case{"120 x 64\r\noak.jpg\r\n", "/prog/data/3D/textures/oak.jpg"},
                        Case{"120 x 64\n../../secret\n", ""}, Case{"120 x 64\n/etc/passwd\n", ""},
                        Case{"120 x 64\n", ""}, Case{"2\n\r\r", ""}, Case{"2\nwo\tod.jpg\n", ""}}) {
    SCOPED_TRACE(c.text);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // call reads it; each case overwrites it.
    std::ofstream(dir + "m.fur.txt") << c.text;
    EXPECT_EQ(OpeningModelTexture("/prog/", dir + "m.fur"), c.expected);
  }
  EXPECT_EQ(OpeningModelTexture("/prog/", dir + "missing.fur"), "");
}

}  // namespace
}  // namespace ryn::roomsmith
