// The decoration block of the document on a plan holding every record kind:
// it saves, opens and saves again to the same bytes, and a damaged block is
// refused whole without the open plan noticing.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "Samples.h"
#include "decoration/DecorationContent.h"
#include "io/FloorPlanFile.h"
#include "support/temp_folder.h"

using namespace ryn::roomsmith;

namespace {

// Ends with a slash so relative names can be appended directly.
const std::string kProgram = std::string(ROOMSMITH_PROGRAM_DIR) + "/";

std::vector<std::uint8_t> FileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Where a byte pattern first starts; the bytes' size when it is absent.
std::size_t Find(const std::vector<std::uint8_t>& bytes, const std::vector<std::uint8_t>& pattern) {
  // std::search returns end when the pattern is absent, giving bytes.size(); an empty pattern
  // matches at 0.
  return static_cast<std::size_t>(std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end()) -
                                  bytes.begin());
}
std::vector<std::uint8_t> Text(const std::string& s) { return {s.begin(), s.end()}; }
template <typename T>
void Put(std::vector<std::uint8_t>& bytes, std::size_t at, T value) {
  std::memcpy(bytes.data() + at, &value, sizeof value);
}
template <typename T>
T Get(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  T v;
  std::memcpy(&v, bytes.data() + at, sizeof v);
  return v;
}

// The first offset where two byte strings differ, for failure messages.
std::size_t FirstDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  // Returns the shorter length when one is a prefix of the other, and the common size when both
  // match.
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return i;
}

// Counts of what a document's decoration holds, read with its own lists.
struct Census {
  int rooms, openings, furniture, furnitureLamps, stairs, perimeters, outlines, groups, bulbs, lamps;
  // Defaulted, so two censuses are equal only when all ten counts are.
  bool operator==(const Census&) const = default;
};
Census Count(const DecorationContent& c) {
  // GetGroupCount, GetGroup and GetLightCount take no content; they are called inside the
  // WithLists callback with the model reads.
  return c.WithLists([&c] {
    const uTextureMode& m = c.Model();
    // Zeroed first, so the summed counts start at 0.
    Census n{};
    n.rooms = m.GetRooms()->GetCount();
    n.openings = m.GetOpenings()->GetCount();
    n.furniture = m.GetFurniture()->GetCount();
    for (int i = 0; i < n.furniture; ++i)
      n.furnitureLamps += static_cast<int>(m.GetFurniture()->GetItem(i)->GetLamps().size());
    n.stairs = m.GetStairs()->GetCount();
    n.perimeters = m.GetPerimeters()->GetCount();
    n.outlines = static_cast<int>(m.GetBuildingOutlines().size());
    n.groups = GetGroupCount();
    for (int g = 0; g < n.groups; ++g) n.bulbs += GetGroup(g)->GetBulbCount();
    // Every lamp, both furniture lamps and bulbs, as the test's sum expects.
    n.lamps = GetLightCount();
    return n;
  });
}

TEST(KitchenSink, HoldsEveryRecordKindAndSavesOpensAndSavesToTheSameBytes) {
  const FloorPlanDocument plan = ryn::datagen::KitchenSinkPlan(kProgram);
  const Census made = Count(*plan.decoration.content);
  EXPECT_EQ(made.rooms, 3) << "the ground and two rooms";
  EXPECT_EQ(made.openings, 3);
  EXPECT_EQ(made.furniture, 3);
  EXPECT_GE(made.furnitureLamps, 2);
  EXPECT_EQ(made.stairs, 1);
  EXPECT_EQ(made.perimeters, 1) << "the free-standing garden wall";
  EXPECT_GE(made.outlines, 1);
  EXPECT_EQ(made.groups, 1);
  EXPECT_EQ(made.bulbs, 3);
  EXPECT_EQ(made.lamps, made.furnitureLamps + made.bulbs);
  plan.decoration.content->WithLists([&] {
    const uStair2D& stair = *plan.decoration.content->Model().GetStairs()->GetItem(0);
    ASSERT_EQ(stair.PointCount(), 3) << "the turn was taken";
  });

  rtest::TempFolder tmp;
  const std::string path = tmp / "sink.rsm";
  // Saved, read back and counted, then saved again from what was read.
  ASSERT_TRUE(WriteDocument(path, PartsOf(plan)));
  const ReadResult read = ReadDocument(path, kProgram);
  ASSERT_TRUE(read.document) << read.error;
  EXPECT_EQ(Count(*read.document->decoration.content), made);
  EXPECT_EQ(read.document->decoration.showIllumination, 1);
  // Compared exactly; a float stored in binary keeps its value.
  EXPECT_EQ(read.document->decoration.scrollX, 0.25f);
  const std::string again = tmp / "again.rsm";
  ASSERT_TRUE(WriteDocument(again, PartsOf(*read.document)));
  // The failure message names the first differing byte and the file's size.
  EXPECT_EQ(FileBytes(again), FileBytes(path)) << "first difference at byte "
                                               << FirstDifference(FileBytes(again), FileBytes(path)) << " of "
                                               << FileBytes(path).size();
  // The read document must match the file it came from.
  EXPECT_FALSE(DocumentChanged(PartsOf(*read.document), path));
}

TEST(KitchenSink, EverySampleLoads) {
  int samples = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kProgram + "Samples")) {
    // Only ".rsm" files count as samples.
    if (entry.path().extension() != ".rsm") continue;
    ++samples;
    const ReadResult read = ReadDocument(entry.path().string(), kProgram);
    EXPECT_TRUE(read.document) << entry.path() << ": " << read.error;
  }
  // Exactly four samples, KitchenSink.rsm among them.
  EXPECT_EQ(samples, 4);
  const ReadResult sink = ReadDocument(kProgram + "Samples/KitchenSink.rsm", kProgram);
  ASSERT_TRUE(sink.document);
  EXPECT_EQ(Count(*sink.document->decoration.content).bulbs, 3);
}

class DamagedKitchenSink : public ::testing::Test {
 protected:
  // plan_ is built when the fixture is constructed, before SetUp serializes it into the good
  // block.
  void SetUp() override { good_ = SerializeDocument(PartsOf(plan_)); }
  bool Reads(const std::vector<std::uint8_t>& bytes, std::string* why = nullptr) {
    const ReadResult r = ParseDocument(bytes.data(), bytes.size(), kProgram);
    if (why) *why = r.error;
    // Every refusal must come with a reason.
    EXPECT_TRUE(r.document || !r.error.empty());
    return r.document.has_value();
  }
  FloorPlanDocument plan_ = ryn::datagen::KitchenSinkPlan(kProgram);
  std::vector<std::uint8_t> good_;
};

TEST_F(DamagedKitchenSink, EachFaultRefusesTheWholeFile) {
  ASSERT_TRUE(Reads(good_));
  // The lamp group: eleven floats (its rotation 30 after its distance), the
  // switch, the bulb count and the bulbs' indices in the lamp list.
  std::vector<std::uint8_t> groupKey(8);
  const float distance = 200, rotation = 30;
  std::memcpy(groupKey.data(), &distance, 4);
  std::memcpy(groupKey.data() + 4, &rotation, 4);
  // The first match of distance 200 followed by rotation 30 marks the group's first float.
  const std::size_t group = Find(good_, groupKey);
  ASSERT_LT(group, good_.size());
  // Past 11 four-byte floats and the switch byte: the bulb count at group + 45, then the bulb
  // indices at + 4, + 8 and + 12.
  const std::size_t bulbs = group + 11 * 4 + 1;
  ASSERT_EQ(Get<std::int32_t>(good_, bulbs), 3);
  // The lamp with two bulbs: its folder, three floats, three ints, the lamp count and indices.
  const std::string lampFolder = "data/Furnitures/Lighting/Floor lamps/Twin floor lamp/";
  const std::size_t lamp = Find(good_, Text(lampFolder));
  ASSERT_LT(lamp, good_.size());
  // Past the folder text and six four-byte values: the lamp count, then the two lamp indices at +
  // 4 and + 8.
  const std::size_t lamps = lamp + lampFolder.size() + 6 * 4;
  ASSERT_EQ(Get<std::int32_t>(good_, lamps), 2);
  // The door: its style path, eight floats, wall id, wall index, kind.
  const std::string door = "data/Doors/Textures/Inner/Inner01A.jpg";
  const std::size_t doorAt = Find(good_, Text(door));
  ASSERT_LT(doorAt, good_.size());
  // doorWall is the wall index field, past the path, eight floats and the wall id; the kind
  // follows it.
  const std::size_t doorWall = doorAt + door.size() + 8 * 4 + 4, doorKind = doorWall + 4;
  ASSERT_EQ(Get<std::int32_t>(good_, doorKind), kDoorOneWing);
  // The stair: its texture path, then its half width.
  const std::string stairTexture = "data/Floors/Textures/Carpet/Carpet01.jpg";
  const std::size_t stair = Find(good_, Text(stairTexture));
  ASSERT_LT(stair, good_.size());
  // The byte 9 before the stair's texture path is the stairs' presence byte.
  ASSERT_EQ(good_[stair - 9], 1) << "the stairs' presence byte";
  // The garden wall's perimeter: its texture path, its height, its flag.
  const std::string gardenTexture = "data/Walls/Textures/Plaster/Plaster01.jpg";
  const std::size_t garden = Find(good_, Text(gardenTexture));
  ASSERT_LT(garden, good_.size());
  // The flag follows the path and the 4-byte height, which must read 150.
  const std::size_t gardenFlag = garden + gardenTexture.size() + 4;
  ASSERT_EQ(Get<float>(good_, gardenFlag - 4), 150.0f);
  // The decoration's scroll value starts 8 bytes before the view block at the end of the file.
  const std::size_t scroll = good_.size() - kViewBlockSize - 8;

  // Each case gets its own copy of the good block, changed by one call.
  const auto with = [this](auto change) {
    auto b = good_;
    change(b);
    return b;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // Each case changes one field at the offsets found above, e.g. the second bulb index copied into
  // the third slot, or the path's first 11 bytes overwritten with "data/../../" at the same
  // length.
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"a bulb shared with another owner", with([&](auto& b) { Put(b, bulbs + 8, Get<std::int32_t>(b, bulbs + 4)); })},
      {"a bulb that is a furniture lamp", with([&](auto& b) { Put(b, bulbs + 4, Get<std::int32_t>(b, lamps + 4)); })},
      {"a furniture lamp named twice", with([&](auto& b) { Put(b, lamps + 8, Get<std::int32_t>(b, lamps + 4)); })},
      {"a furniture lamp past the list", with([&](auto& b) { Put(b, lamps + 4, std::int32_t{4000}); })},
      {"five bulbs", with([&](auto& b) { Put(b, bulbs, std::int32_t{5}); })},
      {"a negative bulb count", with([&](auto& b) { Put(b, bulbs, std::int32_t{-1}); })},
      {"a door of an unknown kind", with([&](auto& b) { Put(b, doorKind, std::int32_t{2}); })},
      {"a door on a wall the sketch lacks", with([&](auto& b) { Put(b, doorWall, std::int32_t{999}); })},
      {"a style path climbing out", with([&](auto& b) { std::memcpy(b.data() + doorAt, "data/../../", 11); })},
      {"a stair half width NaN", with([&](auto& b) { Put(b, stair + stairTexture.size(), nan); })},
      {"an infinite group distance", with([&](auto& b) { Put(b, group, inf); })},
      {"a perimeter flag that is no byte", with([&](auto& b) { Put(b, gardenFlag, std::int32_t{300}); })},
      {"a scroll fraction of 2", with([&](auto& b) { Put(b, scroll, 2.0f); })},
      {"a presence byte of 2", with([&](auto& b) { b[stair - 9] = 2; })},
  };
  for (const auto& c : cases) {
    std::string why;
    // Each damaged block must be refused with a reason.
    EXPECT_FALSE(Reads(c.bytes, &why)) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
  }
}

TEST_F(DamagedKitchenSink, EveryEarlyEndIsRefused) {
  // Every 61st length: a block cut anywhere, inside records and between them.
  for (std::size_t size = 0; size < good_.size(); size += 61) {
    // Size 0 is included, so an empty block is also refused.
    std::vector<std::uint8_t> cut(good_.begin(), good_.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_FALSE(Reads(cut)) << size;
  }
}

TEST_F(DamagedKitchenSink, RefusalLeavesTheOpenPlanAsItWas) {
  // Made current before the global lamp and group counts are taken.
  plan_.decoration.content->MakeCurrent();
  const int lamps = GetLightCount(), groups = GetGroupCount();
  const Census before = Count(*plan_.decoration.content);
  auto damaged = good_;
  // A scroll of 5 is out of range, so only the read is refused.
  Put(damaged, damaged.size() - kViewBlockSize - 8, 5.0f);  // the decoration scroll
  EXPECT_FALSE(Reads(damaged));
  // A sound file read beside the open plan stays apart from it as well.
  {
    // Parsed in its own scope so the counts are checked while the second document lives and again
    // after it is gone.
    const ReadResult other = ParseDocument(good_.data(), good_.size(), kProgram);
    ASSERT_TRUE(other.document);
    EXPECT_EQ(GetLightCount(), lamps);
    EXPECT_EQ(GetGroupCount(), groups);
  }
  EXPECT_EQ(GetLightCount(), lamps);
  EXPECT_EQ(GetGroupCount(), groups);
  EXPECT_EQ(Count(*plan_.decoration.content), before);
  // The open plan still serializes to the same bytes as before.
  EXPECT_EQ(SerializeDocument(PartsOf(plan_)), good_);
}

TEST_F(DamagedKitchenSink, TheOpenPlansOwnModelTakesAReadDocumentAndWritesItBack) {
  // The decoration controller keeps its model itself, on the module's lists.
  const TexTint ambient = GetAmbientColor();
  const float darkness = GetAmbientDarkness();
  uTextureMode live;
  const ReadResult read = ParseDocument(good_.data(), good_.size(), kProgram);
  ASSERT_TRUE(read.document) << read.error;
  // Parsing alone adds no lamps to the program's list.
  EXPECT_EQ(GetLightCount(), 0) << "the read document keeps its lamps apart";
  // The read decoration is moved into live and the program's lists.
  ASSERT_TRUE(TakeDecoration(read.document->decoration, read.document->sketch, live));
  const Census sink = Count(*read.document->decoration.content);
  EXPECT_EQ(GetLightCount(), sink.lamps);
  EXPECT_EQ(GetGroupCount(), 1);
  EXPECT_EQ(live.GetFurniture()->GetCount(), sink.furniture);

  const FloorPlanDocument& d = *read.document;
  DecorationBlock open = d.decoration;
  // A live view over the model the test owns, serialized in place of the read content.
  open.content = DecorationContent::Live(live, kProgram);
  // Writing through the live model must give the original bytes.
  EXPECT_EQ(SerializeDocument(DocumentParts{d.sketch, d.canvas, d.scroll, open, d.view}), good_);
  open.content.reset();
  EXPECT_EQ(live.GetStairs()->GetCount(), 1) << "the live view of the model leaves it with its owner";
  EXPECT_FLOAT_EQ(GetAmbientDarkness(), 0.8f) << "the document's ambient light is the program's now";
  // Clears the model, groups and ambient settings so later tests start from empty lists and the
  // earlier light.
  live.Clear();
  ClearGroups();
  EXPECT_EQ(GetLightCount(), 0);
  SetAmbientColor(ambient);
  SetAmbientDarkness(darkness);
}

TEST_F(DamagedKitchenSink, TheChangeTestDropsOpeningsOfVanishedWallsOnlyInTheFile) {
  rtest::TempFolder tmp;
  const std::string path = tmp / "sink.rsm";
  ASSERT_TRUE(WriteDocument(path, PartsOf(plan_)));
  // A fresh save matches the plan.
  EXPECT_FALSE(DocumentChanged(PartsOf(plan_), path));
  // The door's wall leaves the sketch.
  std::int32_t doorWallId = -1;
  plan_.decoration.content->WithLists([&] {
    const uSetObjInWall& openings = *plan_.decoration.content->Model().GetOpenings();
    for (int i = 0; i < openings.GetCount(); ++i)
      if (openings.GetItem(i)->GetKind() == kDoorOneWing) doorWallId = openings.GetItem(i)->GetWallId();
  });
  // FindWallById returns null when no wall has the id, which the assert catches.
  uWall* wall = plan_.sketch.FindWallById(static_cast<std::uint32_t>(doorWallId));
  ASSERT_NE(wall, nullptr);
  plan_.sketch.DeleteWall(wall);
  // The plan now differs from the file, since its door's wall is gone.
  EXPECT_TRUE(DocumentChanged(PartsOf(plan_), path));
  EXPECT_EQ(Count(*plan_.decoration.content).openings, 3) << "the change test leaves the plan alone";
  // The write leaves the plan's three openings but drops the door from the file.
  ASSERT_TRUE(WriteDocument(path, PartsOf(plan_)));
  EXPECT_EQ(Count(*plan_.decoration.content).openings, 3);
  const ReadResult read = ReadDocument(path, kProgram);
  ASSERT_TRUE(read.document) << read.error;
  EXPECT_EQ(Count(*read.document->decoration.content).openings, 2) << "the saved file has no door";
  // The plan still holds three openings, yet matches the file, because the change test drops the
  // same door.
  EXPECT_FALSE(DocumentChanged(PartsOf(plan_), path));
}

}  // namespace
