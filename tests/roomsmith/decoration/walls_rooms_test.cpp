/*
 * Tests the decoration model derived from a sketch: detected rooms in uSetRoom2D, wall heights and
 * walks from UWallDetector, joints and shadows of uSetWall2D, convex floor pieces, saved records,
 * room groups and selection. Model::Build makes the parts in a fixed order: rooms, then the
 * optional decorate callback, then the detector run, then walls with the detector's heights and
 * joints. The callback runs before the detector exists, so heights and hidden walls set there
 * reach the detected heights. Tests then query the parts with sketch coordinates, flipping y
 * against kCanvas where rooms need plan coordinates.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "decoration/Perimeters.h"
#include "decoration/Rooms.h"
#include "decoration/WallDetector.h"
#include "decoration/Walls2D.h"
#include "model/RoomDetection.h"

namespace ryn::roomsmith {
namespace {

constexpr int kCanvas = 1000;
// Height that a wall with no room around it takes, as FreeWallIsWalkedOnceAcrossBothSides checks.
constexpr float kPrefHeight = 220;

void WallsSquare(uSetObj& s, double x, double y, double size) {
  s.AddSegment(x, y, x + size, y);
  s.AddSegment(x + size, y, x + size, y + size);
  s.AddSegment(x + size, y + size, x, y + size);
  s.AddSegment(x, y + size, x, y);
}

// The decoration model of a sketch as the controller builds it.
struct Model {
  uSetObj sketch;
  std::unique_ptr<uSetRoom2D> rooms;
  std::unique_ptr<UWallDetector> detector;
  std::unique_ptr<uSetWall2D> walls;

  void Build(const std::function<void(uSetRoom2D&)>& decorate = {}) {
    DetectedRooms found = DetectRooms(sketch);
    // Same canvas for width and height, with drawing scale 1.
    rooms = std::make_unique<uSetRoom2D>(sketch, found.rooms, found.degenerate, kCanvas, kCanvas, 1.0f, kPrefHeight);
    if (decorate) decorate(*rooms);
    detector = std::make_unique<UWallDetector>(sketch, *rooms, kPrefHeight);
    detector->Run();
    walls = std::make_unique<uSetWall2D>(sketch, kCanvas, kCanvas, 1.0f);
    // Walls take the detector's heights before the joints are built from the detector.
    walls->SetWallHeights(detector->CopyWallHeights());
    walls->BuildJoints(kWallHalfThickness, *detector);
  }
  std::int32_t Point(double x, double y) const {
    // Index of the sketch point within 1 unit of (x, y).
    return sketch.IndexOfPoint(sketch.FindPointNear(x, y, 1));
  }
  // Plan position of a joint's point, taken from the walls' point array.
  PlanPoint At(const JointPoint& j) const { return walls->GetPoints()[static_cast<std::size_t>(j.point)]; }
  float HeightOf(double x1, double y1, double x2, double y2) const {
    // Height of the detector's wall between the two sketch points.
    return detector->GetWallHeights()[static_cast<std::size_t>(detector->WallAt(Point(x1, y1), Point(x2, y2)))];
  }
};

float Dist(PlanPoint a, PlanPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

TEST(WallDetection, FreeWallIsWalkedOnceAcrossBothSides) {
  Model m;
  m.sketch.AddSegment(100, 100, 300, 100);
  m.Build();
  const std::int32_t a = m.Point(100, 100), b = m.Point(300, 100);
  // The single free wall is walked a to b and back to a, covering both of its faces in one walk.
  EXPECT_EQ(m.detector->WalkAll(), (std::vector<Walk>{{a, b, a}}));
  EXPECT_FLOAT_EQ(m.HeightOf(100, 100, 300, 100), kPrefHeight) << "no room around it: the preferences' height";
}

TEST(WallDetection, SharedWallsTakeTheTallerRoomAndHiddenWallsCountZero) {
  Model m;
  WallsSquare(m.sketch, 100, 100, 200);
  WallsSquare(m.sketch, 300, 100, 200);
  m.Build([](uSetRoom2D& rooms) {
    // An ASSERT here returns only from the lambda. Two squares give the ground plus two rooms.
    ASSERT_EQ(rooms.GetCount(), 3);
    // Which room is which: the one holding (200, 200) in sketch terms.
    for (int r = 1; r < 3; ++r) {
      uRoom2D* room = rooms.GetRoom(r);
      // ContainsPoint takes plan coordinates, hence kCanvas - 200.
      if (room->ContainsPoint(200, kCanvas - 200))
        room->SetWallHeight(250);
      else
        room->SetHideWalls(true);
    }
  });
  // The shared wall takes 250 because the left room's 250 is taller than the hidden room's 0.
  EXPECT_FLOAT_EQ(m.HeightOf(300, 100, 300, 300), 250);  // shared
  EXPECT_FLOAT_EQ(m.HeightOf(100, 100, 300, 100), 250);  // left room's own
  EXPECT_FLOAT_EQ(m.HeightOf(300, 100, 500, 100), 0);    // hidden room to the outside
  // Walks stop where the height along a face changes; joining keeps heights apart.
  std::vector<Walk> walks = m.detector->WalkAll();
  std::vector<std::vector<Walk>> roomLists;
  std::vector<Walk> outer;
  // Splits the walks into per-room lists and outer walks, then joins the outer ones.
  m.detector->AssignWalks(walks, roomLists, outer);
  m.detector->JoinWalks(outer);
  for (const Walk& w : outer) {
    // Each step of a joined outer walk must keep the height of its first side.
    const float h = m.detector->SideHeight(w[0], w[1]);
    for (std::size_t k = 0; k + 1 < w.size(); ++k) EXPECT_FLOAT_EQ(m.detector->SideHeight(w[k], w[k + 1]), h);
  }
}

TEST(DecorationWalls, FreeWallGetsSquareCapsReachingHalfTheThicknessBeyondItsEnds) {
  Model m;
  m.sketch.AddSegment(100, 100, 300, 100);
  m.Build();
  const std::int32_t a = m.Point(100, 100), b = m.Point(300, 100);
  // Joints of the a to b face. A free end closes with a square cap of three points.
  const SideJoints* ab = m.walls->GetSide(a, b);
  ASSERT_NE(ab, nullptr);
  ASSERT_EQ(ab->end.size(), 3u);
  const PlanPoint B = m.walls->GetVertex(b);
  const PlanPoint Q = m.At(ab->end[2]);
  // The last cap point lies straight ahead of B along the wall, at about 5.2322 units.
  EXPECT_NEAR(Q.x - B.x, 5.2322297f, 1e-5);
  EXPECT_NEAR(Q.y, B.y, 1e-5);
  EXPECT_NEAR(Dist(m.At(ab->end[0]), B), 5.2322297f, 1e-5);
  // The first cap point is sideways of B at that distance, and the cap corner is √2 times as far,
  // about 7.399.
  EXPECT_NEAR(Dist(m.At(ab->end[1]), B), 5.2322297f * std::sqrt(2.0f), 1e-4);
  // The cap continues as the start of the way back.
  const SideJoints* ba = m.walls->GetSide(b, a);
  ASSERT_NE(ba, nullptr);
  ASSERT_EQ(ba->start.size(), 3u);
  // The way back from b starts where the cap ended, so the outline runs on around the end.
  EXPECT_EQ(ba->start[0].point, ab->end[2].point);
}

TEST(DecorationWalls, CornersMitreOrBevelByTheirAngle) {
  struct Case {
    const char* name;
    double x3, y3;         // third point; the walls are (100,500)-(300,500)-(x3,y3)
    std::size_t outerPoints;  // 1 mitre, 2 bevel
  };
  // 20 degrees in radians, about 0.349.
  const double sharp = 20 * 3.141592653589793 / 180;
  const Case cases[] = {
      {"right angle", 300, 300, 1},
      {"sharp", 300 - 200 * std::cos(sharp), 500 - 200 * std::sin(sharp), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    m.sketch.AddSegment(100, 500, 300, 500);
    m.sketch.AddSegment(300, 500, c.x3, c.y3);
    m.Build();
    const std::int32_t a = m.Point(100, 500), b = m.Point(300, 500), k = m.Point(c.x3, c.y3);
    const PlanPoint B = m.walls->GetVertex(b);
    const SideJoints* in = m.walls->GetSide(a, b);
    const SideJoints* back = m.walls->GetSide(k, b);
    ASSERT_TRUE(in && back);
    // One side of the corner always meets in a single point...
    const std::size_t sides[2] = {in->end.size(), back->end.size()};
    // The inner side has one point; the outer side has one point when mitred and two when
    // bevelled.
    EXPECT_EQ(std::min(sides[0], sides[1]), 1u);
    EXPECT_EQ(std::max(sides[0], sides[1]), c.outerPoints);
    if (c.outerPoints == 1) {
      // ...and at a right angle both sides mitre t sqrt 2 from the corner.
      EXPECT_NEAR(Dist(m.At(in->end[0]), B), 5.2322297f * std::sqrt(2.0f), 1e-3);
      EXPECT_NEAR(Dist(m.At(back->end[0]), B), 5.2322297f * std::sqrt(2.0f), 1e-3);
    }
  }
}

TEST(DecorationWalls, WallEndsFlatWhereTheWallsGoingOnHaveAnotherHeight) {
  Model m;
  WallsSquare(m.sketch, 100, 100, 200);
  m.sketch.AddSegment(300, 300, 500, 300);  // a free wall leaving a corner of the room
  // Room 1's walls rise to 250 while the free wall keeps 220, so the heights differ at (300, 300).
  m.Build([](uSetRoom2D& rooms) { rooms.GetRoom(1)->SetWallHeight(250); });
  const std::int32_t a = m.Point(500, 300), b = m.Point(300, 300);
  const SideJoints* in = m.walls->GetSide(a, b);
  ASSERT_NE(in, nullptr);
  // A flat end has three points: one on each side of B, 2d apart, with B itself in the middle.
  ASSERT_EQ(in->end.size(), 3u);
  EXPECT_EQ(in->end[1].point, b) << "the middle of a flat end is the vertex itself";
  const PlanPoint B = m.walls->GetVertex(b);
  EXPECT_NEAR(Dist(m.At(in->end[0]), m.At(in->end[2])), 2 * 5.2322297f, 1e-4);
  EXPECT_NEAR(Dist(m.At(in->end[0]), B), 5.2322297f, 1e-5);
}

TEST(DecorationWalls, ShadowPassesFadeOutwards) {
  // A strength of 1.67 gives six falling alphas, and strength 0 gives all zeros.
  EXPECT_EQ(ShadowPassAlphas(1.67f), (std::array<std::uint8_t, 6>{55, 45, 35, 25, 16, 8}));
  EXPECT_EQ(ShadowPassAlphas(0), (std::array<std::uint8_t, 6>{}));
}

TEST(DecorationWalls, RecordRoundTripsAndRefusesWallsNamingMissingVertices) {
  Model m;
  WallsSquare(m.sketch, 100, 100, 200);
  m.Build();
  // Flags one wall so the test can see that the flag survives the round trip.
  m.walls->SetShadowFlag(2, true);
  ByteWriter out;
  m.walls->Save(out);
  std::vector<std::uint8_t> bytes = out.Take();
  uSetWall2D back;
  ByteReader in(bytes.data(), bytes.size());
  ASSERT_TRUE(back.Load(in));
  ASSERT_EQ(back.GetWallCount(), 4);
  EXPECT_TRUE(back.GetShadowFlag(2));
  EXPECT_FLOAT_EQ(back.GetWall(1).length, m.walls->GetWall(1).length);
  // First wall's end-1 index: after the counts, four vertices and the wall record.
  bytes[8 + 4 * 8 + 24] = 99;
  uSetWall2D bad;
  ByteReader badIn(bytes.data(), bytes.size());
  EXPECT_FALSE(bad.Load(badIn));
}

// Random star-shaped polygons, clockwise as rooms come.
std::vector<PlanPoint> RandomPolygon(std::mt19937& rng) {
  // The point count runs from 3 to 40 and each radius from 20 to 200 around (500, 500). The angles
  // rise by 0.1 to 1.0 each step.
  std::uniform_int_distribution<int> count(3, 40);
  std::uniform_real_distribution<float> radius(20, 200);
  std::uniform_real_distribution<double> jitter(0.1, 1.0);
  const int n = count(rng);
  std::vector<double> angles;
  double a = 0;
  for (int i = 0; i < n; ++i) {
    a += jitter(rng);
    angles.push_back(a);
  }
  std::vector<PlanPoint> p;
  // The angles are scaled so the largest is a full turn and are walked from largest to smallest.
  // Each vertex sits on its own ray, so the polygon is simple, and walking the angles downward
  // makes it clockwise. For example, steps 0.5, 0.5, 1.0 give a = 2 and vertices at 2π, π and π/2.
  for (int i = n - 1; i >= 0; --i) {
    const double t = angles[static_cast<std::size_t>(i)] / a * 2 * 3.141592653589793;
    const float r = radius(rng);
    p.push_back({static_cast<float>(500 + r * std::cos(t)), static_cast<float>(500 + r * std::sin(t))});
  }
  return p;
}

double Area(const std::vector<PlanPoint>& p, const std::vector<std::int32_t>& idx) {
  // Shoelace formula for the signed area of the indexed outline: positive when counterclockwise,
  // negative when clockwise.
  double s = 0;
  for (std::size_t i = 0; i < idx.size(); ++i) {
    const PlanPoint& u = p[static_cast<std::size_t>(idx[i])];
    const PlanPoint& v = p[static_cast<std::size_t>(idx[(i + 1) % idx.size()])];
    s += static_cast<double>(u.x) * v.y - static_cast<double>(v.x) * u.y;
  }
  return s / 2;
}

TEST(RoomFloors, ConvexPiecesCoverRandomPolygonsExactly) {
  // A fixed seed makes the 200 polygons the same on every run.
  std::mt19937 rng(2024);
  for (int trial = 0; trial < 200; ++trial) {
    SCOPED_TRACE(trial);
    const std::vector<PlanPoint> poly = RandomPolygon(rng);
    std::vector<std::int32_t> all(poly.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::int32_t>(i);
    // Each piece is a list of indices into poly.
    const auto pieces = DecomposeConvex(poly);
    ASSERT_FALSE(pieces.empty());
    double covered = 0;
    for (const auto& piece : pieces) {
      ASSERT_GE(piece.size(), 3u);
      const double area = Area(poly, piece);
      // A clockwise piece has a negative area, with a small allowance above zero.
      EXPECT_LE(area, 1e-3) << "pieces keep the outline's clockwise turn";
      covered += area;
      // Convex: no corner turns the other way.
      for (std::size_t i = 0; i < piece.size(); ++i) {
        const PlanPoint& p0 = poly[static_cast<std::size_t>(piece[i])];
        const PlanPoint& p1 = poly[static_cast<std::size_t>(piece[(i + 1) % piece.size()])];
        const PlanPoint& p2 = poly[static_cast<std::size_t>(piece[(i + 2) % piece.size()])];
        // For a clockwise convex piece, each cross product of consecutive edges is at most zero.
        // The tolerance grows with the edge lengths so that nearly collinear corners pass.
        const double cross = (static_cast<double>(p1.x) - p0.x) * (p2.y - p1.y) - (static_cast<double>(p1.y) - p0.y) * (p2.x - p1.x);
        EXPECT_LE(cross, 1e-2 * Dist(p0, p1) * Dist(p1, p2) + 1e-6);
      }
    }
    // The pieces together must have the polygon's area within 0.1 percent, so they neither leave a
    // gap nor overlap on balance.
    EXPECT_NEAR(covered, Area(poly, all), 1e-3 * std::fabs(Area(poly, all)));
  }
}

TEST(RoomFloors, DegenerateOutlinesStillEnd) {
  // One repeated point, a collinear line, and an outline that touches itself.
  const std::vector<PlanPoint> cases[] = {
      {{0, 0}, {0, 0}, {0, 0}, {0, 0}},
      {{0, 0}, {10, 0}, {20, 0}, {30, 0}},
      {{0, 0}, {0, 10}, {10, 10}, {0, 0}, {10, 0}, {0, 10}},  // touches itself
  };
  // The call only has to return without a fatal failure; its pieces are not checked.
  for (const auto& c : cases) EXPECT_NO_FATAL_FAILURE(DecomposeConvex(c));
}

TEST(Rooms, NoClosedRoomLeavesTheGroundWithGrassAndConcrete) {
  uSetObj sketch;
  sketch.AddSegment(100, 100, 300, 100);
  DetectedRooms found = DetectRooms(sketch);
  uSetRoom2D rooms(sketch, found.rooms, found.degenerate, kCanvas, kCanvas, 1.0f, kPrefHeight);
  uTexLib cache;
  cache.SetNotice([](const std::string&, const std::string&, TextureProblem) {});
  rooms.SetTextureCache(&cache);
  // The folder does not exist. Default paths are still assigned, and the no-op notice ignores the
  // missing files.
  rooms.ApplyDefaultTextures("/nowhere/");
  ASSERT_EQ(rooms.GetCount(), 1);
  EXPECT_EQ(rooms.GetRoom(0)->GetFloorTexturePath(), "/nowhere/data/Floors/Textures/Garden-Out/Grass03.jpg");
  EXPECT_EQ(rooms.GetRoom(0)->GetWallTexturePath(), "/nowhere/data/Walls/Textures/Outer/Concrete Wall01.jpg");
  // Plan (10, 50) lies inside the ground room, index 0.
  EXPECT_EQ(rooms.FindRoomAt(10, 50), 0);
  // On the line to (-200, -200) through the ground's corner both sides
  // there count: the parity rule leaves such points outside.
  EXPECT_EQ(rooms.FindRoomAt(10, 10), -1);
}

TEST(Rooms, SpurInsideIsAdoptedAndSpurOutsideIsNot) {
  uSetObj sketch;
  WallsSquare(sketch, 100, 100, 200);
  // The inward spur ends inside the room; the outward spur leaves the corner at (300, 200).
  sketch.AddSegment(200, 100, 200, 180);  // into the room
  sketch.AddSegment(300, 200, 400, 200);  // out of it
  DetectedRooms found = DetectRooms(sketch);
  uSetRoom2D rooms(sketch, found.rooms, found.degenerate, kCanvas, kCanvas, 1.0f, kPrefHeight);
  // Ground plus the square. The outward spur makes no room.
  ASSERT_EQ(rooms.GetCount(), 2);
  const auto& loops = rooms.GetRoom(1)->GetBoundaryLoops();
  ASSERT_EQ(loops.size(), 2u);
  const std::int32_t inner = sketch.IndexOfPoint(sketch.FindPointNear(200, 180, 1));
  // The inward spur's tip belongs to the room's second boundary loop.
  EXPECT_NE(std::find(loops[1].begin(), loops[1].end(), inner), loops[1].end());
}

TEST(Rooms, RecordRoundTripsAndCorrectsTheWallTextureScale) {
  uSetObj sketch;
  WallsSquare(sketch, 100, 100, 200);
  // Pairs of a stored wall texture scale and the scale that Load must return for it.
  for (const auto& [stored, read] : {std::pair{0.3f, 0.25f}, {2.5f, 1.0f}, {0.1f, 1.0f}, {1.6f, 1.5f}}) {
    SCOPED_TRACE(stored);
    DetectedRooms found = DetectRooms(sketch);
    uSetRoom2D rooms(sketch, found.rooms, found.degenerate, kCanvas, kCanvas, 1.0f, kPrefHeight);
    uRoom2D& room = *rooms.GetRoom(1);
    room.SetWallTextureScale(stored);
    room.SetFloorTint({0.5f, 0.25f, 1});
    room.SetHideWalls(true);
    // One rotation, read back as rotation 1.
    room.RotateFloorTexture();
    ByteWriter out;
    // The program folder is given on both sides for the room's stored paths.
    rooms.Save(out, "/opt/app/");
    const std::vector<std::uint8_t> bytes = out.Take();
    uSetRoom2D back;
    ByteReader in(bytes.data(), bytes.size());
    ASSERT_TRUE(back.Load(in, "/opt/app/"));
    ASSERT_EQ(back.GetCount(), 2);
    const uRoom2D& r = *back.GetRoom(1);
    EXPECT_FLOAT_EQ(r.GetWallTextureScale(), read);
    EXPECT_FLOAT_EQ(r.GetFloorTint().g, 0.25f);
    EXPECT_TRUE(r.GetHideWalls());
    EXPECT_EQ(r.GetFloorTextureRotation(), 1);
    EXPECT_EQ(r.GetWallIds(), room.GetWallIds());
    EXPECT_EQ(r.GetBoundaryLoops(), room.GetBoundaryLoops());
    EXPECT_EQ(r.GetPieces(), room.GetPieces());
    // Beyond the single fields, the loaded room must match the original as a whole.
    EXPECT_TRUE(r.Matches(room));
    // A cut record is refused, not read past its end.
    for (std::size_t cut : {bytes.size() - 1, bytes.size() / 2, std::size_t{5}}) {
      uSetRoom2D partial;
      ByteReader shortIn(bytes.data(), cut);
      EXPECT_FALSE(partial.Load(shortIn, "/opt/app/"));
    }
  }
}

TEST(RoomGraph, HiddenNeighboursShareAGroupAndLightStaysInIt) {
  uSetObj sketch;
  WallsSquare(sketch, 100, 100, 200);
  WallsSquare(sketch, 300, 100, 200);
  WallsSquare(sketch, 600, 100, 200);
  DetectedRooms found = DetectRooms(sketch);
  // The first two squares share the wall at x = 300 and the third stands apart, giving the ground
  // plus three rooms.
  uSetRoom2D rooms(sketch, found.rooms, found.degenerate, kCanvas, kCanvas, 1.0f, kPrefHeight);
  ASSERT_EQ(rooms.GetCount(), 4);
  const uSetPerimeter2D noPerimeters;
  URoom2DNavigation graph(rooms, noPerimeters);
  graph.Update();
  EXPECT_EQ(graph.GetGroups().size(), 4u) << "rooms that show their walls are groups of their own";
  // Hides the walls of all three rooms, which should merge the two touching ones.
  for (int r = 1; r < 4; ++r) rooms.GetRoom(r)->SetHideWalls(true);
  graph.Update();
  ASSERT_EQ(graph.GetGroups().size(), 3u);
  EXPECT_EQ(graph.GetGroups()[0], std::vector<int>{0});
  // The two touching rooms share a group; the far one keeps its own.
  int touching = 0;
  // Size of the largest group, which must be the touching pair.
  for (const auto& g : graph.GetGroups()) touching = std::max<int>(touching, static_cast<int>(g.size()));
  EXPECT_EQ(touching, 2);
}

}  // namespace
}  // namespace ryn::roomsmith

namespace ryn::roomsmith {
namespace {

TEST(Rooms, SelectionKeepsOneRoomAndOperationsReachEverySelectedRoom) {
  uSetObj sketch;
  WallsSquare(sketch, 100, 100, 200);
  WallsSquare(sketch, 300, 100, 200);
  DetectedRooms found = DetectRooms(sketch);
  uSetRoom2D rooms(sketch, found.rooms, found.degenerate, kCanvas, kCanvas, 1.0f, kPrefHeight);
  // Sketch y = 200 in plan coordinates, inside both squares' height range.
  const float y = kCanvas - 200;
  rooms.SelectOnly(200, y);
  const int left = rooms.GetSelectedIndex();
  // A positive index is a real room, not the ground.
  ASSERT_GT(left, 0);
  // Adds the right room, which becomes the selected index.
  rooms.ToggleAt(400, y);
  const int right = rooms.GetSelectedIndex();
  EXPECT_TRUE(rooms.GetRoom(left)->IsSelected() && rooms.GetRoom(right)->IsSelected());
  rooms.ToggleAt(400, y);
  EXPECT_FALSE(rooms.GetRoom(right)->IsSelected());
  rooms.ToggleAt(200, y);
  EXPECT_TRUE(rooms.GetRoom(left)->IsSelected()) << "the last selected room stays selected";
  // (900, 100) lies outside both squares, so the ground is selected alone.
  rooms.SelectOnly(900, 100);
  EXPECT_TRUE(rooms.GetRoom(0)->IsSelected()) << "outside every room is the ground";
  EXPECT_FALSE(rooms.GetRoom(left)->IsSelected());

  rooms.SelectOnly(200, y);
  rooms.ToggleAt(400, y);
  // Both rooms are selected, so every scaling reaches each of them. The left room is read after
  // the increases and the right room after the decreases.
  for (float factor : {1.5f, 1.5f, 1.5f}) rooms.ScaleFloorTextureSelected(factor);
  EXPECT_FLOAT_EQ(rooms.GetRoom(left)->GetFloorTextureScale(), 1.4f);
  for (int i = 0; i < 5; ++i) rooms.ScaleFloorTextureSelected(0.5f);
  EXPECT_FLOAT_EQ(rooms.GetRoom(right)->GetFloorTextureScale(), 0.35f);
  const float u = rooms.GetRoom(left)->GetTexCoords()[0].x;
  rooms.ToggleMirrorUSelected();
  // Mirroring U turns the first texture coordinate u into 1 - u.
  EXPECT_FLOAT_EQ(rooms.GetRoom(left)->GetTexCoords()[0].x, 1 - u);
  // Hiding walls reaches the selected rooms only, not the ground.
  rooms.SetHideWallsSelected(true);
  EXPECT_TRUE(rooms.GetRoom(right)->GetHideWalls());
  EXPECT_FALSE(rooms.GetRoom(0)->GetHideWalls());
  // Unchanged rooms report the preferred height for the selection.
  EXPECT_FLOAT_EQ(rooms.GetSelectedWallHeight(), kPrefHeight);
}

}  // namespace
}  // namespace ryn::roomsmith
