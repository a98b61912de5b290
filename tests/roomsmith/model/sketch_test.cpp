/*
 * Tests the editable sketch of points and walls in uSetObj: how adding segments and points reuses
 * nearby points and splits walls, how moving, deleting, extruding and corner cutting rewrite the
 * walls, how hit tests and snapping choose targets, how wall ids are issued, and how a stored
 * record of points and walls is read back or refused. Expectations are written through WallTexts,
 * so they do not depend on wall order or direction, and CheckConsistency is asserted after edits
 * that rebuild several walls.
 */
#include "model/Sketch.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <string>
#include <limits>

namespace rs = ryn::roomsmith;

namespace {

// Walls as "x1,y1-x2,y2" texts, for readable expectations.
std::multiset<std::string> WallTexts(const rs::uSetObj& s) {
  std::multiset<std::string> texts;
  for (int i = 0; i < s.GetWallCount(); ++i) {
    const rs::uWall* w = s.GetWall(i);
    auto text = [](const rs::uPoint* p) {
      return std::to_string(static_cast<int>(std::lround(p->GetX()))) + "," +
             std::to_string(static_cast<int>(std::lround(p->GetY())));
    };
    std::string a = text(w->GetPointA()), b = text(w->GetPointB());
    // Ends are rounded to whole numbers and put in text order, so a wall reads the same in either
    // direction; the multiset keeps duplicate walls visible.
    if (b < a) std::swap(a, b);
    texts.insert(a + "-" + b);
  }
  return texts;
}

}  // namespace

TEST(SketchEdits, CrossingWallsMeetAtOneSharedPoint) {
  rs::uSetObj s;
  s.AddSegment(0, 100, 200, 100);
  s.AddSegment(100, 0, 100, 200);
  // The second segment crosses the first at (100,100), so both are split there into four walls
  // around one shared fifth point.
  EXPECT_EQ(WallTexts(s), (std::multiset<std::string>{"0,100-100,100", "100,100-200,100", "100,0-100,100",
                                                      "100,100-100,200"}));
  EXPECT_EQ(s.GetPointCount(), 5);
  EXPECT_TRUE(s.CheckConsistency());
}

TEST(SketchEdits, SegmentsOfFiveUnitsOrLessAddNothing) {
  const struct {
    double dx, dy;
    int walls, points;
  } cases[] = {{5, 5, 0, 0}, {-5, 3, 0, 0}, {0, 0, 0, 0}, {12, 0, 1, 2}, {0, -9, 1, 2},
               {7, 0, 0, 1}};  // long enough, but the second click reuses the first point
  for (const auto& c : cases) {
    rs::uSetObj s;
    s.AddSegment(50, 50, 50 + c.dx, 50 + c.dy);
    EXPECT_EQ(s.GetWallCount(), c.walls) << c.dx << "," << c.dy;
    EXPECT_EQ(s.GetPointCount(), c.points) << c.dx << "," << c.dy;
  }
}

TEST(SketchEdits, ClicksReusePointsWithinEightAndSplitWallsWithinTen) {
  rs::uSetObj s;
  s.AddSegment(0, 0, 100, 0);
  rs::uPoint* end = s.GetPoint(1);
  EXPECT_EQ(s.AddPoint(105, 5), end);  // 7.07 away
  EXPECT_EQ(s.GetPointCount(), 2);

  rs::uPoint* split = s.AddPoint(50, 9);  // 9 from the wall, far from its ends
  // The click 9 from the wall is moved onto it at (50,0) and splits it in two.
  EXPECT_EQ(s.GetPointCount(), 3);
  EXPECT_FLOAT_EQ(split->GetX(), 50);
  EXPECT_FLOAT_EQ(split->GetY(), 0);
  EXPECT_EQ(WallTexts(s), (std::multiset<std::string>{"0,0-50,0", "100,0-50,0"}));

  // Beyond 10, or within the 8 units at an end, the wall is left whole.
  rs::uSetObj t;
  t.AddSegment(0, 0, 100, 0);
  t.AddPoint(50, 11);
  t.AddPoint(7, 9);
  EXPECT_EQ(t.GetWallCount(), 1);
  EXPECT_EQ(t.GetPointCount(), 4);
}

TEST(SketchEdits, AWallPassingOverAPointIsSplitThere) {
  rs::uSetObj s;
  s.AddPoint(50, 4);
  s.AddSegment(0, 0, 100, 0);
  // The existing point keeps its place at (50,4) and the new wall bends through it.
  EXPECT_EQ(WallTexts(s), (std::multiset<std::string>{"0,0-50,4", "100,0-50,4"}));
}

TEST(SketchEdits, MovingAPointOntoAnotherMergesThemAndCollapsesDuplicates) {
  rs::uSetObj s;
  s.AddSegment(0, 0, 100, 0);
  s.AddSegment(100, 0, 100, 100);
  s.AddSegment(100, 100, 0, 0);
  rs::uPoint* corner = s.FindPointNear(100, 100, 1);
  ASSERT_NE(corner, nullptr);
  // (103,4) is 5 from the corner at (100,0), close enough that the moved corner merges into it.
  s.MovePoint(corner, 103, 4);
  // The wall between the two disappears; the diagonal now doubles the base and collapses into it.
  EXPECT_EQ(s.GetPointCount(), 2);
  EXPECT_EQ(WallTexts(s), (std::multiset<std::string>{"0,0-100,0"}));
  EXPECT_TRUE(s.CheckConsistency());
}

TEST(SketchEdits, MovingAPointOntoAWallSplitsIt) {
  rs::uSetObj s;
  s.AddSegment(0, 0, 100, 0);
  s.AddSegment(50, 60, 50, 100);
  // (52,3) is 3 from the wall, so the moved end lands on it at (52,0) and splits it.
  s.MovePoint(s.FindPointNear(50, 60, 1), 52, 3);
  EXPECT_EQ(WallTexts(s), (std::multiset<std::string>{"0,0-52,0", "100,0-52,0", "50,100-52,0"}));
}

TEST(SketchEdits, DeletingTheOnlyWallRemovesBothPoints) {
  rs::uSetObj s;
  s.AddSegment(0, 0, 100, 0);
  s.DeleteWall(s.GetWall(0));
  EXPECT_EQ(s.GetPointCount(), 0);

  // A shared point stays with its other wall; a point alone stays too.
  s.AddSegment(0, 0, 100, 0);
  s.AddSegment(100, 0, 100, 100);
  rs::uPoint* lone = s.AddPoint(300, 300);
  // Deleting the far corner removes its wall, while the corner at (100,0) stays with the base
  // wall.
  s.DeletePoint(s.FindPointNear(100, 100, 1));
  EXPECT_EQ(WallTexts(s), (std::multiset<std::string>{"0,0-100,0"}));
  s.DeletePoint(lone);
  EXPECT_EQ(s.GetPointCount(), 3);
}

TEST(SketchEdits, ExtrudingAWallLeavesItsTwoSidesAndTheMovedWall) {
  rs::uSetObj s;
  s.AddSegment(0, 0, 100, 0);
  const std::uint32_t oldId = s.GetWall(0)->GetId();
  // Extruding by (0,50) puts the moved wall at y 50 and joins old and new ends with two side
  // walls; the moved wall gets a new id, so the old one is no longer found.
  s.ExtrudeWall(s.GetWall(0), 0, 50);
  EXPECT_EQ(WallTexts(s), (std::multiset<std::string>{"0,0-0,50", "100,0-100,50", "0,50-100,50"}));
  EXPECT_EQ(s.FindWallById(oldId), nullptr);
  // Extruding along the wall itself splits it on the way; nothing dangles.
  rs::uSetObj t;
  t.AddSegment(0, 0, 100, 0);
  t.ExtrudeWall(t.GetWall(0), 40, 0);
  EXPECT_TRUE(t.CheckConsistency());
}

TEST(SketchEdits, CuttingACornerReplacesItByANewWall) {
  rs::uSetObj s;
  s.AddSegment(0, 0, 100, 0);
  s.AddSegment(100, 0, 100, 100);
  // The line y = x - 70 from (50,-20) to (120,50) crosses the two walls meeting at (100,0) at
  // (70,0) and (100,30), which the new wall joins.
  const auto cut = s.FindCornerCut(50, -20, 120, 50);
  ASSERT_TRUE(cut.has_value());
  s.CutCorner(*cut);
  EXPECT_EQ(WallTexts(s), (std::multiset<std::string>{"0,0-70,0", "100,100-100,30", "100,30-70,0"}));
  EXPECT_EQ(s.FindPointNear(100, 0, 1), nullptr);
  // A line crossing one wall, or walls that share no end, cuts nothing.
  EXPECT_FALSE(s.FindCornerCut(10, -10, 10, 10).has_value());
}

TEST(SketchEdits, ResolvingCrossingsAtAMovedPointSplitsItsWalls) {
  rs::uSetObj s;
  s.AddSegment(0, 100, 200, 100);
  s.AddSegment(100, 0, 100, 50);
  rs::uPoint* end = s.FindPointNear(100, 50, 1);
  // SetPosition alone leaves the wall crossing the other at (100,100); ResolveCrossingsAt then
  // splits both there into four walls.
  end->SetPosition(100, 150);  // dragged across the other wall
  s.ResolveCrossingsAt(end);
  EXPECT_EQ(s.GetWallCount(), 4);
  EXPECT_NE(s.FindPointNear(100, 100, 1), nullptr);
  EXPECT_TRUE(s.CheckConsistency());
}

TEST(SketchEdits, SnappingPrefersPointsThenWalls) {
  rs::uSetObj s;
  s.AddSegment(0, 0, 100, 0);
  // Near an end the snap lands exactly on the point, 9 from the wall's middle it drops onto the
  // wall, and 30 away y stays as given.
  const auto onPoint = s.SnapToGeometry(4, 4);
  EXPECT_EQ(onPoint.x, 0);
  EXPECT_EQ(onPoint.y, 0);
  const auto onWall = s.SnapToGeometry(40, 9);
  EXPECT_DOUBLE_EQ(onWall.x, 40);
  EXPECT_DOUBLE_EQ(onWall.y, 0);
  const auto free = s.SnapToGeometry(40, 30);
  EXPECT_EQ(free.y, 30);
}

TEST(SketchHitTests, WallPickingExcludesTheEnds) {
  rs::uSetObj s;
  s.AddSegment(0, 0, 100, 0);
  const rs::uWall* w = s.GetWall(0);
  // The reach is exclusive, so 9 hits and 10 does not, and with ends excluded a point 7 along from
  // an end is ignored though it lies on the wall.
  EXPECT_TRUE(w->HitTest(50, 9, 10, true));
  EXPECT_FALSE(w->HitTest(50, 10, 10, true));
  EXPECT_FALSE(w->HitTest(7, 0, 10, true));
  EXPECT_TRUE(w->HitTest(7, 0, 10, false));
  // With true, projections slightly before the start are accepted, -14 yes and -16 no; with false
  // even -1 is refused.
  EXPECT_TRUE(w->ProjectPoint(-14, 5, true).has_value());
  EXPECT_FALSE(w->ProjectPoint(-16, 5, true).has_value());
  EXPECT_FALSE(w->ProjectPoint(-1, 5, false).has_value());
  int minX = 1 << 30, maxX = -(1 << 30), minY = minX, maxY = maxX;
  s.AddPoint(20.7, -30.9);
  // Bounds cover the lone point too, truncated toward zero, so -30.9 gives -30.
  s.GetBounds(minX, maxX, minY, maxY);
  EXPECT_EQ(minX, 0);
  EXPECT_EQ(maxX, 100);
  EXPECT_EQ(minY, -30);
  EXPECT_EQ(maxY, 0);
}

TEST(SketchIds, NewWallsCountOnAndClearStartsOver) {
  rs::uSetObj s;
  s.AddSegment(0, 0, 100, 0);
  s.AddSegment(0, 50, 100, 50);
  EXPECT_EQ(s.GetWall(0)->GetId(), 0u);
  EXPECT_EQ(s.GetWall(1)->GetId(), 1u);
  // The split replaces wall 0 by two walls with new ids after 0 and 1, so 4 is next.
  s.AddPoint(50, 0);  // the split walls take fresh ids
  EXPECT_EQ(s.FindWallById(0), nullptr);
  EXPECT_EQ(s.GetNextWallId(), 4u);
  s.Clear();
  EXPECT_EQ(s.GetNextWallId(), 0u);
}

namespace {

// Writes a record in the order Load reads it: point count, x and y per point, wall count, then two
// point indices and an id per wall.
std::vector<std::uint8_t> SketchRecord(const std::vector<std::pair<float, float>>& points,
                                       const std::vector<std::array<std::uint32_t, 3>>& walls) {
  rs::ByteWriter w;
  w.I32(static_cast<std::int32_t>(points.size()));
  for (auto [x, y] : points) {
    w.F32(x);
    w.F32(y);
  }
  w.I32(static_cast<std::int32_t>(walls.size()));
  for (const auto& wall : walls) {
    w.U32(wall[0]);
    w.U32(wall[1]);
    w.U32(wall[2]);
  }
  return w.Take();
}

// Hands back the reader's error text so refused records can be checked for a reason.
bool Load(rs::uSetObj& s, const std::vector<std::uint8_t>& bytes, std::string* error = nullptr) {
  rs::ByteReader in(bytes.data(), bytes.size());
  const bool ok = s.Load(in);
  if (error) *error = in.Error();
  return ok;
}

}  // namespace

TEST(SketchRecord, ReadingContinuesIdsAfterTheLargestStored) {
  rs::uSetObj s;
  // Stored ids 5, 9 and 7 are kept, and the next new wall gets 10, one past the largest rather
  // than past the last read.
  ASSERT_TRUE(Load(s, SketchRecord({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, {{0, 1, 5}, {1, 2, 9}, {2, 3, 7}})));
  EXPECT_EQ(s.GetWall(0)->GetId(), 5u);
  EXPECT_EQ(s.GetWall(1)->GetId(), 9u);
  EXPECT_EQ(s.GetWall(2)->GetId(), 7u);
  s.AddSegment(0, 100, 0, 0);
  EXPECT_EQ(s.GetWall(3)->GetId(), 10u);

  rs::uSetObj empty;
  ASSERT_TRUE(Load(empty, SketchRecord({{0, 0}}, {})));
  EXPECT_EQ(empty.GetNextWallId(), 1u);
}

TEST(SketchRecord, StoredIndicesNameThePointTheirAddAnswered) {
  // Point 1 lies within 8 of point 0 and merges into it when read, so the
  // list holds two points while the walls still name index 2.
  rs::uSetObj s;
  ASSERT_TRUE(Load(s, SketchRecord({{0, 0}, {3, 3}, {100, 0}, {100, 100}}, {{1, 2, 4}, {2, 3, 6}})));
  EXPECT_EQ(s.GetPointCount(), 3);
  EXPECT_EQ(WallTexts(s), (std::multiset<std::string>{"0,0-100,0", "100,0-100,100"}));
  // The wall stored from index 1 to 2 joins the merged point and (100,0) and keeps its id 4.
  EXPECT_EQ(s.FindWall(s.FindPointNear(0, 0, 1), s.FindPointNear(100, 0, 1))->GetId(), 4u);
}

TEST(SketchRecord, WallsComeBackAsStoredWithoutImpossibleOnes) {
  // A wall crossing another stays whole, as it was saved; a wall from a
  // point to itself and a second wall between the same points are left out.
  rs::uSetObj s;
  ASSERT_TRUE(Load(s, SketchRecord({{0, 100}, {200, 100}, {100, 0}, {100, 200}},
                                   {{0, 1, 1}, {2, 3, 2}, {2, 2, 3}, {1, 0, 4}})));
  EXPECT_EQ(s.GetPointCount(), 4);
  ASSERT_EQ(s.GetWallCount(), 2);
  EXPECT_EQ(s.GetWall(1)->GetId(), 2u);
  // The left-out walls' ids still count: 4 was read, so 5 is next.
  EXPECT_EQ(s.GetNextWallId(), 5u);
}

TEST(SketchRecord, DamagedRecordsAreRefusedWithAReason) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<std::uint8_t> truncated = SketchRecord({{0, 0}, {100, 0}}, {{0, 1, 1}});
  // Dropping the last byte cuts the final wall's id short.
  truncated.pop_back();
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"negative point count", [] {
         rs::ByteWriter w;
         w.I32(-1);
         w.I32(0);
         return w.Take();
       }()},
      {"point count beyond the bytes", [] {
         rs::ByteWriter w;
         w.I32(1000);
         w.F32(0);
         w.F32(0);
         w.I32(0);
         return w.Take();
       }()},
      {"index past the points", SketchRecord({{0, 0}, {100, 0}}, {{0, 2, 1}})},
      {"negative index", SketchRecord({{0, 0}, {100, 0}}, {{0xFFFFFFFFu, 1, 1}})},
      {"position not a number", SketchRecord({{0, 0}, {nan, 0}}, {})},
      {"infinite position", SketchRecord({{0, std::numeric_limits<float>::infinity()}}, {})},
      {"wall count beyond the bytes", [] {
         rs::ByteWriter w;
         w.I32(0);
         w.I32(2);
         w.I32(0);
         return w.Take();
       }()},
      {"two walls with one id", SketchRecord({{0, 0}, {100, 0}, {100, 100}}, {{0, 1, 3}, {1, 2, 3}})},
      {"cut short", truncated},
      {"empty", {}},
  };
  for (const auto& c : cases) {
    rs::uSetObj s;
    std::string error;
    // Every case must both fail and leave a non-empty reason.
    EXPECT_FALSE(Load(s, c.bytes, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}
