// The sample plans of the data folder read back through the editor's reader.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "Samples.h"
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
  for (const char* name : {"Empty.rsm", "TwoRooms.rsm", "KitchenSink.rsm"}) {
    const std::string first = Bytes(a / name);
    EXPECT_FALSE(first.empty()) << name;
    EXPECT_EQ(first, Bytes(b / name)) << name;
    EXPECT_EQ(first, Bytes(kSamples + name)) << name;
  }
}

}  // namespace
