/*
 * Tests the settings helpers that store named text and date values under a key path, in a settings
 * folder chosen by an environment variable. A string read writes its default back when the value
 * is missing or empty. Dates are kept as month/day/year text, and any text that is not a valid
 * date is replaced by the default. Date arithmetic is clamped to the years 1 to 9999, a key whose
 * folder cannot be made fails reads but not writes, and two threads writing one key must not lose
 * each other's values.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "ftp_fixture.h"
#include "settings/SettingsStore.h"
#include "temp_folder.h"
#include "updater/RegistryHelpers.h"

namespace settings = ryn::settings;
using namespace ryn::updater;
using std::chrono::day;
using std::chrono::month;
using std::chrono::year;

namespace {

// The same key for every test. Each fixture points the settings folder at its own temporary
// folder, so no values carry across tests.
constexpr const char* kKey = "SOFTWARE\\Kelvora\\Kelvora Stitcher 3.0\\UPDATER\\FTP";

class RegistryHelpers : public ::testing::Test {
 protected:
  rtest::TempFolder folder;
  rtest::ScopedEnv env{settings::kFolderVariable, folder.path()};

  // Returns "<missing>" unless ReadValue reports Found, so an absent value can be told apart from
  // a stored empty one.
  std::string Stored(const std::string& name) {
    std::string value;
    return settings::ReadValue(kKey, name, &value) == settings::ReadStatus::Found ? value : "<missing>";
  }
};

TEST_F(RegistryHelpers, StringReadsStoreTheirDefaultForMissingAndEmptyValues) {
  EXPECT_EQ(GetRegistryString(kKey, "port", "21"), "21");
  EXPECT_EQ(Stored("port"), "21");

  // An empty stored value counts as missing: the default is both returned and written.
  SetRegistryString(kKey, "server", "");
  EXPECT_EQ(GetRegistryString(kKey, "server", "ftp.example"), "ftp.example");
  EXPECT_EQ(Stored("server"), "ftp.example");

  SetRegistryString(kKey, "port", "2121");
  EXPECT_EQ(GetRegistryString(kKey, "port", "21"), "2121");
  EXPECT_EQ(Stored("port"), "2121");
}

TEST_F(RegistryHelpers, DatesAreStoredAsMonthDayYear) {
  SetRegistryDate(kKey, "NextCheck", Date{year{2009}, month{12}, day{25}});
  EXPECT_EQ(Stored("NextCheck"), "12/25/2009");
  SetRegistryDate(kKey, "NextCheck", Date{year{2008}, month{3}, day{7}});
  EXPECT_EQ(Stored("NextCheck"), "3/7/2008");
  EXPECT_EQ(GetRegistryDate(kKey, "NextCheck", Date{year{2000}, month{1}, day{1}}),
            (Date{year{2008}, month{3}, day{7}}));
}

TEST_F(RegistryHelpers, DateReadsReplaceWhatIsNoDayByTheDefault) {
  const Date fallback{year{2010}, month{1}, day{31}};
  // Month 13, no number, 29 February in 2009 (not a leap year), month 0, year 0, year 10000, empty
  // text and a dash separator. Each one reads as the fallback, which is stored back as
  // "1/31/2010".
  for (const char* text : {"13/40/2008", "x", "2/29/2009", "0/1/2008", "1/1/0", "1/1/10000", "", "12-25-2009"}) {
    SetRegistryString(kKey, "NextCheck", text);
    EXPECT_EQ(GetRegistryDate(kKey, "NextCheck", fallback), fallback) << text;
    EXPECT_EQ(Stored("NextCheck"), "1/31/2010") << text;
  }
  EXPECT_EQ(GetRegistryDate(kKey, "Missing", fallback), fallback);
  EXPECT_EQ(Stored("Missing"), "1/31/2010");
  // Read as "%d/%d/%d": blanks before a number and text after the year pass.
  SetRegistryString(kKey, "NextCheck", " 2/29/2008 12:00");
  EXPECT_EQ(GetRegistryDate(kKey, "NextCheck", fallback), (Date{year{2008}, month{2}, day{29}}));
}

// Seven days from 12/25/2009 cross into 1/1/2010. Adding the largest int of days stops at
// 9999-12-31, and subtracting the smallest stops at 1-1-1, the range the date text can hold.
TEST(DateArithmetic, StaysInsideTheYearsADateTextHolds) {
  const Date d{year{2009}, month{12}, day{25}};
  EXPECT_EQ(AddDays(d, 7), (Date{year{2010}, month{1}, day{1}}));
  EXPECT_EQ(AddDays(d, -25), (Date{year{2009}, month{11}, day{30}}));
  EXPECT_EQ(AddDays(d, 2147483647LL), (Date{year{9999}, month{12}, day{31}}));
  EXPECT_EQ(AddDays(d, -2147483648LL), (Date{year{1}, month{1}, day{1}}));
}

TEST_F(RegistryHelpers, AKeyThatCannotBeMadeFailsReadsAndSkipsWrites) {
  // A settings folder below a plain file can never be created.
  rtest::WriteFile(folder / "file", "");
  // Overrides the fixture's folder variable for the rest of this test. Writes drop the failure
  // silently, while reads throw ERegistryException.
  rtest::ScopedEnv blocked(settings::kFolderVariable, folder / "file");
  EXPECT_NO_THROW(SetRegistryString(kKey, "server", "x"));
  EXPECT_NO_THROW(SetRegistryDate(kKey, "NextCheck", Date{year{2009}, month{1}, day{1}}));
  EXPECT_THROW(GetRegistryString(kKey, "server", "x"), ERegistryException);
  EXPECT_THROW(GetRegistryDate(kKey, "NextCheck", Date{year{2009}, month{1}, day{1}}), ERegistryException);
}

// Every write rewrites the whole values file of its key: a writer that read
// the file before another's rename would put an older value back.
TEST(RegistryThreads, TwoThreadsWritingAndReadingLoseNoValue) {
  // Memory-backed when the system has it, as each write waits for the disk.
  std::string base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm/ryntest.XXXXXX" : "";
  std::optional<rtest::TempFolder> diskFolder;
  // mkdtemp fills in the XXXXXX in place, which is why base's own buffer is passed. If /dev/shm is
  // absent or mkdtemp fails, a disk TempFolder is used instead.
  if (base.empty() || mkdtemp(base.data()) == nullptr) {
    diskFolder.emplace();
    base = diskFolder->path();
  }
  // A shared_ptr holding null acts as a scope guard: its deleter still runs at the end of the
  // test. It removes the /dev/shm folder, while a disk TempFolder removes itself.
  std::shared_ptr<void> cleanup(nullptr, [&](void*) {
    std::error_code ignored;
    if (!diskFolder) std::filesystem::remove_all(base, ignored);
  });
  rtest::ScopedEnv env(settings::kFolderVariable, base);

  constexpr int kRounds = 1000;
  // Each thread writes its own name with i and must read i straight back. The other thread's value
  // must never go down: seeing 5 and then 4 would mean a rewrite put an older file back. -1 stands
  // for the other value before its first write.
  auto work = [](const std::string& own, const std::string& other, bool* ok) {
    int otherSeen = -1;
    for (int i = 0; i < kRounds; ++i) {
      SetRegistryString(kKey, own, std::to_string(i));
      if (GetRegistryString(kKey, own, "-1") != std::to_string(i)) *ok = false;
      const int otherNow = std::stoi(GetRegistryString(kKey, other, "-1"));
      if (otherNow < otherSeen) *ok = false;  // the other thread's value went back
      otherSeen = otherNow;
    }
  };
  bool okA = true, okB = true;
  std::thread a(work, "A", "B", &okA);
  std::thread b(work, "B", "A", &okB);
  a.join();
  b.join();
  EXPECT_TRUE(okA);
  EXPECT_TRUE(okB);
  // After 1000 rounds, each thread's last value is 999.
  EXPECT_EQ(GetRegistryString(kKey, "A", "-"), "999");
  EXPECT_EQ(GetRegistryString(kKey, "B", "-"), "999");
}

}  // namespace
