/*
 * Tests the automatic-check schedule and the start of a check through Updater. Each test gets its
 * own settings and program folders, a clock read from the fixture's today field on every call, and
 * a FakeTransport whose shared log records every server call. Every download folder created
 * through PrivateDownloadFolders is recorded, so tests can check that one folder is made per check
 * and that it is gone once the Updater is destroyed. One test drives UpdaterChecker directly to
 * stop checks right after they start.
 */
#include <gtest/gtest.h>

#include <future>
#include <string>

#include "fake_transport.h"
#include "ftp_fixture.h"
#include "settings/SettingsStore.h"
#include "temp_folder.h"
#include "updater/Updater.h"
#include "updater/UpdaterChecker.h"

namespace settings = ryn::settings;
using namespace ryn::updater;
using std::chrono::day;
using std::chrono::month;
using std::chrono::year;

namespace {

// The schedule and the start of the check, against a transport that serves
// nothing and a clock the test sets.
class Schedule : public ::testing::Test {
 protected:
  rtest::TempFolder settingsFolder;
  rtest::ScopedEnv env{settings::kFolderVariable, settingsFolder.path()};
  rtest::TempFolder programFolder;
  // Shared with each FakeTransport, so the log outlives the Updater and can be read after reset.
  std::shared_ptr<rtest::FakeTransportLog> log = std::make_shared<rtest::FakeTransportLog>();
  // Tests change this between calls, and the today option reads it through this each time.
  Date today{year{2009}, month{12}, day{25}};
  std::vector<std::string> createdFolders;
  const UpdateDescription description = StitcherUpdateDescription();
  const std::string automatic = AutomaticKey(description);

  std::unique_ptr<Updater> Make() {
    UpdaterOptions options;
    options.programFolder = programFolder.path();
    options.today = [this] { return today; };
    options.transport = std::make_unique<rtest::FakeTransport>(log);
    DownloadFolders privateFolders = PrivateDownloadFolders();
    options.downloadFolders.create = [this, privateFolders] {
      createdFolders.push_back(privateFolders.create());
      return createdFolders.back();
    };
    options.downloadFolders.remove = privateFolders.remove;
    return std::make_unique<Updater>(std::move(options));
  }

  std::string Stored(const std::string& key, const std::string& name) {
    std::string value;
    return settings::ReadValue(key, name, &value) == settings::ReadStatus::Found ? value : "<missing>";
  }
  void Store(const std::string& name, const std::string& value) {
    ASSERT_TRUE(settings::WriteValue(automatic, name, value));
  }
  // Polls every 5 ms for up to 10 s until CheckerState reaches 2.
  bool WaitFinished(Updater& updater) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (updater.CheckerState() != 2 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return updater.CheckerState() == 2;
  }
};

// On 12/25 with one day, NextCheck becomes 12/25 + 1 = 12/26. With the schedule unchanged, a
// stored 1/5/2010 is kept even on 12/28. Turning checks off writes today, 12/28.
TEST_F(Schedule, SetAutomaticCheckStoresOnlyAChangedSchedule) {
  auto updater = Make();
  // What the stitcher does at every start: a first start checks from tomorrow on.
  updater->SetAutomaticCheck(description, true, 1);
  EXPECT_EQ(Stored(automatic, "Enabled"), "1");
  EXPECT_EQ(Stored(automatic, "Days"), "1");
  EXPECT_EQ(Stored(automatic, "NextCheck"), "12/26/2009");

  // The same schedule again leaves the next check where it is.
  Store("NextCheck", "1/5/2010");
  today = Date{year{2009}, month{12}, day{28}};
  updater->SetAutomaticCheck(description, true, 1);
  EXPECT_EQ(Stored(automatic, "NextCheck"), "1/5/2010");

  // Turning checks off moves the next check to today.
  updater->SetAutomaticCheck(description, false, 1);
  EXPECT_EQ(Stored(automatic, "Enabled"), "0");
  EXPECT_EQ(Stored(automatic, "NextCheck"), "12/28/2009");
}

// With nothing stored, the defaults are enabled, 3 days and NextCheck today + 3 = 12/28, and all
// three are written. Afterwards, "x" as Days falls back to 3. "true" is not "1", so checks read as
// off. An invalid date falls back to today + 3 again.
TEST_F(Schedule, StoredValuesAreReadStrictly) {
  auto updater = Make();
  // Nothing stored: the defaults, which are stored too.
  AutomaticCheckSettings s = updater->GetAutomaticCheck(description);
  EXPECT_TRUE(s.enabled);
  EXPECT_EQ(s.days, 3);
  EXPECT_EQ(s.nextCheck, (Date{year{2009}, month{12}, day{28}}));
  EXPECT_EQ(Stored(automatic, "Enabled"), "1");
  EXPECT_EQ(Stored(automatic, "Days"), "3");
  EXPECT_EQ(Stored(automatic, "NextCheck"), "12/28/2009");

  Store("Days", "x");
  Store("Enabled", "true");
  Store("NextCheck", "13/40/2008");
  s = updater->GetAutomaticCheck(description);
  EXPECT_FALSE(s.enabled);
  EXPECT_EQ(s.days, 3);
  EXPECT_EQ(s.nextCheck, (Date{year{2009}, month{12}, day{28}}));
}

TEST_F(Schedule, ACheckIsDueFromItsDayOnWhileEnabled) {
  struct Case {
    const char* enabled;
    const char* nextCheck;  // nullptr: not stored
    bool due;
  };
  // A check is due only when Enabled is exactly "1" and NextCheck is on or before 12/25. An empty
  // NextCheck counts as due.
  const Case cases[] = {
      {"1", "12/24/2009", true}, {"1", "12/25/2009", true}, {"1", "12/26/2009", false},
      {"1", nullptr, true},      {"0", "12/24/2009", false}, {"true", "12/24/2009", false},
  };
  auto updater = Make();
  for (const Case& c : cases) {
    ASSERT_TRUE(settings::WriteValue(automatic, "Enabled", c.enabled));
    if (c.nextCheck)
      ASSERT_TRUE(settings::WriteValue(automatic, "NextCheck", c.nextCheck));
    else
      ASSERT_TRUE(settings::WriteValue(automatic, "NextCheck", ""));
    EXPECT_EQ(updater->IsAutomaticCheckDue(description), c.due) << c.enabled << " " << (c.nextCheck ? c.nextCheck : "-");
  }
}

// With either marker present, CheckForUpdates returns true at once, even with checks off and long
// overdue. It starts no check (state 0), leaves NextCheck as it was and never touches the
// transport.
TEST_F(Schedule, AWaitingMarkerAnswersAtOnceWithoutTheServer) {
  for (const char* marker : {"update-st.pup", "update-up.pup"}) {
    SCOPED_TRACE(marker);
    rtest::WriteFile(programFolder / marker, "");
    Store("Enabled", "0");
    Store("NextCheck", "1/1/2000");
    auto updater = Make();
    EXPECT_TRUE(updater->CheckForUpdates(description));
    EXPECT_EQ(updater->CheckerState(), 0);
    EXPECT_EQ(Stored(automatic, "NextCheck"), "1/1/2000");
    updater.reset();
    EXPECT_TRUE(log->Calls().empty());
    std::filesystem::remove(programFolder / marker);
  }
}

// Setting one day on 12/25 puts the check on 12/26, so the first call is not due. On 12/26 the
// check starts and NextCheck moves to 12/27 at once. On 12/30 NextCheck moves on to 12/31, but no
// second check runs: the log still holds one connect, and only one download folder exists until
// reset.
TEST_F(Schedule, ADueCheckStartsOnceAndMovesTheNextCheckOn) {
  auto updater = Make();
  updater->SetAutomaticCheck(description, true, 1);
  // Not due on the first day.
  EXPECT_FALSE(updater->CheckForUpdates(description));
  EXPECT_EQ(updater->CheckerState(), 0);

  today = Date{year{2009}, month{12}, day{26}};
  log->failConnect = true;
  EXPECT_FALSE(updater->CheckForUpdates(description));
  EXPECT_EQ(Stored(automatic, "NextCheck"), "12/27/2009");
  ASSERT_TRUE(WaitFinished(*updater));
  // A check runs at most once per run, and keeps its one download folder.
  today = Date{year{2009}, month{12}, day{30}};
  EXPECT_FALSE(updater->CheckForUpdates(description));
  EXPECT_EQ(Stored(automatic, "NextCheck"), "12/31/2009");
  EXPECT_EQ(log->Calls().size(), 1u);
  ASSERT_EQ(createdFolders.size(), 1u);
  EXPECT_TRUE(std::filesystem::is_directory(createdFolders[0]));
  updater.reset();
  EXPECT_FALSE(rtest::FileExists(createdFolders[0]));
}

// The connect uses the stored server, port and username. Only NextCheck moves, to 12/25 + 3 =
// 12/28. Enabled and Days stay "1" and "3", the FTP values are unchanged, and nothing is written
// to the program folder.
TEST_F(Schedule, AFailingConnectionChangesNothingButTheNextCheck) {
  const std::string ftp = FtpKey(description);
  ASSERT_TRUE(settings::WriteValue(ftp, "server", "updates.example"));
  ASSERT_TRUE(settings::WriteValue(ftp, "port", "2121"));
  ASSERT_TRUE(settings::WriteValue(ftp, "username", "anonymous"));
  ASSERT_TRUE(settings::WriteValue(ftp, "password", "pw"));
  Store("Enabled", "1");
  Store("Days", "3");
  Store("NextCheck", "12/25/2009");
  const auto ftpBefore = Stored(ftp, "server") + Stored(ftp, "port") + Stored(ftp, "username") + Stored(ftp, "password");
  log->failConnect = true;
  auto updater = Make();
  EXPECT_FALSE(updater->CheckForUpdates(description));
  ASSERT_TRUE(WaitFinished(*updater));
  updater.reset();
  EXPECT_EQ(log->Calls(), std::vector<std::string>{"connect updates.example:2121 anonymous"});
  EXPECT_EQ(Stored(automatic, "NextCheck"), "12/28/2009");
  EXPECT_EQ(Stored(automatic, "Enabled") + Stored(automatic, "Days"), "13");
  EXPECT_EQ(Stored(ftp, "server") + Stored(ftp, "port") + Stored(ftp, "username") + Stored(ftp, "password"), ftpBefore);
  EXPECT_TRUE(std::filesystem::is_empty(programFolder.path()));
}

TEST_F(Schedule, StoppingRightAfterTheStartAbortsAndWaits) {
  // Many rounds, so that most stop the check before its thread got to run.
  auto rounds = std::async(std::launch::async, [&] {
    // Each round's checker is destroyed at the end of the inner block, while Connect is blocked.
    // That must abort the transport and return. The 10 s wait below fails the test if any round
    // hangs.
    for (int round = 0; round < 300; ++round) {
      auto roundLog = std::make_shared<rtest::FakeTransportLog>();
      roundLog->blockConnect = true;
      rtest::FakeTransport transport(roundLog);
      {
        UpdaterChecker checker(&transport, programFolder.path(), "updates.example");
        checker.Prepare(description, programFolder.path());
        ASSERT_TRUE(checker.Start());
        // Running from the moment it is started.
        ASSERT_EQ(checker.State(), 1);
      }
      ASSERT_TRUE(roundLog->aborted);
    }
  });
  ASSERT_EQ(rounds.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  rounds.get();

  // The same through the component, which also removes its download folder.
  log->blockConnect = true;
  auto updater = Make();
  EXPECT_FALSE(updater->CheckForUpdates(description));
  auto destroyed = std::async(std::launch::async, [&] { updater.reset(); });
  ASSERT_EQ(destroyed.wait_for(std::chrono::seconds(3)), std::future_status::ready);
  // The blocked Connect was aborted, and destruction finished within 3 s.
  EXPECT_TRUE(log->aborted);
  ASSERT_EQ(createdFolders.size(), 1u);
  EXPECT_FALSE(rtest::FileExists(createdFolders[0]));
}

// update-st.pup is present, which otherwise makes CheckForUpdates return true at once. Yet an
// empty path from create makes it return false and start nothing.
TEST_F(Schedule, NoDownloadFolderMeansNoCheck) {
  rtest::WriteFile(programFolder / "update-st.pup", "");
  UpdaterOptions options;
  options.programFolder = programFolder.path();
  options.today = [this] { return today; };
  options.transport = std::make_unique<rtest::FakeTransport>(log);
  options.downloadFolders.create = [] { return std::string(); };
  options.downloadFolders.remove = [](const std::string&) {};
  Updater updater(std::move(options));
  EXPECT_FALSE(updater.CheckForUpdates(description));
  EXPECT_EQ(updater.CheckerState(), 0);
}

// No installed description gives 0. "Update 12" followed by "Count 0" gives 12, LF line ends
// included. Without the Count line the file yields 0, and another description's missing file
// yields 0.
TEST_F(Schedule, TheLastUpdateNumberComesFromTheInstalledDescription) {
  auto updater = Make();
  EXPECT_EQ(updater->GetLastUpdateNumber(description), 0);
  rtest::WriteFile(programFolder / "update-st.upd", "Update 12\nCount 0\n");
  EXPECT_EQ(updater->GetLastUpdateNumber(description), 12);
  rtest::WriteFile(programFolder / "update-st.upd", "Update 12\n");
  EXPECT_EQ(updater->GetLastUpdateNumber(description), 0);
  EXPECT_EQ(updater->GetLastUpdateNumber(RoomsmithUpdateDescription()), 0);
}

// A default-constructed Updater takes the folder of the running executable, here resolved through
// /proc/self/exe.
TEST(ProgramFolder, IsTheRunningProgramsFolderUnlessGiven) {
  const Updater updater;
  EXPECT_EQ(updater.ProgramFolder(), std::filesystem::canonical("/proc/self/exe").parent_path().string());
}

}  // namespace
