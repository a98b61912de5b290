/*
 * Tests the state every stitching project shares: crop, ceiling and tripod caps, the settings
 * prefix, loading and saving settings, and results kept in a working folder. TestProject is the
 * smallest subclass, with no pictures, and a test chooses its full-360 flag and prefix. The
 * fixture points the settings store and TMPDIR at a temporary folder, so settings and working
 * folders are made there. TearDown resets FileManager's base folder and folder name after each
 * test.
 */
#include "core/project/StitchingProject.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "core/project/Settings.h"
#include "imagefiles/FileManager.h"
#include "settings/SettingsStore.h"
#include "support/temp_folder.h"

using namespace ryn::imagefiles;
using namespace ryn::stitcher;

namespace fs = std::filesystem;

namespace {

// The smallest kind there can be: no pictures, a chosen loop and prefix.
class TestProject : public StitchingProject {
 public:
  // Only kind reaches the base class; subkind and raynox serve only the settings prefix.
  TestProject(int kind, int subkind = 0, bool raynox = false)
      : StitchingProject(kind), subkind_(subkind), raynox_(raynox) {}
  // The destroyed pointer lets a test see that DeleteStitchingProject ran this destructor.
  ~TestProject() override {
    if (destroyed) *destroyed = true;
  }

  int GetImageCount() const override { return 0; }
  // Refuses every picture with 2; no test here adds one.
  int SetImage(const String&, const String&, int, PicturePixels) override { return 2; }
  // Settable so the crop tests can switch a project between partial and full-360.
  bool IsFull360() const override { return full360; }
  unsigned char* GetImageRGB(int, unsigned char*) override { return nullptr; }
  int GetWidth() const override { return 0; }
  int GetHeight() const override { return 0; }
  int GetSourceWidth() const override { return 0; }
  int GetSourceHeight() const override { return 0; }

  // What a kind's setter does before it stores a value later steps depend on.
  void ChangeSomethingResultsDependOn() { ForgetResult(); }

  bool full360 = false;
  bool* destroyed = nullptr;

 protected:
  // Uses the same static SettingsPrefix the table test checks, so LoadSettings and SaveSettings
  // read and write keys such as "SigmaORForceLens".
  String GetSettingsPrefix() const override { return SettingsPrefix(GetKind(), subkind_, raynox_); }

 private:
  int subkind_;
  bool raynox_;
};

class Project : public ::testing::Test {
 protected:
  // FileManager is set through static calls, so it is reset here to keep one test's folder out of
  // the next.
  void TearDown() override {
    FileManager::SetBaseFolder("");
    FileManager::SetFolderName("");
  }
  std::string WorkingFolderOf(const std::string& resultPath) { return fs::path(resultPath).parent_path(); }

  rtest::TempFolder temp;
  rtest::ScopedEnv settingsFolder{ryn::settings::kFolderVariable, temp / "settings"};
  // Working folders are made under TMPDIR, which later tests block or restore.
  rtest::ScopedEnv tmpdir{"TMPDIR", temp.path()};
  const std::vector<unsigned char> first{1, 2, 3, 4, 5, 6};
  const std::vector<unsigned char> second{9, 8, 7, 6, 5, 4, 3, 2, 1};
};

TEST_F(Project, FreshProjectHasNothingDerived) {
  TestProject project(ProjectKindFE, 2);
  EXPECT_EQ(project.GetKind(), ProjectKindFE);
  double t = -1, b = -1, l = -1, r = -1;
  EXPECT_FALSE(project.GetCrop(&t, &b, &l, &r));
  // With no crop set, GetCrop returns false yet still fills in the whole picture: top 0, bottom 1,
  // left 0, right 1.
  EXPECT_EQ(std::vector<double>({t, b, l, r}), std::vector<double>({0, 1, 0, 1}));
  EXPECT_FALSE(project.HasCeilingCap());
  EXPECT_FALSE(project.HasTripodCap());
  EXPECT_FALSE(project.IsManualMode());
  unsigned char* buffer = nullptr;
  int w, h;
  double a, v, p;
  EXPECT_FALSE(project.LoadResult(buffer, w, h, a, v, p));
}

TEST_F(Project, CropKeepsTheWholeWidthOfFullPanoramas) {
  for (const bool full : {false, true}) {
    TestProject project(ProjectKindOR, ORSubkindStandard);
    project.full360 = full;
    project.SetCrop(0.1, 0.9, 0.2, 0.8);
    double t, b, l, r;
    EXPECT_TRUE(project.GetCrop(&t, &b, &l, &r));
    EXPECT_EQ(t, 0.1);
    EXPECT_EQ(b, 0.9);
    // On a full-360 project, left and right always read back as 0 and 1, while top and bottom keep
    // what was set.
    EXPECT_EQ(l, full ? 0.0 : 0.2) << full;
    EXPECT_EQ(r, full ? 1.0 : 0.8) << full;
    // Null out-pointers are accepted.
    EXPECT_TRUE(project.GetCrop(nullptr, nullptr, nullptr, nullptr));
    project.ClearCrop();
    EXPECT_FALSE(project.HasCrop());
  }
  // A row that closes its loop after the crop was set reports the whole width.
  TestProject project(ProjectKindOR, ORSubkindSigma);
  project.SetCrop(0.1, 0.9, 0.2, 0.8);
  // full360 is set only after SetCrop, so the whole width is applied when the crop is read, not
  // when it is set.
  project.full360 = true;
  double l, r;
  project.GetCrop(nullptr, nullptr, &l, &r);
  EXPECT_EQ(l, 0.0);
  EXPECT_EQ(r, 1.0);
}

TEST_F(Project, CapsAreKeptAndClearedApart) {
  TestProject project(ProjectKindFE, 1);
  String file = "untouched";
  double size = -1, rotation = -1;
  // A missing cap returns false and leaves the file name, size and rotation untouched.
  EXPECT_FALSE(project.GetCeilingCap(file, &size, &rotation));
  EXPECT_EQ(file, "untouched");
  EXPECT_EQ(size, -1);

  project.SetCeilingCap("/caps/sky.jpg", 30.0, 90.0);
  project.SetTripodCap("/caps/logo.png", 25.5, -45.0);
  EXPECT_TRUE(project.GetCeilingCap(file, &size, &rotation));
  EXPECT_EQ(file, "/caps/sky.jpg");
  EXPECT_EQ(size, 30.0);
  EXPECT_EQ(rotation, 90.0);
  // The size pointer may be null while the rotation is still filled in.
  EXPECT_TRUE(project.GetTripodCap(file, nullptr, &rotation));
  EXPECT_EQ(file, "/caps/logo.png");
  EXPECT_EQ(rotation, -45.0);

  project.ClearCeilingCap();
  EXPECT_FALSE(project.HasCeilingCap());
  EXPECT_TRUE(project.HasTripodCap());
}

// The converter-lens prefix is added only for fisheye subkinds 1 and 3. Two fisheyes and standard
// rows ignore it, and annular, cubic or unknown kinds get an empty prefix.
TEST(ProjectSettingsPrefix, FollowsKindSubkindAndConverterLens) {
  const struct {
    int kind, subkind;
    bool raynox;
    const char* prefix;
  } cases[] = {
      {ProjectKindOR, ORSubkindSigma, false, "SigmaOR"},
      {ProjectKindOR, ORSubkindStandard, true, "StandardOR"},
      {ProjectKindFE, 1, false, "OneFE"},
      {ProjectKindFE, 1, true, "RaynoxOneFE"},
      {ProjectKindFE, 2, false, "TwoFE"},
      {ProjectKindFE, 2, true, "TwoFE"},
      {ProjectKindFE, 3, false, "ThreeFE"},
      {ProjectKindFE, 3, true, "RaynoxThreeFE"},
      {ProjectKindOS, 0, false, ""},
      {ProjectKindCubic, 0, true, ""},
      {7, 1, false, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(StitchingProject::SettingsPrefix(c.kind, c.subkind, c.raynox), c.prefix)
        << c.kind << "/" << c.subkind << "/" << c.raynox;
}

// The lens is stored as whole hundredths: "1050" gives 10.5 and "-250" gives -2.5. Only an
// optional sign followed by digits parses, so "10.5", " 100", "+-5", an empty text or no value
// keep the 8.0 set beforehand.
TEST_F(Project, LoadSettingsTakesOnlyWhatParses) {
  const struct {
    const char* stored;  // null: no value at all
    double lens;
  } lenses[] = {
      {"1050", 10.5}, {"17000", 170.0}, {"-250", -2.5}, {"+300", 3.0}, {"abc", 8.0},
      {"", 8.0},      {nullptr, 8.0},   {"10.5", 8.0},  {" 100", 8.0}, {"+-5", 8.0},
  };
  for (const auto& c : lenses) {
    // A fresh settings folder for each case, so no value from an earlier case is read.
    rtest::TempFolder fresh;
    rtest::ScopedEnv env(ryn::settings::kFolderVariable, fresh.path());
    // The key is the prefix "RaynoxThreeFE" followed by "LastLensSelected".
    if (c.stored) WriteSettingString(kStitcherSettingsKey, "RaynoxThreeFELastLensSelected", c.stored);
    TestProject project(ProjectKindFE, 3, true);
    project.SetForceLens(false, 8.0);
    project.LoadSettings();
    EXPECT_EQ(project.GetLensValue(), c.lens) << (c.stored ? c.stored : "(none)");
  }

  const struct {
    const char* stored;
    bool before, after;
  } flags[] = {
      {"1", false, true}, {"0", true, false},    {"true", true, false},
      {"2", true, false}, {"", true, true},      {nullptr, false, false},
  };
  for (const auto& c : flags) {
    rtest::TempFolder fresh;
    rtest::ScopedEnv env(ryn::settings::kFolderVariable, fresh.path());
    for (const char* name : {"ForceLens", "FindRoll", "FindPitch", "ApplyFineTunning", "AutoColorCorrection"})
      if (c.stored) WriteSettingString(kStitcherSettingsKey, String("SigmaOR") + name, c.stored);
    TestProject project(ProjectKindOR, ORSubkindSigma);
    project.SetForceLens(c.before, 1.0);
    project.SetFindRoll(c.before);
    project.SetFindPitch(c.before);
    project.SetApplyFineTuning(c.before);
    project.SetAutoColorCorrection(c.before);
    project.LoadSettings();
    const String what = c.stored ? c.stored : "(none)";
    EXPECT_EQ(project.GetForceLens(), c.after) << what;
    EXPECT_EQ(project.GetFindRoll(), c.after) << what;
    EXPECT_EQ(project.GetFindPitch(), c.after) << what;
    EXPECT_EQ(project.GetApplyFineTuning(), c.after) << what;
    EXPECT_EQ(project.GetAutoColorCorrection(), c.after) << what;
    // Reading a missing value leaves it stored, empty.
    EXPECT_EQ(ReadSettingString(kStitcherSettingsKey, "SigmaORForceLens", "x"), c.stored ? c.stored : "");
  }
}

TEST_F(Project, SaveSettingsWritesHundredthsCutTowardZero) {
  const struct {
    double lens;
    const char* text;
  } cases[] = {
      {10.999, "1099"}, {50.0, "5000"}, {-0.555, "-55"}, {0.0, "0"},
      // Past 32 bits: kept whole instead of wrapping around.
      {3.0e7, "3000000000"}, {1.0e12, "100000000000000"},
  };
  for (const auto& c : cases) {
    TestProject project(ProjectKindFE, 1, true);
    project.SetForceLens(true, c.lens);
    project.SetFindRoll(false);
    project.SetFindPitch(true);
    project.SetApplyFineTuning(false);
    project.SetAutoColorCorrection(true);
    project.SaveSettings();
    EXPECT_EQ(ReadSettingString(kStitcherSettingsKey, "RaynoxOneFELastLensSelected", ""), c.text);

    TestProject reloaded(ProjectKindFE, 1, true);
    reloaded.LoadSettings();
    // Reloading divides the stored hundredths by 100, so 10.999 comes back as 10.99, not as the
    // value set.
    EXPECT_DOUBLE_EQ(reloaded.GetLensValue(), std::stod(c.text) / 100) << c.text;
  }
  // Every case saved the same flags, so checking them once after the loop is enough; flags are
  // written as "1" or "0".
  EXPECT_EQ(ReadSettingString(kStitcherSettingsKey, "RaynoxOneFEForceLens", ""), "1");
  EXPECT_EQ(ReadSettingString(kStitcherSettingsKey, "RaynoxOneFEFindRoll", ""), "0");
  EXPECT_EQ(ReadSettingString(kStitcherSettingsKey, "RaynoxOneFEFindPitch", ""), "1");
  EXPECT_EQ(ReadSettingString(kStitcherSettingsKey, "RaynoxOneFEApplyFineTunning", ""), "0");
  EXPECT_EQ(ReadSettingString(kStitcherSettingsKey, "RaynoxOneFEAutoColorCorrection", ""), "1");
}

// Storing a result drops both caps. Each store writes the next numbered file, 0 and then 1, into
// the project's working folder.
TEST_F(Project, StoredResultsAreNumberedAndTheLastOneLoads) {
  TestProject project(ProjectKindFE, 2);
  project.SetCeilingCap("/sky.jpg", 30, 0);
  project.SetTripodCap("/logo.jpg", 20, 0);
  project.StoreResult(first.data(), 2, 1, 360, 180, 0);
  EXPECT_FALSE(project.HasCeilingCap());
  EXPECT_FALSE(project.HasTripodCap());
  project.StoreResult(second.data(), 1, 3, 350.5, 120.25, -3.5);

  // The first project's working folder is CommonFolder() with "0" appended.
  const std::string folder = FileManager::CommonFolder() + "0";
  EXPECT_TRUE(fs::exists(folder + "/0"));  // the earlier file stays with the folder
  EXPECT_TRUE(fs::exists(folder + "/1"));

  unsigned char* buffer = nullptr;
  int w = 0, h = 0;
  double hfov = 0, vfov = 0, pitch = 0;
  // LoadResult returns the newest stored result in a new[] buffer that the caller must free with
  // delete[].
  ASSERT_TRUE(project.LoadResult(buffer, w, h, hfov, vfov, pitch));
  EXPECT_EQ(std::vector<unsigned char>(buffer, buffer + 9), second);
  EXPECT_EQ(w, 1);
  EXPECT_EQ(h, 3);
  EXPECT_EQ(hfov, 350.5);
  EXPECT_EQ(vfov, 120.25);
  EXPECT_EQ(pitch, -3.5);
  delete[] buffer;
  EXPECT_TRUE(fs::exists(folder + "/1"));  // loading keeps the file

  project.SetTripodCap("/logo.jpg", 20, 0);
  // ClearResult deletes the last result file and clears both caps, so LoadResult then fails.
  project.ClearResult();
  EXPECT_FALSE(fs::exists(folder + "/1"));
  EXPECT_FALSE(project.HasTripodCap());
  EXPECT_FALSE(project.LoadResult(buffer, w, h, hfov, vfov, pitch));
}

TEST_F(Project, ClearResultWithoutResultStillClearsTheCaps) {
  TestProject project(ProjectKindCubic);
  project.SetCeilingCap("/sky.jpg", 30, 0);
  project.SetTripodCap("/logo.jpg", 20, 0);
  project.ClearResult();
  EXPECT_FALSE(project.HasCeilingCap());
  EXPECT_FALSE(project.HasTripodCap());
}

// ForgetResult, called by setters whose values later steps depend on, drops the stored result, the
// crop and the caps together.
TEST_F(Project, InvalidationForgetsResultCapsAndCrop) {
  TestProject project(ProjectKindOR, ORSubkindStandard);
  project.StoreResult(first.data(), 2, 1, 90, 60, 0);
  project.SetCrop(0.1, 0.9, 0.1, 0.9);
  project.SetCeilingCap("/sky.jpg", 30, 0);
  project.ChangeSomethingResultsDependOn();
  unsigned char* buffer = nullptr;
  int w, h;
  double a, v, p;
  EXPECT_FALSE(project.LoadResult(buffer, w, h, a, v, p));
  EXPECT_FALSE(project.HasCrop());
  EXPECT_FALSE(project.HasCeilingCap());
}

TEST_F(Project, ParkedBuffersComeBackFromTheirPathsAndGo) {
  TestProject project(ProjectKindFE, 2);
  // An empty path makes a new file name in the working folder for each call, so two results never
  // share a file.
  const String panorama = project.WriteResultFile(first.data(), 2, 1, 1, 2, 3, "");
  const String mask = project.WriteResultFile(second.data(), 3, 1, 4, 5, 6, "");
  EXPECT_NE(panorama, mask);
  // A path that is given is used as it stands.
  const String chosen = project.WriteResultFile(first.data(), 1, 2, 7, 8, 9, temp / "chosen");
  EXPECT_EQ(chosen, temp / "chosen");

  for (const String& path : {panorama, mask, chosen}) {
    unsigned char* buffer = nullptr;
    int w = 0, h = 0;
    double a1, a2, a3;
    // Passing true deletes the file once it is read back.
    ASSERT_TRUE(project.ReadResultFile(path, buffer, w, h, a1, a2, a3, true)) << path;
    delete[] buffer;
    EXPECT_FALSE(fs::exists(path));
  }
}

TEST_F(Project, NoWorkingFolderMeansNothingWrittenAndNoResult) {
  // The temporary folder is a regular file: no working folder can be made.
  std::ofstream(temp / "blocked") << "x";
  // TMPDIR now names a regular file, so no working folder can be made.
  rtest::ScopedEnv blocked("TMPDIR", temp / "blocked");
  TestProject project(ProjectKindFE, 2);
  // The state of "/0" is recorded first, so the test shows that a failed folder does not lead to
  // writing at the filesystem root.
  const bool rootFileBefore = fs::exists("/0");
  // Without a working folder nothing is written, and the returned path is empty.
  EXPECT_EQ(project.WriteResultFile(first.data(), 2, 1, 0, 0, 0, ""), "");
  project.StoreResult(first.data(), 2, 1, 360, 180, 0);
  EXPECT_EQ(fs::exists("/0"), rootFileBefore);
  EXPECT_EQ(fs::exists("/1"), false);
  unsigned char* buffer = nullptr;
  int w, h;
  double a, v, p;
  EXPECT_FALSE(project.LoadResult(buffer, w, h, a, v, p));

  // Once a folder can be made again, the project makes it.
  rtest::ScopedEnv fixed("TMPDIR", temp.path());
  // Making the folder is tried again on the next store, so restoring TMPDIR is enough.
  project.StoreResult(first.data(), 2, 1, 360, 180, 0);
  ASSERT_TRUE(project.LoadResult(buffer, w, h, a, v, p));
  delete[] buffer;
}

TEST_F(Project, DeletingAProjectRemovesItsWorkingFolder) {
  // Deleting a null project does nothing.
  DeleteStitchingProject(nullptr);
  bool destroyed = false;
  auto* project = new TestProject(ProjectKindFE, 3);
  project->destroyed = &destroyed;
  project->StoreResult(first.data(), 2, 1, 360, 180, 0);
  const std::string folder = FileManager::CommonFolder() + "0";
  ASSERT_TRUE(fs::exists(folder + "/0"));
  // The project is destroyed and its working folder is removed, with no ".del" folder left behind.
  DeleteStitchingProject(project);
  EXPECT_TRUE(destroyed);
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_FALSE(fs::exists(folder + ".del"));
}

}  // namespace
