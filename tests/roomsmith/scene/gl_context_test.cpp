#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <string>

#include "scene/GLContext.h"

using namespace ryn::roomsmith;

namespace {
bool gHaveGL = false;
}

TEST(GLContext, HasDepthStencilAndAlphaAndIsACompatibilityContext) {
  std::string why;
  auto context = CreateGLContext(&why);
  ASSERT_NE(context, nullptr) << why;
  ASSERT_TRUE(MakeGLCurrent(*context));
  EXPECT_GE(context->DepthBits(), 24);
  EXPECT_GE(context->StencilBits(), 8);
  EXPECT_GE(context->AlphaBits(), 8);
  GLint stencil = 0, alpha = 0, depth = 0;
  glGetIntegerv(GL_STENCIL_BITS, &stencil);
  glGetIntegerv(GL_ALPHA_BITS, &alpha);
  glGetIntegerv(GL_DEPTH_BITS, &depth);
  EXPECT_GE(stencil, 8);
  EXPECT_GE(alpha, 8);
  EXPECT_GE(depth, 24);
  // The fixed-function matrix stack is there: a compatibility context.
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  ReleaseGLCurrent();
}

// Back by the distance, tilted about x, then turned about z: a point on the
// x axis ends where those three steps put it.
TEST(GLContext, CameraTransformOrder) {
  auto context = CreateGLContext();
  ASSERT_NE(context, nullptr);
  ASSERT_TRUE(MakeGLCurrent(*context));
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  ApplyCameraTransform(100.0, 12345.0, 90.0, 90.0);
  GLdouble m[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, m);
  // Column-major: the image of (1, 0, 0, 1) is column 0 plus column 3.
  const double x = m[0] + m[12], y = m[1] + m[13], z = m[2] + m[14];
  // Heading 90 turns x to y; tilt -90 about x turns y to -z; then back by 100.
  // The matrix stack holds floats.
  EXPECT_NEAR(x, 0.0, 1e-5);
  EXPECT_NEAR(y, 0.0, 1e-5);
  EXPECT_NEAR(z, -101.0, 1e-4);
  ReleaseGLCurrent();
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  gHaveGL = CreateGLContext() != nullptr;
  if (!gHaveGL) return 77;
  return RUN_ALL_TESTS();
}
