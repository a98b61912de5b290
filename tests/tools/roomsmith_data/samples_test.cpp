// The sample plans of the data folder read back through the editor's reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "Samples.h"
#include "decoration/DecorationContent.h"
#include "decoration/Light2D.h"
#include "io/FloorPlanFile.h"
#include "model/RoomDetection.h"
#include "support/temp_folder.h"

using namespace ryn::roomsmith;

namespace {

const std::string kSamples = std::string(ROOMSMITH_PROGRAM_DIR) + "/Samples/";

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SamplePlans, EmptyPlanReadsBackAsANewDocument) {
  ReadResult r = ReadDocument(kSamples + "Empty.rsm");
  ASSERT_TRUE(r.document) << r.error;
  EXPECT_EQ(r.document->sketch.GetWallCount(), 0);
  EXPECT_EQ(r.document->canvas.canvasWidth, 2048);
  EXPECT_EQ(r.document->canvas.canvasHeight, 1536);
}

TEST(SamplePlans, TwoRoomPlanReadsBackWithTwoRooms) {
  ReadResult r = ReadDocument(kSamples + "TwoRooms.rsm");
  ASSERT_TRUE(r.document) << r.error;
  const uSetObj& sketch = r.document->sketch;
  EXPECT_TRUE(sketch.CheckConsistency());
  // The shared wall splits the long top and bottom walls: 6 points, 7 walls.
  EXPECT_EQ(sketch.GetPointCount(), 6);
  EXPECT_EQ(sketch.GetWallCount(), 7);
  EXPECT_EQ(DetectRooms(sketch).rooms.size(), 2u);
}

TEST(SamplePlans, WritingTwiceGivesTheSameBytes) {
  rtest::TempFolder a, b;
  // The kitchen sink takes its furniture from the generated data folder.
  const std::string program = std::string(ROOMSMITH_PROGRAM_DIR) + "/";
  ryn::datagen::WriteSamplePlans(a.path(), program);
  ryn::datagen::WriteSamplePlans(b.path(), program);
  for (const char* name : {"Empty.rsm", "TwoRooms.rsm", "KitchenSink.rsm", "FurnishedFlat.rsm"}) {
    const std::string first = Bytes(a / name);
    EXPECT_FALSE(first.empty()) << name;
    EXPECT_EQ(first, Bytes(b / name)) << name;
    EXPECT_EQ(first, Bytes(kSamples + name)) << name;
  }
}

// What a home planner puts in a flat, so that the 3D view's figures on it
// are the ones users meet: four rooms with their own floors, every page of
// the furniture library, a chandelier, an arc lamp and more lamps, a stair,
// doors between the rooms and windows, every item standing where it was
// meant to (so many per room).
TEST(SamplePlans, FurnishedFlatHoldsWhatAPlannerPutsInAFlat) {
  const std::string program = std::string(ROOMSMITH_PROGRAM_DIR) + "/";
  ReadResult r = ReadDocument(kSamples + "FurnishedFlat.rsm", program);
  ASSERT_TRUE(r.document) << r.error;
  DecorationContent& content = *r.document->decoration.content;
  content.WithLists([&] {
    uTextureMode& m = content.Model();
    ASSERT_EQ(m.GetRooms()->GetCount(), 5) << "the ground and four rooms";
    std::set<std::string> pages, floors;
    std::map<int, int> perRoom;
    int furnitureLamps = 0;
    bool chandelier = false, arcLamp = false;
    for (int i = 0; i < m.GetFurniture()->GetCount(); ++i) {
      const uFurniture& item = *m.GetFurniture()->GetItem(i);
      const std::string folder = item.GetLibraryFolder();
      pages.insert(folder.substr(0, folder.find('/')));
      chandelier = chandelier || folder.ends_with("/Chandelier");
      arcLamp = arcLamp || folder.ends_with("/Arc lamp");
      furnitureLamps += static_cast<int>(item.GetLamps().size());
      ++perRoom[m.GetRooms()->FindRoomAt(item.GetX(), item.GetY())];
    }
    EXPECT_GE(m.GetFurniture()->GetCount(), 30);
    EXPECT_TRUE(chandelier);
    EXPECT_TRUE(arcLamp);
    EXPECT_GE(furnitureLamps, 6);
    EXPECT_GT(GetLightCount(), furnitureLamps) << "and a lamp group in the garden";
    std::set<std::string> library;
    for (const auto& entry : std::filesystem::directory_iterator(program + "data/Furnitures"))
      if (entry.is_directory()) library.insert(entry.path().filename().string());
    EXPECT_EQ(pages, library) << "an item from every page";
    for (int room = 0; room < 5; ++room) EXPECT_GE(perRoom[room], 4) << "room " << room;
    for (int room = 1; room < 5; ++room) floors.insert(m.GetRooms()->GetRoom(room)->GetFloorTexturePath());
    EXPECT_EQ(floors.size(), 4u) << "each room its own floor";
    int doors = 0, windows = 0;
    for (int i = 0; i < m.GetOpenings()->GetCount(); ++i) (m.GetOpenings()->GetItem(i)->IsWindow() ? windows : doors)++;
    EXPECT_GE(doors, 4);
    EXPECT_GE(windows, 6);
    EXPECT_EQ(m.GetStairs()->GetCount(), 1);
  });
}

}  // namespace
