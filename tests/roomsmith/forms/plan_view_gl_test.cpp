// The decoration plan drawn through the main window's work area view: what
// users see, read back from the view's own framebuffer.
#include <GL/gl.h>

#include "EditorFixture.h"
#include "decoration/PlanDrawing.h"
#include "model/RoomDetection.h"

using namespace vcltest;
using namespace rtest;
using namespace ryn::roomsmith;

namespace {

// Reads the colour with red in the lowest byte, green in the next and blue in the third; red must
// be 255 and blue 0 exactly, while green may be off from 152 by one either way.
bool IsFrameOrange(TColor c) {
  const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  return r == 255 && std::abs(g - 152) <= 1 && b == 0;
}

}  // namespace

// Draws a closed rectangular sketch through DrawPlan into the work area view, then reads the
// framebuffer back to check that the frame is there and that it disappears in illumination mode.
TEST_F(Editor, WorkAreaShowsThePlanWithTheGroundFrameOutsideIlluminationMode) {
  MakeWindows(false);
  ASSERT_TRUE(ShowAndWait(frmMain));
  TOpenGLControl* view = frmMain->WorkAreaView;
  ASSERT_TRUE(view->MakeCurrent());
  // Routes texture calls to real OpenGL while this context is current; the old table is kept so it
  // can be restored during teardown.
  const TextureGlCalls previous = SetTextureGlCalls(OpenGlTextureCalls());
  uSetObj sketch;
  sketch.AddSegment(100, 100, 400, 100);
  sketch.AddSegment(400, 100, 400, 300);
  sketch.AddSegment(400, 300, 100, 300);
  sketch.AddSegment(100, 300, 100, 100);
  auto mode = std::make_unique<uTextureMode>();
  DecorationSettings settings;
  settings.canvasWidth = static_cast<float>(view->Width());
  settings.canvasHeight = static_cast<float>(view->Height());
  settings.programFolder = ROOMSMITH_PROGRAM_DIR "/";
  mode->BuildFromSketch(sketch, settings);
  mode->GetRooms()->SelectOnly(5, 5);
  view->DoneCurrent();

  // The handler captures mode and view by reference, so it must be cleared before mode is
  // destroyed.
  view->OnPaint = [&](TObject*) {
    PlanView plan;
    plan.width = view->Width();
    plan.height = view->Height();
    DrawPlan(*mode, plan);
  };
  ASSERT_TRUE(view->Render());
  TBitmap picture;
  view->ReadPixels(&picture);
  const int w = picture.Width(), h = picture.Height();
  // Samples the midpoint of each edge two pixels in (w - 3 and h - 3 are two pixels from the far
  // edges, like x = 2 and y = 2).
  for (auto [x, y] : {std::pair{2, h / 2}, {w - 3, h / 2}, {w / 2, 2}, {w / 2, h - 3}})
    EXPECT_TRUE(IsFrameOrange(picture.Canvas()->Pixels(x, y))) << x << "," << y;
  // Eight pixels in from the left must already be inside the frame, which bounds its width between
  // these two columns.
  EXPECT_FALSE(IsFrameOrange(picture.Canvas()->Pixels(8, h / 2)));
  Screenshot(frmMain, "plan-ground-frame");

  // Only the left sample is checked again, and it reuses h from the first read, so the view is
  // expected to keep its size.
  mode->SetIlluminationMode(true);
  ASSERT_TRUE(view->Render());
  view->ReadPixels(&picture);
  EXPECT_FALSE(IsFrameOrange(picture.Canvas()->Pixels(2, h / 2)));
  Screenshot(frmMain, "plan-illumination-mode");

  // Teardown order: drop the paint handler, make the context current so the mode's GL objects are
  // released with it active, and only then restore the texture call table.
  view->OnPaint = nullptr;
  ASSERT_TRUE(view->MakeCurrent());
  mode.reset();
  SetTextureGlCalls(previous);
  view->DoneCurrent();
}
