// Pixel probes of what stands on the plan: furniture with its shadow,
// doors and windows in their walls, stairs with their winders and arrows,
// and free-standing walls drawn through their perimeters.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "decoration/PlanDrawing.h"
#include "egl_canvas.h"
#include "jpeg_fixture.h"
#include "support/temp_folder.h"

namespace ryn::roomsmith {
namespace {

constexpr int kObjectsSize = 400;

void SaveObjectsShot(const char* name) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kObjectsSize) * kObjectsSize * 4);
  glReadPixels(0, 0, kObjectsSize, kObjectsSize, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  const char* dir = std::getenv("RYN_SCREENSHOT_DIR");
  const std::filesystem::path folder = dir ? dir : "screenshots";
  std::filesystem::create_directories(folder);
  rtest::WriteJpeg((folder / (std::string(name) + ".jpg")).string(), kObjectsSize, kObjectsSize, [&](int x, int y) {
    const std::uint8_t* p = &rgba[(static_cast<std::size_t>(kObjectsSize - 1 - y) * kObjectsSize + x) * 4];
    return std::array<std::uint8_t, 3>{p[0], p[1], p[2]};
  });
}

class PlanObjectsRender : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!canvas_.ok()) GTEST_SKIP() << "no surfaceless OpenGL context here";
    previousCalls_ = SetTextureGlCalls(OpenGlTextureCalls());
    settings_.canvasWidth = settings_.canvasHeight = kObjectsSize;
    settings_.wallColour = {0.2f, 0.2f, 0.2f};
    settings_.programFolder = program_.path() + "/";
    mode_.GetRoomTextures().SetNotice([](const std::string&, const std::string&, TextureProblem) {});
    view_.width = view_.height = kObjectsSize;
    view_.wallsCastShadows = false;
  }
  void TearDown() override {
    mode_.Clear();
    ClearLampList();
    SetTextureGlCalls(previousCalls_);
  }
  // Rooms and walls from the sketch on a flat floor of the given grey.
  void Build(std::uint8_t grey = 255) {
    const std::string floor = program_ / ("floor" + std::to_string(grey) + ".jpg");
    ASSERT_TRUE(rtest::WriteFlatJpeg(floor, 8, 8, grey, grey, grey));
    mode_.BuildFromSketch(sketch_, settings_);
    for (int r = 0; r < mode_.GetRooms()->GetCount(); ++r) mode_.GetRooms()->GetRoom(r)->SetFloorTexture(floor);
  }
  void Draw(const char* shot, const PlanCarried* carried = nullptr) {
    DrawPlan(mode_, view_, carried);
    glFinish();
    SaveObjectsShot(shot);
  }
  std::array<std::uint8_t, 4> At(float x, float y) const {
    return canvas_.Pixel(static_cast<int>(x), static_cast<int>(y));
  }

  rtest::EglCanvas canvas_{kObjectsSize, kObjectsSize};
  TextureGlCalls previousCalls_;
  rtest::TempFolder program_;
  DecorationSettings settings_;
  PlanView view_;
  uTextureMode mode_;
  uSetObj sketch_;
};

void ExpectColour(const std::array<std::uint8_t, 4>& p, int r, int g, int b, int tolerance = 3) {
  EXPECT_NEAR(p[0], r, tolerance);
  EXPECT_NEAR(p[1], g, tolerance);
  EXPECT_NEAR(p[2], b, tolerance);
}

TEST_F(PlanObjectsRender, FurnitureShowsItsPictureAndCastsItsShadowDownRight) {
  const std::string folder = program_ / "data/Furnitures/Test/Items/Box/";
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(rtest::WriteFlatJpeg(folder + "alpha.jpg", 64, 64, 255, 255, 255));
  ASSERT_TRUE(rtest::WriteFlatJpeg(folder + "rgb.jpg", 64, 64, 200, 40, 40));
  ASSERT_TRUE(rtest::WriteFlatJpeg(folder + "thumb.jpg", 8, 8, 200, 40, 40));
  auto item = std::make_unique<uFurniture>();
  item->SetLibraryRow(std::make_unique<uFurniLibRow>(mode_.GetFurnitureTextures(), folder, settings_.programFolder));
  item->SetPosition(200, 200);
  mode_.GetFurniture()->Add(std::move(item));
  Draw("plan-furniture");
  ExpectColour(At(200, 200), 200, 40, 40);
  const float h = 13.080574f;
  // Just beyond the lower right corner the shadow darkens the floor; the
  // upper left stays white.
  EXPECT_LT(At(200 + h + 3, 200 - h - 3)[0], 230);
  ExpectColour(At(200 - h - 3, 200 + h + 3), 255, 255, 255, 0);

  // Selected, it gets an orange outline 5 units out.
  mode_.GetFurniture()->GetItem(0)->SetSelected(true);
  Draw("plan-furniture-selected");
  bool orange = false;
  for (int d = 3; d <= 7; ++d) {
    const auto p = At(200 - h - d, 200);
    orange = orange || (p[0] > 240 && p[1] > 130 && p[1] < 170 && p[2] < 20);
  }
  EXPECT_TRUE(orange);

  // While another item is carried, every footprint shows in red.
  auto carried = std::make_unique<uFurniture>();
  carried->SetLibraryRow(std::make_unique<uFurniLibRow>(mode_.GetFurnitureTextures(), folder, settings_.programFolder));
  carried->SetPosition(300, 300);
  PlanCarried held;
  held.furniture = carried.get();
  Draw("plan-furniture-carried", &held);
  auto red = [&](float cx, float cy) {
    bool found = false;
    for (int d = -1; d <= 1; ++d) {
      const auto p = At(cx - h + static_cast<float>(d), cy);
      found = found || (p[0] > 240 && p[1] < 20 && p[2] < 20);
    }
    return found;
  };
  EXPECT_TRUE(red(200, 200));
  EXPECT_TRUE(red(300, 300));
  ExpectColour(At(300, 300), 200, 40, 40);
}

TEST_F(PlanObjectsRender, OpeningsStandInTheirWallsBlackOrOrange) {
  sketch_.AddSegment(50, 200, 350, 200);  // plan y = 200
  // On grey, where the wings' swing shows.
  Build(128);
  ASSERT_EQ(mode_.GetWalls()->GetWallCount(), 1);
  const uWall2D& wall = mode_.GetWalls()->GetWall(0);
  auto door = std::make_unique<uObjInWall>();
  door->SetKind(kDoorOneWing);
  door->SetFlipUp(true);
  door->SetFlipRight(true);
  mode_.GetOpenings()->BindNew(std::move(door), 200, 200, 0.5f, 0, wall);
  Draw("plan-door");
  const float w = 16.992857f;
  // The jambs reach past the wall's thickness.
  ExpectColour(At(200 - w + 1, 200 - 8), 0, 0, 0, 1);
  ExpectColour(At(200 + w - 1, 200 - 8), 0, 0, 0, 1);
  // The wing swings up from its hinge on the left: blue inside the quarter
  // circle, nothing below the wall.
  const auto swing = At(200 - w + 8, 200 + 16);
  EXPECT_GT(swing[2], swing[0] + 60);
  ExpectColour(At(200, 200 - 16), 128, 128, 128, 1);

  mode_.GetOpenings()->GetItem(0)->SetSelected(true);
  Draw("plan-door-selected");
  ExpectColour(At(200 - w + 1, 200 - 8), 255, 152, 0, 1);

  // Carried, not bound: the placing colour.
  uObjInWall carried;
  carried.SetPosition(100, 300);
  carried.SetPlacingColour(0, 1, 0);
  PlanCarried held;
  held.opening = &carried;
  Draw("plan-window-carried", &held);
  ExpectColour(At(100 - 16.992857f + 1, 300 + 8), 0, 255, 0, 1);
}

// Both leaves of a two-wing door lie inside its opening, whichever side
// the wings open to: closed they meet in the middle, opened they stand up
// from their own jambs like mirror images.
TEST_F(PlanObjectsRender, TwoWingLeavesStayInsideTheirOpening) {
  sketch_.AddSegment(50, 200, 350, 200);  // plan y = 200
  Build(128);
  const uWall2D& wall = mode_.GetWalls()->GetWall(0);
  const float w = 16.992857f;
  // The leaf's green; over the swing's blue it still outweighs the blue.
  const auto leafGreen = [](const std::array<std::uint8_t, 4>& p) { return p[1] > p[0] + 25 && p[1] > p[2]; };
  for (const bool up : {true, false}) {
    SCOPED_TRACE(up ? "opening up" : "opening down");
    for (int i = 0; i < mode_.GetOpenings()->GetCount(); ++i) mode_.GetOpenings()->GetItem(i)->SetSelected(true);
    mode_.GetOpenings()->DeleteSelected();
    auto door = std::make_unique<uObjInWall>();
    door->SetKind(kDoorTwoWings);
    door->SetFlipUp(up);
    door->SetFlipRight(true);
    mode_.GetOpenings()->BindNew(std::move(door), 200, 200, 0.5f, 0, wall);
    Draw(up ? "plan-two-wing-door-up" : "plan-two-wing-door-down");
    for (const float side : {-1.0f, 1.0f}) {
      EXPECT_TRUE(leafGreen(At(200 + side * (w - 8), 200))) << "leaf beside the jamb at " << side;
      EXPECT_FALSE(leafGreen(At(200 + side * (w + 6), 200))) << "nothing past the jamb at " << side;
    }
    // Opened half way, the two leaves stand at the same height on the side
    // the wings swing to, each above its own half of the opening.
    mode_.GetOpenings()->GetItem(0)->SetLeafAngle(45);
    Draw("plan-two-wing-door-open");
    const float across = up ? 8.0f : -8.0f;
    for (const float side : {-1.0f, 1.0f}) {
      EXPECT_TRUE(leafGreen(At(200 + side * (w - 8), 200 + across))) << "open leaf at " << side;
      EXPECT_FALSE(leafGreen(At(200 + side * (w + 8), 200 + across))) << "nothing outside at " << side;
    }
  }
}

// A wall's length stands beside it with the near edge of its text just
// beyond 10 units off the wall line, above a wall drawn rightwards and below
// one drawn leftwards: clear of the wall and of the marks of a door in it.
TEST_F(PlanObjectsRender, WallLengthsStandClearOfTheWallAndItsDoorMarks) {
  sketch_.AddSegment(50, 200, 350, 200);  // plan y 200, rightwards
  sketch_.AddSegment(350, 300, 50, 300);  // plan y 100, leftwards
  Build(128);
  ASSERT_EQ(mode_.GetWalls()->GetWallCount(), 2);
  for (int i = 0; i < 2; ++i) {
    const uWall2D& wall = mode_.GetWalls()->GetWall(i);
    auto door = std::make_unique<uObjInWall>();
    door->SetKind(kDoorTwoWings);
    mode_.GetOpenings()->BindNew(std::move(door), (wall.x1 + wall.x2) / 2, wall.y1, 0.5f, i, wall);
  }
  view_.showWallLengths = true;
  view_.programFolder = ROOMSMITH_PROGRAM_DIR "/";
  Draw("plan-wall-lengths");
  // The labels' white outline in a band of rows beside a wall, along the
  // label's length.
  const auto whiteIn = [&](float wallY, float from, float to) {
    int white = 0;
    for (float d = from; d <= to; d += 1)
      for (int x = 120; x <= 240; ++x) {
        const auto p = At(static_cast<float>(x), wallY + d);
        if (p[0] > 225 && p[1] > 225 && p[2] > 225) ++white;
      }
    return white;
  };
  for (const auto& [wallY, side] : {std::pair{200.0f, 1.0f}, std::pair{100.0f, -1.0f}}) {
    SCOPED_TRACE(side > 0 ? "above" : "below");
    EXPECT_EQ(side > 0 ? whiteIn(wallY, 6, 11) : whiteIn(wallY, -11, -6), 0) << "where the door marks are";
    EXPECT_GT(side > 0 ? whiteIn(wallY, 12, 22) : whiteIn(wallY, -22, -12), 20) << "the label beside them";
  }
}

TEST_F(PlanObjectsRender, StairsShadeTheirWindersAndPointTheirWay) {
  Build();
  auto stair = std::make_unique<uStair2D>();
  stair->AddPoint(100, 100);
  stair->AddPoint(300, 100);
  stair->AddPoint(300, 300);
  stair->BuildStepLines();
  const float hw = stair->GetHalfWidth();
  mode_.GetStairs()->Add(std::move(stair));
  Draw("plan-stair");
  // The turn's square is one fan of winders at one height: 0.9 grey at
  // three quarters over white.
  ExpectColour(At(300 + 0.3f * hw, 100 - 0.6f * hw), 236, 236, 236, 2);
  // An arrow at the first point points along the walk, in the blue of a
  // stair going up.
  const auto arrow = At(100 + 0.8f * hw * 0.6f, 100);
  EXPECT_EQ(arrow[0], 0);
  EXPECT_GT(arrow[2], 200);
  // Going down draws the walk in red.
  mode_.GetStairs()->GetItem(0)->SetUpwards(false);
  Draw("plan-stair-down");
  const auto down = At(100 + 0.8f * hw * 0.6f, 100);
  EXPECT_GT(down[0], 200);
  EXPECT_EQ(down[2], 0);
}

TEST_F(PlanObjectsRender, FreeStandingWallsAreDrawnThroughTheirPerimeters) {
  sketch_.AddSegment(100, 100, 300, 100);  // plan y = 300
  sketch_.AddSegment(300, 100, 300, 300);  // plan x = 300
  Build();
  ASSERT_EQ(mode_.GetPerimeters()->GetCount(), 1);
  Draw("plan-free-walls");
  // Both sides of the wall, within its half thickness, in the wall colour.
  ExpectColour(At(200, 303), 51, 51, 51);
  ExpectColour(At(200, 296), 51, 51, 51);
  ExpectColour(At(200, 310), 255, 255, 255, 0);

  ASSERT_TRUE(mode_.GetPerimeters()->SelectAt(200, 300, *mode_.GetWalls()));
  Draw("plan-free-walls-selected");
  ExpectColour(At(200, 303), 255, 152, 0, 1);
}

TEST_F(PlanObjectsRender, RoomWallsShowTheirOutsideHalfThroughTheBuildingOutline) {
  sketch_.AddSegment(100, 100, 300, 100);
  sketch_.AddSegment(300, 100, 300, 300);
  sketch_.AddSegment(300, 300, 100, 300);
  sketch_.AddSegment(100, 300, 100, 100);
  Build();
  ASSERT_EQ(mode_.GetBuildingOutlines().size(), 1u);
  Draw("plan-room-outline");
  // The wall along plan y = 100: inside half from the room, outside half
  // from the outline.
  ExpectColour(At(200, 103), 51, 51, 51);
  ExpectColour(At(200, 97), 51, 51, 51);
  ExpectColour(At(200, 92), 255, 255, 255, 0);

  mode_.GetRooms()->GetRoom(1)->SetSelected(true);
  Draw("plan-room-outline-selected");
  ExpectColour(At(200, 103), 255, 152, 0, 1);
  ExpectColour(At(200, 97), 255, 76, 0, 1);
}

TEST_F(PlanObjectsRender, WallShadowsFallOverFurnitureOnlyWhenAskedTo) {
  sketch_.AddSegment(100, 100, 300, 100);
  sketch_.AddSegment(300, 100, 300, 300);
  sketch_.AddSegment(300, 300, 100, 300);
  sketch_.AddSegment(100, 300, 100, 100);
  Build();
  const std::string folder = program_ / "data/Furnitures/Test/Items/Box/";
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(rtest::WriteFlatJpeg(folder + "alpha.jpg", 64, 64, 255, 255, 255));
  ASSERT_TRUE(rtest::WriteFlatJpeg(folder + "rgb.jpg", 64, 64, 40, 200, 40));
  ASSERT_TRUE(rtest::WriteFlatJpeg(folder + "thumb.jpg", 8, 8, 40, 200, 40));
  auto item = std::make_unique<uFurniture>();
  item->SetLibraryRow(std::make_unique<uFurniLibRow>(mode_.GetFurnitureTextures(), folder, settings_.programFolder));
  item->SetPosition(200, 285);  // against the top wall, inside the room
  mode_.GetFurniture()->Add(std::move(item));
  view_.wallsCastShadows = true;
  // A few units below the wall's inner edge, where its shadow reaches.
  view_.shadowsOverFurniture = false;
  Draw("plan-furniture-over-shadow");
  ExpectColour(At(200, 289), 40, 200, 40);
  view_.shadowsOverFurniture = true;
  Draw("plan-shadow-over-furniture");
  EXPECT_LT(At(200, 289)[1], 180);
}

}  // namespace
}  // namespace ryn::roomsmith
