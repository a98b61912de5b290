#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "decoration/Light2D.h"
#include "decoration/PlanDrawing.h"
#include "decoration/WallDetector.h"
#include "egl_canvas.h"
#include "jpeg_fixture.h"
#include "model/RoomDetection.h"

namespace ryn::roomsmith {
namespace {

constexpr int kSize = 400;

// Saves what the canvas shows for review, beside the window tests' shots.
void SaveShot(const char* name) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kSize) * kSize * 4);
  glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  const char* dir = std::getenv("RYN_SCREENSHOT_DIR");
  const std::filesystem::path folder = dir ? dir : "screenshots";
  std::filesystem::create_directories(folder);
  rtest::WriteJpeg((folder / (std::string(name) + ".jpg")).string(), kSize, kSize, [&](int x, int y) {
    const std::uint8_t* p = &rgba[(static_cast<std::size_t>(kSize - 1 - y) * kSize + x) * 4];
    return std::array<std::uint8_t, 3>{p[0], p[1], p[2]};
  });
}

// Two rooms side by side sharing a wall, on a canvas as large as the view.
uSetObj TwoRooms() {
  uSetObj sketch;
  sketch.AddSegment(50, 50, 150, 50);
  sketch.AddSegment(150, 50, 250, 50);
  sketch.AddSegment(250, 50, 250, 150);
  sketch.AddSegment(250, 150, 150, 150);
  sketch.AddSegment(150, 150, 50, 150);
  sketch.AddSegment(50, 150, 50, 50);
  sketch.AddSegment(150, 50, 150, 150);
  return sketch;
}

class PlanRender : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!canvas_.ok()) GTEST_SKIP() << "no surfaceless OpenGL context here";
    previousCalls_ = SetTextureGlCalls(OpenGlTextureCalls());
    SetAmbientColor({1, 0, 0});
    SetAmbientDarkness(1.0f);
  }
  void TearDown() override {
    lamps_.clear();
    ClearLampList();
    SetTextureGlCalls(previousCalls_);
  }
  void Build(const uSetObj& sketch) {
    DecorationSettings settings;
    settings.canvasWidth = settings.canvasHeight = kSize;
    settings.programFolder = ROOMSMITH_PROGRAM_DIR "/";
    mode_.BuildFromSketch(sketch, settings);
  }
  // The plan in one flat grey so the lighting's arithmetic shows plainly.
  void GreyPlan() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kSize, 0, kSize, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(100 / 255.0f, 100 / 255.0f, 100 / 255.0f, 1);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  }
  ULight2D& Lamp(float x, float y, float radiusCm) {
    lamps_.push_back(std::make_unique<ULight2D>());
    ULight2D& lamp = *lamps_.back();
    lamp.SetKind(kFurnitureLamp);
    lamp.SetPosition2D(x, y);
    lamp.SetColor(1, 1, 1);
    lamp.SetLightRadiusCm(radiusCm);
    lamp.SetDarkRadiusCm(radiusCm);
    // Missing pictures give the cache's plain white stand-in: the maps then
    // add exactly their colour and strength.
    lamp.SetLightMapPath("/nonexistent/light.jpg");
    lamp.SetDarkMapPath("/nonexistent/dark.jpg");
    return lamp;
  }
  void Light() {
    DrawLights2D(kSize, kSize, *mode_.GetRooms(), *mode_.GetRoomGraph());
    glFinish();
  }

  rtest::EglCanvas canvas_{kSize, kSize};
  TextureGlCalls previousCalls_;
  uTextureMode mode_;
  std::vector<std::unique_ptr<ULight2D>> lamps_;
};

// Plan points (y up) of the two rooms' middles and of the ground.
constexpr int kRoom1X = 100, kRoom2X = 200, kRoomY = 300, kGroundX = 100, kGroundY = 100;

TEST_F(PlanRender, SelectedGroundHasTheOrangeFrameExceptInIlluminationMode) {
  Build(TwoRooms());
  mode_.GetRooms()->SelectOnly(350, 50);
  ASSERT_TRUE(mode_.GetRooms()->GetRoom(0)->IsSelected());
  PlanView view;
  view.width = view.height = kSize;
  view.zoom = 2.0f;  // the frame stays on the view's edges
  DrawPlan(mode_, view);
  glFinish();
  SaveShot("plan-ground-selected");
  for (auto [x, y] : {std::array{0, 200}, {4, 200}, {200, 0}, {200, 4}, {399, 200}, {395, 200}, {200, 399}, {200, 395}}) {
    SCOPED_TRACE(testing::Message() << x << "," << y);
    const auto p = canvas_.Pixel(x, y);
    EXPECT_EQ(p[0], 255);
    EXPECT_NEAR(p[1], 152, 1);
    EXPECT_EQ(p[2], 0);
  }
  const auto inside = canvas_.Pixel(6, 200);
  EXPECT_FALSE(inside[0] == 255 && inside[1] == 152 && inside[2] == 0) << "the frame is 5 pixels wide";

  mode_.SetIlluminationMode(true);
  DrawPlan(mode_, view);
  glFinish();
  const auto lit = canvas_.Pixel(2, 200);
  EXPECT_FALSE(lit[0] == 255 && lit[1] == 152 && lit[2] == 0);

  mode_.SetIlluminationMode(false);
  mode_.GetRooms()->SelectOnly(kRoom1X, kRoomY);
  DrawPlan(mode_, view);
  glFinish();
  SaveShot("plan-room-selected");
  const auto room = canvas_.Pixel(2, 200);
  EXPECT_FALSE(room[0] == 255 && room[1] == 152 && room[2] == 0) << "only the ground shows the frame";
}

// Two rooms sharing a wall, the right-hand one taller: whichever is
// selected, the dark orange of its building's outline runs along the outside
// of its walls and never along the wall between the rooms.
TEST_F(PlanRender, ASelectedRoomsOutlineKeepsOffTheWallItShares) {
  const uSetObj sketch = TwoRooms();
  Build(sketch);
  mode_.GetRooms()->GetRoom(mode_.GetRooms()->FindRoomAt(kRoom2X, kRoomY))->SetWallHeight(280);
  Build(sketch);
  PlanView view;
  view.width = view.height = kSize;
  auto outline = [&](int x, int y) {
    const auto p = canvas_.Pixel(x, y);
    return p[0] == 255 && std::abs(p[1] - 76) <= 1 && p[2] == 0;
  };
  for (const int x : {kRoom1X, kRoom2X}) {
    SCOPED_TRACE(x);
    mode_.GetRooms()->SelectOnly(x, kRoomY);
    DrawPlan(mode_, view);
    glFinish();
    SaveShot(x == kRoom1X ? "plan-shorter-room-selected" : "plan-taller-room-selected");
    // The shared wall stands at plan x 150, its faces 5 units either side.
    for (int across = -6; across <= 6; ++across)
      for (int y = 260; y <= 340; y += 10) EXPECT_FALSE(outline(150 + across, y)) << 150 + across << "," << y;
    // The selected room's outer wall along its top (plan y 350) shows it.
    EXPECT_TRUE(outline(x, 353) || outline(x, 354)) << "the outline along the selected room's outside";
  }
}

TEST_F(PlanRender, DarknessMixesTheAmbientColourIntoThePlan) {
  Build(TwoRooms());
  GreyPlan();
  Light();
  EXPECT_EQ(canvas_.Pixel(kRoom1X, kRoomY)[0], 100) << "darkness 1 leaves the plan alone";
  EXPECT_EQ(canvas_.Pixel(kGroundX, kGroundY)[1], 100);

  SetAmbientDarkness(0.3f);
  GreyPlan();
  Light();
  // The alpha holds 0.3 as 77 / 255.
  const double a = 77 / 255.0;
  for (auto [x, y] : {std::array{kRoom1X, kRoomY}, {kGroundX, kGroundY}}) {
    const auto p = canvas_.Pixel(x, y);
    EXPECT_NEAR(p[0], (1 - a) * 255 + a * 100, 1.5);
    EXPECT_NEAR(p[1], a * 100, 1.5);
  }
}

TEST_F(PlanRender, LightStaysInTheRoomGroupOfItsLamp) {
  Build(TwoRooms());
  ULight2D& lamp = Lamp(kRoom1X, kRoomY, 600);
  lamp.SetIntensity(0.5f);
  lamp.SetDarkStrength(0);
  GreyPlan();
  Light();
  SaveShot("plan-light-one-room");
  EXPECT_NEAR(canvas_.Pixel(kRoom1X, kRoomY)[1], 100 + 128, 2);
  EXPECT_EQ(canvas_.Pixel(kRoom2X, kRoomY)[1], 100) << "the wall between keeps the light out";
  EXPECT_EQ(canvas_.Pixel(kGroundX, kGroundY)[1], 100);

  // Rooms hiding their walls are one group: the light goes through.
  for (int r : {1, 2}) mode_.GetRooms()->GetRoom(r)->SetHideWalls(true);
  mode_.RefreshRoomState();
  GreyPlan();
  Light();
  EXPECT_NEAR(canvas_.Pixel(kRoom2X, kRoomY)[1], 100 + 128, 2);
  EXPECT_EQ(canvas_.Pixel(kGroundX, kGroundY)[1], 100);

  // Off the canvas no room holds the lamp, and it lights nothing.
  lamp.SetPosition2D(-100, -100);
  EXPECT_EQ(LitGroupOf(lamp, *mode_.GetRooms(), *mode_.GetRoomGraph()), kNoLitGroup);
  GreyPlan();
  Light();
  EXPECT_EQ(canvas_.Pixel(kRoom1X, kRoomY)[1], 100);
}

TEST_F(PlanRender, DarkMapsLiftTheDarknessOnlyAroundLampsThatAreOn) {
  Build(TwoRooms());
  SetAmbientDarkness(0.3f);
  ULight2D& lamp = Lamp(kRoom1X, kRoomY, 600);
  lamp.SetIntensity(0);
  lamp.SetDarkStrength(0.7f);
  GreyPlan();
  Light();
  EXPECT_NEAR(canvas_.Pixel(kRoom1X, kRoomY)[1], 100, 1.5) << "darkness 0.3 + 0.7 leaves the plan's colour";
  EXPECT_NEAR(canvas_.Pixel(kRoom2X, kRoomY)[1], 30, 1.5);

  lamp.SetIntensity(1);
  lamp.SetOn(false);
  GreyPlan();
  Light();
  for (int x : {kRoom1X, kRoom2X}) EXPECT_NEAR(canvas_.Pixel(x, kRoomY)[1], 30, 1.5) << "an off lamp adds nothing";
}

TEST_F(PlanRender, PlansWithMoreRoomsThanTheStencilShowNoIllumination) {
  SetAmbientDarkness(0.3f);
  struct Case {
    int squares;
    bool lit;
  };
  for (const Case c : {Case{253, true}, Case{254, false}}) {
    SCOPED_TRACE(c.squares);
    uSetObj sketch;
    for (int i = 0; i < c.squares; ++i) {
      const double x = 5 + (i % 16) * 24.0, y = 5 + (i / 16) * 24.0;
      sketch.AddSegment(x, y, x + 20, y);
      sketch.AddSegment(x + 20, y, x + 20, y + 20);
      sketch.AddSegment(x + 20, y + 20, x, y + 20);
      sketch.AddSegment(x, y + 20, x, y);
    }
    Build(sketch);
    ASSERT_EQ(mode_.GetRooms()->GetCount(), c.squares + 1);
    GreyPlan();
    Light();
    EXPECT_EQ(canvas_.Pixel(398, 2)[1] != 100, c.lit);
  }
}

}  // namespace
}  // namespace ryn::roomsmith
