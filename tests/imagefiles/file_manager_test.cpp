#include "imagefiles/FileManager.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include "files/OwnedFolders.h"
#include "settings/SettingsStore.h"
#include "support/folder_tree.h"
#include "support/name_swapper.h"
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

// What stands at the per-user folder's name and is not a private folder of
// this user (a link planted in a shared temporary folder, another user's
// folder, one others may write into, a file) is left alone with whatever it
// holds, as the system's temporary-file cleaners leave such things: the
// working folders go into one fresh private folder beside it, which goes
// once they are gone. One of ours that others may only read is closed again.
TEST_F(WorkingFolders, APerUserFolderThatIsNotPrivateIsLeftAloneForAFreshOne) {
  using Plant = std::function<bool(const std::string& name, const std::string& outside)>;
  const auto folderWithMode = [](mode_t mode) -> Plant {
    return [mode](const std::string& name, const std::string&) {
      fs::create_directories(name + "/3");
      Touch(name + "/3/file");
      Touch(name + "/3.lock");  // what a clean-up would take for abandoned
      return chmod(name.c_str(), mode) == 0;
    };
  };
  const struct {
    const char* what;
    Plant plant;
    bool taken;
  } cases[] = {
      {"a link to a folder of numbered folders",
       [](const std::string& name, const std::string& outside) {
         fs::create_directory_symlink(outside, name);
         return true;
       },
       false},
      {"another user's folder",
       [&](const std::string& name, const std::string& outside) {
         // Only root can hand a folder to another user.
         return geteuid() == 0 && folderWithMode(0700)(name, outside) && chown(name.c_str(), 65534, 65534) == 0;
       },
       false},
      {"a folder of ours others may write into", folderWithMode(0777), false},
      {"a folder of ours the group may write into", folderWithMode(0770), false},
      {"a file",
       [](const std::string& name, const std::string&) {
         Touch(name);
         return true;
       },
       false},
      {"a folder of ours others may read", folderWithMode(0755), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    rtest::TempFolder place;
    FileManager::SetBaseFolder(place.path());
    const std::string name = place / ("RynStitcher-" + std::to_string(geteuid()));
    const std::string outside = place / "outside";
    fs::create_directories(outside + "/3");
    Touch(outside + "/3/file");
    Touch(outside + "/3.lock");
    if (!c.plant(name, outside)) {
      std::printf("skipped for want of root: %s\n", c.what);
      continue;
    }
    const auto before = rtest::FolderTree(place.path());
    struct stat planted {};
    ASSERT_EQ(lstat(name.c_str(), &planted), 0);

    const std::string first = manager.CreateTempFolder();
    const std::string second = manager.CreateTempFolder();
    const std::string folder = fs::path(first).parent_path();
    if (c.taken) {
      EXPECT_EQ(first, name + "/0");
      EXPECT_EQ(ModeOf(name), 0700u);
      manager.DeleteTempFolder(first);
      manager.DeleteTempFolder(second);
      continue;
    }
    const std::string fresh = fs::path(folder).filename();
    EXPECT_EQ(fs::path(folder).parent_path(), fs::path(place.path()));
    EXPECT_EQ(fresh.rfind("RynStitcher-" + std::to_string(geteuid()) + "-", 0), 0u) << fresh;
    EXPECT_EQ(ModeOf(folder), 0700u);
    EXPECT_EQ(first, folder + "/0");
    EXPECT_EQ(second, folder + "/1") << "one fresh folder for the process";

    FileManager::RemoveAbandonedFolders();
    EXPECT_TRUE(fs::exists(first) && fs::exists(second)) << "in use";
    manager.DeleteTempFolder(first);
    manager.DeleteTempFolder(second);
    FileManager::RemoveAbandonedFolders();
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(rtest::FolderTree(place.path()), before);
    struct stat after {};
    ASSERT_EQ(lstat(name.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, planted.st_mode);
    EXPECT_EQ(after.st_uid, planted.st_uid);
  }
}

// A link put in the per-user folder's place while a program runs (by another
// user who may write the temporary folder) leads none of its removals
// outside: they go through the per-user folder it opened, wherever that lies
// now. A start's clean-up, and a program making its folder, leave the link
// alone.
TEST_F(WorkingFolders, APlantedLinkLeadsNoRemovalOutsideThePerUserFolder) {
  enum class Way { EndBySignal, EndByExit, Delete, CleanUp, Create };
  const struct {
    const char* what;
    Way way;
  } ways[] = {{"the end by SIGTERM", Way::EndBySignal},
              {"the end by exit", Way::EndByExit},
              {"deleting its folder", Way::Delete},
              {"a start's clean-up", Way::CleanUp},
              {"making a folder", Way::Create}};
  for (const auto& w : ways) {
    SCOPED_TRACE(w.what);
    rtest::TempFolder place;
    FileManager::SetBaseFolder(place.path());
    const std::string name = place / ("RynStitcher-" + std::to_string(geteuid()));
    const std::string outside = place / "outside";
    const std::string moved = place / "moved";
    // Numbered folders a removal led there would take: marked, and abandoned.
    fs::create_directories(outside + "/0");
    Touch(outside + "/0/file");
    Touch(outside + "/0.del");
    fs::create_directories(outside + "/1");
    Touch(outside + "/1/file");
    Touch(outside + "/1.lock");
    const auto before = rtest::FolderTree(outside);
    const auto plant = [&] {
      if (fs::exists(name)) fs::rename(name, moved);
      fs::create_directory_symlink(outside, name);
    };
    switch (w.way) {
      case Way::EndBySignal:
      case Way::EndByExit: {
        rtest::OtherProcess program([] {
          ryn::files::RemoveOwnFoldersWhenTheProcessEnds();
          FileManager loading;
          std::ofstream(loading.CreateTempFolder() + "/0.bmp") << "copy";
        });
        ASSERT_TRUE(program.Started());
        plant();
        program.End(w.way == Way::EndBySignal ? SIGTERM : 0, 'x');
        EXPECT_FALSE(fs::exists(moved + "/0")) << "its own folder, where it lies now";
        break;
      }
      case Way::Delete: {
        const std::string folder = manager.CreateTempFolder();
        Touch(folder + "/0.bmp");
        plant();
        manager.DeleteTempFolder(folder);
        EXPECT_FALSE(fs::exists(moved + "/0"));
        break;
      }
      case Way::CleanUp:
        plant();
        FileManager::RemoveAbandonedFolders();
        break;
      case Way::Create: {
        plant();
        const std::string folder = manager.CreateTempFolder();
        EXPECT_FALSE(folder.empty());
        EXPECT_NE(fs::path(folder).parent_path(), fs::path(name));
        manager.DeleteTempFolder(folder);
        break;
      }
    }
    EXPECT_EQ(rtest::FolderTree(outside), before);
    EXPECT_TRUE(fs::is_symlink(name)) << "the link itself is left alone";
  }
}

// Another user exchanges the per-user folder with a link to a folder of
// numbered folders, over and over, while programs clean up at their start and
// others remove their folders as they end: nothing outside is deleted or
// created. (As root the other user is 65534; otherwise the test's own user
// swaps.)
TEST_F(WorkingFolders, ASwapRacingTheRemovalsLeadsNothingOutside) {
  // A scratch folder the other user may write into, without the sticky bit.
  fs::permissions(base.path(), fs::perms::all);
  const std::string outside = base / "outside";
  for (int n = 0; n < 12; ++n) {
    fs::create_directories(outside + "/" + std::to_string(n));
    Touch(outside + "/" + std::to_string(n) + "/file");
  }
  Touch(outside + "/3.lock");
  Touch(outside + "/5.del");
  fs::create_directory_symlink(outside, base / "swap");
  const auto before = rtest::FolderTree(outside);
  // Never left empty, so that it stays to be swapped.
  Leave({});
  Touch(common + "/keep");

  std::vector<std::unique_ptr<rtest::OtherProcess>> programs;
  for (int i = 0; i < 12; ++i)
    programs.push_back(std::make_unique<rtest::OtherProcess>([] {
      ryn::files::RemoveOwnFoldersWhenTheProcessEnds();
      FileManager loading;
      std::ofstream(loading.CreateTempFolder() + "/0.bmp") << "copy";
    }));
  for (const auto& program : programs) ASSERT_TRUE(program->Started());
  ASSERT_TRUE(fs::exists(common + "/11/0.bmp"));

  rtest::NameSwapper swapper(base.path(), fs::path(common).filename(), "swap");
  ASSERT_TRUE(swapper.Swapping());
  for (int start = 0; start < 300; ++start) FileManager::RemoveAbandonedFolders();
  for (const auto& program : programs) EXPECT_TRUE(WIFSIGNALED(program->End(SIGTERM)));
  swapper.Stop();
  EXPECT_EQ(rtest::FolderTree(outside), before);
}

// A working folder is made only together with its lock. Where the lock cannot
// be had there is no folder: the process has no descriptor left at any step
// of the making (each in turn), or the lock file's name is longer than a path
// may be while the folder's is not.
TEST_F(WorkingFolders, NoFolderIsMadeWithoutItsLock) {
  const std::string tail = "/RynStitcher-" + std::to_string(geteuid()) + "/0";
  std::string deep = base.path();
  for (size_t left = PATH_MAX - 1 - tail.size() - deep.size(); left > 0;) {
    size_t part = std::min<size_t>(200, left - 1);
    if (left - 1 - part == 1) --part;
    deep += "/" + std::string(part, 'd');
    left -= part + 1;
  }
  ASSERT_EQ(deep.size() + tail.size(), size_t{PATH_MAX - 1});
  fs::create_directories(deep);
  FileManager::SetBaseFolder(deep);
  const std::string folder = manager.CreateTempFolder();
  const int user = open((deep + tail.substr(0, tail.size() - 2)).c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(user, 0);
  if (folder.empty()) {
    struct stat st {};
    EXPECT_NE(fstatat(user, "0", &st, AT_SYMLINK_NOFOLLOW), 0) << "no folder";
  } else {
    EXPECT_EQ(folder, deep + tail);
    const int lock = openat(user, "0.lock", O_RDONLY);
    EXPECT_GE(lock, 0) << "the folder's lock file";
    if (lock >= 0) {
      EXPECT_NE(flock(lock, LOCK_EX | LOCK_NB), 0) << "held";
      close(lock);
    }
    manager.DeleteTempFolder(folder);
  }
  close(user);

  FileManager::SetBaseFolder(base.path());
  EXPECT_TRUE(rtest::RunInChildren(1, [this](int) {
    FileManager manager;
    bool refused = false;
    bool made = false;
    // Descriptors other tests left open may lie above the lowest free one.
    for (int spare = 0; spare < 256 && !made; ++spare) {
      const int lowest = open("/dev/null", O_RDONLY);
      close(lowest);
      struct rlimit normal {};
      getrlimit(RLIMIT_NOFILE, &normal);
      struct rlimit tight = normal;
      tight.rlim_cur = static_cast<rlim_t>(lowest + spare);
      setrlimit(RLIMIT_NOFILE, &tight);
      const std::string folder = manager.CreateTempFolder();
      setrlimit(RLIMIT_NOFILE, &normal);
      if (folder.empty()) {
        refused = true;
        if (manager.RefusalError() != EMFILE || manager.RefusingFolder().empty()) return false;
        // Nothing was made before, so nothing may be there now.
        std::error_code error;
        if (fs::exists(common, error) && !fs::is_empty(common, error)) {
          std::printf("left with %d spare descriptors: %s\n", spare, fs::directory_iterator(common)->path().c_str());
          return false;
        }
      } else {
        made = true;
        if (!rtest::LockHeld(folder)) return false;
        manager.DeleteTempFolder(folder);
        if (fs::exists(folder)) return false;
      }
    }
    return refused && made;
  }));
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
// was killed or crashed, a marked folder, a lock file alone. Two programs
// that run at once keep each other's folders.
TEST_F(WorkingFolders, FoldersOfProcessesThatNoLongerRunAreRemovedAtStart) {
  Leave({"5"}, {"5.del", "3.lock"});
  const auto makeFolder = [] {
    FileManager other;
    const std::string folder = other.CreateTempFolder();
    std::ofstream(folder + "/0.bmp") << "copy";
  };
  rtest::OtherProcess running(makeFolder);
  rtest::OtherProcess killed(makeFolder);
  ASSERT_TRUE(running.Started() && killed.Started());
  ASSERT_TRUE(fs::exists(common + "/0/0.bmp") && fs::exists(common + "/1/0.bmp"));
  EXPECT_TRUE(WIFSIGNALED(killed.End(SIGKILL)));

  FileManager::RemoveAbandonedFolders();
  for (const char* gone : {"1", "1.lock", "3.lock", "5", "5.del"})
    EXPECT_FALSE(fs::exists(common + "/" + gone)) << gone;
  EXPECT_TRUE(fs::exists(common + "/0/0.bmp")) << "the running program's copy";
  EXPECT_TRUE(fs::exists(common + "/0.lock"));
  // This program's own folders take numbers beside it.
  EXPECT_EQ(manager.CreateTempFolder(), common + "/1");
  EXPECT_EQ(manager.CreateTempFolder(), common + "/2");
  FileManager::RemoveAbandonedFolders();
  EXPECT_TRUE(fs::exists(common + "/1") && fs::exists(common + "/2"));

  manager.DeleteTempFolder(common + "/1");
  manager.DeleteTempFolder(common + "/2");
  EXPECT_TRUE(WIFSIGNALED(running.End(SIGKILL)));
  FileManager::RemoveAbandonedFolders();
  EXPECT_FALSE(fs::exists(common)) << "left empty, the per-user folder goes";
}

// A folder without a lock file may be one that a program of an older build,
// which takes no locks, still uses (an upgrade during a session, two installs
// side by side): a start leaves it, unless it was last changed before the
// machine started, when no program that runs now can have made it.
TEST_F(WorkingFolders, AFolderWithoutALockStaysUnlessOlderThanTheMachinesStart) {
  Leave({"4", "6"}, {"6.lock"});
  rtest::OtherProcess olderBuild([this] {
    fs::create_directory(common + "/0");
    std::ofstream(common + "/0/0.bmp") << "copy";
  });
  ASSERT_TRUE(olderBuild.Started());

  FileManager::RemoveAbandonedFolders();
  EXPECT_TRUE(fs::exists(common + "/0/0.bmp")) << "the older build's copy, in use";
  EXPECT_TRUE(fs::exists(common + "/4/sub/file"));
  EXPECT_FALSE(fs::exists(common + "/6")) << "its lock file held by no one";
  EXPECT_FALSE(fs::exists(common + "/6.lock"));

  EXPECT_TRUE(WIFSIGNALED(olderBuild.End(SIGKILL)));
  // As after a restart: the machine started after they were last changed.
  const std::int64_t restart = time(nullptr) + 60;
  ryn::files::SetBootTimeReading([restart] { return restart; });
  FileManager::RemoveAbandonedFolders();
  ryn::files::SetBootTimeReading({});
  EXPECT_FALSE(fs::exists(common)) << "nothing left, the per-user folder went too";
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
