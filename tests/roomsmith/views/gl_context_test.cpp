// The work area's OpenGL context on an X display (Xvfb), where the class
// library's shared context can be made.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "../EditorHarness.h"
#include "scene/Camera.h"
#include "views/GLContext.h"

using namespace vcltest;
using namespace ryn::roomsmith;

namespace {

TOpenGLControl* ShowView() {
  TForm* form = rtest::NewForm("frmView", Bounds(40, 40, 200, 150));
  auto* view = new TOpenGLControl(form);
  view->SetName("View");
  view->SetParent(form);
  view->SetAlign(alClient);
  form->AfterConstruction();
  EXPECT_TRUE(ShowAndWait(form));
  return view;
}

}  // namespace

// Stencil shadows and destination-alpha soft shadows need these buffers.
TEST(WorkAreaGL, ContextHasDepthStencilAndAlpha) {
  TOpenGLControl* view = ShowView();
  auto context = CreateGLContext(view);
  ASSERT_NE(context, nullptr);
  EXPECT_GE(context->DepthBits(), 24);
  EXPECT_GE(context->StencilBits(), 8);
  EXPECT_GE(context->AlphaBits(), 8);
  ASSERT_TRUE(MakeGLCurrent(*context));
  // A compatibility context: the fixed-function matrix stack is there.
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  ReleaseGLCurrent(*context);
}

// Back by the distance, tilted about x, then turned about z: a point on the
// x axis ends where those three steps put it.
TEST(WorkAreaGL, CameraTransformOrder) {
  TOpenGLControl* view = ShowView();
  auto context = CreateGLContext(view);
  ASSERT_NE(context, nullptr);
  ASSERT_TRUE(MakeGLCurrent(*context));
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  ApplyCameraTransform(100.0, 12345.0, 90.0, 90.0);
  GLdouble m[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, m);
  glPopMatrix();
  ReleaseGLCurrent(*context);
  // Column-major: the image of (1, 0, 0, 1) is column 0 plus column 3.
  // Heading 90 turns x to y; tilt -90 about x turns y to -z; then back by
  // 100. The matrix stack holds floats.
  EXPECT_NEAR(m[0] + m[12], 0.0, 1e-5);
  EXPECT_NEAR(m[1] + m[13], 0.0, 1e-5);
  EXPECT_NEAR(m[2] + m[14], -101.0, 1e-4);
}
