/*
 * Tests lamp groups: bulbs placed on a circle around the group centre, the bulb count, rotation,
 * joint changes to selected groups, deletion, canvas shifts, and reading groups that name lamps
 * from the lamp block. SetUp clears the texture GL calls. TearDown clears the groups and the
 * global lamp list, so GetLightCount starts at zero in each test. A group's bulbs count in
 * GetLightCount and go when the group goes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "decoration/LampGroups.h"

namespace ryn::roomsmith {
namespace {

// Distance of a bulb from its group centre, the unit of the expected offsets below.
constexpr float kD = 200 * 0.523222978080121f;

class LampGroupsTest : public ::testing::Test {
 protected:
  void SetUp() override { SetTextureGlCalls({}); }
  void TearDown() override {
    ClearGroups();
    ClearLampList();
  }
};

TEST_F(LampGroupsTest, BulbsStandOnTheCircleAroundTheCentre) {
  struct Case {
    int bulbs;
    std::vector<std::array<float, 2>> offsets;  // in units of the distance
  };
  // One bulb sits at the centre; with two the first is at +x, with three the first is at -y, and
  // with four the first is at -x.
  const std::vector<Case> cases = {
      {1, {{0, 0}}},
      {2, {{1, 0}, {-1, 0}}},
      {3, {{0, -1}, {-0.8660254f, 0.5f}, {0.8660254f, 0.5f}}},
      {4, {{-1, 0}, {0, 1}, {1, 0}, {0, -1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bulbs);
    UGroupLight2D& g = AddGroup();
    g.MoveTo(300, 200);
    g.SetBulbCount(c.bulbs);
    ASSERT_EQ(g.GetBulbCount(), c.bulbs);
    for (int i = 0; i < c.bulbs; ++i) {
      EXPECT_NEAR(g.GetBulb(i)->GetX(), 300 + c.offsets[i][0] * kD, 1e-3) << i;
      EXPECT_NEAR(g.GetBulb(i)->GetY(), 200 + c.offsets[i][1] * kD, 1e-3) << i;
      EXPECT_FLOAT_EQ(g.GetBulb(i)->GetHeight(), kGroupHeightCm);
      EXPECT_EQ(g.GetBulb(i)->GetKind(), kGroupBulb);
    }
  }
  // The groups of all four cases are still listed, so the lights add up to 10.
  EXPECT_EQ(GetLightCount(), 1 + 2 + 3 + 4);
}

TEST_F(LampGroupsTest, BulbCountStaysWithinOneToFourAndNewBulbsTakeTheGroupValues) {
  UGroupLight2D& g = AddGroup();
  // A count of 0 is taken, while 5 is refused and the earlier 3 stays.
  g.SetBulbCount(0);
  EXPECT_EQ(g.GetBulbCount(), 0);
  g.SetBulbCount(3);
  g.SetBulbCount(5);
  EXPECT_EQ(g.GetBulbCount(), 3);
  EXPECT_EQ(GetLightCount(), 3);
  g.SetIntensity(0.25f);
  g.SetOn(false);
  // Shrinking keeps the first bulbs, at the same address; growing makes new bulbs with the group's
  // intensity and on state.
  const ULight2D* first = g.GetBulb(0);
  g.SetBulbCount(1);
  EXPECT_EQ(GetLightCount(), 1) << "the last bulbs go";
  EXPECT_EQ(g.GetBulb(0), first);
  g.SetBulbCount(4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(g.GetBulb(i)->GetIntensity(), 0.25f);
    EXPECT_FALSE(g.GetBulb(i)->IsOn());
  }
}

TEST_F(LampGroupsTest, RotationWrapsIntoOneTurn) {
  UGroupLight2D& g = AddGroup();
  g.SetBulbCount(2);
  // -30 wraps to 330, and 330 + 60 wraps to 30.
  g.SetRotation(-30);
  EXPECT_FLOAT_EQ(g.GetRotation(), 330);
  g.Rotate(60);
  EXPECT_FLOAT_EQ(g.GetRotation(), 30);
  // Two bulbs at 30 degrees: the first at -(cos 210, sin 210) d.
  EXPECT_NEAR(g.GetBulb(0)->GetX(), 0.8660254f * kD, 1e-3);
  EXPECT_NEAR(g.GetBulb(0)->GetY(), 0.5f * kD, 1e-3);
  // 400 wraps to 40.
  g.SetRotation(400);
  EXPECT_FLOAT_EQ(g.GetRotation(), 40);
}

TEST_F(LampGroupsTest, SelectedGroupsChangeTogetherAndDeleteWithTheirBulbs) {
  UGroupLight2D& a = AddGroup();
  UGroupLight2D& b = AddGroup();
  a.SetBulbCount(2);
  b.SetBulbCount(2);
  b.MoveTo(500, 0);
  a.SetSelected(true);
  // Selecting a group also selects its bulbs.
  EXPECT_TRUE(a.GetBulb(1)->IsSelected());
  int n = 0;
  // When the selected groups agree, CommonBulbCount gives true and the shared count; once a has 3
  // and b has 2, it gives false and -1.
  EXPECT_TRUE(CommonBulbCount(n));
  EXPECT_EQ(n, 2);
  // Only a is selected, so only a grows to 3 bulbs.
  SetBulbCountSelectedGroups(3);
  b.SetSelected(true);
  EXPECT_FALSE(CommonBulbCount(n));
  EXPECT_EQ(n, -1);
  // b is centred at (500, 0), so (505, 0) hits it at index 1.
  EXPECT_TRUE(HitTestGroups(505, 0));
  EXPECT_EQ(GetGroupHitIndex(), 1);
  b.SetSelected(false);
  // Only a is still selected; it goes with its bulbs, leaving b's 2 lights.
  DeleteSelectedGroups();
  EXPECT_EQ(GetGroupCount(), 1);
  EXPECT_EQ(GetLightCount(), 2);
}

TEST_F(LampGroupsTest, GroupsReadTheirBulbsFromTheLampBlockOneOwnerEach) {
  {
    UGroupLight2D& g = AddGroup();
    g.MoveTo(40, 50);
    g.SetBulbCount(3);
    g.SetRotation(90);
  }
  ByteWriter out;
  // Lights are written before groups, and they are read back in that order, since groups name
  // lamps of the pool by index.
  WriteLights(out, "/p/");
  WriteGroups(out);
  const std::vector<std::uint8_t> stored = out.Take();
  // ClearGroups also drops the bulbs, leaving no light.
  ClearGroups();
  ASSERT_EQ(GetLightCount(), 0);
  {
    ByteReader in(stored.data(), stored.size());
    LampPool pool;
    ASSERT_TRUE(ReadLights(in, "/p/", pool));
    ASSERT_TRUE(ReadGroups(in, pool)) << in.Error();
    ASSERT_EQ(GetGroupCount(), 1);
    const UGroupLight2D& back = *GetGroup(0);
    EXPECT_EQ(back.GetBulbCount(), 3);
    EXPECT_FLOAT_EQ(back.GetRotation(), 90);
    EXPECT_FLOAT_EQ(back.GetX(), 40);
    // Bulbs keep their stored places: at 90 degrees the first is right of the centre.
    EXPECT_NEAR(back.GetBulb(0)->GetX(), 40 + kD, 1e-3);
    EXPECT_NEAR(back.GetBulb(0)->GetY(), 50, 1e-3);
  }
  ClearGroups();

  // Each lamp has one owner: a group naming the same bulb twice, more than
  // four bulbs, a missing lamp or a lamp of placed furniture is refused.
  auto group = [](std::vector<std::int32_t> bulbs) {
    // A group record: eleven floats, a presence byte of 1, the bulb count and the lamp index of
    // each bulb.
    ByteWriter w;
    for (int i = 0; i < 11; ++i) w.F32(1);
    w.U8(1);
    w.I32(static_cast<std::int32_t>(bulbs.size()));
    for (std::int32_t b : bulbs) w.I32(b);
    return w.Take();
  };
  const struct {
    const char* what;
    std::vector<std::int32_t> first, second;
    bool read;
  } cases[] = {
      {"four bulbs and one", {0, 1, 2, 3}, {4}, true},
      {"no bulb at all", {}, {0}, true},
      {"a bulb named twice", {0, 0}, {1}, false},
      {"a bulb of another group", {0, 1}, {1, 2}, false},
      {"five bulbs", {0, 1, 2, 3, 4}, {}, false},
      {"a lamp that is not stored", {0}, {77}, false},
      {"a negative index", {0}, {-1}, false},
      {"a lamp of placed furniture", {0}, {5}, false},
  };
  // Each case reads two groups over six stored lamps, where indices 0..4 are plain lamps and 5 is
  // a furniture lamp; a refused read must leave no group.
  for (const auto& c : cases) {
    ByteWriter lamps;
    // Lamp block: presence byte, count 6, six records, then the four floats that close the block.
    lamps.U8(1);
    lamps.I32(6);
    for (int i = 0; i < 6; ++i) {
      ULight2D lamp;
      if (i == 5) lamp.SetKind(kFurnitureLamp);
      lamp.Write(lamps, "/p/");
    }
    for (int i = 0; i < 4; ++i) lamps.F32(1);
    // Group block: presence byte, group count 2, then both groups.
    lamps.U8(1);
    lamps.I32(2);
    lamps.Append(group(c.first));
    lamps.Append(group(c.second));
    const std::vector<std::uint8_t> bytes = lamps.Take();
    ByteReader in(bytes.data(), bytes.size());
    LampPool pool;
    ASSERT_TRUE(ReadLights(in, "/p/", pool));
    EXPECT_EQ(ReadGroups(in, pool), c.read) << c.what;
    if (c.read) {
      ASSERT_EQ(GetGroupCount(), 2);
      EXPECT_EQ(GetGroup(0)->GetBulbCount(), static_cast<int>(c.first.size()));
      EXPECT_EQ(GetGroup(1)->GetBulbCount(), static_cast<int>(c.second.size()));
    } else {
      EXPECT_EQ(GetGroupCount(), 0) << c.what;
    }
    ClearGroups();
    // A fresh pool drops the lamps no group took, so no light is left.
    pool = LampPool();
    EXPECT_EQ(GetLightCount(), 0);
  }
}

TEST_F(LampGroupsTest, BrokenGroupBlocksAreRefused) {
  const std::vector<std::vector<std::uint8_t>> cases = {
      {2},
      {1, 0xFF, 0xFF, 0xFF, 0x7F},
      {1, 1, 0, 0, 0, 1, 2, 3},
  };
  // Each malformed group block must fail without leaving a group.
  for (const auto& bytes : cases) {
    ByteReader in(bytes.data(), bytes.size());
    LampPool pool;
    EXPECT_FALSE(ReadGroups(in, pool));
    EXPECT_EQ(GetGroupCount(), 0);
  }
}

TEST_F(LampGroupsTest, CanvasShiftMovesCentresAndBulbs) {
  UGroupLight2D& g = AddGroup();
  g.MoveTo(100, 300);
  g.SetBulbCount(2);
  // Scale 2: sketch (50, 400 - 150 = 250) moved by (10, 20) on a canvas
  // growing from 400 to 500 high.
  OffsetAllLightGroups(10, 20, 2, 400, 500);
  // x = 2 * (50 + 10) = 120; y = 2 * (500 - (250 + 20)) = 460.
  EXPECT_FLOAT_EQ(g.GetX(), 120);
  EXPECT_FLOAT_EQ(g.GetY(), 2 * (500 - 270));
  // Bulbs move with the centre and keep their offset d.
  EXPECT_NEAR(g.GetBulb(0)->GetX(), 120 + kD, 1e-3);
}

// Delete takes the selected bulbs also out of groups that are not selected:
// what is left of a group stands as a group of that many bulbs, and a group
// left with none goes, as one deleted whole would.
TEST_F(LampGroupsTest, DeletingBulbsLaysOutWhatIsLeftAndAGroupWithoutBulbsGoes) {
  UGroupLight2D& three = AddGroup();
  three.MoveTo(300, 200);
  three.SetBulbCount(3);
  UGroupLight2D& one = AddGroup();
  one.MoveTo(600, 200);
  one.SetBulbCount(1);
  UGroupLight2D& two = AddGroup();
  two.SetBulbCount(2);
  const ULight2D* first = three.GetBulb(0);
  const ULight2D* last = three.GetBulb(2);
  three.GetBulb(1)->SetSelected(true);
  one.GetBulb(0)->SetSelected(true);
  // (0, 0) hits the third group, index 2, which is past the end of the list once a group goes.
  EXPECT_TRUE(HitTestGroups(0, 0));
  EXPECT_EQ(GetGroupHitIndex(), 2);
  DeleteSelectedBulbs();
  ASSERT_EQ(GetGroupCount(), 2) << "the group whose only bulb went";
  EXPECT_EQ(GetGroup(0), &three);
  EXPECT_EQ(GetGroup(1), &two);
  EXPECT_EQ(GetGroupHitIndex(), -1) << "no index into the shorter list";
  EXPECT_EQ(GetLightCount(), 2 + 2);
  ASSERT_EQ(three.GetBulbCount(), 2);
  EXPECT_EQ(three.GetBulb(0), first);
  EXPECT_EQ(three.GetBulb(1), last);
  // Two bulbs at rotation 0: centre + (d, 0) and centre - (d, 0).
  EXPECT_NEAR(three.GetBulb(0)->GetX(), 300 + kD, 1e-3);
  EXPECT_NEAR(three.GetBulb(0)->GetY(), 200, 1e-3);
  EXPECT_NEAR(three.GetBulb(1)->GetX(), 300 - kD, 1e-3);
  EXPECT_NEAR(three.GetBulb(1)->GetY(), 200, 1e-3);
  EXPECT_EQ(two.GetBulbCount(), 2) << "a group without a selected bulb is left alone";
  // Every bulb of a group selected one by one: the group goes.
  three.GetBulb(0)->SetSelected(true);
  three.GetBulb(1)->SetSelected(true);
  DeleteSelectedBulbs();
  ASSERT_EQ(GetGroupCount(), 1);
  EXPECT_EQ(GetGroup(0), &two);
  EXPECT_EQ(GetLightCount(), 2);
}

}  // namespace
}  // namespace ryn::roomsmith
