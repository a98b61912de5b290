#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "files/OwnedFolders.h"
#include "folder_tree.h"
#include "name_swapper.h"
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
  const std::string user = temp / (std::string(kDownloadFolderName) + "-" + std::to_string(geteuid()));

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
  EXPECT_EQ(folder, user + "/0");
  struct stat st {};
  ASSERT_EQ(lstat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  ASSERT_EQ(lstat(user.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_TRUE(rtest::LockHeld(folder)) << "held while the folder is in use";
  std::ofstream(folder + "/update-st.upd") << "Update 3";
  folders.remove(folder);
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_FALSE(fs::exists(folder + ".lock"));
  RemoveAbandonedDownloadFolders();
  EXPECT_TRUE(Entries().empty());
}

// What a start removes: the folders and lock files that processes that no
// longer run left; a running program's folder and names of other kinds stay.
TEST_F(DownloadFolderTest, FoldersOfProcessesThatNoLongerRunAreRemovedAtStart) {
  const auto make = [] { std::ofstream(PrivateDownloadFolders().create() + "/update-up.upd") << "Update 1"; };
  rtest::OtherProcess running(make);
  ASSERT_TRUE(running.Started());
  rtest::OtherProcess killed(make);
  ASSERT_TRUE(killed.Started());
  EXPECT_TRUE(WIFSIGNALED(killed.End(SIGKILL)));
  // A lock file alone, and names that are not download folders.
  std::ofstream(user + "/7.lock");
  std::ofstream(user + "/notes") << "not a download folder";
  fs::create_directory(temp / "kelvora-update-Ab3xY9");

  RemoveAbandonedDownloadFolders();
  EXPECT_TRUE(fs::exists(user + "/0/update-up.upd")) << "the running program's";
  EXPECT_FALSE(fs::exists(user + "/1"));
  EXPECT_FALSE(fs::exists(user + "/1.lock"));
  EXPECT_FALSE(fs::exists(user + "/7.lock"));
  EXPECT_TRUE(fs::exists(user + "/notes"));
  EXPECT_TRUE(fs::exists(temp / "kelvora-update-Ab3xY9")) << "outside the per-user folder: not ours to judge";
  EXPECT_TRUE(WIFSIGNALED(running.End(SIGKILL)));
  fs::remove(user + "/notes");
  RemoveAbandonedDownloadFolders();
  EXPECT_EQ(Entries(), std::set<std::string>{"kelvora-update-Ab3xY9"});
}

TEST_F(DownloadFolderTest, AProgramEndedBySigtermTakesItsFolderWithIt) {
  rtest::OtherProcess program([] {
    ryn::files::RemoveOwnFoldersWhenTheProcessEnds();
    const std::string folder = PrivateDownloadFolders().create();
    std::ofstream(folder + "/update-st.upd") << "Update 3";
  });
  ASSERT_TRUE(program.Started());
  EXPECT_TRUE(fs::exists(user + "/0/update-st.upd"));
  const int status = program.End(SIGTERM);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_TRUE(Entries().empty());
}

// The per-user download folder exchanged for a link to a folder of numbered
// folders, once or over and over by another user who may write the temporary
// folder (65534 when the test runs as root): the checker's removal of its
// folder, the removal as the program ends and a start's clean-up lead
// nothing outside.
TEST_F(DownloadFolderTest, ALinkInThePerUserFoldersPlaceLeadsNoRemovalOutside) {
  fs::permissions(temp.path(), fs::perms::all);
  const std::string outside = temp / "outside";
  for (const char* n : {"0", "1", "2"}) {
    fs::create_directories(outside + "/" + n);
    std::ofstream(outside + "/" + n + "/update-up.upd") << "Update 1";
  }
  std::ofstream(outside + "/1.lock");
  std::ofstream(outside + "/2.del");
  const auto before = rtest::FolderTree(outside);
  const auto checker = [] {
    ryn::files::RemoveOwnFoldersWhenTheProcessEnds();
    const DownloadFolders folders = PrivateDownloadFolders();
    std::ofstream(folders.create() + "/update-up.upd") << "Update 1";
    std::ofstream(folders.create() + "/update-st.upd") << "Update 1";
  };

  // Planted once: a program that runs removes one folder itself, then ends.
  rtest::OtherProcess program([&] {
    checker();
    fs::rename(user, temp / "moved");
    fs::create_directory_symlink(outside, user);
    PrivateDownloadFolders().remove(user + "/0");
  });
  ASSERT_TRUE(program.Started());
  EXPECT_FALSE(fs::exists(temp / "moved/0"));
  EXPECT_TRUE(fs::exists(temp / "moved/1/update-st.upd"));
  EXPECT_TRUE(WIFSIGNALED(program.End(SIGTERM)));
  EXPECT_FALSE(fs::exists(temp / "moved/1"));
  RemoveAbandonedDownloadFolders();
  EXPECT_EQ(rtest::FolderTree(outside), before);
  fs::remove(user);
  fs::remove_all(temp / "moved");

  // Swapped over and over, while programs start and end.
  rtest::OtherProcess running(checker);
  ASSERT_TRUE(running.Started());
  std::ofstream(user + "/keep");  // never left empty, so that it stays to be swapped
  fs::create_directory_symlink(outside, temp / "swap");
  rtest::NameSwapper swapper(temp.path(), fs::path(user).filename(), "swap");
  ASSERT_TRUE(swapper.Swapping());
  for (int start = 0; start < 200; ++start) RemoveAbandonedDownloadFolders();
  EXPECT_TRUE(WIFSIGNALED(running.End(SIGTERM)));
  swapper.Stop();
  EXPECT_EQ(rtest::FolderTree(outside), before);
}

}  // namespace
