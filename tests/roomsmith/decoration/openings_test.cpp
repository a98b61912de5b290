/*
 * Exercises doors and windows set in walls: where a new opening may go, how openings follow
 * rebuilt walls, how raising and height are held under a wall's height, which mirror flag the
 * horizontal button sets, where the wings' swing counts as a hit, and how records round-trip and
 * refuse damaged bytes. The helpers build an axis-aligned wall and an opening bound at a point on
 * it, so each test starts from known coordinates. The opening-set tests check the state of items
 * through references that `Add` returns.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "decoration/ObjInWall.h"

namespace ryn::roomsmith {
namespace {

// The length comes from the end points through `hypot`. The default id 7 is what the round-trip
// test expects to read back.
uWall2D Wall(float x1, float y1, float x2, float y2, std::int32_t id = 7) {
  uWall2D w;
  w.wallId = id;
  w.x1 = x1, w.y1 = y1, w.x2 = x2, w.y2 = y2;
  w.length = std::hypot(x2 - x1, y2 - y1);
  return w;
}

// The opening sits on the wall's `y1` and gets as its parameter its fraction of the way along the
// wall: x 30 on a wall from 0 to 100 gives 0.3. Only horizontal walls give a true point here.
std::unique_ptr<uObjInWall> Opening(float x, float halfWidth, const uWall2D& wall, float angle = 0) {
  auto o = std::make_unique<uObjInWall>();
  o->SetHalfWidth(halfWidth);
  o->Bind(x, wall.y1, (x - wall.x1) / wall.length, 0, wall.wallId, angle, wall);
  return o;
}

TEST(Openings, PlacementKeepsOffWallEndsAndOtherOpenings) {
  const uWall2D wall = Wall(0, 0, 100, 0);
  uSetObjInWall set;
  set.Add(Opening(30, 10, wall));  // from 20 to 40
  struct Case {
    const char* what;
    float x, halfWidth;
    bool placed;
  };
  // The opening already in the set spans 20 to 40. At x 50.5 with half width 10 a case starts at
  // 40.5, only 0.5 past it; at 51.5 it starts at 41.5. At x 84 a case ends at 94, 6 short of the
  // end at 100.
  const std::vector<Case> cases = {
      {"clear of everything", 70, 10, true},
      {"end 6 units from the wall's end", 84, 10, true},
      {"end 4.9 units from the wall's end", 85.1f, 10, false},
      {"as wide as the wall", 50, 50, false},
      {"narrower than 25 cm", 70, 6.5f, false},
      {"just 25 cm", 70, 6.6f, true},
      {"ends within one unit", 50.5f, 10, false},
      {"ends 1.5 units apart", 51.5f, 10, true},
      {"overlapping the other", 45, 10, false},
      {"around the other", 30, 15, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto o = Opening(c.x, c.halfWidth, wall);
    // The tested opening is never added, so each case meets only the opening from the start.
    EXPECT_EQ(set.CanPlace(*o, wall), c.placed);
  }
}

uSetObj TwoWalls() {
  uSetObj sketch;
  sketch.AddSegment(0, 100, 30, 100);
  sketch.AddSegment(0, 200, 300, 200);
  return sketch;
}

TEST(Openings, RebindingNarrowsOpeningsToTheirWallsAndDropsWhatNoLongerFits) {
  const uSetObj sketch = TwoWalls();
  const uSetWall2D walls(sketch, 400, 400, 1.0f);
  ASSERT_EQ(walls.GetWallCount(), 2);
  // The walls are told apart by length (30 against 300), so the test does not depend on the order
  // of the rebuilt walls.
  const uWall2D& shortWall = walls.GetWall(0).length < 31 ? walls.GetWall(0) : walls.GetWall(1);
  const uWall2D& longWall = walls.GetWall(0).length < 31 ? walls.GetWall(1) : walls.GetWall(0);

  // Alone, a too-wide opening is narrowed to 0.4 of its wall and stays.
  uSetObjInWall alone;
  // A half width of 16.99 is more than 0.4 × 30 = 12, so rebinding cuts it to 12. At x 15 it stays
  // at parameter 0.5.
  alone.Add(Opening(15, 16.992857f, shortWall));
  alone.RebindToWalls(walls);
  ASSERT_EQ(alone.GetCount(), 1);
  EXPECT_NEAR(alone.GetItem(0)->GetHalfWidth(), 0.4f * 30, 1e-4);
  EXPECT_NEAR(alone.GetItem(0)->GetParameter(), 0.5f, 1e-5);

  // Among others it must also keep 5 units off the ends (3 here): it goes,
  // and of two overlapping openings the later one goes.
  uSetObjInWall set;
  set.Add(Opening(15, 16.992857f, shortWall));
  set.Add(Opening(100, 20, longWall));
  set.Add(Opening(200, 20, longWall));
  // This one spans 190 to 230 and overlaps the one at 200, which spans 180 to 220. It was added
  // later, so it is the one dropped.
  set.Add(Opening(210, 20, longWall));
  auto gone = std::make_unique<uObjInWall>();
  // Id 12345 names no rebuilt wall, so this opening is dropped as well.
  gone->Bind(0, 0, 0.5f, 0, 12345, 0, longWall);
  set.Add(std::move(gone));
  set.RebindToWalls(walls);
  ASSERT_EQ(set.GetCount(), 2);
  EXPECT_FLOAT_EQ(set.GetItem(0)->GetX(), 100);
  EXPECT_FLOAT_EQ(set.GetItem(1)->GetX(), 200);

  // Too close to an end, an opening slides in by its half width.
  uSetObjInWall edge;
  // At x 290 with half width 20 it reaches 310, past the end at 300. It moves to 300 − 20 = 280.
  edge.Add(Opening(290, 20, longWall));
  edge.RebindToWalls(walls);
  EXPECT_NEAR(edge.GetItem(0)->GetX(), 280, 1e-3);
}

TEST(Openings, RaisingAndHeightFitUnderTheWall) {
  const uWall2D wall = Wall(0, 0, 100, 0);
  const std::vector<float> heights = {220};
  uSetObjInWall set;
  uObjInWall& window = set.Add(Opening(30, 10, wall));
  uObjInWall& door = set.Add(Opening(70, 10, wall));
  door.SetKind(kDoorOneWing);
  window.SetSelected(true);
  door.SetSelected(true);
  set.SetRaisingSelected(5, heights);
  EXPECT_FLOAT_EQ(window.GetRaising(), 10);
  EXPECT_FLOAT_EQ(door.GetRaising(), 10) << "the raised value holds for the openings after the window";
  door.SetRaising(100);
  window.SetSelected(false);
  set.SetRaisingSelected(0, heights);
  EXPECT_FLOAT_EQ(door.GetRaising(), 0) << "a door may stand on the floor";

  set.SetHeightSelected(300, heights);
  EXPECT_FLOAT_EQ(door.GetHeight(), 210);
  set.SetRaisingSelected(190, heights);
  EXPECT_EQ(set.GetCount(), 1) << "20 cm left under the wall is too low";
  // `Add` returned a reference into the set, so comparing addresses shows that the door is the
  // item removed.
  EXPECT_EQ(set.GetItem(0), &window);
}

TEST(Openings, MirrorButtonsSwapRolesOnSteepWalls) {
  struct Case {
    float angle;
    bool horizontalFlipsRight;
  };
  // Each angle gets a fresh set and opening, so only the flip from this case is seen. Exactly one
  // of the two flags ends up true.
  for (const Case c : {Case{0, true}, Case{30, true}, Case{90, false}, Case{135, true}, Case{270, false}}) {
    SCOPED_TRACE(c.angle);
    uSetObjInWall set;
    uObjInWall& o = set.Add(std::make_unique<uObjInWall>());
    o.SetAngle(c.angle);
    o.SetSelected(true);
    set.FlipSelected(true, false);
    EXPECT_EQ(o.GetFlipRight(), c.horizontalFlipsRight);
    EXPECT_EQ(o.GetFlipUp(), !c.horizontalFlipsRight);
  }
}

TEST(Openings, HitsFollowTheSwingOfTheWings) {
  const uWall2D wall = Wall(0, 0, 100, 0);
  uSetObjInWall set;
  uObjInWall& o = set.Add(Opening(50, 10, wall));
  // Hinged on the right (x 60), opening downwards: the quarter circle of
  // radius 20 lies left of the hinge and below the wall.
  EXPECT_TRUE(set.HitTest(45, -5));
  // This point lies above the wall, outside a swing that opens downwards.
  EXPECT_FALSE(set.HitTest(45, 5));
  o.SetFlipUp(true);
  EXPECT_TRUE(set.HitTest(45, 5));
  o.SetFlipRight(true);  // hinge at x 40, swinging right
  EXPECT_TRUE(set.HitTest(58, 5));
  EXPECT_FALSE(set.HitTest(30, 5));
  o.SetKind(kWindowTwoWings);  // quarter circles of radius 10 at both jambs
  EXPECT_TRUE(set.HitTest(42, 5));
  EXPECT_FALSE(set.HitTest(50, 9));
}

TEST(Openings, RecordsRoundTripAndBrokenOnesAreRefused) {
  const uWall2D wall = Wall(0, 0, 100, 0);
  uSetObjInWall set;
  uObjInWall& o = set.Add(Opening(30, 10, wall));
  o.SetKind(kDoorTwoWings);
  o.SetFlipUp(true);
  o.SetStylePath("/p/data/Doors/Textures/All/Door01.jpg");
  ByteWriter out;
  set.Write(out, "/p/");
  uSetObjInWall back;
  {
    ByteReader in(out.Bytes().data(), out.Bytes().size());
    ASSERT_TRUE(back.Read(in, "/p/")) << in.Error();
  }
  ASSERT_EQ(back.GetCount(), 1);
  EXPECT_EQ(back.GetItem(0)->GetKind(), kDoorTwoWings);
  EXPECT_TRUE(back.GetItem(0)->GetFlipUp());
  EXPECT_EQ(back.GetItem(0)->GetStylePath(), "/p/data/Doors/Textures/All/Door01.jpg");
  EXPECT_EQ(back.GetItem(0)->GetWallId(), 7);

  std::vector<std::uint8_t> bytes = out.Bytes();
  std::vector<std::uint8_t> badKind = bytes;
  badKind[badKind.size() - 12] = 3;  // the kind's low byte
  std::vector<std::uint8_t> longPath = bytes;
  longPath[4] = 0xFF, longPath[5] = 0xFF;
  // This copy is cut 3 bytes short.
  std::vector<std::uint8_t> shortFile(bytes.begin(), bytes.end() - 3);
  for (const auto& b : {badKind, longPath, shortFile}) {
    uSetObjInWall target;
    // Each target holds one opening before the failed read. Still having one afterwards shows that
    // a failed `Read` leaves the set as it was.
    target.Add(Opening(50, 10, wall));
    ByteReader in(b.data(), b.size());
    EXPECT_FALSE(target.Read(in, "/p/"));
    EXPECT_EQ(target.GetCount(), 1) << "a refused block changes nothing";
  }
}

}  // namespace
}  // namespace ryn::roomsmith
