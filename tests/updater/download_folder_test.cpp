#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "files/OwnedFolders.h"
#include "other_process.h"
#include "temp_folder.h"
#include "updater/DownloadFolder.h"

using namespace ryn::updater;

namespace fs = std::filesystem;

namespace {

class DownloadFolderTest : public ::testing::Test {
 protected:
  rtest::TempFolder temp;
  rtest::ScopedEnv env{"TMPDIR", temp.path()};

  // The entries of the temporary folder, by name.
  std::set<std::string> Entries() {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(temp.path())) names.insert(e.path().filename());
    return names;
  }
};

TEST_F(DownloadFolderTest, APrivateFolderBesideItsLockAndGoneWithIt) {
  const DownloadFolders folders = PrivateDownloadFolders();
  const std::string folder = folders.create();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(fs::path(folder).parent_path(), fs::path(temp.path()));
  EXPECT_EQ(fs::path(folder).filename().string().rfind("kelvora-update-", 0), 0u) << folder;
  struct stat st {};
  ASSERT_EQ(lstat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(ryn::files::LockFolder(folder), -1) << "held while the folder is in use";
  std::ofstream(folder + "/update-st.upd") << "Update 3";
  folders.remove(folder);
  EXPECT_TRUE(Entries().empty());
}

// What a start removes: the folders and lock files that processes that no
// longer run left; a running program's folder and names of other kinds stay.
TEST_F(DownloadFolderTest, FoldersOfProcessesThatNoLongerRunAreRemovedAtStart) {
  const auto make = [] { PrivateDownloadFolders().create(); };
  // Each folder is made in a child; the test finds it by what is new.
  const std::set<std::string> before = Entries();
  rtest::OtherProcess running(make);
  ASSERT_TRUE(running.Started());
  const std::set<std::string> afterRunning = Entries();
  rtest::OtherProcess killed(make);
  ASSERT_TRUE(killed.Started());
  EXPECT_TRUE(WIFSIGNALED(killed.End(SIGKILL)));
  std::string runningName, killedName;
  for (const std::string& name : afterRunning)
    if (!before.count(name) && name.find(".lock") == std::string::npos) runningName = name;
  for (const std::string& name : Entries())
    if (!afterRunning.count(name) && name.find(".lock") == std::string::npos) killedName = name;
  ASSERT_FALSE(runningName.empty());
  ASSERT_FALSE(killedName.empty());

  // An older build's folder without a lock, a lock file alone, and names
  // that are not download folders.
  fs::create_directory(temp / "kelvora-update-Ab3xY9");
  std::ofstream(temp / "kelvora-update-Ab3xY9/update-up.upd") << "Update 1";
  std::ofstream(temp / "kelvora-update-Qq7Pp1.lock");
  std::ofstream(temp / "kelvora-update-Zz1111") << "a file of that name";
  fs::create_directory(temp / "kelvora-update-longer-name");

  RemoveAbandonedDownloadFolders();
  const std::set<std::string> expected = {runningName, runningName + ".lock", "kelvora-update-Zz1111",
                                          "kelvora-update-longer-name"};
  EXPECT_EQ(Entries(), expected);
  EXPECT_TRUE(WIFSIGNALED(running.End(SIGKILL)));
  RemoveAbandonedDownloadFolders();
  EXPECT_EQ(Entries(), (std::set<std::string>{"kelvora-update-Zz1111", "kelvora-update-longer-name"}));
}

TEST_F(DownloadFolderTest, AProgramEndedBySigtermTakesItsFolderWithIt) {
  rtest::OtherProcess program([] {
    ryn::files::RemoveOwnFoldersWhenTheProcessEnds();
    const std::string folder = PrivateDownloadFolders().create();
    std::ofstream(folder + "/update-st.upd") << "Update 3";
  });
  ASSERT_TRUE(program.Started());
  EXPECT_EQ(Entries().size(), 2u);
  const int status = program.End(SIGTERM);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_TRUE(Entries().empty());
}

}  // namespace
