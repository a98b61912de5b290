// Loading pictures into a project: the progress bar, resizing into the
// working folder, and the pictures that cannot be loaded.
#include "frmLoadingImages.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "core/project/ORStitchingProject.h"
#include "core/project/SourceImage.h"
#include "frmMessageBox.h"
#include "stitcher_fixture.h"

using namespace ryn::stitcher;

using namespace vcltest;
using namespace stitchertest;

namespace {

class LoadingTest : public StitcherWindows {
 protected:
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
  int SetImage(const String&, const String&, int) override {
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
