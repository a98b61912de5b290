#include "files/OwnedFolders.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/folder_tree.h"
#include "support/other_process.h"
#include "support/temp_folder.h"

using namespace ryn::files;

namespace fs = std::filesystem;

namespace {

void Touch(const std::string& path) { std::ofstream(path) << "copy"; }

// A folder of `name` with a file and a subfolder in it, as a program fills its own.
std::string MakeAndFill(const std::string& base, const std::string& name) {
  const std::string folder = MakeOwnedFolder(base, name);
  if (folder.empty()) _exit(101);
  fs::create_directories(folder + "/sub");
  Touch(folder + "/copy.bmp");
  Touch(folder + "/sub/result");
  return folder;
}

class OwnedFolders : public ::testing::Test {
 protected:
  rtest::TempFolder base;
  const std::string user = base / ("Work-" + std::to_string(geteuid()));
};

TEST_F(OwnedFolders, ALockIsHeldWhileItsProcessRunsAndTheFolderGoesAtAStartOnceItIsKilled) {
  rtest::OtherProcess other([this] { MakeAndFill(base.path(), "Work"); });
  ASSERT_TRUE(other.Started());
  EXPECT_TRUE(rtest::LockHeld(user + "/0")) << "a running process holds it";
  RemoveAbandonedFolders(base.path(), "Work");
  EXPECT_TRUE(fs::exists(user + "/0/copy.bmp"));
  EXPECT_EQ(MakeOwnedFolder(base.path(), "Work"), user + "/1") << "its number is taken";
  RemoveOwnedFolder(user + "/1");
  // A kill leaves everything where it was, but nobody holds the lock then.
  EXPECT_TRUE(WIFSIGNALED(other.End(SIGKILL)));
  EXPECT_TRUE(fs::exists(user + "/0/copy.bmp"));
  EXPECT_FALSE(rtest::LockHeld(user + "/0"));
  RemoveAbandonedFolders(base.path(), "Work");
  EXPECT_FALSE(fs::exists(user)) << "its folder, its lock file and the emptied per-user folder";
}

// However the process ends, short of a kill, its folders, their lock files
// and their emptied per-user folders go, and it ends with the status it
// would have had.
TEST_F(OwnedFolders, AProcessThatEndsRemovesWhatItKept) {
  const struct {
    const char* how;
    int signal;
    char order;
  } ends[] = {{"SIGTERM", SIGTERM, 0}, {"SIGHUP", SIGHUP, 0}, {"SIGINT", SIGINT, 0},
              {"exit(1)", 0, 'x'},     {"exit(0)", 0, 'q'}};
  for (const auto& end : ends) {
    SCOPED_TRACE(end.how);
    rtest::OtherProcess other([&] {
      RemoveOwnFoldersWhenTheProcessEnds();
      MakeAndFill(base.path(), "Work");
      MakeAndFill(base.path(), "Work");
      MakeAndFill(base.path(), "Downloads");
    });
    ASSERT_TRUE(other.Started());
    ASSERT_TRUE(fs::exists(user + "/1/sub/result"));
    const int status = other.End(end.signal, end.order);
    if (end.signal) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == end.signal) << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == (end.order == 'x' ? 1 : 0)) << status;
    }
    EXPECT_TRUE(fs::is_empty(base.path())) << "the folders, their locks and the per-user folders";
  }
}

// A child forked by the owner ends by exit(): the owner's folder stays hers,
// and goes when she ends.
TEST_F(OwnedFolders, AForkedChildLeavesItsParentsFoldersAlone) {
  rtest::OtherProcess owner([this] {
    RemoveOwnFoldersWhenTheProcessEnds();
    const std::string folder = MakeAndFill(base.path(), "Work");
    const pid_t child = fork();
    if (child == 0) std::exit(0);
    int status = 0;
    if (waitpid(child, &status, 0) != child || !fs::exists(folder + "/copy.bmp") || !rtest::LockHeld(folder))
      _exit(102);
  });
  ASSERT_TRUE(owner.Started()) << "the child took the owner's folder with it";
  EXPECT_TRUE(WIFSIGNALED(owner.End(SIGTERM)));
  EXPECT_FALSE(fs::exists(user));
}

TEST_F(OwnedFolders, RemovalNeverFollowsALinkInside) {
  fs::create_directories(base / "outside/deep");
  Touch(base / "outside/deep/keep");
  const auto outside = rtest::FolderTree(base / "outside");
  const std::string folder = MakeOwnedFolder(base.path(), "Work");
  ASSERT_FALSE(folder.empty());
  fs::create_directories(folder + "/a/b/c");
  Touch(folder + "/a/b/c/file");
  fs::create_directory_symlink(base / "outside", folder + "/a/to-folder");
  fs::create_symlink(base / "outside/deep/keep", folder + "/to-file");
  // Many entries: the folder is read again while it is emptied.
  for (int i = 0; i < 300; ++i) Touch(folder + "/copy-with-a-long-name-" + std::to_string(i) + ".bmp");

  RemoveOwnedFolder(folder);
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_FALSE(fs::exists(folder + ".lock"));
  EXPECT_FALSE(fs::exists(folder + ".del"));
  EXPECT_EQ(rtest::FolderTree(base / "outside"), outside);
}

// A lock file's name taken by something else (a folder, a link planted where
// others could write) keeps its number from being used, and the link is not
// followed.
TEST_F(OwnedFolders, ALockFileOfAnotherKindKeepsItsNumber) {
  fs::create_directories(user + "/0.lock");
  fs::permissions(user, fs::perms::owner_all);
  fs::create_symlink(base / "elsewhere", user + "/1.lock");
  EXPECT_EQ(MakeOwnedFolder(base.path(), "Work"), user + "/2");
  EXPECT_FALSE(fs::exists(base / "elsewhere"));
  EXPECT_FALSE(fs::exists(user + "/0"));
  EXPECT_FALSE(fs::exists(user + "/1"));
  RemoveOwnedFolder(user + "/2");
}

// A folder that cannot be made says which folder refused it and why.
TEST_F(OwnedFolders, ARefusalNamesTheFolderThatRefused) {
  const std::string refusing = rtest::FolderRefusingNewFiles(base.path());
  if (refusing.empty()) GTEST_SKIP() << "no folder here refuses new files";
  FolderFault fault;
  EXPECT_EQ(MakeOwnedFolder(refusing, "Work", &fault), "");
  EXPECT_EQ(fault.folder, refusing);
  EXPECT_NE(fault.error, 0);
}

}  // namespace
