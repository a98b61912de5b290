// Loading pictures into a project: the progress bar, resizing into the
// working folder, and the pictures that cannot be loaded.
#include "frmLoadingImages.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "SmallerSizeRoad.h"
#include "core/project/CubicStitchingProject.h"
#include "core/project/FEStitchingProject.h"
#include "core/project/ORStitchingProject.h"
#include "core/project/OSStitchingProject.h"
#include "core/project/Settings.h"
#include "core/project/SourceImage.h"
#include "frmMessageBox.h"
#include "frmORMain.h"
#include "frmStitchingSelection.h"
#include "stitcher_fixture.h"
#include "support/small_disk.h"

using namespace ryn::stitcher;

using namespace vcltest;
using namespace stitchertest;

namespace {

class LoadingTest : public StitcherWindows {
 protected:
  static constexpr std::uint64_t kPlenty = std::uint64_t{64} << 30;
  void SetUp() override {
    StitcherWindows::SetUp();
    SetMemoryForPicturesReading([] { return kPlenty; });
  }
  void TearDown() override {
    SetMemoryForPicturesReading({});
    StitcherWindows::TearDown();
  }
  // The files in a working folder; none when it is gone.
  static int FilesIn(const String& folder) {
    std::error_code error;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) files += entry.is_regular_file();
    return files;
  }
  // The loading window closes itself; the script only waits for it.
  static void ExpectLoading() {
    ExpectModal("frmLoadingImages", [](TForm*) {});
  }
  void Fill(TStringList& list, std::initializer_list<const char*> names) {
    for (const char* n : names) list.Add(PathOf(n));
  }
};

// A project that loads nothing and notes what the bar showed when each
// picture reached it.
class RecordingProject : public StitchingProject {
 public:
  RecordingProject() : StitchingProject(ProjectKindOR) {}
  int GetImageCount() const override { return count_; }
  int SetImage(const String&, const String&, int, PicturePixels) override {
    bars.push_back(frmLoadingImages->ProgressBar->Position());
    ++count_;
    return 0;
  }
  bool IsFull360() const override { return false; }
  unsigned char* GetImageRGB(int, unsigned char*) override { return nullptr; }
  int GetWidth() const override { return 0; }
  int GetHeight() const override { return 0; }
  int GetSourceWidth() const override { return 0; }
  int GetSourceHeight() const override { return 0; }
  std::vector<int> bars;

 private:
  int count_ = 0;
};

// A row project that runs out of memory at one picture: the allocation
// fails, or the reader reports the picture unreadable while memory is short,
// as a reader deep down does.
class ShortOfMemoryProject : public StandardORStitchingProject {
 public:
  ShortOfMemoryProject(int failAt, bool throws) : failAt_(failAt), throws_(throws) {}
  int SetImage(const String& name, const String& path, int index, PicturePixels pixels) override {
    if (++calls_ != failAt_) return StandardORStitchingProject::SetImage(name, path, index, std::move(pixels));
    failed = true;
    if (throws_) throw std::bad_alloc();
    return Unreadable("not a valid picture");
  }
  bool failed = false;

 private:
  int calls_ = 0;
  int failAt_;
  bool throws_;
};

// A row project that notes the files it is given and whether their pixels
// came along.
class HandedPixelsProject : public StandardORStitchingProject {
 public:
  int SetImage(const String& name, const String& path, int index, PicturePixels pixels) override {
    files.push_back(path);
    handed.push_back(pixels.data != nullptr);
    return StandardORStitchingProject::SetImage(name, path, index, std::move(pixels));
  }
  std::vector<String> files;
  std::vector<bool> handed;
};

}  // namespace

TEST(LoadingBar, StepsForThreeFiles) {
  std::vector<int> shown;
  for (int i = 0; i < 3; ++i) {
    shown.push_back(LoadingBarBefore(i, 3));
    shown.push_back(LoadingBarAfter(i, 3));
  }
  EXPECT_EQ(shown, (std::vector<int>{16, 33, 50, 66, 83, 100}));
}

TEST_F(LoadingTest, BarRunsThroughEveryFileWhileResizing) {
  for (const char* name : {"1.bmp", "2.bmp", "3.bmp"}) WriteBmp(PathOf(name), 40, 30);
  TStringList files;
  Fill(files, {"1.bmp", "2.bmp", "3.bmp"});
  RecordingProject project;
  ExpectLoading();
  ASSERT_TRUE(frmLoadingImages->Execute(&project, &files, 20, 15));
  EXPECT_EQ(project.bars, (std::vector<int>{16, 50, 83}));
  EXPECT_EQ(frmLoadingImages->ProgressBar->Position(), 100);
  EXPECT_EQ(frmLoadingImages->ProgressBar->Caption(), "100%");
  EXPECT_EQ(frmLoadingImages->Label->Caption(), "Loading source images");
}

// Pictures of different shapes are all resampled to exactly the chosen
// size, so all of them load; the copies lie in the window's working folder.
TEST_F(LoadingTest, ResizingMakesEveryPictureTheChosenSize) {
  WriteBmp(PathOf("a.bmp"), 80, 60);
  WriteBmp(PathOf("b.bmp"), 60, 80);
  TStringList files;
  Fill(files, {"a.bmp", "b.bmp"});
  StandardORStitchingProject project;
  ExpectModal("frmLoadingImages", [](TForm* form) { Screenshot(form, "loading"); });
  ASSERT_TRUE(frmLoadingImages->Execute(&project, &files, 40, 30));
  ASSERT_EQ(project.GetImageCount(), 2);
  EXPECT_EQ(project.GetSourceWidth(), 40);
  EXPECT_EQ(project.GetSourceHeight(), 30);
  EXPECT_EQ(project.GetImageName(1), PathOf("b.bmp"));
  EXPECT_EQ(frmLoadingImages->WorkingFolder().rfind(Folder() + "/tmp/", 0), 0u) << frmLoadingImages->WorkingFolder();
}

// A resized picture joins the project as the pixels its copy was written
// from, not read back from that copy, which stays the picture's file. 41
// pixels make rows whose bytes the file pads.
TEST_F(LoadingTest, ResizedPicturesJoinWithoutReadingTheirCopiesBack) {
  WriteBmp(PathOf("a.bmp"), 80, 60);
  WriteBmp(PathOf("b.bmp"), 60, 80);
  WriteBmp(PathOf("c.bmp"), 50, 50);
  TStringList files;
  Fill(files, {"a.bmp", "b.bmp"});
  HandedPixelsProject project;
  ExpectLoading();
  ASSERT_TRUE(frmLoadingImages->Execute(&project, &files, 41, 30));
  ASSERT_TRUE(frmLoadingImages->LoadSingleImage(&project, PathOf("c.bmp"), 2));
  ASSERT_EQ(project.GetImageCount(), 3);
  EXPECT_EQ(project.handed, (std::vector<bool>{true, true, true}));
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(project.files[i].rfind(frmLoadingImages->WorkingFolder() + "/", 0), 0u) << project.files[i];
    SourceImage copy(project.files[i], "copy");
    ASSERT_TRUE(copy.Load());
    EXPECT_EQ(copy.GetWidth(), 41);
    EXPECT_EQ(copy.GetHeight(), 30);
    const std::unique_ptr<unsigned char[]> held(project.GetImageRGB(i, nullptr));
    ASSERT_NE(held, nullptr);
    const unsigned char* read = copy.GetOriginalRGB();
    EXPECT_TRUE(std::equal(read, read + 41 * 30 * 3, held.get()));
  }
}

TEST_F(LoadingTest, PictureOfAnotherSizeStopsLoadingAndIsNamed) {
  WriteBmp(PathOf("1.bmp"), 40, 30);
  WriteBmp(PathOf("2.bmp"), 40, 30);
  WriteBmp(PathOf("3.bmp"), 30, 40);
  WriteBmp(PathOf("4.bmp"), 40, 30);
  TStringList files;
  Fill(files, {"1.bmp", "2.bmp", "3.bmp", "4.bmp"});
  StandardORStitchingProject project;
  String shown;
  ExpectModal("frmLoadingImages", [&shown](TForm*) { AnswerMessageBox("ButtonOK", &shown); });
  EXPECT_FALSE(frmLoadingImages->Execute(&project, &files, 0, 0));
  EXPECT_EQ(project.GetImageCount(), 2);
  EXPECT_EQ(shown, "Error loading image \"" + PathOf("3.bmp") + "\". All images must have the same size.");
}

// A size typed into the resize window that no memory can hold is an
// unreadable picture to the user, not the end of the program.
TEST_F(LoadingTest, SizeThatCannotBeAllocatedCountsAsUnreadable) {
  WriteBmp(PathOf("1.bmp"), 40, 30);
  TStringList files;
  Fill(files, {"1.bmp"});
  StandardORStitchingProject project;
  String shown;
  ExpectModal("frmLoadingImages", [&shown](TForm*) { AnswerMessageBox("ButtonOK", &shown); });
  EXPECT_FALSE(frmLoadingImages->Execute(&project, &files, 999999, 749999));
  EXPECT_EQ(project.GetImageCount(), 0);
  EXPECT_EQ(shown, "Error loading image \"" + PathOf("1.bmp") + "\": the picture is too large");
}

TEST_F(LoadingTest, SinglePictureTakesTheProjectsSize) {
  WriteBmp(PathOf("1.bmp"), 40, 30);
  WriteBmp(PathOf("big.bmp"), 80, 60);
  TStringList files;
  Fill(files, {"1.bmp"});
  StandardORStitchingProject project;
  ExpectLoading();
  ASSERT_TRUE(frmLoadingImages->Execute(&project, &files, 0, 0));
  EXPECT_TRUE(frmLoadingImages->LoadSingleImage(&project, PathOf("big.bmp"), 1));
  EXPECT_EQ(project.GetImageCount(), 2);
  EXPECT_EQ(project.GetImageName(1), PathOf("big.bmp"));

  String shown;
  AnswerMessageBox("ButtonOK", &shown);
  EXPECT_FALSE(frmLoadingImages->LoadSingleImage(&project, PathOf("missing.bmp"), 0));
  EXPECT_EQ(shown, "Error loading image \"" + PathOf("missing.bmp") + "\": no such file");
}

// Every picture that cannot be loaded is named with the reason, so the user
// knows whether to look for the file, pick another one or copy it again.
TEST_F(LoadingTest, UnreadablePicturesAreNamedWithTheirReason) {
  WriteBmp(PathOf("whole.bmp"), 40, 30);
  const std::string whole = [&] {
    std::FILE* f = std::fopen(PathOf("whole.bmp").c_str(), "rb");
    std::string bytes(4096, '\0');
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    return bytes;
  }();
  auto write = [&](const char* name, const std::string& bytes) {
    std::FILE* f = std::fopen(PathOf(name).c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  };
  write("cut.bmp", whole.substr(0, whole.size() / 2));
  write("text.jpg", "not a picture");
  std::filesystem::create_directory(PathOf("folder.jpg"));
  const struct {
    const char* file;
    const char* reason;
  } cases[] = {
      {"gone.jpg", "no such file"},
      {"folder.jpg", "not a regular file"},
      {"text.jpg", "not a valid picture"},
      {"cut.bmp", "the file is cut off"},
      {"notes.txt", "an unsupported kind of picture"},
  };
  for (const auto& c : cases) {
    TStringList files;
    Fill(files, {c.file});
    StandardORStitchingProject project;
    String shown;
    ExpectModal("frmLoadingImages", [&shown](TForm*) { AnswerMessageBox("ButtonOK", &shown); });
    EXPECT_FALSE(frmLoadingImages->Execute(&project, &files, 0, 0)) << c.file;
    EXPECT_EQ(shown, "Error loading image \"" + PathOf(c.file) + "\": " + c.reason);
  }
}

// Closed by its frame before the first picture: nothing loads, then or later.
TEST_F(LoadingTest, ClosingTheWindowStopsTheLoading) {
  WriteBmp(PathOf("1.bmp"), 40, 30);
  TStringList files;
  Fill(files, {"1.bmp"});
  StandardORStitchingProject project;
  ExpectModal("frmLoadingImages", [](TForm* form) { form->Close(); });
  EXPECT_FALSE(frmLoadingImages->Execute(&project, &files, 0, 0));
  Pump(200);
  EXPECT_EQ(project.GetImageCount(), 0);
}

// Wherever the memory runs out, the user reads that it did, not that a good
// picture is damaged; the copies made go: all of them for a new project,
// which its caller deletes, and for pictures added to a row the added
// pictures with their copies, so the row is as it was. A picture that is
// unreadable with memory to spare is named.
TEST_F(LoadingTest, MemoryThatRunsOutIsSaidAndTheCopiesNoPictureHoldsGo) {
  for (const char* name : {"1.bmp", "2.bmp", "3.bmp"}) WriteBmp(PathOf(name), 80, 60);
  const struct {
    const char* name;
    bool adding;  // to a project that holds 1.bmp already
    bool throws;
    bool shortOfMemory;  // when the picture fails
    const char* said;    // null: message 50001 with the reason
    bool outOfMemory;
    int pictures, copiesLeft;  // -1: the working folder is gone
  } cases[] = {
      {"thrown", false, true, false, "Not enough memory to load the pictures at this size.", true, 1, -1},
      {"unreadable while short", false, false, true, "Not enough memory to load the pictures at this size.", true,
       1, -1},
      {"unreadable with memory", false, false, false, nullptr, false, 1, -1},
      {"thrown while adding", true, true, false, "Not enough memory to load the pictures at this size.", true, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShortOfMemoryProject project(c.adding ? 3 : 2, c.throws);
    SetMemoryForPicturesReading([&project, &c] { return c.shortOfMemory && project.failed ? 1000 : kPlenty; });
    TStringList files;
    if (c.adding) {
      Fill(files, {"1.bmp"});
      ExpectLoading();
      ASSERT_TRUE(frmLoadingImages->Execute(&project, &files, 0, 0));
      files.Clear();
      Fill(files, {"2.bmp", "3.bmp"});
    } else {
      Fill(files, {"1.bmp", "2.bmp", "3.bmp"});
    }
    String said;
    String folder;
    ExpectModal("frmLoadingImages", [&](TForm*) {
      folder = frmLoadingImages->WorkingFolder();
      ExpectModal("frmMessageBox", [&](TForm* box) {
        said = Find<TLabel>(box, "LabelMessage")->Caption();
        EXPECT_GT(FilesIn(folder), 0);
        if (c.throws && !c.adding) Screenshot(box, "out-of-memory");
        Click(Find<TControl>(box, "ButtonOK"));
      });
    });
    EXPECT_FALSE(frmLoadingImages->Execute(&project, &files, 80, 60));
    EXPECT_EQ(frmLoadingImages->RanOutOfMemory(), c.outOfMemory);
    EXPECT_EQ(said, c.said ? String(c.said)
                           : "Error loading image \"" + PathOf("2.bmp") + "\": not a valid picture");
    EXPECT_EQ(project.GetImageCount(), c.pictures);
    if (c.copiesLeft < 0) {
      EXPECT_FALSE(std::filesystem::exists(folder)) << folder;
      EXPECT_EQ(frmLoadingImages->WorkingFolder(), "");
    } else {
      EXPECT_EQ(FilesIn(folder), c.copiesLeft);
    }
    SetMemoryForPicturesReading([] { return kPlenty; });
  }
}

// The source windows' exchange of one picture, at the project's size: the
// same words, and the copy made for it goes.
TEST_F(LoadingTest, ExchangingAPictureWhenMemoryRunsOutSaysSoAndLeavesNoCopy) {
  WriteBmp(PathOf("1.bmp"), 80, 60);
  WriteBmp(PathOf("2.bmp"), 40, 30);
  ShortOfMemoryProject project(2, true);
  TStringList files;
  Fill(files, {"1.bmp"});
  ExpectLoading();
  ASSERT_TRUE(frmLoadingImages->Execute(&project, &files, 0, 0));
  String said;
  AnswerMessageBox("ButtonOK", &said);
  EXPECT_FALSE(frmLoadingImages->LoadSingleImage(&project, PathOf("2.bmp"), 0));
  EXPECT_TRUE(frmLoadingImages->RanOutOfMemory());
  EXPECT_EQ(said, "Not enough memory to load the pictures at this size.");
  EXPECT_EQ(project.GetImageCount(), 1);
  EXPECT_EQ(FilesIn(frmLoadingImages->WorkingFolder()), 0);
}

// Exchanging a shot: the picture replaced goes once the new one is in, so
// its memory counts as room; a picture at the largest size the memory held
// can be exchanged for another, while a shot loaded into an empty place
// needs the room itself.
TEST_F(LoadingTest, ExchangingAShotCountsTheRoomOfThePictureItReplaces) {
  WriteBmp(PathOf("1.bmp"), 80, 60);
  WriteBmp(PathOf("2.bmp"), 80, 60);
  // Two pictures of 80 x 60 take 28800 bytes while one is read; the one
  // exchanged holds 14400.
  const struct {
    const char* name;
    int shot;
    bool loads;
  } cases[] = {
      {"exchanged", 0, true},
      {"into an empty place", 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TwoFEStitchingProject project;
    TStringList files;
    Fill(files, {"1.bmp"});
    ExpectLoading();
    ASSERT_TRUE(frmLoadingImages->Execute(&project, &files, 80, 60));
    SetMemoryForPicturesReading([] { return 20000; });
    String said;
    if (!c.loads) AnswerMessageBox("ButtonOK", &said);
    EXPECT_EQ(frmLoadingImages->LoadSingleImage(&project, PathOf("2.bmp"), c.shot), c.loads);
    EXPECT_EQ(project.HasImage(c.shot), c.loads);
    EXPECT_EQ(said, c.loads ? "" : "Not enough memory to load the pictures at this size.");
    SetMemoryForPicturesReading([] { return kPlenty; });
  }
}

// A working folder whose disk fills up says so and, as with memory, leads
// back to the resize window with the files chosen, where a smaller size fits.
TEST_F(LoadingTest, AFullWorkingFolderGoesBackToTheResizeWindowWithTheChosenFiles) {
  WriteSettingString(String(ryn::stitcher::kStitcherSettingsKey) + "\\SHOWTIPS", "0", "FALSE");
  // 64 KiB take the copies of three pictures of 40 x 30, not one of 240 x 180.
  rtest::SmallDisk disk(Folder() + "/tmp", 64 << 10);
  if (!disk.Mounted()) GTEST_SKIP() << "no right to mount";
  frmStitchingSelection->Show();
  Pump(60);
  std::vector<String> chosen;
  for (const char* name : {"img_00.jpg", "img_01.jpg", "img_02.jpg"}) {
    WriteJpeg(PathOf(name), 240, 180);
    chosen.push_back(PathOf(name));
  }
  MultiFileDialogs dialogs;
  dialogs.Choose(chosen);
  String said;
  bool offeredAgain = false;
  ExpectModal("frmResize", [&](TForm* form) {
    ExpectModal("frmLoadingImages", [&](TForm*) {
      ExpectModal("frmMessageBox", [&](TForm* box) {
        said = Find<TLabel>(box, "LabelMessage")->Caption();
        Click(Find<TControl>(box, "ButtonOK"));
      });
      ExpectModal("frmResize", [&](TForm* again) {
        offeredAgain = true;
        Find<TEdit>(again, "EditWidth")->SetText("40");
        ExpectModal("frmLoadingImages", [](TForm*) {});
        Click(Find<TControl>(again, "ButtonOk"));
      });
    });
    Click(Find<TControl>(form, "ButtonOk"));
  });
  Click(frmStitchingSelection->ButtonOneRow);

  EXPECT_EQ(said, "Error loading image \"" + chosen[0] + "\": its resized copy cannot be saved: the disk is full");
  EXPECT_TRUE(offeredAgain);
  auto* project = frmORMain->Project();
  ASSERT_NE(project, nullptr);
  EXPECT_EQ(project->GetImageCount(), 3);
  EXPECT_EQ(project->GetSourceWidth(), 40);
  EXPECT_TRUE(frmORMain->Visible());
}

// A temporary folder on a disk mounted read-only: the load names the folder
// and why it cannot be written, not the picture, which is fine; the resize
// window comes back with the files chosen, and once the disk takes writes
// again they load.
TEST_F(LoadingTest, AReadOnlyTemporaryFolderIsNamedAndTheChosenFilesAreKept) {
  WriteSettingString(String(ryn::stitcher::kStitcherSettingsKey) + "\\SHOWTIPS", "0", "FALSE");
  rtest::SmallDisk disk(Folder() + "/tmp", 1 << 20);
  if (!disk.Mounted()) GTEST_SKIP() << "no right to mount";
  ASSERT_TRUE(disk.MakeReadOnly());
  frmStitchingSelection->Show();
  Pump(60);
  std::vector<String> chosen;
  for (const char* name : {"img_00.jpg", "img_01.jpg", "img_02.jpg"}) {
    WriteJpeg(PathOf(name), 240, 180);
    chosen.push_back(PathOf(name));
  }
  MultiFileDialogs dialogs;
  dialogs.Choose(chosen);
  String said;
  bool offeredAgain = false;
  ExpectModal("frmResize", [&](TForm* form) {
    ExpectModal("frmLoadingImages", [&](TForm*) {
      ExpectModal("frmMessageBox", [&](TForm* box) {
        said = Find<TLabel>(box, "LabelMessage")->Caption();
        Screenshot(box, "read-only-temporary-folder");
        Click(Find<TControl>(box, "ButtonOK"));
      });
      ExpectModal("frmResize", [&](TForm* again) {
        offeredAgain = true;
        EXPECT_TRUE(disk.MakeWritable());
        ExpectModal("frmLoadingImages", [](TForm*) {});
        Click(Find<TControl>(again, "ButtonOk"));
      });
    });
    Click(Find<TControl>(form, "ButtonOk"));
  });
  Click(frmStitchingSelection->ButtonOneRow);

  EXPECT_EQ(said, "The temporary folder \"" + Folder() + "/tmp\" cannot be written: the disk or folder is read-only. "
                  "The source images need it for their working copies.");
  EXPECT_TRUE(offeredAgain);
  auto* project = frmORMain->Project();
  ASSERT_NE(project, nullptr);
  ASSERT_EQ(project->GetImageCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(project->GetImageName(i), chosen[i]);
  EXPECT_TRUE(frmORMain->Visible());
}

// The working folder's disk turned read-only after the load: exchanging a
// picture names the working folder and why, and the project keeps its pictures.
TEST_F(LoadingTest, ExchangingAPictureWhenTheWorkingFolderTurnedReadOnlyNamesIt) {
  rtest::SmallDisk disk(Folder() + "/tmp", 1 << 20);
  if (!disk.Mounted()) GTEST_SKIP() << "no right to mount";
  WriteBmp(PathOf("1.bmp"), 40, 30);
  WriteBmp(PathOf("2.bmp"), 40, 30);
  StandardORStitchingProject project;
  TStringList files;
  Fill(files, {"1.bmp"});
  ExpectLoading();
  ASSERT_TRUE(frmLoadingImages->Execute(&project, &files, 20, 15));
  ASSERT_TRUE(disk.MakeReadOnly());
  String said;
  AnswerMessageBox("ButtonOK", &said);
  EXPECT_FALSE(frmLoadingImages->LoadSingleImage(&project, PathOf("2.bmp"), 0));
  EXPECT_TRUE(frmLoadingImages->TemporaryFolderUnwritable());
  EXPECT_EQ(said, "The temporary folder \"" + frmLoadingImages->WorkingFolder() +
                      "\" cannot be written: the disk or folder is read-only. The source images need it for their "
                      "working copies.");
  EXPECT_EQ(project.GetImageCount(), 1);
  EXPECT_EQ(project.GetImageName(0), PathOf("1.bmp"));
}

// The user's road: a row chosen and a size taken, the memory runs out after
// the first picture; the user reads so, the copies made are gone, and the
// resize window is back for the same files, which then load at another size.
TEST_F(LoadingTest, RunningOutOfMemoryGoesBackToTheResizeWindowWithTheChosenFiles) {
  WriteSettingString(String(ryn::stitcher::kStitcherSettingsKey) + "\\SHOWTIPS", "0", "FALSE");
  frmStitchingSelection->Show();
  Pump(60);
  std::vector<String> chosen;
  for (const char* name : {"img_00.jpg", "img_01.jpg", "img_02.jpg"}) {
    WriteJpeg(PathOf(name), 240, 180);
    chosen.push_back(PathOf(name));
  }
  MultiFileDialogs dialogs;
  dialogs.Choose(chosen);
  String firstFolder;
  String said;
  // Memory is used up once the first copy lies in the first load's folder,
  // until the user has read that it ran out.
  SetMemoryForPicturesReading(
      [&firstFolder, &said] { return said.empty() && FilesIn(firstFolder) > 0 ? 1000 : kPlenty; });
  bool copiesGone = false;
  String offered;
  ExpectModal("frmResize", [&](TForm* form) {
    ExpectModal("frmLoadingImages", [&](TForm*) {
      firstFolder = frmLoadingImages->WorkingFolder();
      ExpectModal("frmMessageBox", [&](TForm* box) {
        said = Find<TLabel>(box, "LabelMessage")->Caption();
        Screenshot(box, "out-of-memory");
        Click(Find<TControl>(box, "ButtonOK"));
      });
      ExpectModal("frmResize", [&](TForm* again) {
        copiesGone = !std::filesystem::exists(firstFolder);
        offered = Find<TEdit>(again, "EditWidth")->Text();
        Screenshot(again, "offered-again");
        auto* width = Find<TEdit>(again, "EditWidth");
        width->SetText("120");
        ExpectModal("frmLoadingImages", [](TForm*) {});
        Click(Find<TControl>(again, "ButtonOk"));
      });
    });
    Click(Find<TControl>(form, "ButtonOk"));
  });
  Click(frmStitchingSelection->ButtonOneRow);

  EXPECT_EQ(said, "Not enough memory to load the pictures at this size.");
  EXPECT_TRUE(copiesGone);
  EXPECT_EQ(offered, "240");
  EXPECT_EQ(dialogs.Pending(), 0u);
  auto* project = frmORMain->Project();
  ASSERT_NE(project, nullptr);
  ASSERT_EQ(project->GetImageCount(), 3);
  auto* row = dynamic_cast<StandardORStitchingProject*>(project);
  ASSERT_NE(row, nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(row->GetImageName(i), chosen[i]);
  EXPECT_EQ(project->GetSourceWidth(), 120);
  EXPECT_TRUE(frmORMain->Visible());
}

// The close box in the middle of a large picture: its resizing and the
// writing of its copy look at it between their rows, so the stop comes at
// the next look (each look of this clock lies 10 ms after the last, so a
// look every fourth row), not after the picture; the picture loaded before
// stays in the project, which its caller deletes, and its copy goes with
// the working folder.
TEST_F(LoadingTest, StopIsAnsweredBetweenTheRowsOfAPictureAndTakesTheCopiesAlong) {
  WriteBmp(PathOf("1.bmp"), 200, 150);
  WriteBmp(PathOf("2.bmp"), 200, 150);
  TStringList files;
  Fill(files, {"1.bmp", "2.bmp"});
  StandardORStitchingProject project;
  int looks = 0;
  frmLoadingImages->SetClock([&looks] {
    return TfrmLoadingImages::Clock::time_point(std::chrono::milliseconds(10 * ++looks));
  });
  int looksAtStop = -1;
  int copiesAtStop = 0;
  String folder;
  ExpectModal("frmLoadingImages", [&](TForm* form) {
    folder = frmLoadingImages->WorkingFolder();
    // The first picture's 1500 rows resized and written, and 100 of the
    // second's resized.
    LaterWhen([&] { return looks >= 3100; },
              [&, form] {
                copiesAtStop = FilesIn(folder);
                Screenshot(form, "stopped");
                looksAtStop = looks;
                Click(frmLoadingImages->Frame()->ButtonClose());
              },
              120000);
  });
  EXPECT_FALSE(frmLoadingImages->Execute(&project, &files, 2000, 1500));
  ASSERT_GE(looksAtStop, 3100);
  EXPECT_LE(looks - looksAtStop, 4);
  EXPECT_EQ(copiesAtStop, 1);
  EXPECT_EQ(project.GetImageCount(), 1);
  EXPECT_FALSE(std::filesystem::exists(folder)) << folder;
}

// After a run short of memory each kind starts again from its own files, in
// the places they had, with the resize window's target and search as its
// optics window gave them, into a project of the same kind and lens.
TEST_F(LoadingTest, EachKindStartsAgainFromItsFilesAsItWasChosen) {
  const struct {
    const char* name;
    std::function<StitchingProject*()> make;
    int pictures;
    int target;
    bool searched;
    std::function<bool(const StitchingProject&)> sameKind;
  } kinds[] = {
      {"row", [] { return new StandardORStitchingProject(); }, 3, 1024, true,
       [](const StitchingProject& p) { return dynamic_cast<const StandardORStitchingProject*>(&p) != nullptr; }},
      {"full-frame fisheye row", [] { return new SigmaORStitchingProject(true); }, 2, 1024, true,
       [](const StitchingProject& p) {
         auto* s = dynamic_cast<const SigmaORStitchingProject*>(&p);
         return s && s->IsFullFrame();
       }},
      {"one converter-lens fisheye", [] { return new OneFEStitchingProject(true); }, 1, 2048, false,
       [](const StitchingProject& p) {
         auto* f = dynamic_cast<const OneFEStitchingProject*>(&p);
         return f && f->IsRaynox();
       }},
      {"two fisheyes", [] { return new TwoFEStitchingProject(); }, 2, 1024, true,
       [](const StitchingProject& p) { return dynamic_cast<const TwoFEStitchingProject*>(&p) != nullptr; }},
      {"three fisheyes", [] { return new ThreeFEStitchingProject(false); }, 3, 1024, true,
       [](const StitchingProject& p) {
         auto* f = dynamic_cast<const ThreeFEStitchingProject*>(&p);
         return f && !f->IsRaynox();
       }},
      {"three converter-lens fisheyes", [] { return new ThreeFEStitchingProject(true); }, 3, 2048, false,
       [](const StitchingProject& p) {
         auto* f = dynamic_cast<const ThreeFEStitchingProject*>(&p);
         return f && f->IsRaynox();
       }},
      {"cube faces", [] { return new CubicStitchingProject(); }, 6, 1024, false,
       [](const StitchingProject& p) { return dynamic_cast<const CubicStitchingProject*>(&p) != nullptr; }},
      {"annular", [] { return new OSStitchingProject(3); }, 1, 1024, false,
       [](const StitchingProject& p) {
         auto* a = dynamic_cast<const OSStitchingProject*>(&p);
         return a && a->GetOpticType() == 3;
       }},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.name);
    std::unique_ptr<StitchingProject> project(k.make());
    std::vector<String> files;
    // Loaded last to first: the places count, not the order of loading.
    for (int i = k.pictures - 1; i >= 0; --i) {
      const String file = PathOf(String(k.name) + "-" + IntToStr(i) + ".bmp");
      WriteBmp(file, 32, 32);
      // A row's picture put in front of the others takes place 0.
      ASSERT_EQ(project->SetImage(file, file, dynamic_cast<ORStitchingProject*>(project.get()) ? 0 : i), 0);
      files.insert(files.begin(), file);
    }
    EXPECT_EQ(ChosenFilesOf(*project), files);
    const TSourceRoad road = SourceRoadOf(*project);
    EXPECT_EQ(road.target, k.target);
    EXPECT_EQ(road.searched, k.searched);
    ASSERT_TRUE(road.create && road.open);
    std::unique_ptr<StitchingProject> again(road.create());
    EXPECT_TRUE(k.sameKind(*again));
    EXPECT_EQ(again->GetImageCount(), 0);
  }
}
