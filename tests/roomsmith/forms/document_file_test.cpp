#include <filesystem>
#include <fstream>
#include <iterator>

#include "PrefsFixture.h"
#include "support/reader_guards.h"
#include "support/small_disk.h"
#include "forms/SketchController.h"

using namespace vcltest;
using namespace rtest;
namespace fs = std::filesystem;

namespace {

std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class DocumentThroughTheWindow : public EditorWithDialogs {
 protected:
  void DrawTwoRooms() {
    auto& sketch = store_->Kept().sketch;
    sketch.AddSegment(100, 100, 400, 100);
    sketch.AddSegment(400, 100, 400, 300);
    sketch.AddSegment(400, 300, 100, 300);
    sketch.AddSegment(100, 300, 100, 100);
    sketch.AddSegment(250, 100, 250, 300);
  }
  void Save(const fs::path& path) {
    ExpectSaveDialog(path.string());
    Click(frmMain->ImageButtonSave);
  }
  void Open(const fs::path& path) {
    ExpectOpenDialog(path.string());
    Click(frmMain->ImageButtonOpen);
  }
};

TEST_F(DocumentThroughTheWindow, SaveOpenSaveIsByteIdentical) {
  MakeAll();
  ShowMain();
  DrawTwoRooms();
  frmMain->View.wallHeightMode = 3;
  frmMain->View.autoRender = 0;
  frmMain->SunSlider->SetPositionQuiet(0.25f);
  frmProperties->UnitIndex = 1;
  frmProperties->WallHeight = 240;
  EXPECT_TRUE(frmMain->DocumentChanged());
  const fs::path first = root / "two rooms.rsm", second = root / "again.rsm";
  Save(first);
  EXPECT_EQ(frmMain->DocumentName, first.string());
  EXPECT_FALSE(frmMain->DocumentChanged());

  // A new plan, then the saved one again: everything comes back.
  Click(frmMain->ImageButtonNew);
  EXPECT_EQ(store_->Kept().sketch.GetPointCount(), 0);
  EXPECT_EQ(frmMain->View.wallHeightMode, 1);
  frmProperties->UnitIndex = 0;
  Open(first);
  EXPECT_EQ(frmMain->DocumentName, first.string());
  EXPECT_EQ(store_->Kept().sketch.GetPointCount(), 6);
  EXPECT_EQ(store_->Kept().sketch.GetWallCount(), 7);
  EXPECT_EQ(frmMain->View.wallHeightMode, 3);
  EXPECT_EQ(frmMain->ImageButtonTool3DCheckLow->GetState(), BSSelected);
  EXPECT_EQ(frmMain->ImageButtonTool3DAutoRender->GetState(), BSNormal);
  EXPECT_FLOAT_EQ(frmMain->SunSlider->GetPosition(), 0.25f);
  EXPECT_EQ(frmProperties->UnitIndex, 1);
  EXPECT_DOUBLE_EQ(frmProperties->WallHeight, 240);
  EXPECT_EQ(frmMain->GetMode(), 1);
  EXPECT_FALSE(frmMain->DocumentChanged());
  Save(second);
  EXPECT_EQ(Bytes(first), Bytes(second));

  store_->Kept().sketch.AddPoint(700, 700);
  EXPECT_TRUE(frmMain->DocumentChanged());
}

TEST_F(DocumentThroughTheWindow, RefusedFileLeavesThePlanAndItsName) {
  MakeAll();
  ShowMain();
  DrawTwoRooms();
  const fs::path good = root / "good.rsm";
  Save(good);
  const std::string saved = Bytes(good);
  // One header byte, then one byte of the wall list, changed.
  std::string badHeader = saved, badWall = saved;
  badHeader[9] = static_cast<char>(badHeader[9] ^ 0x01);
  const std::size_t wallCountAt = 32 + 4 + 6 * 8;
  badWall[wallCountAt + 4] = static_cast<char>(0x7F);  // an end index far past the points
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {{"bad header.rsm", badHeader}, {"bad wall.rsm", badWall}, {"cut short.rsm", saved.substr(0, 120)}};
  for (const auto& c : cases) {
    std::ofstream(root / c.name, std::ios::binary) << c.bytes;
    ExpectOpenDialog((root / c.name).string());
    ExpectModal("frmOpenFileError", [](TForm* f) {
      Screenshot(f, "open-error");
      Click(static_cast<TfrmOpenFileError*>(f)->BtnContinue);
    });
    Click(frmMain->ImageButtonOpen);
    EXPECT_EQ(PendingScripts(), 0) << c.name;
    EXPECT_EQ(frmMain->DocumentName, good.string()) << c.name;
    EXPECT_EQ(store_->Kept().sketch.GetPointCount(), 6) << c.name;
    EXPECT_FALSE(frmMain->DocumentChanged()) << c.name;
  }
  EXPECT_EQ(Bytes(good), saved);
}

TEST_F(DocumentThroughTheWindow, FailedSaveKeepsTheOldFileAndName) {
  MakeAll();
  ShowMain();
  DrawTwoRooms();
  const fs::path nowhere = root / "no such folder" / "plan.rsm";
  ExpectSaveDialog(nowhere.string());
  String shown;
  ExpectModal("frmSaveFileError", [&shown](TForm* f) {
    shown = static_cast<TfrmSaveFileError*>(f)->LabelText->Caption();
    Screenshot(f, "save-error");
    Click(static_cast<TfrmSaveFileError*>(f)->BtnContinue);
  });
  Click(frmMain->ImageButtonSave);
  EXPECT_EQ(shown, "There was an error writing file. Perhaps the image is too big to save\n\n"
                   "plan.rsm: the folder does not exist.");
  EXPECT_EQ(frmSaveFileError->LabelText->Caption(),
            "There was an error writing file. Perhaps the image is too big to save");
  EXPECT_EQ(PendingScripts(), 0);
  EXPECT_TRUE(frmMain->DocumentName.empty());
  EXPECT_TRUE(frmMain->DocumentChanged());
  // Closing after a failed save stays open: the plan is not on disk.
  ExpectModal("frmAskForSaveChanges", mrYes);
  ExpectSaveDialog(nowhere.string());
  ExpectModal("frmSaveFileError", mrOk);
  frmMain->Close();
  EXPECT_TRUE(frmMain->Visible());
}

// A disk mounted read-only takes no plan, whatever the user's rights: the
// message says so, and the plan already on it keeps its bytes.
TEST_F(DocumentThroughTheWindow, SavingOntoAReadOnlyDiskSaysTheDiskIsReadOnly) {
  SmallDisk disk((root / "disk").string(), 1 << 20);
  if (!disk.Mounted()) GTEST_SKIP() << "no file system may be mounted here";
  const fs::path earlier = disk / "plan.rsm";
  { std::ofstream(earlier) << "an earlier plan"; }
  ASSERT_TRUE(disk.MakeReadOnly());
  MakeAll();
  ShowMain();
  DrawTwoRooms();
  for (const fs::path& path : {earlier, fs::path(disk / "new.rsm")}) {
    SCOPED_TRACE(path);
    ExpectSaveDialog(path.string());
    String shown;
    ExpectModal("frmSaveFileError", [&shown](TForm* f) {
      shown = static_cast<TfrmSaveFileError*>(f)->LabelText->Caption();
      f->SetModalResult(mrOk);
    });
    Click(frmMain->ImageButtonSave);
    EXPECT_EQ(shown, "There was an error writing file. Perhaps the image is too big to save\n\n" +
                         path.filename().string() + ": the disk or folder is read-only.");
    EXPECT_EQ(PendingScripts(), 0);
  }
  EXPECT_EQ(Bytes(earlier), "an earlier plan");
  EXPECT_FALSE(fs::exists(disk / "new.rsm"));
  EXPECT_TRUE(frmMain->DocumentName.empty());
}

// A plan opened from another folder and saved again goes back where it came
// from: the dialog proposes the opened file itself, and pressing Save
// writes over it, not a copy into the program's Projects folder. Whatever
// else the dialog saves for the plan (an exported picture) is offered
// beside it too.
TEST_F(DocumentThroughTheWindow, SavingAnOpenedPlanProposesTheOpenedFile) {
  MakeAll();
  ShowMain();
  DrawTwoRooms();
  const fs::path projects = root / "program" / "Projects", elsewhere = root / "elsewhere";
  fs::create_directories(projects);
  fs::create_directories(elsewhere);
  const fs::path plan = elsewhere / "flat.rsm";
  Save(plan);
  Click(frmMain->ImageButtonNew);
  Open(plan);
  store_->Kept().sketch.AddSegment(100, 100, 250, 300);
  const int walls = store_->Kept().sketch.GetWallCount();
  ASSERT_TRUE(frmMain->DocumentChanged());
  ExpectSaveDialogAsProposed();
  Click(frmMain->ImageButtonSave);
  EXPECT_EQ(PendingScripts(), 0);
  EXPECT_EQ(frmMain->DocumentName, plan.string());
  EXPECT_FALSE(fs::exists(projects / "flat.rsm"));
  EXPECT_FALSE(frmMain->DocumentChanged()) << "the opened file was written over";
  TSaveDialog picture(nullptr);
  picture.SetInitialDir(frmMain->SaveDialog->InitialDir());
  picture.SetFileName("export");
  EXPECT_EQ(ProposedFile(picture), (elsewhere / "export").string());
  // Reopened, it is the plan as saved.
  const std::string saved = Bytes(plan);
  Click(frmMain->ImageButtonNew);
  Open(plan);
  EXPECT_EQ(store_->Kept().sketch.GetWallCount(), walls);
  Save(root / "again.rsm");
  EXPECT_EQ(Bytes(root / "again.rsm"), saved);
}

// A plan the user made read-only is kept unless the user says yes to
// replacing it; a yes replaces it, names the document and keeps the mark.
TEST_F(DocumentThroughTheWindow, AReadOnlyPlanIsReplacedOnlyWhenTheUserSaysYes) {
  MakeAll();
  ShowMain();
  DrawTwoRooms();
  const fs::path plan = root / "kept.rsm";
  { std::ofstream(plan) << "mine"; }
  fs::permissions(plan, fs::perms::owner_read | fs::perms::group_read);
  ExpectSaveDialog(plan.string());
  ExpectMessageBox(IDNO, [](const String& text, const String& caption, int flags) {
    EXPECT_EQ(text, "\"kept.rsm\" is read-only. Do you want to replace it?");
    EXPECT_EQ(caption, "Save Roomsmith file");
    EXPECT_EQ(flags, MB_YESNO);
  });
  Click(frmMain->ImageButtonSave);
  EXPECT_EQ(PendingScripts(), 0);
  EXPECT_EQ(Bytes(plan), "mine");
  EXPECT_TRUE(frmMain->DocumentName.empty());
  EXPECT_TRUE(frmMain->DocumentChanged());

  ExpectSaveDialog(plan.string());
  ExpectMessageBox(IDYES);
  Click(frmMain->ImageButtonSave);
  EXPECT_EQ(PendingScripts(), 0);
  EXPECT_EQ(frmMain->DocumentName, plan.string());
  EXPECT_FALSE(frmMain->DocumentChanged());
  EXPECT_EQ(fs::status(plan).permissions() & fs::perms::owner_write, fs::perms::none);
}

// A document named on the command line that cannot be read says why, as
// every refused document does, instead of leaving an empty plan in its place.
TEST_F(DocumentThroughTheWindow, AStartDocumentThatCannotBeReadSaysWhy) {
  MakeAll();
  { std::ofstream(root / "notes.rsm") << "not a plan"; }
  rtest::PipeWithoutWriter pipe("start.rsm");
  const struct {
    fs::path path;
    const char* reason;
  } cases[] = {
      {root / "missing.rsm", "missing.rsm: no such file."},
      {root / "notes.rsm", "notes.rsm: not a Roomsmith document."},
      {fs::path(pipe.path()), "start.rsm: not a regular file."},
      {root / "program", "program: not a regular file."},
  };
  const String text = frmOpenFileError->LabelText->Caption();
  bool first = true;
  for (const auto& c : cases) {
    const std::string reason = c.reason;
    SCOPED_TRACE(reason);
    String shown;
    ExpectModal("frmOpenFileError", [&shown](TForm* f) {
      shown = static_cast<TfrmOpenFileError*>(f)->LabelText->Caption();
      Screenshot(f, "start-document");
      Click(static_cast<TfrmOpenFileError*>(f)->BtnContinue);
    });
    frmMain->SetCommandLineDocument(c.path.string());
    if (first) {
      // The first through the splash's timer, as the program starts.
      ShowMain();
      ASSERT_TRUE(WaitUntil([] { return PendingScripts() == 0; }, 8000));
      first = false;
    } else {
      frmMain->ReadStartDocument();
    }
    EXPECT_EQ(PendingScripts(), 0);
    EXPECT_EQ(shown, text + "\n\n" + reason);
    EXPECT_EQ(store_->Kept().sketch.GetPointCount(), 0);
    EXPECT_TRUE(frmMain->DocumentName.empty());
  }
}

// The command line's document opens 3 s after the first show and stays unnamed.
TEST_F(DocumentThroughTheWindow, CommandLineDocumentIsReadAfterTheSplash) {
  MakeAll();
  DrawTwoRooms();
  const fs::path plan = root / "plan.rsm";
  ASSERT_TRUE(frmMain->WriteDocument(plan.string()));
  store_->Kept().sketch.Clear();
  frmMain->SetCommandLineDocument(plan.string());
  ShowMain();
  EXPECT_EQ(store_->Kept().sketch.GetPointCount(), 0);
  ASSERT_TRUE(WaitUntil([&] { return store_->Kept().sketch.GetPointCount() == 6; }, 5000));
  EXPECT_TRUE(frmMain->DocumentName.empty());
}

}  // namespace

namespace {

// With sketch mode in place the sketch block is its own: written from it,
// and handed to it whole when a file was read.
TEST_F(DocumentThroughTheWindow, SketchModeTakesTheBlockItKeeps) {
  MakeAll();
  auto c = std::make_unique<ryn::roomsmith::SketchModeController>(frmMain);
  auto* controller = c.get();
  frmMain->SetSketchController(std::move(c));
  sketch = nullptr;
  ShowMain();
  ryn::roomsmith::uSketchMode& mode = controller->Sketch();
  mode.Model().AddSegment(100, 100, 500, 100);
  mode.Model().AddSegment(500, 100, 500, 400);
  mode.ZoomIn();
  frmMain->HorizontalSlider->SetPosition(0.25f);
  const float zoom = mode.Canvas().Zoom();
  const float scrollX = mode.Scroll().x;
  ASSERT_NE(zoom, 1.0f);
  const fs::path first = root / "sketched.rsm", second = root / "resaved.rsm";
  Save(first);
  Click(frmMain->ImageButtonNew);
  EXPECT_EQ(mode.Model().GetPointCount(), 0);
  Open(first);
  EXPECT_EQ(mode.Model().GetPointCount(), 3);
  EXPECT_EQ(mode.Model().GetWallCount(), 2);
  EXPECT_FLOAT_EQ(mode.Canvas().Zoom(), zoom);
  EXPECT_FLOAT_EQ(mode.Scroll().x, scrollX);
  EXPECT_EQ(store_->Kept().sketch.GetPointCount(), 0);
  EXPECT_FALSE(frmMain->DocumentChanged());
  Save(second);
  EXPECT_EQ(Bytes(first), Bytes(second));
}

}  // namespace
