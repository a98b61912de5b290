/*
 * Tests a settings store that files registry-style keys, whose steps are separated by backslashes,
 * as nested folders below a root folder, with each key's values kept as name=value lines in a
 * values.conf file. The fixture points the store's folder variable at a fresh temporary folder, so
 * every test starts from an empty store. Read folds the three ReadStatus outcomes into one string,
 * so a missing or failed read can be compared like a value. Several tests run writers and readers
 * in separate child processes to check that the lock and whole-file replacement hold across
 * processes.
 */
#include "settings/SettingsStore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_folder.h"

namespace fs = std::filesystem;
using ryn::settings::ReadStatus;
namespace settings = ryn::settings;

namespace {

// Its three backslashes make four nested key steps, and the last step holds a space and a dot.
constexpr const char* kKey = "SOFTWARE\\Vendor\\Product 1.0";

class SettingsStore : public ::testing::Test {
 protected:
  rtest::TempFolder folder;
  // Declared after folder so it is built once the folder exists, and restored before the folder is
  // removed, since members are destroyed in reverse order.
  rtest::ScopedEnv env{settings::kFolderVariable, folder.path()};

  std::string Read(std::string_view key, std::string_view name) {
    // A sentinel: if ReadValue reported Found without filling the output, the test would see
    // "<untouched>" instead of the stored text.
    std::string value = "<untouched>";
    const ReadStatus status = settings::ReadValue(key, name, &value);
    if (status == ReadStatus::Missing) return "<missing>";
    if (status == ReadStatus::Failed) return "<failed>";
    return value;
  }
};

TEST_F(SettingsStore, ValuesRoundTripWhateverTheirText) {
  // The names and values cover an empty name, separators, backslashes, line breaks, non-ASCII text
  // and padding. The zero-byte strings are built with explicit lengths of 9 and 3 so they do not
  // stop at the NUL.
  const std::pair<std::string, std::string> cases[] = {
      {"Plain", "text"},
      {"", "the key's own value has no name"},
      {"Empty", ""},
      {"a=b", "c=d=e"},
      {"back\\slash", "C:\\pano\\\\"},
      {"lines", "one\ntwo\r\nthree\n"},
      {std::string("zero\0byte", 9), std::string("a\0b", 3)},
      {"Ümlaut", "Grüße, 日本"},
      {" spaced ", "  padded  "},
  };
  // Every value is written before any is read, so each later write must keep all the earlier
  // values of the same key.
  for (const auto& [name, value] : cases) ASSERT_TRUE(settings::WriteValue(kKey, name, value)) << name;
  for (const auto& [name, value] : cases) EXPECT_EQ(Read(kKey, name), value) << name;
}

TEST_F(SettingsStore, OverwritingKeepsOtherValuesAndTheirOrder) {
  ASSERT_TRUE(settings::WriteValue(kKey, "A", "1"));
  ASSERT_TRUE(settings::WriteValue(kKey, "B", "2"));
  ASSERT_TRUE(settings::WriteValue(kKey, "A", "3"));
  EXPECT_EQ(Read(kKey, "A"), "3");
  EXPECT_EQ(Read(kKey, "B"), "2");
  // Reads the raw file to pin its layout: the overwritten A keeps its place ahead of B, and no
  // entry is duplicated.
  std::ifstream file(settings::KeyFolder(kKey) + "/values.conf");
  std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all, "A=3\nB=2\n");
}

TEST_F(SettingsStore, NamesAreCaseSensitiveAndKeysSeparate) {
  ASSERT_TRUE(settings::WriteValue(kKey, "Name", "upper"));
  // The Sub key is a child folder of kKey, yet its Name value must not leak into the parent, and
  // the parent's value must not leak into the child.
  ASSERT_TRUE(settings::WriteValue(std::string(kKey) + "\\Sub", "Name", "sub"));
  EXPECT_EQ(Read(kKey, "name"), "<missing>");
  EXPECT_EQ(Read(kKey, "Name"), "upper");
  EXPECT_EQ(Read(std::string(kKey) + "\\Sub", "Name"), "sub");
  // A key that was never written reads as Missing, not Failed.
  EXPECT_EQ(Read(std::string(kKey) + "\\Other", "Name"), "<missing>");
  // A trailing backslash names the same key.
  EXPECT_EQ(Read(std::string(kKey) + "\\", "Name"), "upper");
}

TEST_F(SettingsStore, KeyStepsStayInsideTheSettingsFolderAndApart) {
  // Steps that would climb out, hide, split or collide with the store's own
  // files each get a folder of their own below the settings folder.
  const std::string steps[] = {"..", ".", ".hidden", "a/b", "a%2Fb", "values.conf", "values.lock",
                               "values", "tab\there"};
  for (const std::string& step : steps) {
    const std::string key = "Top\\" + step;
    ASSERT_TRUE(settings::WriteValue(key, "step", step)) << step;
    const std::string keyFolder = settings::KeyFolder(key);
    // Each step must map to exactly one folder directly below Top. So ".." does not climb, "a/b"
    // does not split into two levels, and "values.conf" or "values.lock" does not land on Top's
    // own files.
    EXPECT_EQ(fs::path(keyFolder).parent_path(), fs::path(folder / "Top")) << step;
  }
  for (const std::string& step : steps) EXPECT_EQ(Read("Top\\" + step, "step"), step);
  // Top itself holds no "step" value, so none of the step writes landed in Top's file.
  EXPECT_EQ(Read("Top", "step"), "<missing>");
}

TEST_F(SettingsStore, InvalidKeyPathsAreRefused) {
  // An empty key, a lone backslash, a leading backslash, and an empty step between doubled
  // backslashes.
  for (const char* key : {"", "\\", "\\Lead", "Double\\\\Step"}) {
    EXPECT_FALSE(settings::WriteValue(key, "v", "x")) << key;
    EXPECT_FALSE(settings::CreateKey(key)) << key;
    // Unlike a key that merely does not exist, a malformed key reads as Failed.
    EXPECT_EQ(Read(key, "v"), "<failed>") << key;
    std::string value = "kept";
    EXPECT_FALSE(settings::ReadOrCreateValue(key, "v", "x", &value)) << key;
    EXPECT_EQ(value, "kept");
  }
  // A refused key must not leave behind even an empty folder.
  EXPECT_TRUE(fs::is_empty(folder.path()));
}

TEST_F(SettingsStore, FilesAreForTheUserAlone) {
  ASSERT_TRUE(settings::WriteValue(kKey, "Password", "secret"));
  struct stat st {};
  ASSERT_EQ(stat(settings::KeyFolder(kKey).c_str(), &st), 0);
  // Masking with 0777 drops the file-type and special bits: the folder is 0700 and the file is
  // 0600.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat((settings::KeyFolder(kKey) + "/values.conf").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SettingsStore, ReadOrCreateStoresTheFallbackOnlyWhenMissing) {
  std::string value;
  ASSERT_TRUE(settings::ReadOrCreateValue(kKey, "Lens", "abc", &value));
  EXPECT_EQ(value, "abc");
  EXPECT_EQ(Read(kKey, "Lens"), "abc");
  // The value is already stored, so the fallback "other" is ignored and the stored "abc" comes
  // back.
  ASSERT_TRUE(settings::ReadOrCreateValue(kKey, "Lens", "other", &value));
  EXPECT_EQ(value, "abc");
  ASSERT_TRUE(settings::ReadOrCreateValue(kKey, "Blank", "", &value));
  EXPECT_EQ(value, "");
  // An empty fallback is still stored, so this read yields "" rather than "<missing>".
  EXPECT_EQ(Read(kKey, "Blank"), "");
}

TEST_F(SettingsStore, UnwritableFolderFailsWithoutTouchingTheResult) {
  // A regular file where a folder should be stops even a root user.
  std::ofstream(folder / "blocker") << "x";
  // The root lies below a regular file, so no folder can ever be created there.
  rtest::ScopedEnv blocked(settings::kFolderVariable, folder / "blocker/settings");
  EXPECT_FALSE(settings::WriteValue(kKey, "v", "x"));
  EXPECT_FALSE(settings::CreateKey(kKey));
  // A root folder that cannot exist reads as Missing, not Failed, unlike a malformed key.
  EXPECT_EQ(Read(kKey, "v"), "<missing>");
  std::string value = "kept";
  EXPECT_FALSE(settings::ReadOrCreateValue(kKey, "v", "abc", &value));
  EXPECT_EQ(value, "kept");
}

TEST(SettingsStoreFolder, ChosenFromEnvironmentInOrder) {
  rtest::ScopedEnv home("HOME", "/home/someone");
  {
    rtest::ScopedEnv own(settings::kFolderVariable, "/tmp/own");
    rtest::ScopedEnv xdg("XDG_CONFIG_HOME", "/tmp/xdg");
    // The store's own variable wins over XDG_CONFIG_HOME.
    EXPECT_EQ(settings::RootFolder(), "/tmp/own");
    // Backslashes become path separators, and the space in "A b" is kept as it is.
    EXPECT_EQ(settings::KeyFolder("SOFTWARE\\A b"), "/tmp/own/SOFTWARE/A b");
  }
  rtest::ScopedEnv own(settings::kFolderVariable, std::nullopt);
  {
    rtest::ScopedEnv xdg("XDG_CONFIG_HOME", "/tmp/xdg");
    EXPECT_EQ(settings::RootFolder(), "/tmp/xdg");
  }
  {
    rtest::ScopedEnv xdg("XDG_CONFIG_HOME", "relative/xdg");
    // A relative XDG_CONFIG_HOME is ignored, and the store falls back to HOME plus "/.config".
    EXPECT_EQ(settings::RootFolder(), "/home/someone/.config");
  }
  rtest::ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
  EXPECT_EQ(settings::RootFolder(), "/home/someone/.config");
}

TEST(SettingsStoreText, HandEditedFilesParseForgivingly) {
  const struct {
    const char* text;
    settings::ValueList values;
  } cases[] = {
      {"", {}},
      {"no separator\n\n", {}},
      {"A=1\r\nB=2", {{"A", "1"}, {"B", "2"}}},
      {"A=1\nA=2\n", {{"A", "2"}}},
      {"x\\=y=z", {{"x=y", "z"}}},
      {"a=trailing\\", {{"a", "trailing\\"}}},
      {"a=\\q\\\\", {{"a", "q\\"}}},
      {"=unnamed", {{"", "unnamed"}}},
  };
  // Lines without "=" are dropped, CRLF and a missing last newline are accepted, and the last
  // duplicate wins. "\=" puts "=" into a name, a backslash keeps the character after it ("\q"
  // gives "q"), a lone trailing backslash stays, and the name may be empty.
  for (const auto& c : cases) EXPECT_EQ(settings::ParseValues(c.text), c.values) << c.text;
}

// "w2_17": the value one writer stores. Appended, as "w" + a temporary
// string makes GCC 12 at -O3 report a false overlap (GCC bug 105651).
std::string ValueName(int writer, int i) {
  std::string name = "w";
  name += std::to_string(writer);
  name += '_';
  name += std::to_string(i);
  return name;
}

TEST_F(SettingsStore, ConcurrentWritersLoseNothing) {
  // Each process adds its own values to one key; without the lock, the
  // read-change-replace cycles of the others would drop some of them.
  constexpr int kWriters = 4, kValues = 40;
  // Four processes each write 40 distinct names, so all 160 names must read back afterwards.
  ASSERT_TRUE(rtest::RunInChildren(kWriters, [](int writer) {
    for (int i = 0; i < kValues; ++i)
      if (!settings::WriteValue(kKey, ValueName(writer, i),
                                std::to_string(i)))
        return false;
    return true;
  }));
  for (int writer = 0; writer < kWriters; ++writer)
    for (int i = 0; i < kValues; ++i)
      EXPECT_EQ(Read(kKey, ValueName(writer, i)), std::to_string(i));
}

TEST_F(SettingsStore, ReadersNeverSeeAHalfWrittenFile) {
  // The writer swaps between long values of one letter each; a reader that
  // ever saw a mixture, a cut value or no value at all caught a partial file.
  ASSERT_TRUE(settings::WriteValue(kKey, "Big", std::string(1, 'a')));
  // Two child processes: role 0 rewrites the value 119 times, and role 1 reads it 400 times
  // meanwhile.
  ASSERT_TRUE(rtest::RunInChildren(2, [](int role) {
    if (role == 0) {
      for (int i = 1; i < 120; ++i)
        if (!settings::WriteValue(kKey, "Big", std::string(i * 1500, static_cast<char>('a' + i % 26))))
          return false;
      return true;
    }
    for (int read = 0; read < 400; ++read) {
      std::string value;
      // The first write before the children start guarantees that every read must find a non-empty
      // value.
      if (settings::ReadValue(kKey, "Big", &value) != ReadStatus::Found || value.empty()) return false;
      if (value.find_first_not_of(value[0]) != std::string::npos) return false;
      // Value i is i * 1500 copies of letter i; the first is one 'a'.
      const size_t i = value.size() / 1500;
      // Example: 3000 copies of 'c' give i = 2 and letter 'a' + 2. A single 'a' gives i = 0, which
      // is why the first value is special-cased to size 1.
      if (value.size() != (i == 0 ? 1 : i * 1500) || value[0] != 'a' + static_cast<int>(i % 26))
        return false;
    }
    return true;
  }));
}

}  // namespace
