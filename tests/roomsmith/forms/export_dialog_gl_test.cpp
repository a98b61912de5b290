// "Export to Image" through the main window's Export button on an X
// display: the dialog's values, its preview, and the pictures it writes.
#include <sys/resource.h>

#include <GL/gl.h>
#include <QCoreApplication>
#include <QImage>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "EditorFixture.h"
#include "ProgramFolderLinks.h"
#include "app/StringTable.h"
#include "decoration/FurniLibRow.h"
#include "decoration/LampGroups.h"
#include "decoration/TextureCache.h"
#include "forms/EditorDocument.h"
#include "forms/View3DMode.h"
#include "forms/frmExportDialog.h"
#include "forms/frmFileNotFound.h"
#include "forms/frmOpenFileError.h"
#include "forms/frmSaveFileError.h"
#include "picture/PictureFiles.h"
#include "scene/ModelFiles.h"
#include "support/temp_folder.h"
#include "views/GLContext.h"

using namespace vcltest;
using namespace rtest;
using namespace ryn::roomsmith;

namespace {

// One room twice as wide as high (sketch 200..740 x 200..440 on a 1000 x
// 700 canvas), a sofa and a lamp: the fitted plan area is 600 x 300.
struct WidePlan {
  static constexpr float kCanvasWidth = 1000, kCanvasHeight = 700;
  explicit WidePlan(const std::string& programFolder) {
    settings.canvasWidth = kCanvasWidth;
    settings.canvasHeight = kCanvasHeight;
    settings.programFolder = programFolder;
    sketch.AddSegment(200, 200, 740, 200);
    sketch.AddSegment(740, 200, 740, 440);
    sketch.AddSegment(740, 440, 200, 440);
    sketch.AddSegment(200, 440, 200, 200);
    mode.BuildFromSketch(sketch, settings);
    if (const int r = mode.GetRooms()->FindRoomAt(400, kCanvasHeight - 300); r > 0)
      mode.GetRooms()->GetRoom(r)->SetFloorTint({0.9f, 0.8f, 0.6f});
    auto f = std::make_unique<uFurniture>();
    f->SetLibraryRow(std::make_unique<uFurniLibRow>(
        mode.GetFurnitureTextures(), programFolder + "data/Furnitures/Living room/Sofas/Sofa 3 seats/", programFolder));
    f->SetPosition(470, kCanvasHeight - 320);
    mode.GetFurniture()->Add(std::move(f));
    UGroupLight2D& g = AddGroup();
    g.SetBulbCount(1);
    g.MoveTo(600, kCanvasHeight - 330);
    g.SetIntensity(1);
  }
  ~WidePlan() { ClearGroups(); }
  DecorationSettings settings;
  uTextureMode mode;
  uSetObj sketch;
};

class PlanSketch : public FakeSketch {
 public:
  using FakeSketch::FakeSketch;
  float DrawingScale() const override { return 1.0f; }
};

class ExportDialog : public Editor {
 protected:
  void Open() {
    previous_ = SetTextureGlCalls({});
    plan_ = std::make_unique<WidePlan>(ROOMSMITH_PROGRAM_DIR "/");
    SetTextureGlCalls(OpenGlTextureCalls());
    ::setenv("ROOMSMITH_PROGRAM_DIR", ROOMSMITH_PROGRAM_DIR, 1);
    MakeWindows(false);
    Application->CreateForm(frmSaveFileError);
    Application->CreateForm(frmOpenFileError);
    Application->CreateForm(frmExportDialog);
    auto s = std::make_unique<PlanSketch>(calls);
    s->width = WidePlan::kCanvasWidth;
    s->height = WidePlan::kCanvasHeight;
    s->model = std::move(plan_->sketch);
    frmMain->SetSketchController(std::move(s));
    frmMain->SetDecorationController(std::make_unique<ModelDecoration>(plan_->mode));
    frmMain->SetView3DController(std::make_unique<uVis3DMode>(frmMain));
    ASSERT_TRUE(ShowAndWait(frmMain));
    frmMain->View.autoRender = 0;
    frmMain->View.cameraDistance = 900;
    frmMain->View.cameraTilt = 50;
    frmMain->View.cameraHeading = 20;
  }
  void TearDown() override {
    if (frmMain) frmMain->SetView3DController(nullptr);
    frmExportDialog = nullptr;
    frmSaveFileError = nullptr;
    frmOpenFileError = nullptr;
    plan_.reset();
    SetTextureGlCalls(previous_);
    Editor::TearDown();
  }
  // Clicks Export and runs the script while the dialog is open.
  void WithDialog(int mode, const std::function<void(TfrmExportDialog*)>& script) {
    ASSERT_EQ(frmMain->GetMode(), mode);
    bool ran = false;
    ExpectModal("frmExportDialog", [&](TForm*) {
      ran = true;
      EXPECT_EQ(frmMain->GetMode(), 0) << "the mode is left while the dialog is open";
      script(frmExportDialog);
      Click(frmExportDialog->ImageButtonHide);
    });
    Click(frmMain->ImageButtonExport);
    EXPECT_TRUE(ran);
    EXPECT_EQ(frmMain->GetMode(), mode) << "and entered again afterwards";
  }
  static std::vector<String> Fields(TfrmExportDialog* d) {
    return {d->OutputWidth->Text(), d->OutputHeight->Text(), d->OutputWidthDPI->Text(), d->OutputHeightDPI->Text(),
            d->OutputDPI->Text()};
  }
  void SavePicture(const std::string& path, const String& name) {
    QImage picture(QString::fromStdString(path));
    ASSERT_FALSE(picture.isNull()) << path;
    SaveScreenshot(picture.scaled(picture.width() / 2, picture.height() / 2, Qt::KeepAspectRatio), name);
  }

  std::unique_ptr<WidePlan> plan_;
  TextureGlCalls previous_;
};

TEST_F(ExportDialog, ThreeDExportWritesTheDefaultSquareBmpAndGivesTheModeBack) {
  Open();
  Click(frmMain->ImageButton3D);
  const std::string path = (root / "export.bmp").string();
  WithDialog(em3D, [&](TfrmExportDialog* d) {
    EXPECT_TRUE(d->Is3DExport());
    EXPECT_TRUE(d->IsGlobalView());
    EXPECT_EQ(Fields(d), (std::vector<String>{"1240", "1240", "8.26", "8.26", "150"}));
    EXPECT_FLOAT_EQ(d->CameraDistance(), 900 + 1800);
    Screenshot(d, "3d-dialog");
    // The custom view brings the camera to the main window's distance.
    Click(d->RadioButtonFitToArea);
    EXPECT_FALSE(d->IsGlobalView());
    EXPECT_FLOAT_EQ(d->CameraDistance(), 900);
    Screenshot(d, "3d-dialog-custom");
    ExpectSaveDialog(path, [](TOpenDialog& dialog) {
      EXPECT_EQ(dialog.Title(), "Save Roomsmith render");
      EXPECT_EQ(dialog.FilterIndex(), 1);
      EXPECT_EQ(dialog.FileName(), "export");
      EXPECT_EQ(dialog.DefaultExt(), "bmp");
    });
    Click(d->BtnOk);
    EXPECT_FALSE(d->PanelProgress->Visible());
    EXPECT_EQ(d->ProgressBar->Position(), 63) << "one step per tile of 200 x 150";
    EXPECT_EQ(d->LastExportFile(), path);
  });
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(std::filesystem::file_size(path), 4612854u);
  SavePicture(path, "exported-3d");
  // The main window's save dialog is its own again.
  EXPECT_EQ(frmMain->SaveDialog->DefaultExt(), "rsm");
  EXPECT_EQ(frmMain->SaveDialog->Filter(), "Roomsmith|*.rsm");
  EXPECT_EQ(frmMain->SaveDialog->Title(), "Save Roomsmith file");
}

// The export runs to its end inside the click, yet the windows live between
// its tiles. An event posted before the click arrives while the tiles are
// drawn, and nothing it does reaches the export: the dialog's close is
// refused, its controls do nothing, its preview keeps its picture, and
// another view drawing with the shared context (and giving it up) leaves
// the tiles as they were: the picture is the one an export that never
// turns the event loop draws.
TEST_F(ExportDialog, AnExportLetsTheWindowsLiveBetweenTilesAndRunsToItsEnd) {
  Open();
  Click(frmMain->ImageButton3D);
  const std::filesystem::path first = root / "meanwhile.bmp", second = root / "alone.bmp";
  WithDialog(em3D, [&](TfrmExportDialog* d) {
    d->OutputWidth->SetText("400");
    Key(d->OutputWidth, VK_RETURN);
    d->exportTurnInterval = std::chrono::milliseconds::max();
    ExpectSaveDialog(second.string());
    Click(d->BtnOk);
    EXPECT_EQ(d->LastExportFile(), second.string());
    d->exportTurnInterval = std::chrono::milliseconds(60);
    struct Seen {
      bool during = false, stop = false;
      int position = -1, tries = 0;
      float distance = 0;
    };
    auto seen = std::make_shared<Seen>();
    // Posted again until the export runs: the click's own way through the
    // toolkit may turn the loop before the handler starts.
    std::function<void()> probe = [seen, d, &probe] {
      if (seen->stop) return;
      if (!d->Exporting()) {
        if (++seen->tries < 100000) QMetaObject::invokeMethod(qApp, probe, Qt::QueuedConnection);
        return;
      }
      seen->stop = seen->during = true;
      seen->position = d->ProgressBar->Position();
      seen->distance = d->CameraDistance();
      d->Close();
      d->BtnZoomInClick(d);
      d->RadioButtonAllCanvasClick(d);
      d->ImageButtonHideClick(d);
      d->Screen->Repaint();
      // A view drawing with the context in a state of its own, then letting
      // the context go.
      const TNotifyEvent paint = frmMain->WorkAreaView->OnPaint;
      frmMain->WorkAreaView->OnPaint = [](TObject*) {
        ClearWorkArea(clRed);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
        glDepthMask(GL_FALSE);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 1, 1);
        glViewport(0, 0, 3, 3);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
      };
      frmMain->WorkAreaView->Render();
      frmMain->WorkAreaView->OnPaint = paint;
    };
    QMetaObject::invokeMethod(qApp, probe, Qt::QueuedConnection);
    ExpectSaveDialog(first.string());
    Click(d->BtnOk);
    seen->stop = true;
    EXPECT_TRUE(seen->during) << "the posted event arrived while the tiles were drawn";
    EXPECT_GE(seen->position, 1);
    EXPECT_LT(seen->position, 6) << "of 2 x 3 tiles";
    EXPECT_FLOAT_EQ(d->CameraDistance(), seen->distance) << "the controls did nothing";
    EXPECT_EQ(d->ModalResult(), mrNone) << "the close was refused";
    EXPECT_TRUE(d->Visible());
    EXPECT_EQ(d->LastExportFile(), first.string());
    EXPECT_FALSE(d->Exporting());
    EXPECT_EQ(d->ProgressBar->Position(), 6);
    Screenshot(d, "3d-dialog-after-exports");
  });
  EXPECT_EQ(PendingScripts(), 0);
  const auto bytes = [](const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const std::string meanwhile = bytes(first), alone = bytes(second);
  EXPECT_EQ(meanwhile.size(), 54u + 400 * 400 * 3);
  EXPECT_TRUE(meanwhile == alone) << "the picture is the same bytes";
  SavePicture(first.string(), "exported-3d-meanwhile");
}

TEST_F(ExportDialog, APlanTwiceAsWideAsHighTurnsTheSheetAndWritesTheTruncatedJpeg) {
  Open();
  Click(frmMain->ImageButtonTexture);
  WithDialog(emDecoration, [&](TfrmExportDialog* d) {
    EXPECT_FALSE(d->Is3DExport());
    EXPECT_FLOAT_EQ(d->Area().width, 600);
    EXPECT_FLOAT_EQ(d->Area().height, 300);
    EXPECT_EQ(Fields(d), (std::vector<String>{"1754", "877", "11.69", "5.84", "150"}));
    Screenshot(d, "plan-dialog");
    // A name without extension saved with the JPEG filter.
    ExpectSaveDialog((root / "export").string(), [](TOpenDialog& dialog) { dialog.SetFilterIndex(2); });
    Click(d->BtnOk);
  });
  const std::string path = (root / "export.jpg").string();
  RgbPicture written;
  ASSERT_TRUE(ReadJpegFile(path, written)) << path;
  EXPECT_EQ(written.width, 1753);
  EXPECT_EQ(written.height, 876);
  SavePicture(path, "exported-plan");
  // Pixels of the plan: the white canvas around a floor and dark walls.
  int dark = 0, white = 0;
  for (std::size_t i = 0; i < written.pixels.size(); i += 3) {
    const int sum = written.pixels[i] + written.pixels[i + 1] + written.pixels[i + 2];
    if (sum < 200) ++dark;
    if (sum > 740) ++white;
  }
  EXPECT_GT(dark, 1000);
  EXPECT_GT(white, 1000);
}

TEST_F(ExportDialog, SizesThatMakeNoPictureChangeNothing) {
  Open();
  Click(frmMain->ImageButtonTexture);
  WithDialog(emDecoration, [&](TfrmExportDialog* d) {
    const std::vector<String> before = Fields(d);
    const ExportSizes sizes = d->Sizes();
    struct Case {
      TEdit* edit;
      const char* text;
      bool refused;
    };
    for (const Case c : {Case{d->OutputWidth, "0", false}, Case{d->OutputHeight, "abc", false},
                         Case{d->OutputDPI, "-3", false}, Case{d->OutputWidthDPI, "", false},
                         Case{d->OutputWidth, "0.4", true}, Case{d->OutputHeight, "99999", true}}) {
      SCOPED_TRACE(c.text);
      if (c.refused) ExpectModal("frmMessage", mrOk);
      c.edit->SetText(c.text);
      Key(c.edit, VK_RETURN);
      EXPECT_EQ(PendingScripts(), 0);
      EXPECT_EQ(Fields(d), before);
      EXPECT_EQ(d->Sizes().outputWidth, sizes.outputWidth);
      EXPECT_EQ(d->Sizes().outputHeight, sizes.outputHeight);
    }
    // A sound value goes through and the others follow.
    d->OutputWidth->SetText("1000");
    Key(d->OutputWidth, VK_RETURN);
    EXPECT_EQ(Fields(d), (std::vector<String>{"1000", "500", "6.66", "3.33", "150"}));
  });
}

namespace {

// Two showings of one message window in turn: the first is answered once
// the second has been asked for, and each is read as it shows. What runs
// meanwhile, as the first shows, is the second's cause where the focus the
// first takes is not.
struct ShownInTurn {
  std::vector<String> said;
  void Expect(const String& window, std::function<String(TForm*)> text, std::function<bool()> secondAsked,
              std::function<void(TForm*)> answerFirst, std::function<void(TForm*)> answerSecond,
              std::function<void()> meanwhile = {}) {
    ExpectModal(window, [=, this](TForm* f) {
      said.push_back(text(f));
      Screenshot(f, window + "-first");
      if (meanwhile) meanwhile();
      LaterWhen(secondAsked,
                [=, this] {
                  // Still the first one's text: the second has not broken into it.
                  EXPECT_EQ(text(f), said.front());
                  answerFirst(f);
                });
    });
    ExpectModal(window, [=, this](TForm* f) {
      said.push_back(text(f));
      Screenshot(f, window + "-second");
      answerSecond(f);
    });
  }
};

}  // namespace

// The handlers whose message can be asked for while the same message window
// shows: each case raises the first message as a user does, the second comes
// while it shows, both are said in turn and the window stays.
TEST_F(ExportDialog, AMessageAskedForWhileTheSameOneShowsFollowsIt) {
  Open();
  Click(frmMain->ImageButtonTexture);
  auto* document = new FakeDocument(calls);
  frmMain->SetDocumentStore(std::unique_ptr<FakeDocument>(document));
  const String tooLarge =
      "The picture must be at least 1 pixel and at most " + std::to_string(kMaxExportSide) + " pixels wide and high.";
  const String discard = frmAskForSaveChanges->LabelQuestion->Caption();
  const String cannotRead = frmOpenFileError->LabelText->Caption();
  const auto messageText = [](TForm* f) { return static_cast<TfrmMessage*>(f)->LabelText->Caption(); };
  const auto ok = [](TForm* f) { Click(static_cast<TfrmMessage*>(f)->BtnOk); };
  const auto questionText = [](TForm* f) { return static_cast<TfrmAskForSaveChanges*>(f)->LabelQuestion->Caption(); };
  const struct Case {
    const char* name;
    std::function<void(ShownInTurn&)> run;
    std::vector<String> said;
  } cases[] = {
      // A width typed and not yet taken is refused when the field loses the
      // focus to Ok's own refusal of an area drawn too large to export.
      {"export dialog, width field, Ok",
       [&](ShownInTurn& turn) {
         WithDialog(emDecoration, [&](TfrmExportDialog* d) {
           d->OutputDPI->SetText("1400");
           Key(d->OutputDPI, VK_RETURN);
           const TPoint from{2, 2}, to{d->Screen->Width() - 3, d->Screen->Height() - 3};
           Press(d->Screen, from);
           MoveTo(d->Screen, {to.X / 2, to.Y / 2});
           MoveTo(d->Screen, to);
           Release(d->Screen, to);
           ASSERT_FALSE(ExportableSize(d->Sizes().outputWidth, d->Sizes().outputHeight));
           const std::vector<String> before = Fields(d);
           Click(d->OutputWidth);
           ASSERT_TRUE(WaitUntil([d] { return d->OutputWidth->Focused(); }));
           d->OutputWidth->SetText("");
           Type(d->OutputWidth, "99999");
           // The field's exit shows the size in force again before it refuses.
           turn.Expect("frmMessage", messageText, [d] { return d->OutputWidth->Text() != "99999"; }, ok, ok);
           Click(d->BtnOk);
           EXPECT_TRUE(d->Visible());
           EXPECT_EQ(Fields(d), before);
         });
       },
       {tooLarge, tooLarge}},
      // The updater asks the editor to close while the user answers New's
      // save question: the updater's question, without Cancel, follows the
      // one on the screen, which keeps its text and its Cancel.
      {"save question, the updater's close request, New",
       [&](ShownInTurn& turn) {
         document->changed = true;
         // The request runs from a timer of a millisecond: by 50 it waits
         // behind the question.
         auto posted = std::make_shared<bool>(false);
         turn.Expect(
             "frmAskForSaveChanges", questionText, [posted] { return *posted; },
             [](TForm*) {
               EXPECT_NE(frmAskForSaveChanges->BtnCancel->GetState(), BSDisabled);
               Click(frmAskForSaveChanges->BtnCancel);
             },
             [](TForm*) {
               EXPECT_EQ(frmAskForSaveChanges->BtnCancel->GetState(), BSDisabled);
               // Save, then no file chosen: the plan stays open.
               ExpectSaveDialog("");
               Click(frmAskForSaveChanges->BtnSave);
             },
             [posted] {
               EXPECT_TRUE(frmMain->WindowProc(kCloseRequestWord));
               Later([posted] { *posted = true; }, 50);
             });
         Click(frmMain->ImageButtonNew);
       },
       {discard, LoadResString(9009)}},
      // The start document named on the command line is read by the splash
      // timer, which may tick while the user reads why a plan opened at once
      // could not be: its own reason follows, not added to the first one.
      {"open error, the splash timer's start document, Open",
       [&](ShownInTurn& turn) {
         frmMain->SetDocumentStore(std::make_unique<EditorDocument>(frmMain, nullptr));
         for (const char* name : {"chosen.rsm", "named.rsm"}) std::ofstream(root / name) << "no plan";
         frmMain->SetCommandLineDocument((root / "named.rsm").string());
         frmMain->TimerSplash->SetInterval(10);
         frmMain->TimerSplash->SetEnabled(true);
         ExpectOpenDialog((root / "chosen.rsm").string());
         turn.Expect(
             "frmOpenFileError", [](TForm* f) { return static_cast<TfrmOpenFileError*>(f)->LabelText->Caption(); },
             [] { return !frmMain->TimerSplash->Enabled(); },
             [](TForm* f) { Click(static_cast<TfrmOpenFileError*>(f)->BtnContinue); },
             [](TForm* f) { Click(static_cast<TfrmOpenFileError*>(f)->BtnContinue); });
         Click(frmMain->ImageButtonOpen);
       },
       {cannotRead + "\n\nchosen.rsm: not a Roomsmith document.", cannotRead + "\n\nnamed.rsm: not a Roomsmith document."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShownInTurn turn;
    c.run(turn);
    EXPECT_EQ(turn.said, c.said);
    EXPECT_EQ(PendingScripts(), 0);
    EXPECT_TRUE(frmMain->Visible());
  }
}

TEST_F(ExportDialog, AFailedSaveTellsTheUserWhyAndKeepsTheOldFile) {
  Open();
  Click(frmMain->ImageButtonTexture);
  const std::filesystem::path missing = root / "no such folder" / "export.bmp";
  const std::filesystem::path old = root / "export.bmp";
  { std::ofstream(old) << "an earlier picture"; }
  const std::string locked = rtest::FolderRefusingNewFiles(root.string());
  const String part = "There was an error writing file. Perhaps the image is too big to save\n\n";
  // Answers the save error, reading what it says.
  const auto expectError = [](String& shown, std::function<void()> then = {}) {
    ExpectModal("frmSaveFileError", [&shown, then](TForm* f) {
      shown = static_cast<TfrmSaveFileError*>(f)->LabelText->Caption();
      if (then) then();
      f->SetModalResult(mrOk);
    });
  };
  WithDialog(emDecoration, [&](TfrmExportDialog* d) {
    d->OutputWidth->SetText("300");
    Key(d->OutputWidth, VK_RETURN);
    String shown;
    ExpectSaveDialog(missing.string());
    expectError(shown);
    Click(d->BtnOk);
    EXPECT_EQ(shown, part + "export.bmp: the folder does not exist.");
    EXPECT_EQ(d->LastExportFile(), "");
    if (!locked.empty()) {
      // A folder the user may not write: its reason, not the picture's size.
      ExpectSaveDialog(locked + "/export.bmp");
      expectError(shown);
      Click(d->BtnOk);
      EXPECT_EQ(shown, part + "export.bmp: the folder may not be written (permission denied).");
      EXPECT_EQ(d->LastExportFile(), "");
    }
    // A disk that fills up half way through the picture.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ExpectSaveDialog(old.string());
    expectError(shown, [&] { setrlimit(RLIMIT_FSIZE, &saved); });
    rlimit small = saved;
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    Click(d->BtnOk);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(shown, part + "export.bmp: the file is too large for the disk.");
    EXPECT_EQ(d->LastExportFile(), "");
  });
  EXPECT_EQ(PendingScripts(), 0);
  EXPECT_FALSE(std::filesystem::exists(missing.parent_path()));
  std::ifstream in(old);
  const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, "an earlier picture");
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(root)) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1) << "no temporary file is left behind";
}

// An earlier export the user made read-only is kept unless the user says
// yes to replacing it.
TEST_F(ExportDialog, AReadOnlyPictureIsReplacedOnlyWhenTheUserSaysYes) {
  Open();
  Click(frmMain->ImageButtonTexture);
  const std::filesystem::path old = root / "export.bmp";
  { std::ofstream(old) << "an earlier picture"; }
  std::filesystem::permissions(old, std::filesystem::perms::owner_read);
  WithDialog(emDecoration, [&](TfrmExportDialog* d) {
    d->OutputWidth->SetText("300");
    Key(d->OutputWidth, VK_RETURN);
    ExpectSaveDialog(old.string());
    ExpectMessageBox(IDNO, [](const String& text, const String& caption, int) {
      EXPECT_EQ(text, "\"export.bmp\" is read-only. Do you want to replace it?");
      EXPECT_EQ(caption, "Save Roomsmith render");
    });
    Click(d->BtnOk);
    EXPECT_EQ(d->LastExportFile(), "");
    ExpectSaveDialog(old.string());
    ExpectMessageBox(IDYES);
    Click(d->BtnOk);
    EXPECT_EQ(d->LastExportFile(), old.string());
  });
  EXPECT_EQ(PendingScripts(), 0);
  QImage picture(QString::fromStdString(old.string()));
  EXPECT_EQ(picture.width(), 300);
}

TEST_F(ExportDialog, APressWithoutDragOnThePreviewFallsBackToTheFittedArea) {
  Open();
  Click(frmMain->ImageButtonTexture);
  WithDialog(emDecoration, [&](TfrmExportDialog* d) {
    Press(d->Screen, {200, 150});
    Release(d->Screen, {200, 150});
    EXPECT_FALSE(d->IsGlobalView());
    EXPECT_FLOAT_EQ(d->Area().width, 600);
    EXPECT_FLOAT_EQ(d->Area().height, 300);
    // A drag well beyond 50 plan units makes a new area.
    Click(d->RadioButtonFitToArea);
    Press(d->Screen, {100, 100});
    MoveTo(d->Screen, {300, 250});
    Release(d->Screen, {300, 250});
    EXPECT_NEAR(d->Area().width, 200 / d->Zoom(), 1);
    EXPECT_NEAR(d->Area().height, 150 / d->Zoom(), 1);
    Screenshot(d, "plan-area-drawn");
  });
}

TEST(Export3DPan, CentresThePlanAtTheSlidersMiddleWhateverTheCanvas) {
  for (float canvas : {800.0f, 2048.0f, 6000.0f}) {
    SCOPED_TRACE(canvas);
    EXPECT_DOUBLE_EQ(Export3DPanX(0.5f, canvas, 499, 12.5), 12.5);
    EXPECT_DOUBLE_EQ(Export3DPanY(0.5f, canvas, 352, -4), -4);
    EXPECT_DOUBLE_EQ(Export3DPanX(0, canvas, 499, 0) - Export3DPanX(1, canvas, 499, 0), canvas - 499);
  }
}

}  // namespace

// One 3D export builds the scene four times (entering 3D, the dialog's
// preview, the export, entering 3D again); a model the data folder lacks is
// named at the first only, so no notice stands in the way of the dialog.
TEST_F(ExportDialog, AMissingModelIsNamedOnceForAWholeThreeDExport) {
  Open();
  LinkProgramFolderWithout(ROOMSMITH_PROGRAM_DIR, root / "program", "Living room/Sofas/Sofa 3 seats.fur");
  ::setenv("ROOMSMITH_PROGRAM_DIR", (root / "program").c_str(), 1);
  Application->CreateForm(frmFileNotFound);
  InstallFileNotices(frmFileNotFound);
  struct Uninstall {
    ~Uninstall() {
      SetDefaultModelNotice({});
      SetDefaultTextureNotice({});
      frmFileNotFound = nullptr;
    }
  } uninstall;
  std::vector<String> named;
  const auto answer = [&named](TForm* f) {
    named.push_back(static_cast<TfrmFileNotFound*>(f)->LabelFile->Caption());
    Screenshot(f, "missing-model-notice");
    f->SetModalResult(mrOk);
  };
  ExpectModal("frmFileNotFound", answer);
  Click(frmMain->ImageButton3D);
  const std::string path = (root / "small.bmp").string();
  WithDialog(em3D, [&](TfrmExportDialog* d) {
    d->OutputWidth->SetText("200");
    Key(d->OutputWidth, VK_RETURN);
    ExpectSaveDialog(path);
    Click(d->BtnOk);
    EXPECT_EQ(d->LastExportFile(), path);
    Screenshot(d, "3d-dialog-missing-model");
  });
  EXPECT_EQ(PendingScripts(), 0);
  EXPECT_EQ(named, std::vector<String>{"Sofa 3 seats.fur"});
  EXPECT_TRUE(std::filesystem::exists(path));
}

// Every scene the 3D preview draws (on showing, and afresh after each
// export) takes its textures out of the GL when it goes: the program sets
// the GL calls of the texture caches only while a view's context is
// current, and a scene let go without them kept its pictures in the GL,
// a scene's worth at every opening of the dialog.
TEST_F(ExportDialog, TheThreeDPreviewsScenesLeaveNoTexturesBehind) {
  Open();
  // Between its GL scopes the program has no texture calls set.
  SetTextureGlCalls({});
  Click(frmMain->ImageButton3D);
  std::set<unsigned> names;
  const auto keep = [&names](const uScene3D* scene) {
    ASSERT_NE(scene, nullptr);
    for (const unsigned n : scene->TextureNames()) names.insert(n);
  };
  WithDialog(em3D, [&](TfrmExportDialog* d) {
    keep(d->Scene());
    d->OutputWidth->SetText("200");
    Key(d->OutputWidth, VK_RETURN);
    ExpectSaveDialog((root / "small.bmp").string());
    Click(d->BtnOk);
    keep(d->Scene());
  });
  // The plan's own textures stay with the plan.
  for (const uTexLib* cache : {&plan_->mode.GetRoomTextures(), &plan_->mode.GetFurnitureTextures()})
    for (int i = 0; i < cache->GetCount(); ++i) names.erase(cache->GetRow(i)->GetGlTexture());
  ASSERT_FALSE(names.empty()) << "the sofa's pictures";
  // Leaving the 3D view lets its own scene go as well: whatever name the
  // view took again is free once more.
  Click(frmMain->ImageButtonSketch);
  ASSERT_EQ(frmMain->GetMode(), emSketch);
  ASSERT_TRUE(frmMain->WorkAreaView->MakeCurrent());
  for (const unsigned n : names) EXPECT_FALSE(glIsTexture(n)) << "texture " << n << " outlived its scene";
  frmMain->WorkAreaView->DoneCurrent();
}

// The updater asks the editor to close while "Export to Image" shows, from
// the plan or from the 3D view, while its tiles render, or while its save
// dialog asks where the picture goes; or while the 3D view renders, on its
// first entry or for its Render button. The save dialog goes as if
// cancelled; the updater's question comes over the export dialog, or once
// the render has stopped; Don't Save ends the program within a second of
// the answer: the export dialog goes, no picture is written, and the mode
// the export left is not entered again (no 3D view, no render after the
// end).
TEST_F(ExportDialog, ACloseRequestDuringTheExportEndsItWithTheProgram) {
  using Clock = std::chrono::steady_clock;
  enum When { InDialog, WhileTilesRender, InSaveDialog, Entering3D, Rendering3D };
  const struct {
    const char* name;
    int mode;
    When when;
  } cases[] = {
      {"from the plan, the dialog", emDecoration, InDialog},
      {"from the plan, while its tiles render", emDecoration, WhileTilesRender},
      {"from the plan, its save dialog", emDecoration, InSaveDialog},
      {"from the 3D view, the dialog", em3D, InDialog},
      {"from the 3D view, while its tiles render", em3D, WhileTilesRender},
      {"the 3D view's first entry, while it renders", emDecoration, Entering3D},
      {"the 3D view, while its Render button renders", em3D, Rendering3D},
  };
  const std::string picture = (root / "export.bmp").string();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Open();
    auto* document = new FakeDocument(calls);
    frmMain->SetDocumentStore(std::unique_ptr<FakeDocument>(document));
    ASSERT_TRUE(frmMain->ListenForCloseRequest());
    Click(c.mode == em3D ? frmMain->ImageButton3D : frmMain->ImageButtonTexture);
    ASSERT_EQ(frmMain->GetMode(), c.mode);
    document->changed = true;
    const bool exporting = c.when != Entering3D && c.when != Rendering3D;
    std::thread updater;
    std::atomic<bool> sent{false};
    const auto requestClose = [&updater, &sent] {
      updater = std::thread([&sent] {
        EXPECT_EQ(sendCloseRequestWord("TfrmMain", kCloseRequestWord, 4000), SendResult::Handled);
        sent = true;
      });
    };
    if (exporting) {
      ExpectModal("frmExportDialog", [&](TForm*) {
        if (c.when == InDialog) {
          requestClose();
          return;
        }
        frmExportDialog->OutputWidth->SetText("300");
        Key(frmExportDialog->OutputWidth, VK_RETURN);
        // Heard only once the tiles are done: the export is not cut short.
        if (c.when == WhileTilesRender) requestClose();
        Click(frmExportDialog->BtnOk);
        EXPECT_EQ(frmMain->SaveDialog->Title(), "Save Roomsmith file") << "the main window's save dialog is its own again";
      });
    }
    if (c.when == InSaveDialog || c.when == WhileTilesRender) {
      ExpectSaveDialog(picture, [&](TOpenDialog&) {
        if (c.when == InSaveDialog) requestClose();
        EXPECT_TRUE(WaitUntil([] { return DialogDismissed(); }, 6000));
      });
    }
    Clock::time_point answered{};
    ExpectModal("frmAskForSaveChanges", [&](TForm*) {
      if (exporting) {
        EXPECT_TRUE(frmExportDialog->Visible()) << "the question comes over the export dialog";
      }
      Click(frmAskForSaveChanges->BtnNoSave);
      answered = Clock::now();
    });
    auto* view = static_cast<uVis3DMode*>(frmMain->View3D());
    // A render pumps the message queue as it goes: one that pumps after the
    // end is a render after the end.
    int pumpsAfterTheEnd = 0;
    // The 3D rows' request comes while the render runs: at its first turn of
    // the message pump, and heard there.
    view->pumpMessages = [&, pump = view->pumpMessages] {
      if (Application->Terminated()) ++pumpsAfterTheEnd;
      if (!exporting && !updater.joinable()) {
        requestClose();
        EXPECT_TRUE(WaitUntil([&] { return sent.load(); }, 6000));
      }
      pump();
    };
    // As users have it: the view renders by itself once left alone.
    if (!exporting) frmMain->View.autoRender = 1;
    if (exporting) {
      Click(frmMain->ImageButtonExport);
    } else if (c.when == Entering3D) {
      Click(frmMain->ImageButton3D);
    } else {
      // Another light leaves the finished picture; Render draws it anew.
      frmMain->SunSlider->SetPosition(0.5f);
      Click(frmMain->ImageButtonTool3DDoRender);
    }
    EXPECT_TRUE(updater.joinable()) << "no render ran for the request to come in";
    EXPECT_TRUE(WaitUntil([] { return Application->Terminated(); }, 6000));
    if (updater.joinable()) updater.join();
    EXPECT_LT(Clock::now() - answered, std::chrono::seconds(1));
    if (exporting) {
      EXPECT_EQ(frmMain->GetMode(), 0) << "the mode the export left stays left";
    }
    // Nothing renders after the end, not even once the idle time has passed.
    if (!exporting) Pump(2200);
    EXPECT_EQ(pumpsAfterTheEnd, 0);
    EXPECT_FALSE(frmExportDialog->Visible());
    EXPECT_FALSE(frmMain->Visible());
    EXPECT_FALSE(std::filesystem::exists(picture));
    EXPECT_EQ(PendingScripts(), 0);
    for (const std::string& line : calls.log) EXPECT_EQ(line.find("write"), std::string::npos) << line;
    frmMain->SetView3DController(nullptr);
    Application->Reset();
    frmMain = nullptr;
    frmMessage = nullptr;
    frmAskForSaveChanges = nullptr;
    frmExportDialog = nullptr;
    frmSaveFileError = nullptr;
    frmOpenFileError = nullptr;
    SetTextureGlCalls(previous_);
    plan_.reset();
    calls.log.clear();
  }
}
