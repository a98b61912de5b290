// Handing over to the separate updater, faked by a small script with its file
// name that logs its arguments and waits for a "release" file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ftp_fixture.h"
#include "temp_folder.h"
#include "updater/ApplicationExecuter.h"
#include "updater/Updater.h"

namespace fs = std::filesystem;
using namespace ryn::updater;

namespace {

// Logs "<tag>|arg|arg|..." to calls.log, waits for the release file (10 s at
// most), as a self-update moves a staged new updater to upd.exe, and logs
// "<tag> done".
std::string FakeUpdater(const std::string& tag) {
  // Each run appends one line when it starts and one when it ends, so calls.log shows both how far
  // each run got and the order of the runs. The loop waits at most 200 × 0.05 s. Only a run whose
  // second argument is "up" moves staged.exe to upd.exe. The tests then expect upd.exe to replace
  // the installed updater.
  return "#!/bin/sh\n"
         "here=$(dirname \"$0\")\n"
         "{ printf '%s' '" + tag + "'; for a in \"$@\"; do printf '|%s' \"$a\"; done; printf '\\n'; } >> \"$here/calls.log\"\n"
         "i=0\n"
         "while [ ! -e \"$here/release\" ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done\n"
         "if [ \"$2\" = up ] && [ -e \"$here/staged.exe\" ]; then mv \"$here/staged.exe\" \"$here/upd.exe\"; fi\n"
         "echo '" + tag + " done' >> \"$here/calls.log\"\n";
}

// Each test gets a fresh temporary folder as the program folder. pumped counts the calls of the
// default message pump built in Make.
class Launch : public ::testing::Test {
 protected:
  rtest::TempFolder folder;
  int pumped = 0;

  // The mode defaults to 0755 so that installed scripts can run. Tests pass 0644 for markers and
  // language files.
  void Install(const std::string& name, const std::string& text, mode_t mode = 0755) {
    rtest::WriteFile(folder / name, text);
    chmod((folder / name).c_str(), mode);
  }
  std::vector<std::string> Calls() {
    std::ifstream in(folder / "calls.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Polls calls.log up to 400 times at 25 ms, about 10 s, because the updater script runs as a
  // separate process and may still be writing after InstallUpdates returned. Returns whether at
  // least count lines arrived.
  bool WaitForCalls(size_t count) {
    for (int i = 0; i < 400 && Calls().size() < count; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    return Calls().size() >= count;
  }
  std::string Read(const std::string& name) {
    std::ifstream in(folder / name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Lets the fake updater end once the window thread has pumped a few times.
  Updater Make(std::function<void()> pump = {}) {
    UpdaterOptions options;
    options.programFolder = folder.path();
    // This transport refuses every connect, so these tests never reach a server and only exercise
    // the hand-over.
    options.transport = std::make_unique<NoTransport>();
    // Only the third pump call writes the release file. Later calls just count, so a test can
    // check how often the window thread was pumped.
    options.processMessages = pump ? std::move(pump) : [this] {
      if (++pumped == 3) rtest::WriteFile(folder / "release", "");
    };
    return Updater(std::move(options));
  }

  // Connect throws TransportError, and every other member does nothing.
  struct NoTransport final : FtpTransport {
    void Connect(const FtpLogin&) override { throw TransportError("offline"); }
    void ChangeDirectory(const std::string&) override {}
    void Download(const std::string&, const std::string&) override {}
    void Disconnect() noexcept override {}
    void Abort() noexcept override {}
  };
};

// Both the "up" and "st" markers are present. The old updater runs first with the "up" arguments
// and is waited for. Its staged replacement then takes the installed name, and that new updater is
// started for the "st" update. A language file with a delivered upd copy (ESP) is replaced, while
// one without a copy (ENU) stays.
TEST_F(Launch, SelfUpdateIsWaitedForAndMovedInPlaceBeforeTheProgramUpdate) {
  Install("Kelvora Updater.exe", FakeUpdater("old"));
  Install("staged.exe", FakeUpdater("new"));
  Install("Kelvora Updater.ENU", "old english", 0644);
  Install("Kelvora Updater.ESP", "old spanish", 0644);
  Install("upd.ESP", "new spanish", 0644);
  Install("update-up.pup", "", 0644);
  Install("update-st.pup", "", 0644);
  auto updater = Make();
  EXPECT_TRUE(updater.InstallUpdates(StitcherUpdateDescription()));

  const std::string f = folder.path();
  // The old updater was waited for, pumping the window thread's messages.
  EXPECT_GE(pumped, 3);
  // Four lines: the start and end of each run. The program run is not waited for, so its "done"
  // line may come only after InstallUpdates returned. The release file written during the first
  // wait is still there, so that run ends at once.
  ASSERT_TRUE(WaitForCalls(4));
  const std::vector<std::string> expected = {
      "old|Kelvora Updater|up|1.0|" + f + "|None|Kelvora Stitcher 3.0",
      "old done",
      "new|Kelvora Stitcher|st|3.0|" + f + "|TfrmStitchingSelection|Kelvora Stitcher 3.0",
      "new done",
  };
  EXPECT_EQ(Calls(), expected);
  // The script now in place is the staged one: staged.exe became upd.exe during the old run, and
  // upd.exe then took the updater's name.
  EXPECT_EQ(Read("Kelvora Updater.exe"), FakeUpdater("new"));
  EXPECT_EQ(Read("Kelvora Updater.ENU"), "old english");
  EXPECT_EQ(Read("Kelvora Updater.ESP"), "new spanish");
  for (const char* gone : {"upd.exe", "upd.ESP", "update-up.pup", "update-st.pup"})
    EXPECT_FALSE(rtest::FileExists(folder / gone)) << gone;
}

// Only update-rsm.pup belongs to this description. With no self-update there is nothing to wait
// for, so the pump never runs and the call returns while the updater keeps going.
TEST_F(Launch, ProgramUpdateStartsWithoutWaiting) {
  Install("Kelvora Updater.exe", FakeUpdater("updater"));
  Install("update-rsm.pup", "", 0644);
  // Markers of other programs are not ours.
  Install("update-st.pup", "", 0644);
  auto updater = Make();
  EXPECT_TRUE(updater.InstallUpdates(RoomsmithUpdateDescription()));
  EXPECT_EQ(pumped, 0);
  EXPECT_FALSE(rtest::FileExists(folder / "update-rsm.pup"));
  EXPECT_TRUE(rtest::FileExists(folder / "update-st.pup"));
  // The updater runs on, waiting for its release, after the call returned.
  ASSERT_TRUE(WaitForCalls(1));
  EXPECT_EQ(Calls(), std::vector<std::string>{"updater|Kelvora Roomsmith|rsm|1.0|" + folder.path() +
                                              "|TfrmMain|Kelvora Roomsmith 1.0"});
  // The test releases the script itself, because the pump, which would write the file, never ran.
  rtest::WriteFile(folder / "release", "");
  ASSERT_TRUE(WaitForCalls(2));
  EXPECT_EQ(Calls().back(), "updater done");
}

// Without an update-up marker nothing is started, and upd.exe is not moved. The 100 ms sleep gives
// an updater that was started by mistake time to log a line.
TEST_F(Launch, WithoutMarkerNothingStarts) {
  Install("Kelvora Updater.exe", FakeUpdater("updater"));
  Install("upd.exe", "never moved");
  auto updater = Make();
  EXPECT_TRUE(updater.InstallUpdates(StitcherUpdateDescription()));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(pumped, 0);
  EXPECT_EQ(Read("upd.exe"), "never moved");
}

// upd.exe is a non-empty folder, so it cannot be moved over the updater. The installed script
// stays unchanged, UnsafeProgramReason still gives it an empty reason, and the marker is removed
// anyway.
TEST_F(Launch, AFailedMoveKeepsTheInstalledUpdater) {
  Install("Kelvora Updater.exe", FakeUpdater("old"));
  Install("update-up.pup", "", 0644);
  // A delivered "file" that cannot take the updater's place.
  fs::create_directory(folder / "upd.exe");
  rtest::WriteFile(folder / "upd.exe/inside", "");
  auto updater = Make();
  EXPECT_TRUE(updater.InstallUpdates(StitcherUpdateDescription()));
  EXPECT_EQ(Read("Kelvora Updater.exe"), FakeUpdater("old"));
  EXPECT_EQ(ryn::updater::UnsafeProgramReason(folder / "Kelvora Updater.exe"), "");
  EXPECT_FALSE(rtest::FileExists(folder / "update-up.pup"));
}

TEST_F(Launch, UnsafeOrMissingUpdatersAreNotStarted) {
  struct Case {
    const char* name;
    mode_t fileMode;   // 0: no updater file
    mode_t folderMode;
  };
  const Case cases[] = {
      {"missing", 0, 0700},
      {"writable by others", 0757, 0700},
      {"writable by the group", 0775, 0700},
      {"not executable", 0644, 0700},
      {"folder writable by others", 0755, 0777},
  };
  // Each case first sets the folder back to 0700 so it can be written, then removes the previous
  // updater and log. It installs the case's files and sets the case's folder mode last. Both
  // markers are expected to be removed even though nothing starts.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    chmod(folder.path().c_str(), 0700);
    fs::remove(folder / "Kelvora Updater.exe");
    fs::remove(folder / "calls.log");
    if (c.fileMode != 0) Install("Kelvora Updater.exe", FakeUpdater("updater"), c.fileMode);
    Install("update-up.pup", "", 0644);
    Install("update-st.pup", "", 0644);
    chmod(folder.path().c_str(), c.folderMode);
    auto updater = Make();
    // An updater that cannot be started ends the wait at once.
    EXPECT_TRUE(updater.InstallUpdates(StitcherUpdateDescription()));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(Calls().empty());
    EXPECT_FALSE(rtest::FileExists(folder / "update-up.pup"));
    EXPECT_FALSE(rtest::FileExists(folder / "update-st.pup"));
  }
  chmod(folder.path().c_str(), 0700);
  // A relative path always gets a non-empty reason, whatever file it names.
  EXPECT_NE(UnsafeProgramReason("relative/Kelvora Updater.exe"), "");
}

// On its first call, the pump does what a user could do while the old updater runs. A second
// InstallUpdates returns true without starting anything. DeferWhileInstalling accepts a close that
// must run only after the updater has been moved into place. The pump then releases the script.
TEST_F(Launch, CloseAndASecondInstallWaitUntilTheRunningOneReturns) {
  Install("Kelvora Updater.exe", FakeUpdater("old"));
  Install("staged.exe", FakeUpdater("new"));
  Install("update-up.pup", "", 0644);
  std::vector<std::string> events;
  // Set after construction, because the pump is built before the Updater exists. The pump uses it
  // only while InstallUpdates runs.
  Updater* self = nullptr;
  auto updater = Make([&] {
    if (++pumped != 1) return;
    // What a user might do while the updater runs: install again, close.
    events.push_back(self->InstallUpdates(StitcherUpdateDescription()) ? "second install ignored" : "?");
    EXPECT_TRUE(self->DeferWhileInstalling([&] {
      events.push_back(rtest::FileExists(folder / "Kelvora Updater.exe") && !rtest::FileExists(folder / "upd.exe")
                           ? "close after the move"
                           : "close too early");
    }));
    rtest::WriteFile(folder / "release", "");
  });
  self = &updater;
  EXPECT_FALSE(updater.IsInstalling());
  EXPECT_TRUE(updater.InstallUpdates(StitcherUpdateDescription()));
  EXPECT_EQ(events, (std::vector<std::string>{"second install ignored", "close after the move"}));
  // Only the "up" run appears: with no "st" marker, the new updater is never started for the
  // program.
  EXPECT_EQ(Calls(), (std::vector<std::string>{
                         "old|Kelvora Updater|up|1.0|" + folder.path() + "|None|Kelvora Stitcher 3.0", "old done"}));
  EXPECT_FALSE(updater.IsInstalling());
  // With no install running, DeferWhileInstalling returns false.
  EXPECT_FALSE(updater.DeferWhileInstalling([&] { events.push_back("never"); }));
}

}  // namespace
