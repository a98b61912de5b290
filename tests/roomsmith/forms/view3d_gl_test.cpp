// The 3D view in the main window on an X display: entering the mode, the
// quick and the finished picture, commands held back during a render.
#include "EditorFixture.h"
#include "decoration/TextureCache.h"
#include "forms/View3DMode.h"
#include "tests/roomsmith/scene/SamplePlan.h"

using namespace vcltest;
using namespace rtest;
using namespace ryn::roomsmith;

namespace {

class View3D : public Editor {
 protected:
  void Enter3D() {
    // The plan is made without a current context; the view uploads every
    // texture when the mode is entered.
    previous_ = SetTextureGlCalls({});
    plan_ = std::make_unique<SamplePlan>(ROOMSMITH_PROGRAM_DIR "/");
    SetTextureGlCalls(OpenGlTextureCalls());
    // Models and textures come from the generated data folder.
    ::setenv("ROOMSMITH_PROGRAM_DIR", ROOMSMITH_PROGRAM_DIR, 1);
    MakeWindows(false);
    auto s = std::make_unique<FakeSketch>(calls);
    sketchModel_ = &s->model;
    frmMain->SetSketchController(std::move(s));
    frmMain->SetDecorationController(std::make_unique<ModelDecoration>(plan_->mode));
    auto v = std::make_unique<uVis3DMode>(frmMain);
    view_ = v.get();
    frmMain->SetView3DController(std::move(v));
    ASSERT_TRUE(ShowAndWait(frmMain));
  }
  void TearDown() override {
    if (frmMain) frmMain->SetView3DController(nullptr);
    plan_.reset();
    SetTextureGlCalls(previous_);
    Editor::TearDown();
  }
  // The sketch the frames are looked up in: the sample's own.
  void UseSampleSketch() { *sketchModel_ = std::move(plan_->sketch); }

  std::unique_ptr<SamplePlan> plan_;
  uSetObj* sketchModel_ = nullptr;
  uVis3DMode* view_ = nullptr;
  TextureGlCalls previous_;
};

TEST_F(View3D, EnteringTheModeBuildsTheSceneAndRendersTheFinishedPictureAtOnce) {
  Enter3D();
  UseSampleSketch();
  frmMain->View.autoRender = 0;
  frmMain->View.cameraDistance = 900;
  frmMain->View.cameraTilt = 45;
  frmMain->View.cameraHeading = 20;
  Click(frmMain->ImageButton3D);
  ASSERT_NE(view_->GetScene(), nullptr);
  EXPECT_EQ(view_->GetScene()->GetRoomCount(), 3);
  EXPECT_EQ(view_->GetScene()->GetLampCount(), 4);
  EXPECT_EQ(view_->GetScene()->GetFurnitureTable().GetItemCount(), 10);
  // With automatic rendering off the finished picture still comes at once.
  EXPECT_FALSE(view_->IsReady());
  EXPECT_FALSE(view_->IsPilotRunning());
  EXPECT_EQ(frmMain->ImageButtonTool3DRenderPilot->GetState(), BSSelected);
  TBitmap finished;
  frmMain->WorkAreaView->ReadPixels(&finished);
  Screenshot(frmMain, "3d-view-finished");
  // Covering and uncovering repaints the same finished picture.
  frmMain->WorkAreaView->Repaint();
  TBitmap again;
  frmMain->WorkAreaView->ReadPixels(&again);
  const int w = finished.Width(), h = finished.Height();
  ASSERT_GT(w, 0);
  for (auto [x, y] : {std::pair{w / 2, h / 2}, {w / 3, h / 3}, {2 * w / 3, 2 * h / 3}})
    EXPECT_EQ(again.Canvas()->Pixels(x, y), finished.Canvas()->Pixels(x, y)) << x << "," << y;

  view_->StopRenderPilot();
  EXPECT_TRUE(view_->IsReady());
  EXPECT_EQ(frmMain->ImageButtonTool3DRenderPilot->GetState(), BSNormal);
  Screenshot(frmMain, "3d-view-live");
  view_->RequestRedraw();
  Screenshot(frmMain, "3d-view-quick");
}

TEST_F(View3D, OpenDuringARenderWaitsUntilTheRenderHasReturned) {
  Enter3D();
  UseSampleSketch();
  Click(frmMain->ImageButton3D);
  ASSERT_NE(view_->GetScene(), nullptr);
  view_->StopRenderPilot();
  std::vector<std::string> log;
  int pumps = 0;
  view_->pumpMessages = [&] {
    if (++pumps == 5) {
      log.push_back("click open");
      frmMain->ImageButtonOpen->OnClick(frmMain->ImageButtonOpen);
    }
  };
  view_->performAction = [&](int action) {
    log.push_back(view_->IsPilotRunning() ? "action during render " + std::to_string(action)
                                          : "action " + std::to_string(action));
  };
  const std::array<double, 3> pan = frmMain->View.cameraPan;
  view_->OnIdleTimer();
  EXPECT_EQ(log, (std::vector<std::string>{"click open", "action 4"}));
  EXPECT_EQ(view_->GetDeferredAction(), kNoAction);
  EXPECT_TRUE(view_->IsReady());
  EXPECT_EQ(frmMain->View.cameraPan, pan);
  EXPECT_EQ(frmMain->ImageButtonTool3DRenderPilot->GetState(), BSNormal);
  // Outside a render the command runs at once.
  log.clear();
  frmMain->ImageButtonOpen->OnClick(frmMain->ImageButtonOpen);
  EXPECT_EQ(log, (std::vector<std::string>{"action 4"}));
}

TEST_F(View3D, PanningFromAStoredPanBeyondTheLimitKeepsTheDocumentFinite) {
  Enter3D();
  UseSampleSketch();
  Click(frmMain->ImageButton3D);
  view_->StopRenderPilot();
  // Saved with a larger canvas: far beyond a quarter of this plan.
  frmMain->View.cameraPan = {900, -900, 0};
  frmMain->View.tool3D = 1;
  view_->MouseDown(frmMain->WorkingArea, mbLeft, TShiftState(ssLeft), 100, 100);
  view_->MouseMove(frmMain->WorkingArea, TShiftState(ssLeft), 100, 120);
  view_->MouseUp(frmMain->WorkingArea, mbLeft, TShiftState(), 100, 120);
  const float bound = PanBound(SamplePlan::kCanvasWidth, SamplePlan::kCanvasHeight);
  for (double p : frmMain->View.cameraPan) EXPECT_TRUE(std::isfinite(p));
  EXPECT_LE(std::abs(frmMain->View.cameraPan[0]), bound);
  EXPECT_LE(std::abs(frmMain->View.cameraPan[1]), bound);
}

TEST_F(View3D, FieldOfViewRescalesTheCameraLimits) {
  Enter3D();
  UseSampleSketch();
  Click(frmMain->ImageButton3D);
  view_->StopRenderPilot();
  const CameraLimits before = view_->GetCameraLimits();
  frmMain->FovSlider->SetPosition((75.0f - 35.0f) / 65.0f);
  EXPECT_NEAR(frmMain->View.fieldOfView, 75, 1e-4);
  const float k = std::tan(20 * 0.017453292f) / std::tan(37.5f * 0.017453292f);
  EXPECT_NEAR(view_->GetCameraLimits().farthest, before.farthest * k, 0.01);
  EXPECT_NEAR(view_->GetCameraLimits().nearest, before.nearest * k, 0.01);
  EXPECT_TRUE(view_->IsReady());
}

}  // namespace
