#include "files/OwnedFolders.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "support/other_process.h"
#include "support/temp_folder.h"

using namespace ryn::files;

namespace fs = std::filesystem;

namespace {

void Touch(const std::string& path) { std::ofstream(path) << "copy"; }

// A folder with a file and a subfolder in it, locked and kept for the end.
void MakeAndKeep(const std::string& folder, const std::string& parent) {
  fs::create_directories(folder + "/sub");
  Touch(folder + "/copy.bmp");
  Touch(folder + "/sub/result");
  const int lock = LockFolder(folder);
  if (lock < 0) _exit(101);
  KeepUntilTheEnd(folder, lock, parent);
}

class OwnedFolders : public ::testing::Test {
 protected:
  rtest::TempFolder base;
  const std::string parent = base / "per-user";
  const std::string folder = parent + "/0";
};

TEST_F(OwnedFolders, ALockIsHeldWhileItsProcessRunsAndFreeOnceItIsKilled) {
  rtest::OtherProcess other([this] { MakeAndKeep(folder, parent); });
  ASSERT_TRUE(other.Started());
  EXPECT_EQ(LockFolder(folder), -1) << "a running process holds it";
  EXPECT_TRUE(fs::exists(folder + ".lock"));
  // A kill leaves everything where it was, but nobody holds the lock then.
  EXPECT_TRUE(WIFSIGNALED(other.End(SIGKILL)));
  EXPECT_TRUE(fs::exists(folder + "/copy.bmp"));
  const int lock = LockFolder(folder);
  ASSERT_GE(lock, 0);
  EXPECT_TRUE(RemoveFolderTree(folder));
  UnlockFolder(folder, lock);
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_FALSE(fs::exists(folder + ".lock"));
}

// However the process ends, short of a kill, its folders, their lock files
// and their emptied parent go, and it ends with the status it would have had.
TEST_F(OwnedFolders, AProcessThatEndsRemovesWhatItKept) {
  const struct {
    const char* how;
    int signal;
    char order;
  } ends[] = {{"SIGTERM", SIGTERM, 0}, {"SIGHUP", SIGHUP, 0}, {"SIGINT", SIGINT, 0},
              {"exit(1)", 0, 'x'},     {"exit(0)", 0, 'q'}};
  for (const auto& end : ends) {
    SCOPED_TRACE(end.how);
    const std::string download = base / "kelvora-update-abc123";
    rtest::OtherProcess other([&] {
      RemoveOwnFoldersWhenTheProcessEnds();
      MakeAndKeep(folder, parent);
      MakeAndKeep(parent + "/1", parent);
      MakeAndKeep(download, "");
    });
    ASSERT_TRUE(other.Started());
    ASSERT_TRUE(fs::exists(folder + "/sub/result"));
    const int status = other.End(end.signal, end.order);
    if (end.signal) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == end.signal) << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == (end.order == 'x' ? 1 : 0)) << status;
    }
    EXPECT_FALSE(fs::exists(parent)) << "the working folders and their parent";
    EXPECT_FALSE(fs::exists(download));
    EXPECT_FALSE(fs::exists(download + ".lock"));
    EXPECT_TRUE(fs::exists(base.path())) << "a parent not named is never removed";
  }
}

TEST_F(OwnedFolders, AFolderLetGoOfOrStillInUseElsewhereStays) {
  // Let go of before the end: another owner's now (a marked folder, say).
  rtest::OtherProcess letGo([this] {
    RemoveOwnFoldersWhenTheProcessEnds();
    MakeAndKeep(folder, parent);
    close(ForgetAtTheEnd(folder));
  });
  ASSERT_TRUE(letGo.Started());
  EXPECT_TRUE(WIFSIGNALED(letGo.End(SIGTERM)));
  EXPECT_TRUE(fs::exists(folder + "/copy.bmp"));

  // A child forked by the owner ends by exit(): the owner's folder stays
  // hers, and goes when she ends.
  const std::string owned = base / "owned";
  rtest::OtherProcess owner([&owned] {
    RemoveOwnFoldersWhenTheProcessEnds();
    MakeAndKeep(owned, "");
    const pid_t child = fork();
    if (child == 0) std::exit(0);
    int status = 0;
    if (waitpid(child, &status, 0) != child || !std::filesystem::exists(owned + "/copy.bmp")) _exit(102);
  });
  ASSERT_TRUE(owner.Started()) << "the child took the owner's folder with it";
  EXPECT_TRUE(WIFSIGNALED(owner.End(SIGTERM)));
  EXPECT_FALSE(fs::exists(owned));
}

TEST_F(OwnedFolders, TreeRemovalNeverFollowsALink) {
  fs::create_directories(base / "outside/deep");
  Touch(base / "outside/deep/keep");
  fs::create_directories(folder + "/a/b/c");
  Touch(folder + "/a/b/c/file");
  fs::create_directory_symlink(base / "outside", folder + "/a/to-folder");
  fs::create_symlink(base / "outside/deep/keep", folder + "/to-file");
  // Many entries: the folder is read again while it is emptied.
  for (int i = 0; i < 300; ++i) Touch(folder + "/copy-with-a-long-name-" + std::to_string(i) + ".bmp");

  fs::create_directory_symlink(folder, base / "link");
  EXPECT_FALSE(RemoveFolderTree(base / "link"));
  EXPECT_TRUE(fs::exists(folder + "/a/b/c/file"));

  EXPECT_TRUE(RemoveFolderTree(folder));
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(fs::exists(base / "outside/deep/keep"));
  EXPECT_TRUE(RemoveFolderTree(base / "missing"));
}

TEST_F(OwnedFolders, ALockFileOfAnotherKindIsNotTaken) {
  fs::create_directories(folder + ".lock");
  EXPECT_EQ(LockFolder(folder), -1);
  fs::remove(folder + ".lock");
  fs::create_symlink(base / "elsewhere", folder + ".lock");
  EXPECT_EQ(LockFolder(folder), -1);
  EXPECT_FALSE(fs::exists(base / "elsewhere"));
}

}  // namespace
