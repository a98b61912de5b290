// The program's start and its main window: the start sequence, the first
// show (update check and welcome tip), the optics buttons up to the next
// page, the close request and the wizard's placement of its pages.
#include "frmStitchingSelection.h"

#include <QGuiApplication>
#include <QScreen>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <new>
#include <optional>
#include <stdexcept>
#include <thread>

#include "closerequest/CloseRequest.h"
#include "core/project/ORStitchingProject.h"
#include "core/project/Settings.h"
#include "core/project/SourceImage.h"
#include "frmCrop.h"
#include "frmCubicMain.h"
#include "frmMessageBox.h"
#include "frmORStitchingSettings.h"
#include "frmStitchingModeSelection.h"
#include "frmHelp.h"
#include "frmHelpTip.h"
#include "frmORMain.h"
#include "frmPreview.h"
#include "frmSavePanorama.h"
#include "frmSplash.h"
#include "frmStitchingProgress.h"
#include "frmLoadingImages.h"
#include "core/stitching/StitchingThread.h"
#include "StitcherStart.h"
#include "stitcher_fixture.h"
#include "support/x_display.h"
#include "updater/Updater.h"

using namespace ryn::stitcher;

using namespace vcltest;
using namespace stitchertest;
namespace upd = ryn::updater;

namespace {

class StartTest : public StitcherWindows {
 protected:
  static void SwitchOffWelcome() {
    WriteSettingString(String(kStitcherSettingsKey) + "\\SHOWTIPS", "0", "FALSE");
  }
  // The main window as Application->Run shows it, its first-show work done.
  static void ShowMainWindow() {
    frmStitchingSelection->Show();
    Pump(60);
  }
  static String NextCheck() {
    return upd::GetRegistryString(upd::AutomaticKey(upd::StitcherUpdateDescription()), "NextCheck", "");
  }
};

}  // namespace

TEST_F(StartTest, CreatesEveryWindowOnceWithTheOpticsSelectionAsMainForm) {
  const char* names[] = {
      "frmStitchingSelection", "frmORMain", "frmLoadingImages", "frmMessageBox", "frmORStitchingSettings",
      "frmStitchingProgress", "frmCrop", "frmPreview", "frmSavePanorama", "frmFEStitchingSelection",
      "frmHFEStitchingSelection", "frmOneFEMain", "frmTwoFEMain", "frmThreeFEMain", "frmFECircleSelection",
      "frmOneFEFOVSelection", "frmPointsSelection", "frmPointsSelectionProgress", "dlgManualAdjust",
      "dlgCapsSelection", "frmOSMain", "frmOSStitchingSelection", "frmOSCircleSelection", "frmHelpTip", "frmHelp",
      "frmSigmaCircleSelection", "frmStitchingModeSelection", "frmStandardORAligning",
      "frmAdvancedStitchingSettings", "frmResize", "frmFEAligning", "frmCubicMain",
      "frmRaynoxFEStitchingSelection"};
  ASSERT_EQ(Screen->FormCount(), static_cast<int>(std::size(names)));
  for (int i = 0; i < Screen->FormCount(); ++i) EXPECT_EQ(Screen->Forms(i)->Name(), names[i]);
  EXPECT_EQ(Application->MainForm(), frmStitchingSelection);
  EXPECT_EQ(Application->Title(), "Kelvora Stitcher");
  // The splash is gone once the windows are made.
  EXPECT_EQ(frmSplash, nullptr);

  EXPECT_EQ(frmStitchingSelection->Frame()->GetCaptionRyn(), "  Kelvora Stitcher - Optics Selection");
  EXPECT_EQ(frmStitchingSelection->Caption(), "Kelvora Stitcher");
  // A window of its own fixed size in the middle of the desktop; the wizard
  // rectangle still starts as the work area, for the pages after it.
  EXPECT_EQ(frmStitchingSelection->BoundsRect(),
            Bounds(Screen->WorkAreaLeft() + (Screen->WorkAreaWidth() - 640) / 2,
                   Screen->WorkAreaTop() + (Screen->WorkAreaHeight() - 573) / 2, 640, 573));
  EXPECT_EQ(frmStitchingSelection->Frame()->WindowStateRyn(), wsNormal);
  EXPECT_EQ(frmStitchingSelection->WizardBounds(), Screen->WorkAreaRect());
}

TEST_F(StartTest, FirstShowChecksForUpdatesOnceAndShowsTheWelcomeOnce) {
  const upd::UpdateDescription d = upd::StitcherUpdateDescription();
  // Due today, against a server that is not there.
  upd::SetRegistryString(upd::AutomaticKey(d), "NextCheck", "1/1/2000");
  upd::SetRegistryString(upd::FtpKey(d), "server", "127.0.0.1");
  upd::SetRegistryString(upd::FtpKey(d), "port", "1");

  ExpectModal("frmHelpTip", [](TForm* form) {
    EXPECT_TRUE(Find<TPanel>(form, "PanelWelcome")->Visible());
    Screenshot(frmStitchingSelection, "optics-selection-with-welcome");
    Screenshot(form, "welcome");
    Click(Find<TControl>(form, "ButtonOK"));
  });
  frmStitchingSelection->Show();
  ASSERT_TRUE(WaitUntil([] { return PendingScripts() == 0 && !frmHelpTip->Visible(); }));
  EXPECT_EQ(NextCheck(), upd::DateText(upd::AddDays(upd::LocalToday(), 1)));
  // The check runs in the background and ends quietly: no message, no window.
  ASSERT_TRUE(WaitUntil([] { return frmStitchingSelection->Updater()->CheckerState() == 2; }, 15000));
  Screenshot(frmStitchingSelection, "optics-selection");

  // Back from a wizard: neither the check nor the tip comes again.
  upd::SetRegistryString(upd::AutomaticKey(d), "NextCheck", "1/1/2000");
  frmStitchingSelection->Hide();
  frmStitchingSelection->Show();
  Pump(100);
  EXPECT_EQ(NextCheck(), "1/1/2000");
}

// A downloaded update waits beside the program: the user is asked first,
// and the welcome follows whatever the answer.
TEST_F(StartTest, PendingUpdateIsOfferedBeforeTheWelcome) {
  const String marker = frmStitchingSelection->Updater()->ProgramFolder() + "/update-st.pup";
  std::FILE* f = std::fopen(marker.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  String asked;
  AnswerMessageBox("ButtonNo", &asked);
  ExpectModal("frmHelpTip", [](TForm* form) { Click(Find<TControl>(form, "ButtonOK")); });
  frmStitchingSelection->Show();
  const bool done = WaitUntil([] { return PendingScripts() == 0 && !frmHelpTip->Visible(); });
  std::remove(marker.c_str());
  ASSERT_TRUE(done);
  EXPECT_EQ(asked, "There are updates available. Would you like to install them?");
}

TEST_F(StartTest, SplashShowsTheProgramsPicture) {
  frmSplash = new TfrmSplash(Application);
  frmSplash->LabelUpdate->SetCaption("Update: 3");
  frmSplash->LabelUpdate->Show();
  ASSERT_TRUE(ShowAndWait(frmSplash));
  EXPECT_EQ(frmSplash->Width(), 400);
  EXPECT_EQ(frmSplash->Height(), 300);
  EXPECT_EQ(frmSplash->Left(), Screen->WorkAreaLeft() + (Screen->WorkAreaWidth() - 400) / 2);
  Screenshot(frmSplash, "splash");
  delete frmSplash;
  frmSplash = nullptr;
}

// Chosen in any order, loaded in name order (case aside), then the one-row
// page holds the project.
TEST_F(StartTest, OneRowPicturesAreLoadedInNameOrderAndHandedOn) {
  SwitchOffWelcome();
  ShowMainWindow();
  for (const char* name : {"c.jpg", "A.jpg", "b.jpg"}) WriteJpeg(PathOf(name), 64, 48);
  MultiFileDialogs dialogs;
  dialogs.Choose({PathOf("c.jpg"), PathOf("A.jpg"), PathOf("b.jpg")});
  ExpectModal("frmResize", [](TForm* form) {
    Screenshot(form, "resize");
    Click(Find<TControl>(form, "ButtonOk"));
  });
  ExpectModal("frmLoadingImages", [](TForm*) {});
  Click(frmStitchingSelection->ButtonOneRow);

  auto* project = dynamic_cast<StandardORStitchingProject*>(frmORMain->Project());
  ASSERT_NE(project, nullptr);
  ASSERT_NE(frmORMain->Strip(), nullptr);
  EXPECT_EQ(frmORMain->Strip()->Count(), 3);
  ASSERT_EQ(project->GetImageCount(), 3);
  EXPECT_EQ(project->GetImageName(0), PathOf("A.jpg"));
  EXPECT_EQ(project->GetImageName(1), PathOf("b.jpg"));
  EXPECT_EQ(project->GetImageName(2), PathOf("c.jpg"));
  EXPECT_FALSE(frmStitchingSelection->Visible());
  EXPECT_TRUE(frmORMain->Visible());
  // The first page after the optics selection opens over the work area.
  EXPECT_EQ(frmORMain->Frame()->WindowStateRyn(), wsMaximized);
  EXPECT_EQ(ReadSettingString(kStitcherSettingsKey, "StandardORInitialDir", ""), Folder());
}

TEST_F(StartTest, CancelAtAnyStepLeavesNoProjectAndTheMainWindowShown) {
  SwitchOffWelcome();
  ShowMainWindow();
  WriteJpeg(PathOf("a.jpg"), 64, 48);
  {
    std::FILE* f = std::fopen(PathOf("b.jpg").c_str(), "wb");
    std::fputs("broken", f);
    std::fclose(f);
  }
  MultiFileDialogs dialogs;
  // The picture dialog cancelled.
  dialogs.Choose({});
  Click(frmStitchingSelection->ButtonNoHemisphericalFisheye);
  // The resize window cancelled.
  dialogs.Choose({PathOf("a.jpg")});
  ExpectModal("frmResize", [](TForm* form) { Click(Find<TControl>(form, "ButtonCancel")); });
  Click(frmStitchingSelection->ButtonRectangularFisheye);
  // Loading stopped by a picture that cannot be read.
  dialogs.Choose({PathOf("b.jpg"), PathOf("a.jpg")});
  ExpectModal("frmResize", [](TForm* form) { Click(Find<TControl>(form, "ButtonOk")); });
  ExpectModal("frmLoadingImages", [](TForm*) { AnswerMessageBox("ButtonOK"); });
  Click(frmStitchingSelection->ButtonOneRow);

  EXPECT_EQ(dialogs.Pending(), 0u);
  EXPECT_EQ(frmORMain->Project(), nullptr);
  EXPECT_FALSE(frmORMain->Visible());
  EXPECT_TRUE(frmStitchingSelection->Visible());
}

// An exception that escapes a window's handler: memory that ran out is said
// in the program's own box and words, never as the allocator's name for it;
// anything else still reaches the user as the application shows it.
TEST_F(StartTest, MemoryRunningOutInAWindowIsSaidInTheProgramsWords) {
  SwitchOffWelcome();
  ShowMainWindow();
  TControl* button = frmStitchingSelection->ButtonOneRow;
  button->OnClick = [](TObject*) { throw std::bad_alloc(); };
  String said;
  ExpectModal("frmMessageBox", [&said](TForm* box) {
    said = Find<TLabel>(box, "LabelMessage")->Caption();
    Screenshot(box, "escaped-out-of-memory");
    Click(Find<TControl>(box, "ButtonOK"));
  });
  Click(button);
  EXPECT_EQ(said,
            "Not enough memory to finish this step. Close other programs and try again, or stitch the pictures at a "
            "smaller size.");

  button->OnClick = [](TObject*) { throw std::runtime_error("The settings folder cannot be written"); };
  String shown;
  ExpectMessageBox(IDOK, [&shown](const String& text, const String&, int) { shown = text; });
  Click(button);
  EXPECT_EQ(shown, "The settings folder cannot be written.");
  EXPECT_TRUE(frmStitchingSelection->Visible());
}

TEST_F(StartTest, CubeFacesAreAskedForOneByOneAndACancelEndsTheRun) {
  SwitchOffWelcome();
  ShowMainWindow();
  MultiFileDialogs dialogs;
  for (const char* face : {"front.bmp", "right.bmp", "back.bmp"}) {
    WriteBmp(PathOf(face), 32, 32);
    dialogs.Choose({PathOf(face)});
  }
  dialogs.Choose({});
  Click(frmStitchingSelection->ButtonCubic);

  EXPECT_EQ(dialogs.Titles(),
            (std::vector<String>{"Select front image", "Select right image", "Select back image", "Select left image"}));
  EXPECT_EQ(frmStitchingSelection->OpenPictureDialog->Title(), "");
  EXPECT_EQ(frmCubicMain->Project(), nullptr);
  EXPECT_TRUE(frmStitchingSelection->Visible());
  // Nothing chosen to the end: the folder stays as it was (empty).
  EXPECT_EQ(ReadSettingString(kStitcherSettingsKey, "CubicInitialDir", "none"), "");
}

TEST_F(StartTest, SixCubeFacesMakeACubeProject) {
  SwitchOffWelcome();
  ShowMainWindow();
  MultiFileDialogs dialogs;
  for (const char* face : {"f.bmp", "r.bmp", "b.bmp", "l.bmp", "t.bmp", "d.bmp"}) {
    WriteBmp(PathOf(face), 32, 32);
    dialogs.Choose({PathOf(face)});
  }
  ExpectModal("frmResize", [](TForm* form) { Click(Find<TControl>(form, "ButtonOk")); });
  ExpectModal("frmLoadingImages", [](TForm*) {});
  Click(frmStitchingSelection->ButtonCubic);
  ASSERT_NE(frmCubicMain->Project(), nullptr);
  EXPECT_EQ(frmCubicMain->Project()->GetImageCount(), 6);
  EXPECT_EQ(ReadSettingString(kStitcherSettingsKey, "CubicInitialDir", ""), Folder());
}

// 1200 pixels: 75 % is recommended, and 100 % is warned of where the run
// searches the pictures' parameters itself (every row); cube faces are
// only unwrapped.
TEST_F(StartTest, ResizeWarnsOfLargeSizesForRowsButNotForCubeFaces) {
  SwitchOffWelcome();
  ShowMainWindow();
  WriteBmp(PathOf("large.bmp"), 1200, 900);
  const struct {
    TControl* button;
    int files;
    bool warned;
  } cases[] = {{frmStitchingSelection->ButtonOneRow, 1, true},
               {frmStitchingSelection->ButtonNoHemisphericalFisheye, 1, true},
               {frmStitchingSelection->ButtonRectangularFisheye, 1, true},
               {frmStitchingSelection->ButtonCubic, 6, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button->Name());
    MultiFileDialogs dialogs;
    for (int i = 0; i < c.files; ++i) dialogs.Choose({PathOf("large.bmp")});
    bool warned = !c.warned;
    ExpectModal("frmResize", [&](TForm* form) {
      auto* combo = Find<TComboBox>(form, "ComboBoxResize");
      EXPECT_EQ(combo->ItemIndex(), 1);
      combo->SetItemIndex(0);
      combo->OnChange(combo);
      warned = Find<TLabel>(form, "LabelSizeWarning")->Visible();
      Click(Find<TControl>(form, "ButtonCancel"));
    });
    Click(c.button);
    EXPECT_EQ(warned, c.warned);
  }
}

TEST(FolderOfFile, KeepsNoTrailingSeparatorButTheRoot) {
  EXPECT_EQ(FolderOfFile("/home/user/pictures/a.jpg"), "/home/user/pictures");
  EXPECT_EQ(FolderOfFile("/a.jpg"), "/");
}

TEST_F(StartTest, CloseRequestWithTheAgreedWordClosesTheProgram) {
  SwitchOffWelcome();
  ShowMainWindow();
  auto send = [](std::uint32_t word) {
    std::atomic<int> result{-1};
    std::thread sender([&] { result = static_cast<int>(sendCloseRequestWord("TfrmStitchingSelection", word, 5000)); });
    WaitUntil([&] { return result != -1; }, 6000);
    sender.join();
    return static_cast<SendResult>(result.load());
  };
  EXPECT_EQ(send(kCloseRequestWord + 1), SendResult::NotHandled);
  Pump(50);
  EXPECT_TRUE(frmStitchingSelection->Visible());
  EXPECT_FALSE(Application->Terminated());

  EXPECT_EQ(send(kCloseRequestWord), SendResult::Handled);
  ASSERT_TRUE(WaitUntil([] { return Application->Terminated(); }));
  EXPECT_FALSE(frmStitchingSelection->Visible());
}

namespace {

// A run that works on its project until it is told to stop, and then still
// offers a panorama, as a run stopped at its last row would.
class RunUntilStopped : public StitchingThread {
 public:
  explicit RunUntilStopped(StitchingProject* project) : StitchingThread(StitchStepCreate), project_(project) {}

 protected:
  void RunStages() override {
    ReportProgress("Creating panorama", 10);
    while (!Terminated()) {
      volatile int pictures = project_->GetImageCount();
      (void)pictures;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    AllocateResult(64, 32);
    resultHFOV_ = 360;
    resultVFOV_ = 180;
  }

 private:
  StitchingProject* project_;
};

}  // namespace

// The updater asks the stitcher to close while the user picks pictures,
// answers "Cancel stitching?", or works in the save window or its save
// dialog, or while the program works: a stitching run, pictures loading, a
// panorama being written. The program ends at once, or once the write under
// way is done: every window and dialog goes, a run is stopped and joined
// before its project goes, a load reads no picture more, and what the user
// would have chosen in a dialog open meanwhile counts for nothing: no folder
// remembered, no window opened, no panorama written after the end.
TEST_F(StartTest, ACloseRequestDuringADialogEndsTheProgramWithNothingAfterIt) {
  using Clock = std::chrono::steady_clock;
  SwitchOffWelcome();
  const String shot = PathOf("shot.bmp");
  WriteBmp(shot, 64, 48);
  const String pano = PathOf("pano.jpg");
  std::thread updater;
  Clock::time_point requested{};
  const auto sendClose = [&] {
    requested = Clock::now();
    updater = std::thread([] {
      EXPECT_EQ(sendCloseRequestWord("TfrmStitchingSelection", kCloseRequestWord, 4000), SendResult::Handled);
    });
  };
  const auto requestClose = [&] {
    sendClose();
    EXPECT_TRUE(WaitUntil([] { return Application->Terminated(); }, 6000));
  };
  const auto openSaveWindow = [] {
    frmSavePanorama->Execute(new StandardORStitchingProject(), ryn::stitcher::RgbBuffer(64, 32), 64, 32, 360, 180, 0,
                             0, 0, 63, 31);
  };
  const struct {
    const char* name;
    std::function<void()> run;
    // The save the user started before the request came is finished first.
    bool panoramaSaved = false;
  } cases[] = {
      {"the picture dialog",
       [&] {
         ExpectOpenDialog(shot, [&](TOpenDialog&) { requestClose(); });
         Click(frmStitchingSelection->ButtonOneRow);
       }},
      {"\"Cancel stitching?\"",
       [&] {
         openSaveWindow();
         ExpectModal("frmMessageBox", [&](TForm*) { requestClose(); });
         Click(frmSavePanorama->ButtonCancel);
       }},
      {"the save window",
       [&] {
         openSaveWindow();
         ASSERT_TRUE(ShowAndWait(frmSavePanorama));
         requestClose();
       }},
      {"the save window's dialog",
       [&] {
         openSaveWindow();
         ExpectSaveDialog(pano, [&](TOpenDialog&) { requestClose(); });
         Click(frmSavePanorama->ButtonNext);
       }},
      {"the save window, while it writes",
       [&] {
         openSaveWindow();
         ExpectSaveDialog(pano, [&](TOpenDialog&) {
           // On its way while the panorama is written.
           sendClose();
           std::this_thread::sleep_for(std::chrono::milliseconds(100));
         });
         Click(frmSavePanorama->ButtonNext);
         EXPECT_TRUE(WaitUntil([] { return Application->Terminated(); }, 6000));
       },
       true},
      {"the stitching run",
       [&] {
         StitchingProject* project = new StandardORStitchingProject();
         frmStitchingProgress->ThreadFactory = [](StitchingProject* p, int) { return new RunUntilStopped(p); };
         ExpectModal("frmStitchingProgress", [&](TForm*) {
           ASSERT_TRUE(WaitUntil([] { return frmStitchingProgress->Label->Caption() == "Creating panorama"; }));
           requestClose();
         });
         EXPECT_FALSE(frmStitchingProgress->Execute(project, true, true));
         // Joined before the project, still the caller's, can go.
         EXPECT_EQ(StitchingThread::LiveCount(), 0);
         EXPECT_EQ(frmStitchingProgress->CurrentThread(), nullptr);
         EXPECT_FALSE(frmCrop->Visible());
         if (StitchingThread* left = frmStitchingProgress->CurrentThread()) left->Terminate();
         EXPECT_TRUE(WaitUntil([] { return StitchingThread::LiveCount() == 0; }));
         DeleteStitchingProject(project);
       }},
      {"the crop window's run",
       [&] {
         frmCrop->ThreadFactory = [](StitchingProject* p, int) { return new RunUntilStopped(p); };
         frmCrop->Execute(new StandardORStitchingProject(), ryn::stitcher::RgbBuffer(), 0, 0, 0, true, false);
         ASSERT_TRUE(WaitUntil([] { return StitchingThread::LiveCount() == 1; }));
         requestClose();
       }},
      {"the loading window",
       [&] {
         TStringList files;
         for (int i = 0; i < 16; ++i) {
           files.Add(PathOf("row" + std::to_string(i) + ".bmp"));
           WriteBmp(files[i], 400, 300);
         }
         StandardORStitchingProject project;
         int loadedAtTheEnd = -1;
         ExpectModal("frmLoadingImages", [&](TForm*) {
           LaterWhen([&] { return project.GetImageCount() >= 2; },
                     [&] {
                       requestClose();
                       loadedAtTheEnd = project.GetImageCount();
                     });
         });
         EXPECT_FALSE(frmLoadingImages->Execute(&project, &files, 400, 300));
         ASSERT_GE(loadedAtTheEnd, 0);
         EXPECT_LT(loadedAtTheEnd, files.Count()) << "the request came only after the load";
         EXPECT_EQ(project.GetImageCount(), loadedAtTheEnd) << "pictures read after the end";
         EXPECT_TRUE(frmLoadingImages->WorkingFolder().empty());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* folder : {"StandardORInitialDir", "PanoInitialDir"}) WriteSettingString(kStitcherSettingsKey, folder, "");
    ShowMainWindow();
    c.run();
    if (updater.joinable()) updater.join();
    EXPECT_TRUE(Application->Terminated());
    EXPECT_LT(Clock::now() - requested, std::chrono::seconds(1));
    // The main window is gone; the others go as Run ends the program's
    // windows, and no modal window or dialog holds that end up.
    EXPECT_FALSE(frmStitchingSelection->Visible());
    for (int i = 0; i < Screen->FormCount(); ++i) EXPECT_FALSE(Screen->Forms(i)->Modal()) << Screen->Forms(i)->Name();
    EXPECT_FALSE(DialogsShowing());
    EXPECT_EQ(ReadSettingString(kStitcherSettingsKey, "StandardORInitialDir", ""), "");
    EXPECT_EQ(ReadSettingString(kStitcherSettingsKey, "PanoInitialDir", "") != "", c.panoramaSaved);
    EXPECT_EQ(std::filesystem::exists(pano), c.panoramaSaved);
    std::filesystem::remove(pano);
    EXPECT_EQ(PendingScripts(), 0);
    Application->Reset();
    // A run the windows held is joined as they go, before its project goes.
    EXPECT_EQ(StitchingThread::LiveCount(), 0) << "a run outlived the program's windows";
    EXPECT_TRUE(WaitUntil([] { return StitchingThread::LiveCount() == 0; }));
    CreateStitcherWindows();
  }
}

TEST_F(StartTest, PagesTakeOverThePlaceOfThePreviousOne) {
  // The wizard rectangle starts as the work area: the next page is maximized.
  frmCrop->Execute(nullptr, ryn::stitcher::RgbBuffer(64, 32), 360, 180, 0, false, false);
  EXPECT_EQ(frmCrop->Frame()->WindowStateRyn(), wsMaximized);
  EXPECT_EQ(frmCrop->BoundsRect(), Screen->WorkAreaRect());

  // A page the user restored and moved hands over exactly its rectangle.
  frmCrop->Frame()->Restore();
  frmCrop->SetBounds(50, 40, 900, 650);
  frmStitchingSelection->StoreWizardBounds(frmCrop->Frame());
  frmSavePanorama->Frame()->Maximize();
  frmSavePanorama->Execute(nullptr, ryn::stitcher::RgbBuffer(8, 4), 8, 4, 360, 180, 0, 0, 0, 7, 3);
  EXPECT_EQ(frmSavePanorama->Frame()->WindowStateRyn(), wsNormal);
  EXPECT_EQ(frmSavePanorama->BoundsRect(), Bounds(50, 40, 900, 650));
  EXPECT_EQ(frmStitchingSelection->WizardBounds(), Rect(50, 40, 950, 690));
}

// A page the user sizes with its grip far past the screen stops at the
// screen, and the next page and the page shown again on Back get that
// rectangle; one handed over from a larger screen is fitted into this one.
// No page asks for a window larger than the screen, which a window manager
// would shrink as it maps it, sooner or later.
TEST_F(StartTest, PagesAreHandedNoRectangleLargerThanTheScreen) {
  const TRect area = Screen->WorkAreaRect();
  frmCrop->Execute(nullptr, ryn::stitcher::RgbBuffer(64, 32), 360, 180, 0, false, false);
  ASSERT_TRUE(ShowAndWait(frmCrop));
  frmCrop->Frame()->Restore();
  frmCrop->SetBounds(area.Left + 60, area.Top + 50, 900, 650);
  TImage* grip = frmCrop->Frame()->FrameImage(6);
  const TPoint at{grip->Width() - 3, grip->Height() - 3};
  Hover(grip, at);
  Press(grip, at);
  MoveTo(grip, {at.X + 40, at.Y + area.Height()});
  Release(grip, {at.X + 40, at.Y + area.Height()});
  const TRect sized = Rect(area.Left + 60, area.Top + 50, area.Left + 1000, area.Bottom);
  EXPECT_EQ(frmCrop->BoundsRect(), sized);
  Screenshot(frmCrop, "sized");

  frmStitchingSelection->StoreWizardBounds(frmCrop->Frame());
  frmCrop->Hide();
  frmSavePanorama->Execute(nullptr, ryn::stitcher::RgbBuffer(8, 4), 8, 4, 360, 180, 0, 0, 0, 7, 3);
  EXPECT_EQ(frmSavePanorama->BoundsRect(), sized);
  frmStitchingSelection->StoreWizardBounds(frmSavePanorama->Frame());
  frmSavePanorama->Hide();
  frmCrop->Execute(nullptr, ryn::stitcher::RgbBuffer(64, 32), 360, 180, 0, false, false);
  EXPECT_EQ(frmCrop->BoundsRect(), sized);

  frmCrop->SetBounds(area.Left + 200, area.Top + 100, area.Width() + 300, area.Height() + 200);
  frmStitchingSelection->StoreWizardBounds(frmCrop->Frame());
  frmCrop->Hide();
  frmSavePanorama->Execute(nullptr, ryn::stitcher::RgbBuffer(8, 4), 8, 4, 360, 180, 0, 0, 0, 7, 3);
  EXPECT_EQ(frmSavePanorama->BoundsRect(), area);
  Screenshot(frmSavePanorama, "fitted");
}

// A page shown again has the rectangle it is handed already as it shows,
// so a window manager, which answers a shown window's requests in its own
// time, has no second size to give it: a page left maximized and handed a
// restored rectangle, and one sized by its grip while maximized, then
// closed, and handed the work area.
TEST_F(StartTest, APageShownAgainHasItsRectangleAsItShows) {
  const TRect area = Screen->WorkAreaRect();
  const TRect restored = Bounds(area.Left + 50, area.Top + 40, 900, 650);
  std::vector<TRect> shownAt;
  frmCrop->OnShow = [&shownAt](TObject*) { shownAt.push_back(frmCrop->BoundsRect()); };
  const auto showCrop = [] { frmCrop->Execute(nullptr, ryn::stitcher::RgbBuffer(64, 32), 360, 180, 0, false, false); };
  // The save page hands over the rectangle it closes with.
  const auto handOver = [](const TRect* bounds) {
    frmSavePanorama->Execute(nullptr, ryn::stitcher::RgbBuffer(8, 4), 8, 4, 360, 180, 0, 0, 0, 7, 3);
    if (bounds) {
      frmSavePanorama->Frame()->Restore();
      frmSavePanorama->SetBoundsRect(*bounds);
    } else {
      frmSavePanorama->Frame()->Maximize();
    }
    frmStitchingSelection->StoreWizardBounds(frmSavePanorama->Frame());
    frmSavePanorama->Hide();
  };

  showCrop();
  ASSERT_TRUE(ShowAndWait(frmCrop));
  ASSERT_EQ(frmCrop->Frame()->WindowStateRyn(), wsMaximized);
  frmCrop->Hide();
  handOver(&restored);
  shownAt.clear();
  showCrop();
  ASSERT_FALSE(shownAt.empty());
  EXPECT_EQ(shownAt.front(), restored) << "left maximized, handed a restored rectangle";
  EXPECT_EQ(frmCrop->BoundsRect(), restored);
  EXPECT_EQ(frmCrop->Frame()->WindowStateRyn(), wsNormal);
  frmCrop->Hide();

  handOver(nullptr);
  showCrop();
  ASSERT_TRUE(ShowAndWait(frmCrop));
  ASSERT_EQ(frmCrop->Frame()->WindowStateRyn(), wsMaximized);
  TImage* grip = frmCrop->Frame()->FrameImage(6);
  const TPoint at{grip->Width() - 3, grip->Height() - 3};
  Hover(grip, at);
  Press(grip, at);
  MoveTo(grip, {at.X - 300, at.Y - 200});
  Release(grip, {at.X - 300, at.Y - 200});
  ASSERT_EQ(frmCrop->Width(), area.Width() - 300) << "sized by its grip while maximized";
  frmCrop->Hide();
  handOver(nullptr);
  shownAt.clear();
  showCrop();
  ASSERT_FALSE(shownAt.empty());
  EXPECT_EQ(shownAt.front(), area) << "sized while maximized, handed the work area";
  EXPECT_EQ(frmCrop->BoundsRect(), area);
  EXPECT_EQ(frmCrop->Frame()->WindowStateRyn(), wsMaximized);
  frmCrop->OnShow = nullptr;
}

// Closing a page asks first; a confirmed cancel drops the project and
// brings the optics selection back.
TEST_F(StartTest, ClosingAPageAsksAndACancelBringsTheOpticsSelectionBack) {
  SwitchOffWelcome();
  frmStitchingSelection->Hide();
  frmORMain->Execute(new StandardORStitchingProject());
  String asked;
  AnswerMessageBox("ButtonNo", &asked);
  frmORMain->Close();
  EXPECT_EQ(asked, "Cancel stitching?");
  EXPECT_TRUE(frmORMain->Visible());
  EXPECT_NE(frmORMain->Project(), nullptr);

  AnswerMessageBox("ButtonYes");
  frmORMain->Close();
  EXPECT_FALSE(frmORMain->Visible());
  EXPECT_EQ(frmORMain->Project(), nullptr);
  EXPECT_TRUE(frmStitchingSelection->Visible());
  // Back at its own size, not at the page's.
  EXPECT_EQ(frmStitchingSelection->Width(), 640);
  EXPECT_EQ(frmStitchingSelection->Height(), 573);
  EXPECT_EQ(frmStitchingSelection->Frame()->WindowStateRyn(), wsNormal);
  Pump(60);
}

// The welcome tip opens centred over the optics selection: it explains what
// it links to, and its edge cuts no line of the options beneath it in half.
TEST_F(StartTest, WelcomeTipExplainsItselfAndCutsNoOptionText) {
  ExpectModal("frmHelpTip", [](TForm* form) {
    const TRect tip = form->BoundsRect();
    EXPECT_EQ(tip.Left, frmStitchingSelection->Left() + (frmStitchingSelection->Width() - 653) / 2);
    EXPECT_EQ(tip.Top, frmStitchingSelection->Top() + (frmStitchingSelection->Height() - 449) / 2);
    auto* options = Find<TPanel>(frmStitchingSelection, "PanelOptics");
    int texts = 0;
    for (int i = 0; i < options->ControlCount(); ++i) {
      auto* label = dynamic_cast<TLabel*>(options->Controls(i));
      if (!label) continue;
      ++texts;
      const TPoint top = label->ClientToScreen({0, 0});
      const int bottom = top.Y + label->Height();
      const bool inside = top.Y >= tip.Top && bottom <= tip.Bottom;
      const bool outside = bottom <= tip.Top || top.Y >= tip.Bottom;
      EXPECT_TRUE(inside || outside) << label->Caption() << " at " << top.Y << ".." << bottom << ", tip "
                                     << tip.Top << ".." << tip.Bottom;
    }
    EXPECT_EQ(texts, 12);
    // Words beside the picture say what the link is for.
    auto* welcome = Find<TPanel>(form, "PanelWelcome");
    EXPECT_FALSE(Find<TLabel>(welcome, "LabelWelcome")->Caption().empty());
    Screenshot(form, "welcome-explained");
    Click(Find<TControl>(form, "ButtonOK"));
  });
  frmStitchingSelection->Show();
  ASSERT_TRUE(WaitUntil([] { return PendingScripts() == 0 && !frmHelpTip->Visible(); }));
}

// On two monitors as X reports them (the entry's own display: a 1024x768
// primary, a 1600x1200 one to its right): a page moved onto the second
// monitor maximizes there and restores there, and the windows the wizard
// opens over it, the full-or-partial choice, the mode window and the
// message box, open on that monitor too.
TEST_F(StartTest, OnTwoMonitorsAPagesMonitorHoldsItsMaximizeAndTheWindowsOpenedOverIt) {
  if (Screen->MonitorCount() < 2) GTEST_SKIP() << "one monitor";
  const TRect second = Screen->MonitorWorkAreaRect(1);
  const auto on = [](const TRect& r, const TRect& m) {
    return r.Left >= m.Left && r.Top >= m.Top && r.Right <= m.Right && r.Bottom <= m.Bottom;
  };
  frmCrop->Execute(nullptr, ryn::stitcher::RgbBuffer(64, 32), 360, 180, 0, false, false);
  ASSERT_TRUE(ShowAndWait(frmCrop));
  frmCrop->Frame()->Restore();
  const TRect page = Bounds(second.Left + 76, second.Top + 200, 800, 580);
  frmCrop->SetBoundsRect(page);
  ASSERT_TRUE(WaitUntil([&] { return frmCrop->BoundsRect() == page; }));
  Click(frmCrop->Frame()->ButtonMaximize());
  WaitUntil([&] { return frmCrop->BoundsRect() == second; }, 2000);
  EXPECT_EQ(frmCrop->BoundsRect(), second);
  Click(frmCrop->Frame()->ButtonMaximize());
  WaitUntil([&] { return frmCrop->BoundsRect() == page; }, 2000);
  EXPECT_EQ(frmCrop->BoundsRect(), page);

  frmCrop->Show();
  StandardORStitchingProject project;
  for (const char* name : {"frmORStitchingSettings", "frmStitchingModeSelection", "frmMessageBox"}) {
    SCOPED_TRACE(name);
    TRect shownAt;
    ExpectModal(name, [&](TForm* form) {
      shownAt = form->BoundsRect();
      form->Close();
    });
    if (String(name) == "frmORStitchingSettings")
      frmORStitchingSettings->Execute(&project);
    else if (String(name) == "frmStitchingModeSelection")
      frmStitchingModeSelection->Execute(&project);
    else
      frmMessageBox->ShowMessage(nullptr, "On the monitor of the page");
    EXPECT_TRUE(on(shownAt, second)) << shownAt.Left << "," << shownAt.Top << " " << shownAt.Width() << "x"
                                     << shownAt.Height();
  }
}

// Wherever the primary monitor lies and whatever its size (on the right of
// a larger monitor that holds the screen's corner), the wizard's first page
// opens maximized on the optics window's monitor, every part of it there,
// and restores there.
TEST_F(StartTest, OnTwoMonitorsTheFirstPageOpensWholeOnTheOpticsWindowsMonitor) {
  if (Screen->MonitorCount() < 2) GTEST_SKIP() << "one monitor";
  SwitchOffWelcome();
  ShowMainWindow();
  const TRect monitor = Screen->WorkAreaRectOf(frmStitchingSelection);
  const auto on = [&monitor](const TRect& r) {
    return r.Left >= monitor.Left && r.Top >= monitor.Top && r.Right <= monitor.Right && r.Bottom <= monitor.Bottom;
  };
  const auto described = [](const TRect& r) {
    return std::to_string(r.Left) + "," + std::to_string(r.Top) + " " + std::to_string(r.Width()) + "x" +
           std::to_string(r.Height());
  };
  for (const char* name : {"a.jpg", "b.jpg"}) WriteJpeg(PathOf(name), 64, 48);
  MultiFileDialogs dialogs;
  dialogs.Choose({PathOf("a.jpg"), PathOf("b.jpg")});
  TRect resizeAt;
  ExpectModal("frmResize", [&resizeAt](TForm* form) {
    resizeAt = form->BoundsRect();
    Click(Find<TControl>(form, "ButtonOk"));
  });
  ExpectModal("frmLoadingImages", [](TForm*) {});
  Click(frmStitchingSelection->ButtonOneRow);
  EXPECT_TRUE(on(resizeAt)) << described(resizeAt);
  ASSERT_TRUE(frmORMain->Visible());
  WaitUntil([&] { return frmORMain->BoundsRect() == monitor; }, 2000);
  EXPECT_EQ(described(frmORMain->BoundsRect()), described(monitor));
  EXPECT_EQ(frmORMain->Frame()->WindowStateRyn(), wsMaximized);
  Screenshot(frmORMain, "first-page-on-the-optics-monitor");
  Click(frmORMain->Frame()->ButtonMaximize());
  WaitUntil([&] { return frmORMain->Frame()->WindowStateRyn() == wsNormal && on(frmORMain->BoundsRect()); }, 2000);
  EXPECT_TRUE(on(frmORMain->BoundsRect())) << described(frmORMain->BoundsRect());
}

// Under a window manager, which keeps a strip of every window on the
// screen: the optics window dragged by its caption on past the screen's
// foot stays where the manager keeps it, which is where the program knows
// it to be, and its help opens beside it there, over none of it.
TEST_F(StartTest, UnderAWindowManagerHelpOpensBesideTheWindowWhereTheManagerKeepsIt) {
  XDisplayProbe display;
  if (!std::getenv("RYN_TEST_WINDOW_MANAGER")) GTEST_SKIP() << "no window manager";
  ASSERT_TRUE(WaitUntil([&] { return display.WindowManagerRuns(); }, 10000));
  SwitchOffWelcome();
  ShowMainWindow();
  TForm* optics = frmStitchingSelection;
  WaitUntil([&] { return display.Shown(optics).has_value(); });
  TControl* caption = frmStitchingSelection->Frame()->PanelHeaderInner();
  const TPoint from{caption->Width() / 3, 12};
  const TPoint origin = caption->ClientOrigin();
  const TPoint pressed{origin.X + from.X, origin.Y + from.Y};
  Hover(caption, from);
  Press(caption, from);
  // The pointer goes down the screen to its foot, in steps, as a hand
  // drags; each step is where the caption is then.
  for (int y = pressed.Y + 100; y < Screen->Height() + 100; y += 100) {
    const TPoint at = caption->ClientOrigin();
    MoveTo(caption, {pressed.X - at.X, y - at.Y});
    Pump(40);
  }
  const TPoint at = caption->ClientOrigin();
  Release(caption, {pressed.X - at.X, Screen->Height() - 4 - at.Y});
  std::optional<TPoint> shown;
  TPoint last{-1, -1};
  // Until the display shows the window still for a while.
  for (int i = 0; i < 20; ++i) {
    Pump(100);
    shown = display.Shown(optics);
    if (shown && *shown == last) break;
    if (shown) last = *shown;
  }
  ASSERT_TRUE(shown.has_value());
  const TRect window = Bounds(shown->X, shown->Y, optics->Width(), optics->Height());
  EXPECT_TRUE(WaitUntil([&] { return optics->BoundsRect() == window; }, 3000))
      << "the program knows the window at " << optics->Left() << "," << optics->Top() << ", the display shows it at "
      << shown->X << "," << shown->Y;
  Click(frmStitchingSelection->ButtonHelp);
  ASSERT_TRUE(WaitUntil([] { return frmHelp->Visible(); }));
  Pump(200);
  const TRect help = frmHelp->BoundsRect();
  const bool over = help.Left < window.Right && window.Left < help.Right && help.Top < window.Bottom &&
                    window.Top < help.Bottom;
  EXPECT_FALSE(over) << "the help at " << help.Left << "," << help.Top << " " << help.Width() << "x" << help.Height()
                     << " over the window the display shows at " << window.Left << "," << window.Top;
  SaveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), "help-beside-a-window-the-manager-kept");
}
