// The 3D view in the main window on an X display: entering the mode, the
// quick and the finished picture, commands held back during a render.
#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "EditorFixture.h"
#include "FramePixels.h"
#include "ProgramFolderLinks.h"
#include "decoration/TextureCache.h"
#include "forms/View3DMode.h"
#include "scene/ModelFiles.h"
#include "support/x_display.h"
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
    // The window at the least size a user can drag it to (below it the
    // toolbars overlap): every case enters the view, which renders the
    // finished picture, whose cost goes with its pixels.
    const int before = frmMain->WorkAreaView->Width();
    frmMain->SetBounds(0, 0, 800, 600);
    for (int i = 0; i < 200 && frmMain->WorkAreaView->Width() >= before; ++i) Pump(10);
    ASSERT_LT(frmMain->WorkAreaView->Width(), before);
  }
  void TearDown() override {
    if (frmMain) frmMain->SetView3DController(nullptr);
    plan_.reset();
    SetTextureGlCalls(previous_);
    Editor::TearDown();
  }
  // The sketch the frames are looked up in: the sample's own.
  void UseSampleSketch() { *sketchModel_ = std::move(plan_->sketch); }
  // The main window at another size, once its work area has taken it.
  static void ResizeWindow(int width, int height) {
    const int before = frmMain->WorkAreaView->Width();
    frmMain->SetBounds(0, 0, width, height);
    EXPECT_TRUE(WaitUntil([&] { return frmMain->WorkAreaView->Width() != before; }, 2000))
        << "the work area kept its width at " << width << " x " << height;
  }
  void PumpAsTheProgramDoes() {
    view_->pumpMessages = [] { Application->ProcessMessages(); };
  }

  std::unique_ptr<SamplePlan> plan_;
  uSetObj* sketchModel_ = nullptr;
  uVis3DMode* view_ = nullptr;
  TextureGlCalls previous_;
};

bool SamePicture(const TBitmap& a, const TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  const auto row = static_cast<std::size_t>(a.Width()) * 3;
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.ScanLine(y), b.ScanLine(y), row) != 0) return false;
  return true;
}

// Pixels darker than any the scene draws on its white ground, in thousandths.
int BlackPerMille(const TBitmap& picture) {
  long long black = 0;
  for (int y = 0; y < picture.Height(); ++y) {
    const std::uint8_t* p = picture.ScanLine(y);
    for (int x = 0; x < picture.Width(); ++x, p += 3) black += p[0] < 8 && p[1] < 8 && p[2] < 8;
  }
  const long long all = static_cast<long long>(picture.Width()) * picture.Height();
  return all > 0 ? static_cast<int>(black * 1000 / all) : 0;
}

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

// Entering the view puts its live picture on the display before the render
// first turns the event loop: on a first entry after a start that turn
// comes only once the driver has made its code for the shadowed drawing,
// most of a second on a small machine, and the plan stayed on the screen
// until then.
TEST_F(View3D, EnteringShowsTheLivePictureBeforeTheRenderFirstTurnsTheEventLoop) {
  Enter3D();
  UseSampleSketch();
  XDisplayProbe display;
  if (!display.Real()) GTEST_SKIP() << "needs an X display";
  frmMain->View.cameraDistance = 900;
  frmMain->View.cameraTilt = 45;
  // Points of the work area, and what the display shows there at the
  // render's first turn beside what the view drew.
  struct Point {
    int x, y;
    Rgb drawn{}, shown{};
  };
  std::vector<Point> points;
  bool looked = false;
  view_->pumpMessages = [&] {
    if (std::exchange(looked, true)) {
      view_->StopRenderPilot();
      return;
    }
    TBitmap live;
    frmMain->WorkAreaView->ReadPixels(&live);
    const TPoint origin = frmMain->WorkAreaView->ClientToScreen({0, 0});
    const TPoint form = frmMain->ClientToScreen({0, 0});
    const int w = live.Width(), h = live.Height();
    for (int i = 1; i <= 4; ++i)
      for (int j = 1; j <= 4; ++j) {
        Point p{w * i / 5, h * j / 5};
        p.drawn = At(live, p.x, p.y);
        if (auto c = display.ShownColour(frmMain, origin.X - form.X + p.x, origin.Y - form.Y + p.y))
          p.shown = {static_cast<int>(*c >> 16), static_cast<int>((*c >> 8) & 0xFF), static_cast<int>(*c & 0xFF)};
        else
          p.shown = {-1, -1, -1};
        points.push_back(p);
      }
  };
  Click(frmMain->ImageButton3D);
  ASSERT_TRUE(looked);
  ASSERT_EQ(points.size(), 16u);
  std::set<std::tuple<int, int, int>> colours;
  for (const Point& p : points) {
    EXPECT_TRUE(Same(p.shown, p.drawn)) << p.x << "," << p.y << ": shown " << p.shown << ", drawn " << p.drawn;
    colours.insert({p.drawn.r, p.drawn.g, p.drawn.b});
  }
  EXPECT_GT(colours.size(), 2u) << "the points fall on the picture's parts, not on one ground";
  PumpAsTheProgramDoes();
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

// Renders pump the message queue: a command clicked meanwhile must wait
// until the render has returned, for the quick shadowed redraw of a sun
// placement as for the render pilot, else it frees the scene being drawn.
TEST_F(View3D, CommandsClickedDuringASunRedrawRunWhenTheRedrawHasReturned) {
  Enter3D();
  UseSampleSketch();
  frmMain->View.autoRender = 0;
  struct Case {
    const char* name;
    TImageButtonRyn* TfrmMain::*button;
    int modeAfter;
  };
  const Case cases[] = {
      {"sketch", &TfrmMain::ImageButtonSketch, emSketch},
      {"new", &TfrmMain::ImageButtonNew, emSketch},
      {"export", &TfrmMain::ImageButtonExport, em3D},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Click(frmMain->ImageButton3D);
    ASSERT_EQ(frmMain->GetMode(), em3D);
    view_->StopRenderPilot();
    // No render pilot runs: the only pump is the sun redraw's.
    bool clicked = false;
    view_->pumpMessages = [&] {
      if (clicked) return;
      clicked = true;
      Click(frmMain->*c.button);
    };
    // The pump runs at most every few milliseconds: the redraw's first one
    // must not fall in the wait of the render before.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    Press(frmMain->ImageTool3DSunPanel, {20, 20});
    // A mode left hides the sun panel; its release goes nowhere.
    if (frmMain->GetMode() == em3D) Release(frmMain->ImageTool3DSunPanel, {20, 20});
    EXPECT_TRUE(clicked) << "the redraw pumped no message";
    EXPECT_EQ(frmMain->GetMode(), c.modeAfter);
    EXPECT_EQ(view_->GetDeferredAction(), kNoAction);
    EXPECT_EQ(view_->GetScene() != nullptr, c.modeAfter == em3D);
    view_->pumpMessages = [] { Application->ProcessMessages(); };
  }
}

// The export leaves the mode and enters it again: held back until the
// render pilot has returned, it must not do that under the running render.
TEST_F(View3D, ExportClickedDuringTheRenderPilotRunsWhenItHasReturned) {
  Enter3D();
  UseSampleSketch();
  Click(frmMain->ImageButton3D);
  ASSERT_EQ(frmMain->GetMode(), em3D);
  view_->StopRenderPilot();
  int pumps = 0;
  bool clickedDuringRender = false;
  view_->pumpMessages = [&] {
    if (++pumps != 3) return;
    clickedDuringRender = view_->IsPilotRunning();
    Click(frmMain->ImageButtonExport);
  };
  view_->OnIdleTimer();
  view_->pumpMessages = [] { Application->ProcessMessages(); };
  EXPECT_TRUE(clickedDuringRender);
  EXPECT_EQ(frmMain->GetMode(), em3D);
  EXPECT_EQ(view_->GetDeferredAction(), kNoAction);
  EXPECT_FALSE(view_->IsPilotRunning());
  // Entered again after the export: the new scene's render finished.
  ASSERT_NE(view_->GetScene(), nullptr);
  EXPECT_EQ(frmMain->ImageButtonTool3DRenderPilot->GetState(), BSSelected);
  Screenshot(frmMain, "3d-view-after-held-back-export");
}

// The sun placement redraws with shadows however the render before it ended.
TEST_F(View3D, ASunPlacementAfterAnInterruptedRenderStillDrawsShadows) {
  Enter3D();
  UseSampleSketch();
  frmMain->View.autoRender = 0;
  Click(frmMain->ImageButton3D);
  view_->StopRenderPilot();
  TBitmap live;
  frmMain->WorkAreaView->ReadPixels(&live);
  const TPoint sun{30, 25};
  Click(frmMain->ImageTool3DSunPanel, sun);
  TBitmap shadowed;
  frmMain->WorkAreaView->ReadPixels(&shadowed);

  // A render pilot interrupted by a wall-height click, as a user does it.
  view_->StopRenderPilot();
  int pumps = 0;
  view_->pumpMessages = [&] {
    if (++pumps == 3) Click(frmMain->ImageButtonTool3DCheckHigh);
  };
  view_->OnIdleTimer();
  view_->pumpMessages = [] { Application->ProcessMessages(); };
  ASSERT_GE(pumps, 3);
  EXPECT_EQ(frmMain->ImageButtonTool3DRenderPilot->GetState(), BSNormal);

  Click(frmMain->ImageTool3DSunPanel, sun);
  TBitmap again;
  frmMain->WorkAreaView->ReadPixels(&again);
  Screenshot(frmMain, "3d-view-sun-after-interrupted-render");
  const int w = shadowed.Width(), h = shadowed.Height();
  ASSERT_EQ(again.Width(), w);
  ASSERT_EQ(again.Height(), h);
  int shadowedDiffers = 0, againDiffers = 0;
  for (int y = 0; y < h; y += 4)
    for (int x = 0; x < w; x += 4) {
      shadowedDiffers += shadowed.Canvas()->Pixels(x, y) != live.Canvas()->Pixels(x, y);
      againDiffers += again.Canvas()->Pixels(x, y) != shadowed.Canvas()->Pixels(x, y);
    }
  EXPECT_GT(shadowedDiffers, 50) << "the redraw casts shadows on the live picture";
  EXPECT_EQ(againDiffers, 0) << "the same sun gives the same shadowed picture";
}

// The notice of a missing model opens while the view builds its scene with
// the context current; the work area repaints behind it while the user reads
// it, which gives the context up. Entering the mode then goes on drawing.
TEST_F(View3D, EnteringTheModeAfterAMissingModelsNoticeStillDraws) {
  Enter3D();
  UseSampleSketch();
  LinkProgramFolderWithout(ROOMSMITH_PROGRAM_DIR, root / "program", "Living room/Sofas/Sofa 3 seats.fur");
  ::setenv("ROOMSMITH_PROGRAM_DIR", (root / "program").c_str(), 1);
  TForm* notice = nullptr;
  Application->CreateForm(notice);
  notice->SetName("frmFileNotFound");
  notice->SetBounds(300, 300, 300, 120);
  std::vector<std::string> missing;
  SetDefaultModelNotice([&](const std::string& fileName, ModelProblem) {
    missing.push_back(fileName);
    notice->ShowModal();
  });
  ExpectModal("frmFileNotFound", [](TForm* f) {
    // The user reads the notice; the windows behind it repaint meanwhile.
    Pump(300);
    f->SetModalResult(mrOk);
  });
  frmMain->View.autoRender = 0;
  Click(frmMain->ImageButton3D);
  SetDefaultModelNotice({});
  EXPECT_EQ(missing, std::vector<std::string>{"Sofa 3 seats.fur"});
  ASSERT_NE(view_->GetScene(), nullptr);
  EXPECT_EQ(view_->GetScene()->GetFurnitureTable().GetItemCount(), 10);
  TBitmap finished;
  frmMain->WorkAreaView->ReadPixels(&finished);
  Screenshot(frmMain, "3d-view-after-missing-model");
  // The other items and the rooms are drawn: the picture is not one colour.
  std::set<TColor> colours;
  for (int y = 0; y < finished.Height(); y += 8)
    for (int x = 0; x < finished.Width(); x += 8) colours.insert(finished.Canvas()->Pixels(x, y));
  EXPECT_GT(colours.size(), 20u);
}

// The user drags the window's frame while the idle render draws: the render
// stops as after a drag, every picture the view shows meanwhile is the live
// one at the new size, and the idle render comes again at that size.
TEST_F(View3D, AResizeDuringTheRenderStopsItAndTheNextRenderFitsTheNewSize) {
  Enter3D();
  UseSampleSketch();
  // The render of the entry is not waited for.
  view_->pumpMessages = [this] { view_->StopRenderPilot(); };
  Click(frmMain->ImageButton3D);
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> sizes;
  };
  // From a little larger than the least size down to it; and down and back
  // again before the stopped render has returned.
  const Case cases[] = {{"smaller", {{800, 600}}}, {"smaller and back", {{800, 600}, {860, 640}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResizeWindow(860, 640);
    view_->StopRenderPilot();
    int pumps = 0;
    bool resizedDuringRender = false;
    std::vector<std::unique_ptr<TBitmap>> shown;
    view_->pumpMessages = [&] {
      if (++pumps == 3) {
        for (const auto& [w, h] : c.sizes) ResizeWindow(w, h);
        resizedDuringRender = view_->IsRendering();
      }
      Application->ProcessMessages();
      if (pumps < 3) return;
      // What the view shows when it is painted now.
      auto picture = std::make_unique<TBitmap>();
      frmMain->WorkAreaView->ReadPixels(picture.get());
      if (shown.empty() || !SamePicture(*shown.back(), *picture)) shown.push_back(std::move(picture));
    };
    view_->OnIdleTimer();
    PumpAsTheProgramDoes();
    ASSERT_TRUE(resizedDuringRender) << "the resize came after the render";
    EXPECT_TRUE(view_->IsReady());
    EXPECT_EQ(frmMain->ImageButtonTool3DRenderPilot->GetState(), BSNormal);
    TBitmap live;
    frmMain->WorkAreaView->ReadPixels(&live);
    ASSERT_EQ(live.Width(), frmMain->WorkAreaView->Width());
    ASSERT_EQ(live.Height(), frmMain->WorkAreaView->Height());
    ASSERT_FALSE(shown.empty());
    for (std::size_t i = 0; i < shown.size(); ++i) {
      EXPECT_EQ(BlackPerMille(*shown[i]), 0) << "picture " << i;
      EXPECT_TRUE(SamePicture(*shown[i], live)) << "picture " << i << " is not the live one at the new size";
    }

    // Two seconds later the idle render draws the finished picture at the
    // new size: the one a render started at that size gives.
    ASSERT_TRUE(WaitUntil([&] { return frmMain->ImageButtonTool3DRenderPilot->GetState() == BSSelected; }, 120000));
    TBitmap finished;
    frmMain->WorkAreaView->ReadPixels(&finished);
    if (&c == &cases[0]) Screenshot(frmMain, "3d-view-finished-after-resize");
    view_->StopRenderPilot();
    view_->OnIdleTimer();
    TBitmap atNewSize;
    frmMain->WorkAreaView->ReadPixels(&atNewSize);
    EXPECT_TRUE(SamePicture(finished, atNewSize));
    EXPECT_EQ(BlackPerMille(finished), 0);
  }

  // The finished picture cannot stand in another size either.
  ResizeWindow(830, 620);
  EXPECT_TRUE(view_->IsReady());
  EXPECT_EQ(frmMain->ImageButtonTool3DRenderPilot->GetState(), BSNormal);
}

// Whatever stops the render that entering the mode starts leaves the view
// live, and the idle render follows as after any stop.
TEST_F(View3D, AnInterruptedFirstRenderIsFollowedByTheIdleRender) {
  Enter3D();
  UseSampleSketch();
  auto doc = std::make_unique<FakeDocument>(calls);
  doc->changed = true;
  frmMain->SetDocumentStore(std::move(doc));
  struct Case {
    const char* name;
    std::function<void()> interrupt;
  };
  const Case cases[] = {
      {"drag",
       [] {
         Press(frmMain->WorkAreaView, {100, 100});
         MoveTo(frmMain->WorkAreaView, {112, 104});
         Release(frmMain->WorkAreaView, {112, 104});
       }},
      {"wall height", [] { Click(frmMain->ImageButtonTool3DCheckMedium); }},
      {"slider",
       [] {
         auto* indicator = Find<TControl>(frmMain, "ImageButtonSunBar");
         Press(indicator);
         MoveTo(indicator, {indicator->Width() / 2 - 12, indicator->Height() / 2});
         Release(indicator, {indicator->Width() / 2 - 12, indicator->Height() / 2});
       }},
      {"close then cancel",
       [] {
         ExpectModal("frmAskForSaveChanges", mrCancel);
         frmMain->Close();
       }},
      {"cancelled save",
       [] {
         ExpectSaveDialog("");
         Click(frmMain->ImageButtonSave);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int pumps = 0;
    bool interrupted = false;
    view_->pumpMessages = [&] {
      if (++pumps == 3) {
        interrupted = view_->IsPilotRunning();
        c.interrupt();
      }
      Application->ProcessMessages();
    };
    Click(frmMain->ImageButton3D);
    ASSERT_EQ(frmMain->GetMode(), em3D);
    EXPECT_TRUE(interrupted) << "the first render was over";
    EXPECT_TRUE(view_->IsReady());
    EXPECT_EQ(frmMain->ImageButtonTool3DRenderPilot->GetState(), BSNormal);
    // The idle render begins; stopped again at once, to spare the time.
    bool rendered = false;
    view_->pumpMessages = [&] {
      if (rendered || !view_->IsPilotRunning()) return;
      rendered = true;
      view_->StopRenderPilot();
    };
    EXPECT_TRUE(WaitUntil([&] { return rendered; }, 10000)) << "no render followed";
    if (&c == &cases[0]) Screenshot(frmMain, "3d-view-live-after-interrupted-first-render");
    PumpAsTheProgramDoes();
    Click(frmMain->ImageButtonSketch);
    ASSERT_EQ(frmMain->GetMode(), emSketch);
  }
}

}  // namespace
