/*
 * Tests the per-name instance lock by acquiring it both in forked child processes and in this
 * process. It also checks that acquisition fails on a missing folder or a planted link, how the
 * program folder is found, and how messages are looked up and rewritten. Each Lock test works in
 * its own temporary folder, which is removed afterwards.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "app/InstanceLock.h"
#include "app/ProgramFolder.h"
#include "app/StringTable.h"

using namespace ryn::roomsmith;
namespace fs = std::filesystem;

namespace {

class Lock : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps concurrent runs from sharing a folder.
    dir = fs::temp_directory_path() / ("roomsmith_lock_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

// What a second process sees of the lock: 0 acquired, 1 held elsewhere, 2 failed.
int ChildAcquire(const std::string& folder) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    InstanceLock lock;
    const InstanceLockResult r = lock.Acquire("Editor", folder);
    ::_exit(r == InstanceLockResult::Acquired ? 0 : r == InstanceLockResult::AlreadyHeld ? 1 : 2);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Returns -1 when the child did not exit normally.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST_F(Lock, OneHolderAtATimeAndReleasedWithItsHolder) {
  // Nothing else holds the lock, and the child's hold ended when it exited.
  EXPECT_EQ(ChildAcquire(dir.string()), 0);  // the child's lock went with it
  {
    InstanceLock first;
    ASSERT_EQ(first.Acquire("Editor", dir.string()), InstanceLockResult::Acquired);
    EXPECT_EQ(ChildAcquire(dir.string()), 1);
  }
  // first's destructor released the lock.
  EXPECT_EQ(ChildAcquire(dir.string()), 0);
}

TEST_F(Lock, FolderThatCannotHoldTheFileFails) {
  InstanceLock lock;
  EXPECT_EQ(lock.Acquire("Editor", (dir / "missing").string()), InstanceLockResult::Failed);
  EXPECT_FALSE(lock.Held());
  // A link planted in place of the lock file is not followed.
  fs::create_symlink(dir / "elsewhere", dir / "Editor.lock");
  EXPECT_EQ(lock.Acquire("Editor", dir.string()), InstanceLockResult::Failed);
  // The link's target is never created.
  EXPECT_FALSE(fs::exists(dir / "elsewhere"));
}

TEST(ProgramFolderTest, EnvironmentOverridesTheExecutableFolder) {
  ::setenv(kProgramFolderVariable, "/tmp/some/where", 1);
  EXPECT_EQ(ProgramFolder(), "/tmp/some/where/");
  ::unsetenv(kProgramFolderVariable);
  const std::string own = ProgramFolder();
  EXPECT_EQ(own.back(), '/');
  // Without the variable, the folder is the one holding this test binary.
  EXPECT_TRUE(fs::exists(own + "roomsmith_app_tests"));
}

TEST(StringTableTest, MessagesAndReplacement) {
  EXPECT_EQ(LoadResString(9010), "Application is running. More instances are not allowed.");
  EXPECT_EQ(LoadResString(9011), "Error initializing instance detection.");
  EXPECT_EQ(LoadResString(1), "");
  EXPECT_EQ(LoadResStringReplace(9008, "the", "THE"), "Error installing THE updates");
  // Every occurrence is replaced, and only exact-case matches count, as "the" becoming "THE"
  // shows.
  EXPECT_EQ(LoadResStringReplace(9010, "n", "nn"), "Applicationn is runnnninng. More innstannces are nnot allowed.");
}
