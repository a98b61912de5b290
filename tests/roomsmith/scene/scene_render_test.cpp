/*
 * Draws scene parts into a small surfaceless EGL canvas and reads pixels or GL state back,
 * skipping a test when no context can be made. Each test sets its own projection and clears the
 * canvas first. They cover the height each wall level is cut at, wall tops in the wall colour with
 * lighting left on, mesh colour compared with the caller's colour, and the attenuation each lamp
 * sets on its GL light.
 */
#include <gtest/gtest.h>

#include <array>

#include "tests/roomsmith/decoration/egl_canvas.h"
#include "decoration/TextureMode.h"
#include "scene/Light3D.h"
#include "scene/Mesh3D.h"
#include "scene/Walls3D.h"

namespace ryn::roomsmith {
namespace {

// Scales centimetres in the level test: 220 × kCm ≈ 115.1 pixels for the level-1 top.
constexpr float kCm = 0.523222978080121f;

// Looking at the wall from the side: x to the right, height up, one pixel
// per plan unit.
void SideView() {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 200, 0, 200, -500, 500);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // Turning -90° about x maps plan height z onto screen y and plan y onto depth -y, which the ±500
  // depth range holds.
  glRotatef(-90, 1, 0, 0);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
}

TEST(SceneRender, WallPiecesAreDrawnUpToTheirLevel) {
  rtest::EglCanvas canvas(200, 200);
  if (!canvas.ok()) GTEST_SKIP() << "no surfaceless OpenGL context here";
  const std::vector<PlanPoint> points{{20, 0}, {180, 0}, {180, 5}, {20, 5}};
  float u = 0;
  // The wall spans plan x 20..180 and is 220 high, so column 100 is inside it and column 10 is
  // not.
  const uWall3D wall({0, 1, 2, 3, 0}, points, "", 1, nullptr, {}, u, 0, 220);
  struct Case {
    int level;
    float top;
  };
  for (const Case c : {Case{1, 220 * kCm}, Case{2, kLevelCapMedium}, Case{3, kLevelCapLow}}) {
    SCOPED_TRACE(c.level);
    SideView();
    wall.Draw(c.level, {1, 1, 1});
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glFinish();
    // Probes two pixels below and above the level's top; for level 1 that is rows 113 (white) and
    // 117 (black).
    EXPECT_EQ(canvas.Pixel(100, static_cast<int>(c.top) - 2)[0], 255);
    EXPECT_EQ(canvas.Pixel(100, static_cast<int>(c.top) + 2)[0], 0);
    EXPECT_EQ(canvas.Pixel(10, 10)[0], 0);
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(SceneRender, WallTopsCoverTheWallsInTheWallColour) {
  rtest::EglCanvas canvas(200, 200);
  if (!canvas.ok()) GTEST_SKIP() << "no surfaceless OpenGL context here";
  SetTextureGlCalls({});
  DecorationSettings settings;
  settings.canvasWidth = settings.canvasHeight = 200;
  settings.wallColour = {0, 1, 0};
  uTextureMode mode;
  mode.GetRoomTextures().SetNotice([](const std::string&, const std::string&, TextureProblem) {});
  uSetObj sketch;
  sketch.AddSegment(50, 50, 150, 50);
  sketch.AddSegment(150, 50, 150, 150);
  sketch.AddSegment(150, 150, 50, 150);
  sketch.AddSegment(50, 150, 50, 50);
  mode.BuildFromSketch(sketch, settings);
  uSetObjInWall openings;
  uTexLib cache;
  uSetWall3D walls;
  // Plan y is 200 minus sketch y, so the top wall of the square lies along plan y 50, which pixel
  // row 50 shows from above.
  walls.Build(*mode.GetRooms()->GetRoom(1), false, *mode.GetWalls(), openings, {}, &cache);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 200, 0, 200, -500, 500);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // Lighting is turned on first so the check below shows DrawWallTops leaves it on.
  glEnable(GL_LIGHTING);
  walls.DrawWallTops(1);
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING)) << "lighting comes back on";
  glDisable(GL_LIGHTING);
  glFinish();
  EXPECT_EQ(canvas.Pixel(100, 50)[1], 255) << "on a wall";
  EXPECT_EQ(canvas.Pixel(100, 53)[1], 255) << "its inner half";
  EXPECT_EQ(canvas.Pixel(100, 47)[1], 255) << "its outer half";
  EXPECT_EQ(canvas.Pixel(100, 100)[1], 0) << "the room between";
}

TEST(SceneRender, MeshesAreDrawnInTheirColour) {
  rtest::EglCanvas canvas(200, 200);
  if (!canvas.ok()) GTEST_SKIP() << "no surfaceless OpenGL context here";
  uMesh3D m;
  const std::int32_t t = m.AddTexCoord(0, 0), n = m.AddNormal(0, -1, 0);
  // A square in the plane y = 0 with x and z from 50 to 150; SideView puts it over pixel (100,
  // 100).
  const std::int32_t a = m.AddVertex(50, 0, 50), b = m.AddVertex(150, 0, 50), c = m.AddVertex(150, 0, 150),
                     d = m.AddVertex(50, 0, 150);
  m.AddFace(a, b, c, t, t, t, n);
  m.AddFace(a, c, d, t, t, t, n);
  m.BuildEdges();
  m.Freeze();
  m.SetColor(1, 0, 0);
  SideView();
  DrawMesh(m);
  glFinish();
  EXPECT_EQ(canvas.Pixel(100, 100), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
  glColor3f(0, 0, 1);
  // DrawMeshPlain is checked to draw in the blue set just before rather than the mesh's red.
  DrawMeshPlain(m);
  glFinish();
  EXPECT_EQ(canvas.Pixel(100, 100), (std::array<std::uint8_t, 4>{0, 0, 255, 255})) << "plain keeps the caller's colour";
}

TEST(SceneRender, EveryLampsAttenuationIsTakenByOpenGl) {
  rtest::EglCanvas canvas(8, 8);
  if (!canvas.ok()) GTEST_SKIP() << "no surfaceless OpenGL context here";
  SetTextureGlCalls({});
  ULight2D near, far;
  near.SetDarkRadiusCm(475);
  far.SetDarkRadiusCm(1200);
  // The two lamps go to GL lights 0 and 1; light 1 must hold the far lamp's linear attenuation,
  // and light 0 is expected to read 0.00001.
  ApplyLight3D(ULight3D(near), 0);
  ApplyLight3D(ULight3D(far), 1);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "no refused value";
  GLfloat linear = 0;
  glGetLightfv(GL_LIGHT1, GL_LINEAR_ATTENUATION, &linear);
  EXPECT_FLOAT_EQ(linear, ULight3D(far).GetLinearAttenuation()) << "not the previous lamp's";
  glGetLightfv(GL_LIGHT0, GL_LINEAR_ATTENUATION, &linear);
  EXPECT_FLOAT_EQ(linear, 0.00001f);
  ClearLampList();
}

}  // namespace
}  // namespace ryn::roomsmith
