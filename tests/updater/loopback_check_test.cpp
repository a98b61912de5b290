// The whole check against a real FTP server on loopback.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <future>
#include <optional>
#include <string>

#include "ftp_fixture.h"
#include "settings/SettingsStore.h"
#include "temp_folder.h"
#include "updater/Updater.h"

namespace fs = std::filesystem;
namespace settings = ryn::settings;
using namespace ryn::updater;
using std::chrono::day;
using std::chrono::month;
using std::chrono::year;

namespace {

// A fixed date that matches the NextCheck written by StoreLogin, so every check in these tests is
// due.
const Date kToday{year{2009}, month{12}, day{25}};

// Builds a description with CRLF line ends: a header, "Update N", "Count k" and the line of
// earlier numbers. k is the number of spaces plus one. So Description(5, "3 4") gives "Count 2"
// with the line "3 4", and Description(1) gives "Count 0" with an empty line.
std::string Description(int current, const std::string& earlier = "") {
  const int count = earlier.empty() ? 0 : static_cast<int>(std::count(earlier.begin(), earlier.end(), ' ')) + 1;
  return "/* Kelvora update description\r\nUpdate " + std::to_string(current) + "\r\nCount " +
         std::to_string(count) + "\r\n" + earlier + "\r\n";
}

// Anonymous stores no username or password. WrongPassword stores the right user with the password
// "wrong".
enum class Login { Anonymous, User, WrongPassword };

// One case. nullopt means the file is not written at all, and the two flags are the markers
// expected afterwards.
struct Row {
  const char* name;
  std::optional<std::string> remoteUpdater, localUpdater, remoteProgram, localProgram;
  Login login = Login::User;
  bool updaterMarker = false;
  bool programMarker = false;
};

class LoopbackCheck : public ::testing::Test {
 protected:
  rtest::TempFolder serverRoot;
  rtest::TempFolder settingsFolder;
  rtest::ScopedEnv env{settings::kFolderVariable, settingsFolder.path()};
  const UpdateDescription description = StitcherUpdateDescription();
  std::vector<std::string> downloadFolders;

  // Server-side folders, below the served root, where the updater's and program's descriptions are
  // looked up.
  const std::string updaterFolder = "updates/Kelvora Updater/1.0";
  const std::string programFolder = "updates/Kelvora Stitcher/3.0";

  // Writes server and port under FtpKey, plus the login unless the login is anonymous. It also
  // sets NextCheck to kToday so the check is due.
  void StoreLogin(int port, Login login) {
    const std::string ftp = FtpKey(description);
    ASSERT_TRUE(settings::WriteValue(ftp, "server", "127.0.0.1"));
    ASSERT_TRUE(settings::WriteValue(ftp, "port", std::to_string(port)));
    if (login != Login::Anonymous) {
      ASSERT_TRUE(settings::WriteValue(ftp, "username", rtest::LoopbackFtpServer::kUser));
      ASSERT_TRUE(settings::WriteValue(ftp, "password",
                                       login == Login::User ? rtest::LoopbackFtpServer::kPassword : "wrong"));
    }
    ASSERT_TRUE(settings::WriteValue(AutomaticKey(description), "NextCheck", "12/25/2009"));
  }

  // Wraps the create of PrivateDownloadFolders so the test records every folder path, and keeps
  // its remove unchanged.
  std::unique_ptr<Updater> Make(const std::string& folder) {
    UpdaterOptions options;
    options.programFolder = folder;
    options.today = [] { return kToday; };
    DownloadFolders own = PrivateDownloadFolders();
    options.downloadFolders.create = [this, own] {
      downloadFolders.push_back(own.create());
      return downloadFolders.back();
    };
    options.downloadFolders.remove = own.remove;
    return std::make_unique<Updater>(std::move(options));
  }

  // Polls every 5 ms for up to 20 s until CheckerState reaches 2, the state these tests wait for.
  static bool WaitFinished(Updater& updater) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (updater.CheckerState() != 2 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return updater.CheckerState() == 2;
  }

  // Empties the served root but keeps the folder itself, which the running server keeps serving
  // across rows.
  void ClearServer() {
    for (const auto& entry : fs::directory_iterator(serverRoot.path())) fs::remove_all(entry.path());
  }
};

TEST_F(LoopbackCheck, MarkersFollowTheComparisonOfEachDescription) {
  const std::string garbage = "not a description\n";
  const std::string tooLarge = std::string(300 * 1024, '\n') + Description(9);
  // Rows where the updater comparison does not end in a marker ("local updater unreadable",
  // "remote updater unreadable", "remote updater too large", "updater folder missing", "bad
  // login") expect no program marker either, even when the program is newer. When the updater is
  // newer, a failing program side ("local program unreadable", "remote program missing") still
  // leaves the updater marker.
  const Row rows[] = {
      {"newer", Description(2, "1"), Description(1), Description(5, "3 4"), Description(3), Login::User, true, true},
      {"newer, nothing installed yet", Description(1), std::nullopt, Description(1), std::nullopt, Login::Anonymous,
       true, true},
      {"equal", Description(2, "1"), Description(2, "1"), Description(5), Description(5), Login::User, false, false},
      {"older", Description(1), Description(2), Description(4), Description(5), Login::Anonymous, false, false},
      {"program newer only", Description(2), Description(2), Description(6, "5"), Description(5), Login::User, false,
       true},
      {"local updater unreadable", Description(2), garbage, Description(5), Description(3), Login::User, false, false},
      {"local program unreadable", Description(2), Description(1), Description(5), garbage, Login::User, true, false},
      {"remote updater unreadable", garbage, Description(1), Description(5), Description(3), Login::User, false,
       false},
      {"remote updater too large", tooLarge, Description(1), Description(5), Description(3), Login::User, false,
       false},
      {"remote program missing", Description(2), Description(1), std::nullopt, Description(3), Login::User, true,
       false},
      {"bad login", Description(2), Description(1), Description(5), Description(3), Login::WrongPassword, false,
       false},
      {"updater folder missing", std::nullopt, Description(1), Description(5), Description(3), Login::User, false,
       false},
  };
  rtest::LoopbackFtpServer server(serverRoot.path());
  ASSERT_TRUE(server.ok());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ClearServer();
    if (row.remoteUpdater) rtest::WriteFile(serverRoot / updaterFolder + "/update-up.upd", *row.remoteUpdater);
    // The program folder is always created, so "remote program missing" lacks only the file and
    // not its folder.
    fs::create_directories(serverRoot / programFolder);
    if (row.remoteProgram) rtest::WriteFile(serverRoot / programFolder + "/update-st.upd", *row.remoteProgram);
    rtest::TempFolder installed;
    if (row.localUpdater) rtest::WriteFile(installed / "update-up.upd", *row.localUpdater);
    if (row.localProgram) rtest::WriteFile(installed / "update-st.upd", *row.localProgram);
    StoreLogin(server.port(), row.login);
    // Cleared so that the size check below counts only this row's download folder.
    downloadFolders.clear();

    auto updater = Make(installed.path());
    // A fresh folder holds no waiting marker, so the call starts a background check and returns
    // false.
    EXPECT_FALSE(updater->CheckForUpdates(description));
    ASSERT_TRUE(WaitFinished(*updater));
    ASSERT_EQ(downloadFolders.size(), 1u);
    // Destroying the updater removes its download folder. The markers and the folder are checked
    // only after this.
    updater.reset();
    EXPECT_EQ(rtest::FileExists(installed / "update-up.pup"), row.updaterMarker);
    EXPECT_EQ(rtest::FileExists(installed / "update-st.pup"), row.programMarker);
    EXPECT_FALSE(rtest::FileExists(downloadFolders[0]));
    // The installed descriptions are only read.
    EXPECT_EQ(rtest::FileExists(installed / "update-up.upd"), row.localUpdater.has_value());
  }
}

// After one finished check: the download folder is owner-only (0700), the downloaded description
// has no group or other bits, and the settings file that holds the FTP login is 0600.
TEST_F(LoopbackCheck, DownloadsStayPrivateAndTheLoginIsStoredForTheUserOnly) {
  rtest::LoopbackFtpServer server(serverRoot.path());
  ASSERT_TRUE(server.ok());
  rtest::WriteFile(serverRoot / updaterFolder + "/update-up.upd", Description(1));
  rtest::WriteFile(serverRoot / programFolder + "/update-st.upd", Description(1));
  rtest::TempFolder installed;
  StoreLogin(server.port(), Login::User);
  auto updater = Make(installed.path());
  updater->CheckForUpdates(description);
  ASSERT_TRUE(WaitFinished(*updater));
  struct stat st {};
  ASSERT_EQ(stat(downloadFolders[0].c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat((downloadFolders[0] + "/update-st.upd").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0077, 0u);
  ASSERT_EQ(stat((settings::KeyFolder(FtpKey(description)) + "/values.conf").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(rtest::FileExists(installed / "update-st.pup"));
}

TEST_F(LoopbackCheck, DestroyingDuringASlowTransferAbortsItQuickly) {
  // 100 KB at 4 KB a second would take 25 s.
  rtest::LoopbackFtpServer server(serverRoot.path(), 4096);
  ASSERT_TRUE(server.ok());
  // The long tail of newlines keeps the throttled transfer running long enough to destroy the
  // updater in the middle of it.
  rtest::WriteFile(serverRoot / updaterFolder + "/update-up.upd",
                   Description(9) + std::string(100 * 1024, '\n'));
  rtest::WriteFile(serverRoot / programFolder + "/update-st.upd", Description(9));
  rtest::TempFolder installed;
  StoreLogin(server.port(), Login::Anonymous);
  auto updater = Make(installed.path());
  EXPECT_FALSE(updater->CheckForUpdates(description));
  ASSERT_EQ(downloadFolders.size(), 1u);
  const std::string partial = downloadFolders[0] + "/update-up.upd";
  // Wait until the transfer is under way.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::error_code ec;
  // Waits up to 10 s for the partial file to hold some bytes, which shows the transfer is under
  // way. Errors are kept in ec, so a missing file just means another poll.
  while ((!fs::exists(partial, ec) || fs::file_size(partial, ec) == 0) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_GT(fs::file_size(partial, ec), 0u);
  ASSERT_EQ(updater->CheckerState(), 1);

  const auto start = std::chrono::steady_clock::now();
  // Destroyed on another thread, so a destructor that hangs fails the 3 s wait instead of stalling
  // the test run.
  auto destroyed = std::async(std::launch::async, [&] { updater.reset(); });
  ASSERT_EQ(destroyed.wait_for(std::chrono::seconds(3)), std::future_status::ready);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  // An aborted check leaves no markers and no download folder.
  EXPECT_FALSE(rtest::FileExists(installed / "update-up.pup"));
  EXPECT_FALSE(rtest::FileExists(installed / "update-st.pup"));
  EXPECT_FALSE(rtest::FileExists(downloadFolders[0]));
}

}  // namespace
