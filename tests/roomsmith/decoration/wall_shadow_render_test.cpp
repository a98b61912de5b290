/*
 * Draws the shadow of one flagged wall into an offscreen OpenGL canvas and reads pixels back. The
 * checks are that six passes of falling alpha lie one beyond the other below the wall, that
 * nothing is drawn past the last pass, and that strength 0 draws nothing. The model is built in
 * the same order as elsewhere: detect rooms, make the rooms, run the wall detector, build the
 * joints, then set the shadow flag and parameters.
 */
#include <gtest/gtest.h>

#include <array>

#include "decoration/WallDetector.h"
#include "decoration/Walls2D.h"
#include "egl_canvas.h"
#include "model/RoomDetection.h"

namespace ryn::roomsmith {
namespace {

TEST(WallShadowRender, SixPassesFadeFromTheWallOutwards) {
  rtest::EglCanvas canvas(400, 400);
  // Machines without an EGL context skip the test rather than fail it.
  if (!canvas.ok()) GTEST_SKIP() << "no surfaceless OpenGL context here";
  // One wall along plan y = 300 (sketch y = 100 on a canvas 400 high).
  uSetObj sketch;
  sketch.AddSegment(50, 100, 350, 100);
  DetectedRooms found = DetectRooms(sketch);
  uSetRoom2D rooms(sketch, found.rooms, found.degenerate, 400, 400, 1.0f, 220);
  UWallDetector detector(sketch, rooms, 220);
  detector.Run();
  uSetWall2D walls(sketch, 400, 400, 1.0f);
  walls.BuildJoints(kWallHalfThickness, detector);
  walls.SetShadowFlag(0, true);
  const float length = 4;
  walls.SetShadowParameters(1.67f, length);

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // The orthographic projection maps plan units one to one onto the 400 by 400 pixels, so plan y
  // is the pixel row.
  glOrtho(0, 400, 0, 400, -10, 10);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // Clearing to white means a gray shadow of alpha a reads back as 255 - a in every channel.
  glClearColor(1, 1, 1, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  walls.DrawShadows();
  glFinish();

  // Pass p reaches k_p down and right of the wall's lower outline.
  const double reach = length * 0.523222978080121 / 9;
  const double outline = 300 - kWallHalfThickness;
  const std::uint8_t alphas[6] = {55, 45, 35, 25, 16, 8};
  double previous = 0;
  for (int p = 0; p < 6; ++p) {
    SCOPED_TRACE(p);
    const double k = reach * (30 * p + 70);
    // Samples the middle of the band between the previous pass's reach and this pass's reach, away
    // from both edges.
    const int y = static_cast<int>(outline - (previous + k) / 2);
    const auto px = canvas.Pixel(200, y);
    EXPECT_NEAR(px[0], 255 - alphas[p], 1);
    // The shadow is gray, so all three channels must be equal.
    EXPECT_EQ(px[0], px[1]);
    EXPECT_EQ(px[1], px[2]);
    previous = k;
  }
  // Three pixels past the last pass's reach, and a far corner, must stay white.
  EXPECT_EQ(canvas.Pixel(200, static_cast<int>(outline - previous - 3))[0], 255) << "beyond the last pass";
  EXPECT_EQ(canvas.Pixel(20, 20)[0], 255);

  // Strength 0: nothing visible.
  glClear(GL_COLOR_BUFFER_BIT);
  // With strength 0 every pass alpha is zero, so even just below the outline stays white.
  walls.SetShadowParameters(0, length);
  walls.DrawShadows();
  EXPECT_EQ(canvas.Pixel(200, static_cast<int>(outline - 2))[0], 255);
}

}  // namespace
}  // namespace ryn::roomsmith
