/*
 * Checks that LoadEditorSettings stores each missing value taken from the settings it is given,
 * reads stored text by per-value rules, and reads back what SaveEditorSettings wrote. The fixture
 * points the settings store at a temporary folder through an environment variable. Store and
 * Stored write and read values directly under the common key.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "app/Preferences.h"
#include "settings/SettingsStore.h"
#include "support/temp_folder.h"

using namespace ryn::roomsmith;
namespace fs = std::filesystem;

namespace {

const std::string kCommon = std::string(kProductKey) + "\\common";

class Preferences : public ::testing::Test {
 protected:
  static void Store(const std::string& name, const std::string& value) {
    ASSERT_TRUE(ryn::settings::WriteValue(kCommon, name, value));
  }
  static std::string Stored(const std::string& name) {
    std::string value;
    EXPECT_EQ(ryn::settings::ReadValue(kCommon, name, &value), ryn::settings::ReadStatus::Found) << name;
    return value;
  }
  rtest::TempFolder dir_;
  // Declared after dir_, so the variable is set only once the folder exists. Members are destroyed
  // in reverse order, so it is restored before the folder goes.
  rtest::ScopedEnv settingsFolder_{ryn::settings::kFolderVariable, dir_.path()};
};

TEST_F(Preferences, MissingValuesAreStoredWithTheirDefaults) {
  EditorSettings current;
  current.wallColor = 0x112233;
  const EditorSettings read = LoadEditorSettings(current);
  EXPECT_EQ(read, current);
  EXPECT_EQ(Stored("unit"), "0");
  // The wall colour given as current comes back as decimal text: 0x112233 is stored as "1122867".
  EXPECT_EQ(Stored("wall color"), std::to_string(0x112233));
  EXPECT_EQ(Stored("shadow over furnitures"), "1");
  EXPECT_EQ(Stored("wall height"), "220");
  EXPECT_EQ(Stored("properties window Y"), "145");
  EXPECT_EQ(Stored("textures window height"), "277");
  EXPECT_EQ(Stored("decoration toolbar X"), "874");
}

TEST_F(Preferences, StoredTextsAreReadWithTheirRules) {
  // Wall height is kept within 100 to 250 (300 gives 250, 50 gives 100) and falls back to 220 when
  // it is not a number. Unit keeps 3 but turns 7, -1 and text into 0.
  const struct {
    const char* name;
    const char* text;
    double wallHeight;
    int unit;
  } cases[] = {
      {"wall height", "300", 250, 0}, {"wall height", "50", 100, 0},   {"wall height", "175.5", 175.5, 0},
      {"wall height", "abc", 220, 0}, {"unit", "abc", 220, 0},         {"unit", "7", 220, 0},
      {"unit", "-1", 220, 0},         {"unit", "3", 220, 3},
  };
  for (const auto& c : cases) {
    // Removing the SOFTWARE folder under the settings folder clears the previous case's value, so
    // each load sees one stored value.
    fs::remove_all(dir_ / "SOFTWARE");
    Store(c.name, c.text);
    const EditorSettings s = LoadEditorSettings(EditorSettings{});
    EXPECT_DOUBLE_EQ(s.wallHeightCm, c.wallHeight) << c.name << " = " << c.text;
    EXPECT_EQ(s.unitIndex, c.unit) << c.name << " = " << c.text;
  }
  // "yes" is read as a set flag and "0" as a cleared one.
  Store("shadow walls", "yes");
  Store("shadow over furnitures", "0");
  const EditorSettings s = LoadEditorSettings(EditorSettings{});
  EXPECT_TRUE(s.shadowWalls);
  EXPECT_FALSE(s.shadowOverFurniture);
}

TEST_F(Preferences, WhatIsSavedReadsBackTheSame) {
  EditorSettings s;
  s.unitIndex = 2;
  s.wallColor = 0xA0B0C0;
  s.shadowStrength = 2.345678901234;
  s.shadowLength = 0.3;
  s.shadowOverFurniture = false;
  s.shadowWalls = false;
  s.wallHeightCm = 231.25;
  s.places.propertiesX = -20;
  s.places.furnituresWidth = 400;
  s.places.sketchToolbarY = 77;
  SaveEditorSettings(s);
  EXPECT_EQ(LoadEditorSettings(EditorSettings{}), s);
}

}  // namespace
