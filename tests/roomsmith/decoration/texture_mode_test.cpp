/*
 * Tests uTextureMode, which derives rooms, walls, walks and per-room decoration from a uSetObj
 * sketch. Each test draws segments, calls Activate with the fixture's canvas settings and checks
 * what was derived. Activating again after an edit shows which decoration survives and which falls
 * back to defaults: a moved point keeps it, a split wall loses it. The fixture writes one small
 * flat JPEG into a temporary program folder so a room can carry a real floor texture, and it
 * silences texture notices.
 */
#include <gtest/gtest.h>

#include "decoration/TextureMode.h"
#include "jpeg_fixture.h"
#include "support/temp_folder.h"

namespace ryn::roomsmith {
namespace {

// Adds the four segments of a closed square whose first corner is (x, y). For example, (100, 100,
// 200) runs through (300, 100), (300, 300) and (100, 300) back to the start.
void TextureSquare(uSetObj& s, double x, double y, double size) {
  s.AddSegment(x, y, x + size, y);
  s.AddSegment(x + size, y, x + size, y + size);
  s.AddSegment(x + size, y + size, x, y + size);
  s.AddSegment(x, y + size, x, y);
}

class TextureModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetTextureGlCalls({});
    settings_.canvasWidth = 1000;
    settings_.canvasHeight = 800;
    settings_.drawingScale = 1;
    settings_.wallHeightCm = 240;
    // The trailing slash matters because this folder prefixes the default texture paths checked in
    // ASplitWallGivesTheRoomTheDefaults.
    settings_.programFolder = program_.path() + "/";
    // A no-op notice ignores every texture problem, such as the default textures that are absent
    // from the temporary program folder.
    mode_.GetRoomTextures().SetNotice([](const std::string&, const std::string&, TextureProblem) {});
    // An ASSERT in SetUp ends the test at once if the texture file cannot be written.
    ASSERT_TRUE(rtest::WriteFlatJpeg(program_ / "marble.jpg", 8, 8, 250, 250, 250));
  }
  // The room holding the sketch point (x, y).
  uRoom2D* RoomAt(double x, double y) {
    // FindRoomAt works in plan coordinates, so sketch y is flipped against the canvas height. On
    // the 800-high canvas, sketch (200, 200) becomes plan (200, 600).
    const int i = mode_.GetRooms()->FindRoomAt(static_cast<float>(x), static_cast<float>(settings_.canvasHeight - y));
    // Index 0 is the ground (see ASplitWallGivesTheRoomTheDefaults) and negative means no room, so
    // both give nullptr.
    return i > 0 ? mode_.GetRooms()->GetRoom(i) : nullptr;
  }
  void Decorate(uRoom2D* room) {
    // Three non-default values that the later tests check to tell kept decoration from reset
    // decoration.
    room->SetFloorTexture(program_ / "marble.jpg");
    room->SetFloorTint({1, 0.5f, 0.5f});
    room->SetHideWalls(true);
  }
  rtest::TempFolder program_;
  DecorationSettings settings_;
  uTextureMode mode_;
  uSetObj sketch_;
};

TEST_F(TextureModeTest, WithoutClosedRoomsOnlyTheGroundAndEveryWallRemain) {
  // An open L encloses nothing. Only the ground room remains, each of the two walls takes
  // wallHeightCm, they form one free walk, and there are no outline walks.
  sketch_.AddSegment(100, 100, 300, 100);
  sketch_.AddSegment(300, 100, 300, 300);
  mode_.Activate(sketch_, settings_);
  EXPECT_EQ(mode_.GetRooms()->GetCount(), 1);
  ASSERT_EQ(mode_.GetWalls()->GetWallCount(), 2);
  EXPECT_EQ(mode_.GetWalls()->GetWallHeights(), (std::vector<float>{240, 240}));
  EXPECT_EQ(mode_.GetFreeWalks().size(), 1u);
  EXPECT_TRUE(mode_.GetOutlineWalks().empty());
}

TEST_F(TextureModeTest, MovedPointsKeepTheRoomsDecoration) {
  TextureSquare(sketch_, 100, 100, 200);
  mode_.Activate(sketch_, settings_);
  Decorate(RoomAt(200, 200));
  // Moves corner (300, 300) to (350, 320). The room still holds (200, 200), so it must be found
  // again with its decoration after reactivation.
  sketch_.MovePoint(sketch_.FindPointNear(300, 300, 1), 350, 320);
  mode_.Activate(sketch_, settings_);
  const uRoom2D* room = RoomAt(200, 200);
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room->GetFloorTexturePath(), program_ / "marble.jpg");
  EXPECT_FLOAT_EQ(room->GetFloorTint().g, 0.5f);
  EXPECT_TRUE(room->GetHideWalls());
  // The outline and its walls run along the rooms.
  ASSERT_EQ(mode_.GetOutlineWalks().size(), 1u);
  EXPECT_FLOAT_EQ(mode_.GetOutlineWalks()[0].height, 0) << "a room hiding its walls gives its outline no height";
}

TEST_F(TextureModeTest, ASplitWallGivesTheRoomTheDefaults) {
  TextureSquare(sketch_, 100, 100, 200);
  mode_.Activate(sketch_, settings_);
  Decorate(RoomAt(200, 200));
  // Splitting the bottom wall at its midpoint adds a vertex. After reactivation the room gets the
  // default floor texture and shows its walls again.
  sketch_.SplitWall(sketch_.FindWallNear(200, 100, 2), 200, 100);
  mode_.Activate(sketch_, settings_);
  const uRoom2D* room = RoomAt(200, 200);
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room->GetFloorTexturePath(), program_ / "data/Floors/Textures/Wood-Parquet/Wood02.jpg");
  EXPECT_FALSE(room->GetHideWalls());
  // The ground always matches the ground.
  EXPECT_EQ(mode_.GetRooms()->GetRoom(0)->GetFloorTexturePath(),
            program_ / "data/Floors/Textures/Garden-Out/Grass03.jpg");
}

TEST_F(TextureModeTest, ActivationEndsIlluminationMode) {
  TextureSquare(sketch_, 100, 100, 200);
  mode_.Activate(sketch_, settings_);
  mode_.SetIlluminationMode(true);
  ASSERT_TRUE(mode_.IsIlluminationMode());
  // Deactivate followed by Activate must leave illumination mode and return the selection kind to
  // rooms.
  mode_.Deactivate();
  mode_.Activate(sketch_, settings_);
  EXPECT_FALSE(mode_.IsIlluminationMode());
  EXPECT_EQ(mode_.GetSelectionKind(), kSelectRooms);
}

TEST_F(TextureModeTest, ShadowsComeFromRoomsShowingTheirWallsAndClearEmptiesAll) {
  TextureSquare(sketch_, 100, 100, 200);
  TextureSquare(sketch_, 300, 100, 200);
  sketch_.AddSegment(600, 600, 700, 600);  // bounds no room
  mode_.Activate(sketch_, settings_);
  // (400, 200) lies inside the right square. RefreshRoomState recomputes the shadow flags without
  // a new Activate.
  RoomAt(400, 200)->SetHideWalls(true);
  mode_.RefreshRoomState();
  const uSetWall2D& walls = *mode_.GetWalls();
  auto shadowOf = [&](double x, double y) {
    // FindWallAt takes plan coordinates and a tolerance of 1, and it writes the position along the
    // wall into t. A negative index means no wall is near.
    float px = static_cast<float>(x), py = static_cast<float>(settings_.canvasHeight - y), t = 0;
    const int w = mode_.GetWalls()->FindWallAt(px, py, 1, t);
    return w >= 0 && walls.GetShadowFlag(w);
  };
  EXPECT_TRUE(shadowOf(200, 100));   // room showing its walls
  EXPECT_TRUE(shadowOf(300, 200));   // between a showing and a hiding room
  EXPECT_FALSE(shadowOf(400, 100));  // only the hiding room
  EXPECT_FALSE(shadowOf(650, 600));  // no room
  // Clear empties everything, including the ground room and the texture cache, and sets the zoom
  // back to 1.
  mode_.Clear();
  EXPECT_EQ(mode_.GetRooms()->GetCount(), 0);
  EXPECT_EQ(mode_.GetRoomTextures().GetCount(), 0);
  EXPECT_FLOAT_EQ(mode_.GetZoom(), 1.0f);
}

}  // namespace
}  // namespace ryn::roomsmith
