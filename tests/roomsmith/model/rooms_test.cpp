/*
 * Tests room detection on small hand-built sketches: no walls, one wall, a square, a square with a
 * spur, two squares sharing a wall, and a room inside another. The Detect helper runs uRoomDet and
 * also DetectRooms and requires both to give the same rooms, degenerate cycles and keys, so every
 * case checks that the two paths agree. Cycles are compared sorted wherever only the set of points
 * matters.
 */
#include "model/RoomDetection.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace rs = ryn::roomsmith;

namespace {

void Square(rs::uSetObj& s, double x, double y, double size) {
  s.AddSegment(x, y, x + size, y);
  s.AddSegment(x + size, y, x + size, y + size);
  s.AddSegment(x + size, y + size, x, y + size);
  s.AddSegment(x, y + size, x, y);
}

struct Found {
  std::optional<std::vector<std::int32_t>> keys;
  rs::RoomCycleList rooms, degenerate, outer;
};

Found Detect(const rs::uSetObj& s) {
  rs::uRoomDet det(s);
  Found f;
  f.keys = det.Detect();
  f.rooms = det.GetRoomCycles();
  f.degenerate = det.GetDegenerateCycles();
  f.outer = det.GetOuterCycles();
  // What sketch mode keeps is the same detection.
  const rs::DetectedRooms kept = rs::DetectRooms(s);
  EXPECT_EQ(kept.rooms, f.rooms);
  EXPECT_EQ(kept.degenerate, f.degenerate);
  EXPECT_EQ(kept.keys, f.keys);
  return f;
}

std::vector<std::int32_t> Sorted(rs::RoomCycle c) {
  std::sort(c.begin(), c.end());
  return c;
}

}  // namespace

TEST(RoomDetection, NoWallsGiveNothing) {
  rs::uSetObj s;
  s.AddPoint(10, 10);
  const Found f = Detect(s);
  EXPECT_FALSE(f.keys.has_value());
  EXPECT_TRUE(f.rooms.empty() && f.degenerate.empty());
}

TEST(RoomDetection, ASingleWallIsDegenerate) {
  rs::uSetObj s;
  s.AddSegment(0, 0, 100, 0);
  const Found f = Detect(s);
  ASSERT_TRUE(f.keys.has_value());
  EXPECT_TRUE(f.keys->empty());
  EXPECT_TRUE(f.rooms.empty());
  // A lone wall forms no room and is kept as the degenerate cycle of its two end indices.
  EXPECT_EQ(f.degenerate, (rs::RoomCycleList{{0, 1}}));
}

TEST(RoomDetection, ASquareIsOneRoomInsideOneOutline) {
  rs::uSetObj s;
  Square(s, 0, 0, 200);
  const Found f = Detect(s);
  ASSERT_EQ(f.rooms.size(), 1u);
  EXPECT_EQ(Sorted(f.rooms[0]), (std::vector<std::int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(f.outer.size(), 1u);
  EXPECT_TRUE(f.degenerate.empty());
  EXPECT_EQ(*f.keys, (std::vector<std::int32_t>{0}));
}

TEST(RoomDetection, ASpurIsCutOutOfTheRoom) {
  rs::uSetObj s;
  Square(s, 0, 0, 200);
  s.AddSegment(100, 0, 100, 80);  // from the middle of the top wall into the room
  // The spur's foot splits the top wall, so both ends are looked up by position rather than by an
  // assumed index.
  const int foot = s.IndexOfPoint(s.FindPointNear(100, 0, 1));
  const int tip = s.IndexOfPoint(s.FindPointNear(100, 80, 1));
  const Found f = Detect(s);
  ASSERT_EQ(f.rooms.size(), 1u);
  // The room passes the spur only at its foot, and the spur itself becomes a degenerate cycle of
  // foot and tip.
  EXPECT_EQ(Sorted(f.rooms[0]), (std::vector<std::int32_t>{0, 1, 2, 3, foot}));
  ASSERT_EQ(f.degenerate.size(), 1u);
  EXPECT_EQ(Sorted(f.degenerate[0]), Sorted({foot, tip}));
}

TEST(RoomDetection, TwoSquaresSharingAWallAreTwoRoomsInOneOutline) {
  rs::uSetObj s;
  Square(s, 0, 0, 100);
  Square(s, 100, 0, 100);
  const Found f = Detect(s);
  EXPECT_EQ(f.rooms.size(), 2u);
  EXPECT_EQ(f.outer.size(), 1u);
  EXPECT_EQ(f.outer[0].size(), 6u);
  EXPECT_EQ(*f.keys, (std::vector<std::int32_t>{0, 0}));
}

TEST(RoomDetection, ARoomHoldingAnotherComesFirst) {
  rs::uSetObj s;
  Square(s, 100, 130, 50);  // the inner room is drawn first
  Square(s, 0, 0, 300);
  const Found f = Detect(s);
  ASSERT_EQ(f.rooms.size(), 2u);
  // The outer room comes first even though its walls were drawn second, as its first point lies on
  // the outer square.
  EXPECT_EQ(*f.keys, (std::vector<std::int32_t>{1, 0}));
  const rs::uPoint* first = s.GetPoint(f.rooms[0][0]);
  EXPECT_TRUE(first->GetX() == 0 || first->GetX() == 300);
}

TEST(RoomDetection, SpurCuttingWidensOverAChainOfWalls) {
  // The cycle runs out from 5 through 6 to 7 and back; cutting drops the run 6, 7, 6 and the
  // second 5, keeping one 5, and records the cut-off part as the degenerate cycle 5, 6, 7, 6.
  rs::RoomCycle c{0, 5, 6, 7, 6, 5, 1, 2, 3};
  rs::uSetObj s;
  for (int i = 0; i < 8; ++i) s.AddPoint(i * 20, 0);
  rs::uRoomDet det(s);
  det.CutSpurs(c);
  EXPECT_EQ(c, (rs::RoomCycle{0, 5, 1, 2, 3}));
  EXPECT_EQ(det.GetDegenerateCycles(), (rs::RoomCycleList{{5, 6, 7, 6}}));
}
