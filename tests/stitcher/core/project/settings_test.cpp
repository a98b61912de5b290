/*
 * Tests the stitcher's settings reads and writes, each against its own temporary settings folder.
 * Reading a missing value stores its default, so later reads keep that first default, even in
 * another process. Writes replace earlier values, and stored texts end at their first zero byte.
 * Where no settings folder can be made, writes fail and reads return an empty string.
 */
#include "core/project/Settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "settings/SettingsStore.h"
#include "support/temp_folder.h"

using namespace ryn::stitcher;

namespace {

class StitcherSettings : public ::testing::Test {
 protected:
  rtest::TempFolder folder;
  // Points the settings store at this fixture's temporary folder, so no test reads or writes the
  // user's own settings.
  rtest::ScopedEnv env{ryn::settings::kFolderVariable, folder.path()};
};

TEST_F(StitcherSettings, MissingValueIsStoredWithItsDefaultForEveryProcess) {
  EXPECT_EQ(ReadSettingString(kStitcherSettingsKey, "FE1InitialDir", "abc"), "abc");
  // The stitcher key becomes nested folders under the settings folder, with its values kept in one
  // values.conf file.
  EXPECT_TRUE(std::filesystem::exists(folder / "SOFTWARE/Kelvora/Kelvora Stitcher 3.0/values.conf"));
  // Another process reads it from disk; its own default must not win.
  EXPECT_TRUE(rtest::RunInChildren(1, [](int) {
    // The child asks with a different default, "other", and must still get "abc" from the file the
    // parent wrote.
    return ReadSettingString(kStitcherSettingsKey, "FE1InitialDir", "other") == "abc";
  }));
  EXPECT_EQ(ReadSettingString(kStitcherSettingsKey, "FE1InitialDir", "xyz"), "abc");
}

TEST_F(StitcherSettings, MissingValueWithEmptyDefaultIsCreatedEmpty) {
  EXPECT_EQ(ReadSettingString(kStitcherSettingsKey, "TwoFEForceLens", ""), "");
  std::string stored = "<none>";
  EXPECT_EQ(ryn::settings::ReadValue(kStitcherSettingsKey, "TwoFEForceLens", &stored),
            ryn::settings::ReadStatus::Found);
  EXPECT_EQ(stored, "");
}

TEST_F(StitcherSettings, WrittenValuesReadBackAndReplaceEarlierOnes) {
  const String key = String(kStitcherSettingsKey) + "\\Tips";
  EXPECT_TRUE(WriteSettingString(key, "ShowTips", "TRUE"));
  EXPECT_TRUE(WriteSettingString(key, "ShowTips", "FALSE"));
  EXPECT_EQ(ReadSettingString(key, "ShowTips", "TRUE"), "FALSE");
  // Texts end at their first zero byte, as stored strings always have.
  EXPECT_TRUE(WriteSettingString(key, "Folder", String("/pano\0rest", 10)));
  EXPECT_EQ(ReadSettingString(key, "Folder", ""), "/pano");
}

TEST_F(StitcherSettings, WithoutRightsNothingIsStoredAndReadsAreEmpty) {
  std::ofstream(folder / "file") << "x";
  // The new settings folder would lie beneath a regular file, so it can never be created.
  rtest::ScopedEnv blocked(ryn::settings::kFolderVariable, folder / "file/settings");
  EXPECT_FALSE(WriteSettingString(kStitcherSettingsKey, "v", "1"));
  // Even the default "abc" is not returned when nothing can be stored.
  EXPECT_EQ(ReadSettingString(kStitcherSettingsKey, "v", "abc"), "");
}

}  // namespace
