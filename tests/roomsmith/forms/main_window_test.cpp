#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <utility>

#include "EditorFixture.h"
#include "app/StringTable.h"
#include "forms/frmProperties.h"
#include "vcl/Browser.h"

using namespace vcltest;
using namespace rtest;

namespace {

struct Layout {
  int left, top, width, height;
};

Layout WorkArea() {
  TKeyPanel* w = frmMain->WorkingArea;
  return {w->Left(), w->Top(), w->Width(), w->Height()};
}

}  // namespace

// What the constructor leaves, before the window is first shown.
TEST_F(Editor, ConstructedMainWindow) {
  MakeWindows();
  EXPECT_EQ(frmMain->GetMode(), 0);
  EXPECT_EQ(frmMain->GetTool3D(), -1);
  EXPECT_EQ(frmMain->View.wallHeightMode, 1);
  EXPECT_TRUE(frmMain->DocumentName.empty());
  EXPECT_EQ(frmMain->Caption(), "Kelvora Roomsmith");
  EXPECT_EQ(frmMain->frmMainFormRyn->GetCaptionRyn(), "Kelvora Roomsmith");
  // The slider positions came before their callbacks: the field of view is
  // still its own, not the 35 the field-of-view slider at 0 would give.
  EXPECT_FLOAT_EQ(frmMain->FovSlider->GetPosition(), 0.0f);
  EXPECT_FLOAT_EQ(frmMain->SunSlider->GetPosition(), 0.8f);
  EXPECT_FLOAT_EQ(frmMain->IndoorSlider->GetPosition(), 0.9f);
  EXPECT_FLOAT_EQ(frmMain->View.fieldOfView, 40.0f);
  EXPECT_TRUE(frmMain->VerticalSlider->Horizontal() == false);
  EXPECT_EQ(frmMain->ImageButtonExport->GetState(), BSDisabled);
  EXPECT_FALSE(frmMain->TimerSplash->Enabled());
  EXPECT_EQ(frmMain->TimerSplash->Interval(), 3000u);
  EXPECT_EQ(frmMain->ImageTool3DSunIcon->Left(), 84);
  EXPECT_EQ(frmMain->ImageTool3DSunIcon->Top(), 30);
  EXPECT_TRUE(frmMain->ImageTool3DSunIcon->Transparent());
  EXPECT_FALSE(frmMain->PanelButtonPropertiesUnhide->Visible());

  const std::string program = (root / "program").string() + "/";
  EXPECT_EQ(frmMain->OpenDialog->InitialDir(), program + "Samples");
  EXPECT_EQ(frmMain->SaveDialog->InitialDir(), program + "Projects");
  for (TOpenDialog* d : {static_cast<TOpenDialog*>(frmMain->OpenDialog), static_cast<TOpenDialog*>(frmMain->SaveDialog)}) {
    EXPECT_EQ(d->DefaultExt(), "rsm");
    EXPECT_EQ(d->Filter(), "Roomsmith|*.rsm");
  }
  EXPECT_EQ(frmMain->SaveDialog->Title(), "Save Roomsmith file");
  EXPECT_EQ(frmMain->OpenDialog->Title(), "Load Roomsmith file");
  EXPECT_TRUE(frmMain->SaveDialog->Options() & ofOverwritePrompt);
  EXPECT_TRUE(frmMain->OpenDialog->Options() & ofFileMustExist);

  const auto& d = frmMain->UpdateDescription();
  EXPECT_EQ(d.productName, "Kelvora Roomsmith");
  EXPECT_EQ(d.productCode, "rsm");
  EXPECT_EQ(d.version, "1.0");
  EXPECT_EQ(d.updaterVersion, "1.0");
  EXPECT_EQ(d.mainWindowClass, "TfrmMain");

  const struct {
    const char* name;
    const char* hint;
  } hints[] = {{"ImageButtonNew", "New project"},         {"ImageButtonOpen", "Open project"},
               {"ImageButtonSave", "Save project"},       {"ImageButtonExport", "Export to image"},
               {"ImageButtonSketch", "Sketch mode"},      {"ImageButtonTexture", "Decoration mode"},
               {"ImageButton3D", "3D mode"},              {"ImageButtonToolbarUnhide", "Toolbar"},
               {"ImageButtonPreferences", "Preferences"}, {"ImageButtonHelp", "Help"},
               {"ImageButtonPropertiesUnhide", "Object properties"}, {"ImageButtonTool3DRotate", "Rotate view"},
               {"ImageButtonTool3DZoom", "Zoom view"},    {"ImageButtonTool3DCheckMedium", "Half height wall"}};
  for (const auto& h : hints) EXPECT_EQ(Find<TControl>(frmMain, h.name)->Hint(), h.hint) << h.name;
  EXPECT_EQ(frmMain->StatusText->Caption(), "Welcome to Kelvora Roomsmith!");
}

// The first show enters sketch mode, maximizes and starts a new document
// with the view values of a 2048 x 1536 canvas.
TEST_F(Editor, FirstShowStartsANewDocumentInSketchMode) {
  MakeWindows();
  frmMain->ListenForCloseRequest();
  bool settingsLoaded = false;
  frmMain->LoadSettings = [&] { settingsLoaded = true; };
  // On a loaded machine the window can take longer to show than the splash
  // timer to fire: a timer that fired was started too.
  int splashTicks = 0;
  frmMain->TimerSplash->OnTimer = [&, fire = frmMain->TimerSplash->OnTimer](TObject* s) {
    ++splashTicks;
    fire(s);
  };
  ASSERT_TRUE(ShowAndWait(frmMain));
  EXPECT_TRUE(settingsLoaded);
  EXPECT_EQ(frmMain->GetMode(), 1);
  EXPECT_EQ(frmMain->BoundsRect(), Screen->WorkAreaRect());
  EXPECT_TRUE(frmMain->TimerSplash->Enabled() || splashTicks > 0);
  EXPECT_DOUBLE_EQ(frmMain->View.cameraDistance, 2252.8);
  EXPECT_DOUBLE_EQ(frmMain->View.cameraTilt, 40);
  EXPECT_DOUBLE_EQ(frmMain->View.cameraHeading, -70);
  EXPECT_DOUBLE_EQ(frmMain->View.cameraSpare, 0);
  for (double p : frmMain->View.cameraPan) EXPECT_EQ(p, 0);
  EXPECT_FLOAT_EQ(frmMain->View.fieldOfView, 40);
  EXPECT_FLOAT_EQ(frmMain->View.nearClip, 0.5f);
  EXPECT_FLOAT_EQ(frmMain->View.farClip, 30000);
  EXPECT_EQ(frmMain->View.autoRender, 1);
  EXPECT_EQ(frmMain->ImageButtonTool3DAutoRender->GetState(), BSSelected);
  EXPECT_EQ(frmMain->View.wallHeightMode, 1);
  EXPECT_FLOAT_EQ(frmMain->HorizontalSlider->GetPosition(), 0.5f);
  EXPECT_FLOAT_EQ(frmMain->VerticalSlider->GetPosition(), 0.5f);
  EXPECT_EQ(frmMain->ImageButtonSketch->GetState(), BSSelected);
  EXPECT_EQ(frmMain->ImageButtonExport->GetState(), BSNormal);
  // The new document's work-area sliders call the sketch, last of all.
  ASSERT_GE(calls.log.size(), 2u);
  EXPECT_EQ(calls.log[calls.log.size() - 2], "sketch.ScrollV 0.500000");
  EXPECT_EQ(calls.log.back(), "sketch.ScrollH 0.500000");
  const int cw = frmMain->ClientWidth(), ch = frmMain->ClientHeight();
  const Layout w = WorkArea();
  EXPECT_EQ(w.left, 15);
  EXPECT_EQ(w.top, 151);
  EXPECT_EQ(w.width, cw - 44);
  EXPECT_EQ(w.height, ch - 180);
  Screenshot(frmMain, "sketch");
}

// Each mode's layout, tool panels and selected button; the export button is
// usable from the first switch on.
TEST_F(Editor, ModesLayOutTheWorkArea) {
  MakeWindows();
  ShowMain();
  const int cw = frmMain->ClientWidth(), ch = frmMain->ClientHeight();
  const struct {
    int mode;
    const char* shot;
    TImageButtonRyn* TfrmMain::*button;
    bool panels3D;
    Layout work;
    const char* entered;
  } cases[] = {
      {2, "decoration", &TfrmMain::ImageButtonTexture, false, {15, 151, cw - 44, ch - 180}, "decoration.Activate"},
      {3, "3d", &TfrmMain::ImageButton3D, true, {151, 151, cw - 181, ch - 180}, "3d.Activate"},
      {1, "sketch-again", &TfrmMain::ImageButtonSketch, false, {15, 151, cw - 44, ch - 180}, "sketch.Activate"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shot);
    calls.log.clear();
    Click(frmMain->*c.button);
    EXPECT_EQ(frmMain->GetMode(), c.mode);
    EXPECT_TRUE(calls.Has(c.entered));
    EXPECT_EQ((frmMain->*c.button)->GetState(), BSSelected);
    const Layout w = WorkArea();
    EXPECT_EQ(w.left, c.work.left);
    EXPECT_EQ(w.top, c.work.top);
    EXPECT_EQ(w.width, c.work.width);
    EXPECT_EQ(w.height, c.work.height);
    for (TControl* p : {static_cast<TControl*>(frmMain->ToolBar3D), static_cast<TControl*>(frmMain->PanelTool3DRenderPanel),
                        static_cast<TControl*>(frmMain->PanelTool3DFalseCorner), static_cast<TControl*>(frmMain->PanelTool3DSeparator)})
      EXPECT_EQ(p->Visible(), c.panels3D) << p->Name();
    EXPECT_EQ(frmMain->PanelHBar->Visible(), !c.panels3D);
    EXPECT_EQ(frmMain->PanelVBar->Visible(), !c.panels3D);
    EXPECT_EQ(frmMain->ImageButtonExport->GetState(), BSNormal);
    EXPECT_EQ(frmMain->LabelExport->Font()->Color(), RGB(0x30, 0x40, 0x00));
    EXPECT_EQ(frmMain->PanelButtonPropertiesUnhide->Visible(), c.mode == 2);
    EXPECT_EQ(frmMain->PanelButtonToolbarUnhide->Visible(), c.mode != 3);
    Screenshot(frmMain, c.shot);
  }
}

TEST_F(Editor, SwitchingModesLeavesTheOldOneFirstAndTheSameModeDoesNothing) {
  MakeWindows();
  ShowMain();
  frmMain->SetMode(3);
  EXPECT_EQ(calls.log, (std::vector<std::string>{"sketch.Deactivate", "3d.Activate"}));
  calls.log.clear();
  Click(frmMain->ImageButton3D);
  frmMain->SetMode(3);
  EXPECT_TRUE(calls.log.empty());
  frmMain->SetMode(2);
  EXPECT_EQ(calls.log, (std::vector<std::string>{"3d.Deactivate", "decoration.Activate"}));
  // In decoration mode the properties button waits disabled until its panel
  // is hidden; the toolbar's action ran at once.
  EXPECT_EQ(frmMain->ImageButtonPropertiesUnhide->GetState(), BSDisabled);
  EXPECT_EQ(frmMain->ImageButtonToolbarUnhide->GetState(), BSDisabled);
  calls.log.clear();
  frmMain->SetMode(1);
  EXPECT_EQ(calls.log, (std::vector<std::string>{"decoration.HideToolWindows", "decoration.Deactivate", "sketch.Activate"}));
}

// The work-area sliders scroll whichever mode is current, and nothing in 3D.
TEST_F(Editor, WorkAreaSlidersFollowTheMode) {
  MakeWindows();
  ShowMain();
  frmMain->HorizontalSlider->SetPosition(0.25f);
  frmMain->SetMode(2);
  calls.log.clear();
  frmMain->VerticalSlider->SetPosition(0.75f);
  frmMain->SetMode(3);
  frmMain->HorizontalSlider->SetPosition(0.1f);
  EXPECT_EQ(calls.log, (std::vector<std::string>{"decoration.ScrollV 0.750000", "decoration.HideToolWindows",
                                                 "decoration.Deactivate", "3d.Activate"}));
}

TEST_F(Editor, ThreeDToolPanelButtons) {
  MakeWindows();
  ShowMain();
  frmMain->SetMode(3);
  const struct {
    TImageButtonRyn* TfrmMain::*button;
    int tool;
  } tools[] = {{&TfrmMain::ImageButtonTool3DPan, 1}, {&TfrmMain::ImageButtonTool3DZoom, 2}, {&TfrmMain::ImageButtonTool3DRotate, 0}};
  for (const auto& t : tools) {
    Click(frmMain->*t.button);
    EXPECT_EQ(frmMain->GetTool3D(), t.tool);
    for (const auto& other : tools)
      EXPECT_EQ((frmMain->*other.button)->GetState(), other.tool == t.tool ? BSSelected : BSNormal);
  }
  EXPECT_TRUE(calls.Has("3d.UpdateToolButtons"));

  const struct {
    TControl* control;
    int mode;
  } walls[] = {{frmMain->LabelTool3DWallLow, 3}, {frmMain->ImageButtonTool3DCheckMedium, 2},
               {frmMain->ImageButtonTool3DCheckHigh, 1}};
  TImage* pictures[] = {frmMain->ImageTool3DWall1, frmMain->ImageTool3DWall2, frmMain->ImageTool3DWall3};
  TImageButtonRyn* checks[] = {frmMain->ImageButtonTool3DCheckHigh, frmMain->ImageButtonTool3DCheckMedium,
                               frmMain->ImageButtonTool3DCheckLow};
  for (const auto& w : walls) {
    calls.log.clear();
    Click(w.control);
    EXPECT_EQ(frmMain->View.wallHeightMode, w.mode);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(pictures[i]->Visible(), i == w.mode - 1);
      EXPECT_EQ(checks[i]->GetState(), i == w.mode - 1 ? BSSelected : BSNormal);
    }
    EXPECT_TRUE(calls.Has("3d.StopRenderPilot"));
  }
  // Other values change nothing.
  frmMain->View.wallHeightMode = 7;
  frmMain->ShowWallHeightMode();
  EXPECT_EQ(checks[0]->GetState(), BSSelected);

  calls.log.clear();
  Click(frmMain->ImageButtonTool3DAutoRender);
  Click(frmMain->Tool3DLabelAutoRender);
  EXPECT_EQ(calls.log, (std::vector<std::string>{"3d.AutoRender off", "3d.AutoRender on"}));
  EXPECT_EQ(frmMain->ImageButtonTool3DAutoRender->GetState(), BSSelected);

  calls.log.clear();
  Click(frmMain->ImageButtonTool3DDoRender);
  EXPECT_EQ(calls.log, (std::vector<std::string>{"3d.StopIdleTimer", "3d.OnIdleTimer", "3d.RestartIdleTimer"}));
  calls.log.clear();
  frmMain->ImageButtonTool3DRenderPilot->SetState(BSSelected);  // a render runs
  Click(frmMain->ImageButtonTool3DDoRender);
  EXPECT_TRUE(calls.log.empty());

  // The field-of-view slider sets the view's field.
  frmMain->FovSlider->SetPosition(1.0f);
  EXPECT_FLOAT_EQ(frmMain->View.fieldOfView, 100.0f);
  Screenshot(frmMain, "3d-low-walls-tools");
}

// A new document resets the 3D view's choices whatever they were.
TEST_F(Editor, NewDocumentResetsWallsAndAutoRender) {
  MakeWindows();
  ShowMain();
  frmMain->SetMode(3);
  Click(frmMain->ImageButtonTool3DCheckLow);
  Click(frmMain->ImageButtonTool3DAutoRender);
  frmMain->View.cameraTilt = 10;
  sketch->width = 500;
  sketch->height = 3000;
  Click(frmMain->ImageButtonNew);  // unchanged: no question
  EXPECT_EQ(frmMain->GetMode(), 1);
  EXPECT_EQ(frmMain->View.wallHeightMode, 1);
  EXPECT_EQ(frmMain->ImageButtonTool3DCheckHigh->GetState(), BSSelected);
  EXPECT_EQ(frmMain->ImageButtonTool3DAutoRender->GetState(), BSSelected);
  EXPECT_DOUBLE_EQ(frmMain->View.cameraTilt, 40);
  EXPECT_DOUBLE_EQ(frmMain->View.cameraDistance, 1.1 * 3000);
  EXPECT_TRUE(calls.Has("sketch.Clear"));
  EXPECT_TRUE(calls.Has("decoration.Clear"));
}

// Dragging the sun keeps it on its panel; the vertical fraction is 1 at the top.
TEST_F(Editor, SunPlacementStaysOnThePanel) {
  MakeWindows();
  ShowMain();
  frmMain->SetMode(3);
  TImage* sky = frmMain->ImageTool3DSunPanel;
  TImage* sun = frmMain->ImageTool3DSunIcon;
  Press(sky, {20, 40});
  EXPECT_FLOAT_EQ(view3D->sunX, 20.0f / sky->Width());
  EXPECT_FLOAT_EQ(view3D->sunY, 1.0f - 40.0f / sky->Height());
  EXPECT_EQ(sun->Left(), 20 - sun->Width() / 2);
  EXPECT_EQ(sun->Top(), 40 - sun->Height() / 2);
  MoveTo(sky, {sky->Width() + 300, -200});
  EXPECT_FLOAT_EQ(view3D->sunX, 1.0f);
  EXPECT_FLOAT_EQ(view3D->sunY, 1.0f);
  EXPECT_EQ(sun->Left(), sky->Width() - sun->Width() / 2);
  EXPECT_EQ(sun->Top(), -sun->Height() / 2);
  Release(sky, {sky->Width() + 300, -200});
  view3D->sunX = -1;
  MoveTo(sky, {10, 10});  // no button held: no placement
  EXPECT_EQ(view3D->sunX, -1);
  // Pressing on the icon places the sun where the icon was pressed.
  Press(sky, {50, 36});
  Release(sky, {50, 36});
  view3D->sunX = -1;
  Press(sun);
  EXPECT_FLOAT_EQ(view3D->sunX, 50.0f / sky->Width());
  EXPECT_FLOAT_EQ(view3D->sunY, 1.0f - 36.0f / sky->Height());
  Release(sun);
}

TEST_F(Editor, SaveAlwaysAsksForTheFileWithTheCurrentName) {
  MakeWindows();
  ShowMain();
  const std::string first = (root / "first.rsm").string();
  ExpectSaveDialog(first, [](TOpenDialog& d) { EXPECT_EQ(d.FileName(), ""); });
  Click(frmMain->ImageButtonSave);
  EXPECT_EQ(frmMain->DocumentName, first);
  ExpectSaveDialog("", [&](TOpenDialog& d) { EXPECT_EQ(d.FileName(), first); });
  Click(frmMain->ImageButtonSave);
  EXPECT_EQ(calls.log, (std::vector<std::string>{"write " + first}));
}

// The save question before a command that discards the plan.
TEST_F(Editor, NewAndOpenAskBeforeDiscardingChanges) {
  MakeWindows();
  ShowMain();
  document->changed = true;
  const std::string saved = (root / "saved.rsm").string();
  const std::string opened = (root / "opened.rsm").string();

  ExpectModal("frmAskForSaveChanges", mrCancel);
  Click(frmMain->ImageButtonNew);
  EXPECT_FALSE(calls.Has("sketch.Clear"));

  // Save, but the dialog is cancelled: the whole command is.
  ExpectModal("frmAskForSaveChanges", mrYes);
  ExpectSaveDialog("");
  Click(frmMain->ImageButtonNew);
  EXPECT_FALSE(calls.Has("sketch.Clear"));

  ExpectModal("frmAskForSaveChanges", mrNo);
  Click(frmMain->ImageButtonNew);
  EXPECT_TRUE(calls.Has("sketch.Clear"));

  calls.log.clear();
  ExpectModal("frmAskForSaveChanges", mrYes);
  ExpectSaveDialog(saved);
  ExpectOpenDialog(opened, [&](TOpenDialog& d) { EXPECT_EQ(d.FileName(), saved); });
  Click(frmMain->ImageButtonOpen);
  EXPECT_EQ(calls.log, (std::vector<std::string>{"write " + saved, "read " + opened}));
  EXPECT_EQ(frmMain->DocumentName, opened);
}

TEST_F(Editor, ClosingStoresPreferencesEvenWhenCancelled) {
  MakeWindows();
  ShowMain();
  int stored = 0;
  frmMain->SaveSettings = [&] { ++stored; };
  document->changed = true;
  ExpectModal("frmAskForSaveChanges", mrCancel);
  frmMain->Close();
  EXPECT_TRUE(frmMain->Visible());
  EXPECT_EQ(stored, 1);
  ExpectModal("frmAskForSaveChanges", mrNo);
  frmMain->Close();
  EXPECT_FALSE(frmMain->Visible());
  EXPECT_EQ(stored, 2);
}

// The separate updater asks the editor to close: the save question comes
// without a usable Cancel, with the updater's text.
TEST_F(Editor, CloseRequestAsksWithoutCancel) {
  MakeWindows();
  ShowMain();
  document->changed = true;
  EXPECT_FALSE(frmMain->WindowProc(0x12345678u));
  ExpectModal("frmAskForSaveChanges", [](TForm* f) {
    auto* ask = static_cast<TfrmAskForSaveChanges*>(f);
    EXPECT_EQ(ask->BtnCancel->GetState(), BSDisabled);
    EXPECT_FALSE(ask->BtnCancel->Enabled());
    EXPECT_EQ(ask->LabelCancel->Font()->Color(), 0xA0A0A0);
    EXPECT_EQ(ask->LabelQuestion->Caption(), ryn::roomsmith::LoadResString(9009));
    Screenshot(f, "close-request-question");
    Click(ask->BtnNoSave);
  });
  EXPECT_TRUE(frmMain->WindowProc(kCloseRequestWord));
  ASSERT_TRUE(WaitUntil([] { return !frmMain->Visible(); }));
}

// The main window starts maximized; its maximize box gives back the
// designed size where the screen holds it and fits it into the screen where
// not (the least screen of 800x600 too): the caption's boxes, Preferences
// and Help stay on the screen. A second click maximizes again.
TEST_F(Editor, TheMaximizeBoxGivesAWindowTheScreenHolds) {
  const TRect area = Screen->WorkAreaRect();
  if (const char* screen = std::getenv("RYN_TEST_SCREEN")) {
    ASSERT_EQ(std::to_string(area.Width()) + "x" + std::to_string(area.Height()), String(screen));
  }
  MakeWindows();
  ShowMain();
  ASSERT_EQ(frmMain->BoundsRect(), area);
  Click(frmMain->frmMainFormRyn->ButtonMaximize());
  EXPECT_EQ(frmMain->frmMainFormRyn->WindowStateRyn(), wsNormal);
  EXPECT_EQ(frmMain->BoundsRect(),
            Bounds(area.Left, area.Top, std::min(1024, area.Width()), std::min(768, area.Height())));
  for (TControl* c : std::initializer_list<TControl*>{frmMain->frmMainFormRyn->ButtonClose(), frmMain->frmMainFormRyn->ButtonMaximize(),
                                                      frmMain->ImageButtonPreferences, frmMain->ImageButtonHelp}) {
    const TPoint at = c->ClientOrigin();
    EXPECT_LE(at.X + c->Width(), area.Right) << c->Name();
    EXPECT_LE(at.Y + c->Height(), area.Bottom) << c->Name();
  }
  Screenshot(frmMain, "restored");
  Click(frmMain->frmMainFormRyn->ButtonMaximize());
  EXPECT_EQ(frmMain->BoundsRect(), area);
}

// The same request over the socket the updater uses, under the main
// window's class name.
TEST_F(Editor, CloseRequestArrivesOverTheSocket) {
  MakeWindows();
  ASSERT_TRUE(frmMain->ListenForCloseRequest());
  ShowMain();
  ExpectModal("frmAskForSaveChanges", mrNo);
  document->changed = true;
  SendResult sent = SendResult::Failed;
  std::thread updater([&] { sent = sendCloseRequestWord("TfrmMain", kCloseRequestWord, 4000); });
  const bool closed = WaitUntil([] { return !frmMain->Visible(); }, 6000);
  updater.join();
  EXPECT_EQ(sent, SendResult::Handled);
  EXPECT_TRUE(closed);
}

// The updater asks the editor to close while the user answers New's or
// Open's save question, or picks the file to save the plan to. Once the
// user has answered the updater's question too, and the program has agreed
// to close, the command goes no further: no new plan, no Load dialog over a
// program that has gone. The save dialog open meanwhile goes as if
// cancelled before the updater asks: what it would have saved after the
// end is not written.
TEST_F(Editor, ACloseRequestDuringNewOrOpenEndsTheCommandWithTheProgram) {
  const struct {
    const char* name;
    TImageButtonRyn* TfrmMain::*command;
    bool whileSaving;
  } cases[] = {
      {"New, its question", &TfrmMain::ImageButtonNew, false},
      {"Open, its question", &TfrmMain::ImageButtonOpen, false},
      {"New, the save dialog", &TfrmMain::ImageButtonNew, true},
      {"Open, the save dialog", &TfrmMain::ImageButtonOpen, true},
  };
  const std::string saved = (root / "saved.rsm").string();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MakeWindows();
    ASSERT_TRUE(frmMain->ListenForCloseRequest());
    ShowMain();
    document->changed = true;
    std::thread updater;
    std::atomic<bool> sent{false};
    const auto requestClose = [&] {
      updater = std::thread([&] {
        EXPECT_EQ(sendCloseRequestWord("TfrmMain", kCloseRequestWord, 4000), SendResult::Handled);
        sent = true;
      });
    };
    String updaterQuestion;
    const auto answerUpdater = [&] {
      ExpectModal("frmAskForSaveChanges", [&](TForm* f) {
        updaterQuestion = frmAskForSaveChanges->LabelQuestion->Caption();
        EXPECT_EQ(frmAskForSaveChanges->BtnCancel->GetState(), BSDisabled);
        Screenshot(f, std::string("updater-question-") + (c.whileSaving ? "saving" : "asking"));
        Click(frmAskForSaveChanges->BtnNoSave);
      });
    };
    if (c.whileSaving) {
      ExpectModal("frmAskForSaveChanges", mrYes);
      ExpectSaveDialog(saved, [&](TOpenDialog&) {
        requestClose();
        EXPECT_TRUE(WaitUntil([] { return DialogDismissed(); }, 6000));
      });
    } else {
      ExpectModal("frmAskForSaveChanges", [&](TForm*) {
        requestClose();
        // The request runs from a timer of a millisecond once the updater
        // has its answer: by 50 it waits behind the question.
        LaterWhen([&] { return sent.load(); }, [] { Later([] { Click(frmAskForSaveChanges->BtnNoSave); }, 50); });
      });
    }
    answerUpdater();
    Click(frmMain->*c.command);
    EXPECT_TRUE(WaitUntil([] { return Application->Terminated(); }, 6000));
    if (updater.joinable()) updater.join();
    EXPECT_EQ(updaterQuestion, ryn::roomsmith::LoadResString(9009));
    EXPECT_TRUE(Application->Terminated());
    EXPECT_FALSE(frmMain->Visible());
    EXPECT_FALSE(calls.Has("sketch.Clear"));
    EXPECT_FALSE(calls.Has("write " + saved));
    EXPECT_FALSE(calls.Has("write after the end " + saved));
    EXPECT_EQ(PendingScripts(), 0);
    Application->Reset();
    frmMain = nullptr;
    frmMessage = nullptr;
    frmAskForSaveChanges = nullptr;
  }
}

namespace {

// The updater's side of a close request: the word sent over the socket, as
// the updater sends it, from a thread of its own.
class UpdaterSide {
 public:
  ~UpdaterSide() {
    if (thread_.joinable()) thread_.join();
  }
  void RequestClose() {
    thread_ = std::thread([this] {
      result_ = sendCloseRequestWord("TfrmMain", kCloseRequestWord, 4000);
      sent_ = true;
    });
  }
  bool Sent() const { return sent_; }
  SendResult Result() {
    if (thread_.joinable()) thread_.join();
    return result_;
  }

 private:
  std::thread thread_;
  std::atomic<bool> sent_{false};
  std::atomic<SendResult> result_{SendResult::Failed};
};

}  // namespace

// The updater asks the editor to close while a dialog of the user's command
// shows. A file dialog goes as if cancelled and its command returns; the
// updater's question follows, over a dialog window that still shows, and
// after the user's own close question once the user cancels that (a request
// while the save dialog of the user's own close shows is answered by that
// close: see ASecondCloseRequestIsAnsweredByTheCloseAlreadyAsked). Once
// the program agreed to close it ends within a second of the last answer:
// no command goes on, every window goes, nothing is written after the end,
// and the plan the user saved through the updater's question is written
// before it.
TEST_F(Editor, ACloseRequestDuringADialogEndsTheProgramWithNothingAfterIt) {
  using Clock = std::chrono::steady_clock;
  const std::string first = (root / "first.rsm").string();
  const std::string second = (root / "second.rsm").string();
  UpdaterSide* updater = nullptr;
  // The request while the file dialog shows, which goes before the script's
  // choice counts.
  const auto requestInFileDialog = [&](TOpenDialog&) {
    updater->RequestClose();
    EXPECT_TRUE(WaitUntil([] { return DialogDismissed(); }, 6000));
  };
  // The request while a window of the command shows; it stays for the
  // updater's question to come over it.
  const auto requestInWindow = [&](TForm*) { updater->RequestClose(); };
  // The request on its way while the command reads or writes its file, for
  // as long as a large plan takes.
  const auto requestWhileWorking = [&] {
    document->working = [&, sent = false]() mutable {
      if (std::exchange(sent, true)) return;
      updater->RequestClose();
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
    };
  };
  // What the user's command shows before the updater's question, and the
  // button that starts it.
  const auto save = [] { return static_cast<TControl*>(frmMain->ImageButtonSave); };
  const auto open = [] { return static_cast<TControl*>(frmMain->ImageButtonOpen); };
  const auto closeBox = [] { return static_cast<TControl*>(frmMain->frmMainFormRyn->ButtonClose()); };
  const auto preferences = [] { return static_cast<TControl*>(frmMain->ImageButtonPreferences); };
  const struct Case {
    const char* name;
    std::function<void()> userDialogs;
    std::function<TControl*()> button;
    bool saveInUpdatersQuestion;
    // The plan read or written by the user's command before the request was
    // heard: a file taken in hand is finished before the program ends.
    bool firstRead = false;
    bool firstWritten = false;
  } cases[] = {
      {"Save, its file dialog; then Save", [&] { ExpectSaveDialog(first, requestInFileDialog); }, save, true},
      {"Save, its file dialog; then Don't Save", [&] { ExpectSaveDialog(first, requestInFileDialog); }, save, false},
      {"Open, the Load dialog",
       [&] {
         ExpectModal("frmAskForSaveChanges", mrNo);
         ExpectOpenDialog(first, requestInFileDialog);
       },
       open, false},
      {"the close box, its question",
       [&] {
         ExpectModal("frmAskForSaveChanges", [&](TForm*) {
           updater->RequestClose();
           // The request waits behind the question the user reads.
           LaterWhen([&] { return updater->Sent(); },
                     [] { Later([] { Click(frmAskForSaveChanges->BtnCancel); }, 50); });
         });
       },
       closeBox, false},
      {"Preferences", [&] { ExpectModal("frmProperties", requestInWindow); }, preferences, false},
      {"Open, while it reads the plan",
       [&] {
         ExpectModal("frmAskForSaveChanges", mrNo);
         ExpectOpenDialog(first);
         requestWhileWorking();
       },
       open, false, true},
      {"Save, while it writes the plan",
       [&] {
         ExpectSaveDialog(first);
         requestWhileWorking();
       },
       save, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeWindows();
    Application->CreateForm(frmProperties);
    frmMain->ShowPreferences = [](ryn::roomsmith::PreferencesRequest& r) { return frmProperties->Execute(r); };
    ASSERT_TRUE(frmMain->ListenForCloseRequest());
    ShowMain();
    document->changed = true;
    UpdaterSide side;
    updater = &side;
    Clock::time_point answered{};
    c.userDialogs();
    ExpectModal("frmAskForSaveChanges", [&](TForm*) {
      EXPECT_EQ(frmAskForSaveChanges->LabelQuestion->Caption(), ryn::roomsmith::LoadResString(9009));
      EXPECT_EQ(frmAskForSaveChanges->BtnCancel->GetState(), BSDisabled);
      Click(c.saveInUpdatersQuestion ? frmAskForSaveChanges->BtnSave : frmAskForSaveChanges->BtnNoSave);
      answered = Clock::now();
    });
    if (c.saveInUpdatersQuestion) ExpectSaveDialog(second, [&](TOpenDialog&) { answered = Clock::now(); });
    Click(c.button());
    EXPECT_TRUE(WaitUntil([] { return Application->Terminated(); }, 6000));
    EXPECT_EQ(side.Result(), SendResult::Handled);
    // Every loop the dialogs ran has returned, with the click that began.
    EXPECT_LT(Clock::now() - answered, std::chrono::seconds(1));
    for (int i = 0; i < Screen->FormCount(); ++i) EXPECT_FALSE(Screen->Forms(i)->Visible()) << Screen->Forms(i)->Name();
    EXPECT_EQ(calls.Has("write " + first), c.firstWritten);
    EXPECT_EQ(calls.Has("write " + second), c.saveInUpdatersQuestion);
    EXPECT_EQ(calls.Has("read " + first), c.firstRead);
    for (const std::string& line : calls.log) {
      EXPECT_EQ(line.find("write after the end"), std::string::npos) << line;
      if (line != "read " + first) {
        EXPECT_EQ(line.find("read "), std::string::npos) << line;
      }
    }
    EXPECT_FALSE(calls.Has("sketch.Clear"));
    EXPECT_EQ(PendingScripts(), 0);
    Application->Reset();
    frmMain = nullptr;
    frmMessage = nullptr;
    frmAskForSaveChanges = nullptr;
    frmProperties = nullptr;
    calls.log.clear();
  }
}

// A close the user refuses in the updater's question (Save, then no file
// chosen) leaves the save question as the user's own commands ask it: their
// text, their Cancel. The updater's question cannot be dismissed by its
// close box, which would answer the Cancel it does not offer.
TEST_F(Editor, ARefusedCloseLeavesTheSaveQuestionAsItWas) {
  MakeWindows();
  ShowMain();
  document->changed = true;
  const String usual = frmAskForSaveChanges->LabelQuestion->Caption();
  ExpectModal("frmAskForSaveChanges", [](TForm* f) {
    Click(frmAskForSaveChanges->frmAskForSaveChangesFormRyn->ButtonClose());
    Pump(50);
    EXPECT_TRUE(f->Visible());
    EXPECT_TRUE(f->Modal());
    Screenshot(f, "updater-question-after-its-close-box");
    Click(frmAskForSaveChanges->BtnSave);
  });
  ExpectSaveDialog("");
  EXPECT_TRUE(frmMain->WindowProc(kCloseRequestWord));
  ASSERT_TRUE(WaitUntil([] { return PendingScripts() == 0 && !frmAskForSaveChanges->Visible(); }));
  Pump(50);
  EXPECT_FALSE(Application->Terminated());
  EXPECT_TRUE(frmMain->Visible());
  const struct {
    const char* name;
    TControl* button;
  } later[] = {
      {"New", frmMain->ImageButtonNew},
      {"Open", frmMain->ImageButtonOpen},
      {"the close box", frmMain->frmMainFormRyn->ButtonClose()},
  };
  for (const auto& l : later) {
    SCOPED_TRACE(l.name);
    bool asked = false;
    ExpectModal("frmAskForSaveChanges", [&](TForm*) {
      asked = true;
      EXPECT_EQ(frmAskForSaveChanges->LabelQuestion->Caption(), usual);
      EXPECT_EQ(frmAskForSaveChanges->BtnCancel->GetState(), BSNormal);
      EXPECT_TRUE(frmAskForSaveChanges->BtnCancel->Enabled());
      EXPECT_EQ(frmAskForSaveChanges->LabelCancel->Font()->Color(), ryn::roomsmith::look::kLabel);
      Click(frmAskForSaveChanges->BtnCancel);
    });
    Click(l.button);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(frmMain->Visible());
    EXPECT_FALSE(Application->Terminated());
  }
}

// The updater asks again while a close is being asked: its own close (the
// question, whose close box the user tried, or the save dialog its Save
// opened) or the user's (the close box's question or its save dialog). The
// close under way answers the second request: the question is asked once,
// the file being chosen is not dismissed, and the program ends at the
// user's first answer.
TEST_F(Editor, ASecondCloseRequestIsAnsweredByTheCloseAlreadyAsked) {
  const std::string saved = (root / "saved.rsm").string();
  const auto request = [] { EXPECT_TRUE(frmMain->WindowProc(kCloseRequestWord)); };
  const auto closeBox = [] { Click(frmMain->frmMainFormRyn->ButtonClose()); };
  const struct {
    const char* name;
    std::function<void()> close;
    bool updaters;
    bool save;
  } cases[] = {
      {"the updater's question", request, true, false},
      {"the updater's save dialog", request, true, true},
      {"the close box's question", closeBox, false, false},
      {"the close box's save dialog", closeBox, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MakeWindows();
    ShowMain();
    document->changed = true;
    int asked = 0;
    ExpectModal("frmAskForSaveChanges", [&](TForm* f) {
      ++asked;
      EXPECT_EQ(frmAskForSaveChanges->BtnCancel->Enabled(), !c.updaters);
      if (c.save) {
        Click(frmAskForSaveChanges->BtnSave);
        return;
      }
      if (c.updaters) {
        // Refused: the question offers no Cancel.
        Click(frmAskForSaveChanges->frmAskForSaveChangesFormRyn->ButtonClose());
        Pump(20);
        EXPECT_TRUE(f->Visible());
      }
      request();
      Later([] { Click(frmAskForSaveChanges->BtnNoSave); }, 50);
    });
    if (c.save) {
      ExpectSaveDialog(saved, [&](TOpenDialog&) {
        request();
        Pump(50);
        EXPECT_FALSE(DialogDismissed());
      });
    }
    // What a second question would meet.
    ExpectModal("frmAskForSaveChanges", [&](TForm*) {
      ++asked;
      Click(frmAskForSaveChanges->BtnNoSave);
    });
    c.close();
    EXPECT_TRUE(WaitUntil([] { return Application->Terminated(); }));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(DropScripts(), asked == 1 ? 1 : 0);
    EXPECT_EQ(calls.Has("write " + saved), c.save);
    EXPECT_FALSE(frmMain->Visible());
    Application->Reset();
    frmMain = nullptr;
    frmMessage = nullptr;
    frmAskForSaveChanges = nullptr;
    calls.log.clear();
  }
}

// A document named on the command line opens 3 s after the first show; the
// document stays unnamed.
TEST_F(Editor, CommandLineDocumentOpensAfterTheSplash) {
  MakeWindows();
  const std::string plan = (root / "plan.rsm").string();
  std::ofstream(plan) << "plan";
  frmMain->SetCommandLineDocument(plan);
  // Timed from before the first show, which starts the 3 s, to the moment
  // the document is read: a show slowed by a busy machine can neither make
  // the document look early nor let an early one pass.
  const auto beforeShow = std::chrono::steady_clock::now();
  ShowMain();
  // The toolkit's timers of this length may fire up to 5 % early.
  ASSERT_TRUE(WaitUntil([&] { return calls.Has("read " + plan); }, 8000));
  EXPECT_GE(std::chrono::steady_clock::now() - beforeShow, std::chrono::milliseconds(2850));
  EXPECT_TRUE(frmMain->DocumentName.empty());
  EXPECT_FALSE(frmMain->TimerSplash->Enabled());
}

// The update question comes first; then the command line's document is read
// even when it is missing, so that the open error can say why it is not there.
TEST_F(Editor, AnUpdateMarkerAsksBeforeTheCommandLineDocumentIsRead) {
  MakeWindows();
  const std::string gone = (root / "gone.rsm").string();
  frmMain->SetCommandLineDocument(gone);
  std::ofstream(root / "program" / "update-rsm.pup") << "";
  ExpectMessageBox(IDCANCEL, [&](const String& text, const String& caption, int flags) {
    EXPECT_EQ(text, "New updates available. Do you want to install them?");
    EXPECT_EQ(caption, "New updates available");
    EXPECT_EQ(flags & 0xF, MB_OKCANCEL);
    EXPECT_FALSE(calls.Has("read " + gone));
  });
  ShowMain();
  ASSERT_TRUE(WaitUntil([&] { return !frmMain->TimerSplash->Enabled(); }, 5000));
  Pump(100);
  EXPECT_EQ(PendingScripts(), 0);
  EXPECT_TRUE(calls.Has("read " + gone));
}

// A canvas change in sketch mode centres the content on the new canvas and
// scrolls to the middle; outside sketch mode the canvas stays.
TEST_F(Editor, PreferencesCanvasChangeCentresTheContent) {
  MakeWindows();
  ShowMain();
  sketch->model.AddPoint(100, 200);
  sketch->model.AddPoint(900, 700);
  decoration->furniture = {{1000, 2672}};  // canvas (500, 1536 - 1336 = 200)
  ryn::roomsmith::PreferencesRequest seen;
  frmMain->ShowPreferences = [&](ryn::roomsmith::PreferencesRequest& r) {
    seen = r;
    EXPECT_EQ(frmMain->ImageButtonPreferences->GetState(), BSDisabled);
    r.newWidth = 1000;
    r.newHeight = 1000;
    return mrOk;
  };
  calls.log.clear();
  Click(frmMain->ImageButtonPreferences);
  EXPECT_EQ(frmMain->ImageButtonPreferences->GetState(), BSNormal);
  EXPECT_FLOAT_EQ(seen.canvasWidth, 2048);
  EXPECT_EQ(seen.minWidth, 830);
  EXPECT_EQ(seen.minHeight, 530);
  EXPECT_TRUE(seen.canvasEditable);
  EXPECT_EQ(calls.log, (std::vector<std::string>{"sketch.Move 0 50", "decoration.Offset 0 50 2 1536 1000",
                                                 "sketch.Canvas 1000 1000", "sketch.ScrollH 0.500000",
                                                 "sketch.ScrollV 0.500000"}));

  // The same size again, or hiding the dialog, changes nothing.
  calls.log.clear();
  Click(frmMain->ImageButtonPreferences);
  frmMain->ShowPreferences = [](ryn::roomsmith::PreferencesRequest& r) {
    r.newWidth = 3000;
    return mrCancel;
  };
  Click(frmMain->ImageButtonPreferences);
  frmMain->SetMode(2);
  calls.log.clear();
  frmMain->ShowPreferences = [&](ryn::roomsmith::PreferencesRequest& r) {
    EXPECT_FALSE(r.canvasEditable);
    r.newWidth = 3000;
    return mrOk;
  };
  Click(frmMain->ImageButtonPreferences);
  EXPECT_TRUE(calls.log.empty());
}

// The mode controllers listen on the work area; the mouse lands on the
// OpenGL view inside it and is handed on in the work area's coordinates.
TEST_F(Editor, WorkAreaHearsTheMouseOverItsView) {
  MakeWindows();
  ShowMain();
  std::vector<std::string> heard;
  TKeyPanel* area = frmMain->WorkingArea;
  area->OnMouseDown = [&](TObject* s, TMouseButton, TShiftState, int x, int y) {
    heard.push_back((s == area ? "down " : "down? ") + std::to_string(x) + "," + std::to_string(y));
  };
  area->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int x, int y) {
    heard.push_back("up " + std::to_string(x) + "," + std::to_string(y));
  };
  TOpenGLControl* view = frmMain->WorkAreaView;
  EXPECT_EQ(view->Parent(), area);
  Click(view, {30, 40});
  const std::string at = std::to_string(30 + view->Left()) + "," + std::to_string(40 + view->Top());
  EXPECT_EQ(heard, (std::vector<std::string>{"down " + at, "up " + at}));
}

TEST_F(Editor, HelpOpensTheTutorialOfTheProgramFolder) {
  MakeWindows();
  ShowMain();
  std::string opened;
  SetLinkOpener([&](const String& target) {
    opened = target;
    return true;
  });
  Click(frmMain->ImageButtonHelp);
  SetLinkOpener(nullptr);
  EXPECT_EQ(opened, (root / "program" / "tutorial.pdf").string());
}

TEST_F(Editor, HelpWithoutAPdfViewerSaysSo) {
  MakeWindows();
  ShowMain();
  SetLinkOpener([](const String&) { return false; });
  String text;
  ExpectModal("frmMessage", [&](TForm* form) {
    text = frmMessage->LabelText->Caption();
    Screenshot(form, "help-without-viewer");
    Click(frmMessage->BtnOk);
  });
  Click(frmMain->ImageButtonHelp);
  SetLinkOpener(nullptr);
  EXPECT_EQ(PendingScripts(), 0) << "the message was shown";
  EXPECT_NE(text.find("no program to show PDF files"), std::string::npos) << text;
  EXPECT_NE(text.find("tutorial.pdf"), std::string::npos) << text;
}

// Without any controller the window still shows, switches and lays out.
TEST_F(Editor, RunsWithoutControllers) {
  MakeWindows(false);
  ASSERT_TRUE(ShowAndWait(frmMain));
  EXPECT_DOUBLE_EQ(frmMain->View.cameraDistance, 2252.8);
  Click(frmMain->ImageButton3D);
  Click(frmMain->ImageButtonTool3DAutoRender);
  EXPECT_EQ(frmMain->View.autoRender, 0);
  Press(frmMain->ImageTool3DSunPanel, {5, 5});
  Release(frmMain->ImageTool3DSunPanel, {5, 5});
  Click(frmMain->ImageButtonExport);
  EXPECT_EQ(frmMain->GetMode(), 3);
  Click(frmMain->ImageButtonSketch);
  EXPECT_EQ(frmMain->GetMode(), 1);
}
