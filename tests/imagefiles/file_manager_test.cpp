#include "imagefiles/FileManager.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "files/OwnedFolders.h"
#include "settings/SettingsStore.h"
#include "support/other_process.h"
#include "support/temp_folder.h"

using namespace ryn::imagefiles;

namespace fs = std::filesystem;

namespace {

void Touch(const std::string& path) { std::ofstream(path) << "data"; }

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class WorkingFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    FileManager::SetBaseFolder(base.path());
    FileManager::SetFolderName("RynStitcher");
    common = base / ("RynStitcher-" + std::to_string(geteuid()));
  }
  void TearDown() override {
    FileManager::SetBaseFolder("");
    FileManager::SetFolderName("");
  }
  // Makes the per-user folder with numbered folders in it, as an earlier run would have left it.
  void Leave(std::initializer_list<const char*> folders, std::initializer_list<const char*> markers = {}) {
    fs::create_directories(common);
    fs::permissions(common, fs::perms::owner_all);
    for (const char* f : folders) {
      fs::create_directories(common + "/" + f + "/sub");
      Touch(common + "/" + f + "/file");
      Touch(common + "/" + f + "/sub/file");
    }
    for (const char* m : markers) Touch(common + "/" + m);
  }

  rtest::TempFolder base;
  std::string common;
  FileManager manager;
};

TEST_F(WorkingFolders, NewFolderTakesTheFirstFreeNumber) {
  Leave({"0", "1"});
  EXPECT_EQ(manager.CreateTempFolder(), common + "/2");
  EXPECT_TRUE(fs::is_directory(common + "/2"));
  EXPECT_EQ(manager.CreateTempFolder(), common + "/3");
  // An entry that is not a folder still occupies its number.
  Touch(common + "/4");
  EXPECT_EQ(manager.CreateTempFolder(), common + "/5");
}

TEST_F(WorkingFolders, MarkedFolderIsCleanedUpButNotReused) {
  Leave({"0"}, {"0.del"});
  EXPECT_EQ(manager.CreateTempFolder(), common + "/1");
  EXPECT_FALSE(fs::exists(common + "/0"));
  EXPECT_FALSE(fs::exists(common + "/0.del"));
  // The freed number is taken by the next call.
  EXPECT_EQ(manager.CreateTempFolder(), common + "/0");
}

TEST_F(WorkingFolders, LeftoverMarkerOfTheNewNumberGoes) {
  Leave({"0"}, {"1.del"});
  EXPECT_EQ(manager.CreateTempFolder(), common + "/1");
  EXPECT_FALSE(fs::exists(common + "/1.del"));
  EXPECT_TRUE(fs::exists(common + "/0/file"));
}

TEST_F(WorkingFolders, DeleteTouchesOnlyNumberedRealFolders) {
  Leave({"4", "abc", "7"});
  fs::create_directories(base / "outside");
  Touch(base / "outside/keep");
  fs::create_directory_symlink(base / "outside", common + "/5");

  manager.DeleteTempFolder(common + "/abc");
  manager.DeleteTempFolder(common + "/5");
  manager.DeleteTempFolder(common + "/9");
  manager.DeleteTempFolder("");
  EXPECT_TRUE(fs::exists(common + "/abc/file"));
  EXPECT_TRUE(fs::is_symlink(common + "/5"));
  EXPECT_TRUE(fs::exists(base / "outside/keep"));

  manager.DeleteTempFolder(common + "/4/");  // a trailing separator is fine
  EXPECT_FALSE(fs::exists(common + "/4"));
  EXPECT_FALSE(fs::exists(common + "/4.del"));
  EXPECT_TRUE(fs::exists(common + "/7/sub/file"));
}

TEST_F(WorkingFolders, LinksInsideAreRemovedWithoutFollowingThem) {
  const std::string folder = manager.CreateTempFolder();
  ASSERT_FALSE(folder.empty());
  fs::create_directories(base / "outside/deep");
  Touch(base / "outside/deep/keep");
  Touch(base / "outside/file");
  fs::create_directory_symlink(base / "outside", folder + "/to-folder");
  fs::create_symlink(base / "outside/file", folder + "/to-file");
  fs::create_directory(folder + "/sub");
  fs::create_directory_symlink(base / "outside/deep", folder + "/sub/nested-link");

  manager.DeleteTempFolder(folder);
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_FALSE(fs::exists(folder + ".del"));
  EXPECT_TRUE(fs::exists(base / "outside/deep/keep"));
  EXPECT_TRUE(fs::exists(base / "outside/file"));
}

TEST_F(WorkingFolders, DeleteFolderTreeEmptiesButKeepsTheFolder) {
  Leave({"3"});
  EXPECT_EQ(manager.DeleteFolderTree(common + "/3"), 1);
  EXPECT_TRUE(fs::is_directory(common + "/3"));
  EXPECT_TRUE(fs::is_empty(common + "/3"));
  EXPECT_EQ(manager.DeleteFolderTree(common + "/missing"), 1);
  // A link given as the folder itself is refused, its target untouched.
  fs::create_directory_symlink(common + "/3", base / "link");
  Touch(common + "/3/kept");
  EXPECT_EQ(manager.DeleteFolderTree(base / "link"), -1);
  EXPECT_EQ(manager.DeleteFolderTree(base / "link/"), -1);
  EXPECT_TRUE(fs::exists(common + "/3/kept"));
  EXPECT_EQ(manager.DeleteFolderTree("/"), -1);
}

TEST_F(WorkingFolders, UndeletableFolderIsMarkedAndCleanedUpLater) {
  // Only permissions make a file undeletable here, and they bind no root user:
  // the scenario runs in a child that has given root's rights up.
  fs::permissions(base.path(), fs::perms::all);
  EXPECT_TRUE(rtest::RunWithoutRootRights([] {
    FileManager manager;
    const std::string folder = manager.CreateTempFolder();
    if (folder.empty()) return false;
    const std::string common = FileManager::CommonFolder();
    std::ofstream(folder + "/open-file") << "x";
    chmod(folder.c_str(), 0500);  // its file cannot go now
    manager.DeleteTempFolder(folder + "/");
    const bool marked = fs::exists(folder + "/open-file") && fs::exists(folder + ".del");
    // Still stuck: skipped, and the next number is used.
    const bool skipped = manager.CreateTempFolder() == common + "1";
    chmod(folder.c_str(), 0700);
    const bool cleaned = manager.CreateTempFolder() == common + "2" && !fs::exists(folder) &&
                         !fs::exists(folder + ".del");
    return folder == common + "0" && marked && skipped && cleaned;
  }));
}

TEST_F(WorkingFolders, PerUserFolderIsPrivate) {
  const std::string folder = manager.CreateTempFolder();
  EXPECT_EQ(folder, common + "/0");
  EXPECT_EQ(ModeOf(common), 0700u);

  // One left open by hand is closed again.
  chmod(common.c_str(), 0777);
  EXPECT_EQ(manager.CreateTempFolder(), common + "/1");
  EXPECT_EQ(ModeOf(common), 0700u);
}

TEST_F(WorkingFolders, PlantedPerUserFolderIsRefused) {
  // A link in the shared temporary folder could send our files anywhere.
  fs::create_directories(base / "elsewhere");
  fs::create_directory_symlink(base / "elsewhere", common);
  EXPECT_EQ(manager.CreateTempFolder(), "");
  EXPECT_TRUE(fs::is_empty(base / "elsewhere"));
}

TEST_F(WorkingFolders, ForeignPerUserFolderIsRefused) {
  // A folder of another user (made as root and handed over, or made by this
  // user and looked at by an unprivileged child) must not be used.
  fs::create_directories(common);
  if (geteuid() == 0) {
    ASSERT_EQ(chown(common.c_str(), 65534, 65534), 0);
    EXPECT_EQ(manager.CreateTempFolder(), "");
    EXPECT_TRUE(fs::is_empty(common));
  } else {
    GTEST_SKIP() << "needs root to hand a folder to another user";
  }
}

TEST_F(WorkingFolders, FolderNameAndBaseFallBackToDefaults) {
  FileManager::SetFolderName("");
  EXPECT_EQ(manager.CreateTempFolder(), common + "/0");

  rtest::ScopedEnv tmp("TMPDIR", base / "system-temp");
  FileManager::SetBaseFolder("");
  EXPECT_EQ(SystemTempPath(), base / "system-temp/");
  EXPECT_EQ(manager.CreateTempFolder(),
            base / ("system-temp/RynStitcher-" + std::to_string(geteuid()) + "/0"));
}

// A later start removes what processes that no longer run left: a run that
// was killed or crashed, one of an older build without locks, a lock file
// alone. Two programs that run at once keep each other's folders.
TEST_F(WorkingFolders, FoldersOfProcessesThatNoLongerRunAreRemovedAtStart) {
  Leave({"0", "5"}, {"5.del", "3.lock"});
  const auto makeFolder = [] {
    FileManager other;
    const std::string folder = other.CreateTempFolder();
    std::ofstream(folder + "/0.bmp") << "copy";
  };
  rtest::OtherProcess running(makeFolder);
  rtest::OtherProcess killed(makeFolder);
  ASSERT_TRUE(running.Started() && killed.Started());
  ASSERT_TRUE(fs::exists(common + "/1/0.bmp") && fs::exists(common + "/2/0.bmp"));
  EXPECT_TRUE(WIFSIGNALED(killed.End(SIGKILL)));

  FileManager::RemoveAbandonedFolders();
  for (const char* gone : {"0", "2", "2.lock", "3.lock", "5", "5.del"})
    EXPECT_FALSE(fs::exists(common + "/" + gone)) << gone;
  EXPECT_TRUE(fs::exists(common + "/1/0.bmp")) << "the running program's copy";
  EXPECT_TRUE(fs::exists(common + "/1.lock"));
  // This program's own folders take numbers beside it.
  EXPECT_EQ(manager.CreateTempFolder(), common + "/0");
  EXPECT_EQ(manager.CreateTempFolder(), common + "/2");
  FileManager::RemoveAbandonedFolders();
  EXPECT_TRUE(fs::exists(common + "/0") && fs::exists(common + "/2"));

  manager.DeleteTempFolder(common + "/0");
  manager.DeleteTempFolder(common + "/2");
  EXPECT_TRUE(WIFSIGNALED(running.End(SIGKILL)));
  FileManager::RemoveAbandonedFolders();
  EXPECT_FALSE(fs::exists(common)) << "left empty, the per-user folder goes";
}

// A program that ends by SIGTERM (a logout), by exit(1) (a lost display) or
// by leaving main takes its copies with it, and leaves no per-user folder.
TEST_F(WorkingFolders, AProgramThatEndsLeavesNothingBehind) {
  const struct {
    const char* how;
    int signal;
    char order;
    bool deletesItsFolders;
  } ends[] = {{"SIGTERM", SIGTERM, 0, false}, {"exit(1)", 0, 'x', false}, {"clean exit", 0, 'q', true}};
  for (const auto& end : ends) {
    SCOPED_TRACE(end.how);
    rtest::OtherProcess program([&end] {
      ryn::files::RemoveOwnFoldersWhenTheProcessEnds();
      FileManager loading, project;
      const std::string copies = loading.CreateTempFolder();
      const std::string results = project.CreateTempFolder();
      std::ofstream(copies + "/0.bmp") << "copy";
      std::ofstream(results + "/0") << "result";
      if (end.deletesItsFolders) {
        loading.DeleteTempFolder(copies);
        project.DeleteTempFolder(results);
      }
    });
    ASSERT_TRUE(program.Started());
    EXPECT_TRUE(fs::exists(common));
    program.End(end.signal, end.order);
    EXPECT_FALSE(fs::exists(common));
  }
}

class FileManagerSettings : public ::testing::Test {
 protected:
  rtest::TempFolder folder;
  rtest::ScopedEnv env{ryn::settings::kFolderVariable, folder.path()};
  FileManager manager;
};

TEST_F(FileManagerSettings, EmptyOrMissingValuesTakeAndStoreTheDefault) {
  const std::string key = "SOFTWARE\\Kelvora\\Kelvora Stitcher 3.0\\Tips";
  EXPECT_EQ(manager.ReadRegistryString(key, "ShowTips", "TRUE"), "TRUE");
  manager.WriteRegistryString(key, "ShowTips", "");
  EXPECT_EQ(manager.ReadRegistryString(key, "ShowTips", "FALSE"), "FALSE");
  EXPECT_EQ(manager.ReadRegistryString(key, "ShowTips", "TRUE"), "FALSE");
  std::string stored;
  ASSERT_EQ(ryn::settings::ReadValue(key, "ShowTips", &stored), ryn::settings::ReadStatus::Found);
  EXPECT_EQ(stored, "FALSE");
}

TEST_F(FileManagerSettings, ValueThatCannotBeStoredThrows) {
  const std::string key = "SOFTWARE\\Test";
  // The key opens, but its values file cannot be replaced.
  fs::create_directories(ryn::settings::KeyFolder(key) + "/values.conf");
  EXPECT_THROW(manager.WriteRegistryString(key, "v", "1"), Exception);
  EXPECT_THROW(manager.ReadRegistryString(key, "v", "1"), Exception);
}

}  // namespace
