// The main window on an X display, where its work area's OpenGL view and
// context are real: what users see of a new document.
#include "EditorFixture.h"

using namespace vcltest;
using namespace rtest;

TEST_F(Editor, WorkAreaViewShowsTheWorkAreaUntilAModeDraws) {
  MakeWindows(false);
  ASSERT_TRUE(ShowAndWait(frmMain));
  ASSERT_NE(frmMain->WorkAreaGLContext(), nullptr);
  EXPECT_GE(frmMain->WorkAreaGLContext()->StencilBits(), 8);
  EXPECT_GE(frmMain->WorkAreaGLContext()->AlphaBits(), 8);
  TBitmap picture;
  frmMain->WorkAreaView->ReadPixels(&picture);
  ASSERT_EQ(picture.Width(), frmMain->WorkAreaView->Width());
  const TColor middle = picture.Canvas()->Pixels(picture.Width() / 2, picture.Height() / 2);
  EXPECT_EQ(middle, ryn::roomsmith::look::kWorkArea);
  Screenshot(frmMain, "sketch-on-x");
  Click(frmMain->ImageButton3D);
  frmMain->WorkAreaView->ReadPixels(&picture);
  EXPECT_EQ(picture.Width(), frmMain->WorkAreaView->Width());
  Screenshot(frmMain, "3d-on-x");
}
