/*
 * Checks the lamp line reader and uFurniLibRow, which loads a furniture entry folder's thumbnail,
 * colour picture, alpha picture and the lamp templates listed in its data.txt. ParseLampLine reads
 * one line into a LampLine and counts the fields it accepted. ParseLampFile applies it to each
 * lamp line of a file's text. The fixture records every texture cache notice as text, so tests can
 * compare what an entry complained about.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "decoration/FurniLibRow.h"
#include "decoration/LampLines.h"
#include "jpeg_fixture.h"
#include "support/temp_folder.h"

namespace ryn::roomsmith {
namespace {

TEST(LampLines, ExampleLineReadsAsWritten) {
  // A full line has 12 fields: "L:" with position and height, then intensity, light radius, dark
  // strength and dark radius, then red, green and blue, then the light and dark map names.
  const LampLine l = ParseLampLine("L: 64 32 220.0 | 1 300 1 400 | 255 240 200 | lamp1 dark1");
  EXPECT_EQ(l.fields, 12);
  EXPECT_EQ(l.x, 64);
  EXPECT_EQ(l.y, 32);
  EXPECT_FLOAT_EQ(l.heightCm, 220);
  EXPECT_EQ(l.intensity, 1);
  EXPECT_EQ(l.lightRadiusCm, 300);
  EXPECT_EQ(l.darkStrength, 1);
  EXPECT_EQ(l.darkRadiusCm, 400);
  EXPECT_EQ(l.red, 255);
  EXPECT_EQ(l.green, 240);
  EXPECT_EQ(l.blue, 200);
  EXPECT_EQ(l.lightMap, "lamp1");
  EXPECT_EQ(l.darkMap, "dark1");
}

TEST(LampLines, LinesAreReadWithinTheirBounds) {
  struct Case {
    const char* line;
    int fields;
    std::string darkMap;
  };
  const std::string longName(64, 'n');
  // fields counts values read in order up to the first one refused. The short line stops at 5, and
  // bars need no spaces. A dark map name containing ".." is refused, leaving 11. An int overflow
  // gives 0, "nan" stops after x and y, and lines not starting with "L:" give 0.
  const Case cases[] = {
      {"L: 10 12 200.0 | 1 300", 5, ""},
      {"L:1 2 3|4 5 6 7|8 9 10|a b", 12, "b"},
      {"L: 1 2 3 | 4 5 6 7 | 8 9 10 | a ../../etc/passwd", 11, ""},
      {"L: 1 2 3 | 4 5 6 7 | 8 9 10 | a ..", 11, ""},
      {"L: 99999999999 2 3", 0, ""},
      {"L: 1 2 nan | 1 1 1 1", 2, ""},
      {"Lamp 1 2 3", 0, ""},
      {"X: 1 2 3", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const LampLine l = ParseLampLine(c.line);
    EXPECT_EQ(l.fields, c.fields);
    EXPECT_EQ(l.darkMap, c.darkMap);
  }
  // A 64-character map name is over the bound, so the dark map is refused and 11 fields remain.
  const LampLine tooLong = ParseLampLine("L: 1 2 3 | 4 5 6 7 | 8 9 10 | a " + longName);
  EXPECT_EQ(tooLong.fields, 11);
  // Colours are clamped to 0..255, and a leading plus sign is accepted.
  const LampLine colours = ParseLampLine("L: 1 2 3 | 4 5 6 7 | 300 -5 +7 | a b");
  EXPECT_EQ(colours.red, 255);
  EXPECT_EQ(colours.green, 0);
  EXPECT_EQ(colours.blue, 7);
}

TEST(LampLines, FileSkipsCommentsAndKeepsTheLastLineWhole) {
  const std::string text =
      "# comment L: 1 1 1\n"
      "\n"
      " L: 1 1 1.0 | 1 1 1 1 | 1 1 1 | lamp1 dark1\n"
      "Title line\n"
      "L: 1 2 3.5 | 1 300 1 400 | 255 255 255 | lamp1 dark1\r\n"
      "L: 4 4 100.0 | 1 300 1 400 | 255 255 255 | lamp1 dark1";
  // Of the three lamp lines, the one with a leading space is dropped along with the comment, blank
  // and title lines, so only the last two are kept.
  const std::vector<LampLine> lamps = ParseLampFile(text);
  ASSERT_EQ(lamps.size(), 2u);
  EXPECT_EQ(lamps[0].darkMap, "dark1") << "a Windows line end is a line end";
  EXPECT_EQ(lamps[1].x, 4);
  EXPECT_EQ(lamps[1].darkMap, "dark1") << "a last line without line feed loses nothing";
  // A line longer than the bound is read up to it.
  const std::string longLine = "L: 1 2 3 | 4 5 6 7 | 8 9 10 | a b" + std::string(300, ' ') + "tail\n";
  const std::vector<LampLine> cut = ParseLampFile(longLine);
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(cut[0].fields, 12);
}

class FurnitureEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetTextureGlCalls({});
    // Each notice is recorded as the picture name and its alpha name joined by a bar; the problem
    // kind is ignored.
    cache_.SetNotice([this](const std::string& c, const std::string& a, TextureProblem) {
      notices_.push_back(c + "|" + a);
    });
  }
  void TearDown() override { ClearLampList(); }
  uTexLib cache_;
  std::vector<std::string> notices_;
};

TEST_F(FurnitureEntryTest, EntryReadsItsPicturesAndLampTemplates) {
  rtest::TempFolder program;
  const std::string folder = program / "data/Furnitures/Lights/Floor/Tall lamp/";
  std::filesystem::create_directories(folder);
  std::filesystem::create_directories(program / "data/Lightmaps");
  for (const char* name : {"thumb.jpg", "rgb.jpg", "alpha.jpg"}) ASSERT_TRUE(rtest::WriteFlatJpeg(folder + name, 8, 8, 200, 200, 200));
  for (const char* name : {"lamp1.jpg", "dark1.jpg"})
    ASSERT_TRUE(rtest::WriteFlatJpeg(program / "data/Lightmaps/" + name, 16, 16, 255, 255, 255));
  // The data.txt holds one comment line and the same lamp line the first test parses.
  std::ofstream(folder + "data.txt") << "# lamps\nL: 64 32 220.0 | 1 300 1 400 | 255 240 200 | lamp1 dark1\n";

  // Both folders end with a slash, and the library name is cut from the entry folder relative to
  // data/Furnitures.
  uFurniLibRow entry(cache_, folder, program.path() + "/");
  EXPECT_TRUE(notices_.empty());
  EXPECT_EQ(entry.GetLibraryName(), "Lights/Floor/Tall lamp");
  // The colour picture, which has an alpha, loads as RGBA; the thumbnail loads as RGB.
  EXPECT_EQ(entry.GetColourPicture()->GetGlFormat(), kGlRgba);
  EXPECT_EQ(entry.GetThumbnail()->GetGlFormat(), kGlRgb);
  ASSERT_EQ(entry.GetLampTemplates().size(), 1u);
  const ULight2D& t = *entry.GetLampTemplates()[0];
  EXPECT_EQ(t.GetKind(), kLampTemplate);
  EXPECT_EQ(GetLightCount(), 0) << "templates stay out of the lamp list";
  EXPECT_FLOAT_EQ(t.GetX(), 64);
  EXPECT_FLOAT_EQ(t.GetY(), 32);
  EXPECT_FLOAT_EQ(t.GetHeight(), 220);
  EXPECT_NEAR(t.GetLightRadiusCm(), 300, 1e-3);
  EXPECT_NEAR(t.GetDarkRadiusCm(), 400, 1e-3);
  // Colour components are the bytes divided by 255: 240/255 ≈ 0.941 and 200/255 ≈ 0.784.
  EXPECT_NEAR(t.GetColor().g, 0.941f, 1e-3);
  EXPECT_NEAR(t.GetColor().b, 0.784f, 1e-3);
  ASSERT_NE(t.GetLightMap(), nullptr);
  // Map names resolve to data/Lightmaps/<name>.jpg under the program folder.
  EXPECT_EQ(t.GetLightMap()->GetPath(), program.path() + "/data/Lightmaps/lamp1.jpg");
  EXPECT_EQ(t.GetDarkMap()->GetPath(), program.path() + "/data/Lightmaps/dark1.jpg");

  // Copies are listed furniture lamps, on, with strengths 1.
  {
    // Copies join the lamp list as furniture lamps that are on and share the template's light map.
    // The copies vector owns them, so they leave the list when the block ends.
    auto copies = entry.CopyLampTemplates();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0]->GetKind(), kFurnitureLamp);
    EXPECT_TRUE(copies[0]->IsOn());
    EXPECT_EQ(GetLightCount(), 1);
    EXPECT_EQ(copies[0]->GetLightMap(), t.GetLightMap());
  }
  // The last listed lamp is gone: the template's rows must still be valid.
  EXPECT_EQ(GetLightCount(), 0);
  // After its copies are gone, the template's light map is still in its cache and keeps its
  // 16-pixel width.
  EXPECT_GE(t.GetTextureCache()->IndexOf(t.GetLightMap()), 0);
  EXPECT_EQ(t.GetLightMap()->GetTexture().GetWidth(), 16);
}

TEST_F(FurnitureEntryTest, BrokenEntriesGiveNoticesAndTheLampsTheyCan) {
  const std::string items = std::string(ROOMSMITH_BAD_DATA_DIR) + "/data/Furnitures/Broken/Items/";
  {
    uFurniLibRow entry(cache_, items + "Missing alpha/", std::string(ROOMSMITH_BAD_DATA_DIR) + "/");
    // The silhouette names only itself; the colour picture names its alpha.
    EXPECT_EQ(notices_, (std::vector<std::string>{"alpha.jpg|", "rgb.jpg|alpha.jpg"}));
    EXPECT_TRUE(entry.GetLampTemplates().empty());
  }
  notices_.clear();
  // The first template comes from a short lamp line: x 10 and a 300 cm light radius are read, and
  // no light map is named.
  uFurniLibRow lamps(cache_, items + "Short lamp line/", std::string(ROOMSMITH_BAD_DATA_DIR) + "/");
  ASSERT_EQ(lamps.GetLampTemplates().size(), 2u);
  const ULight2D& shortLine = *lamps.GetLampTemplates()[0];
  EXPECT_FLOAT_EQ(shortLine.GetX(), 10);
  EXPECT_NEAR(shortLine.GetLightRadiusCm(), 300, 1e-3);
  EXPECT_FLOAT_EQ(shortLine.GetDarkRadiusCm(), 0) << "fields not given keep the lamp's defaults";
  EXPECT_FLOAT_EQ(shortLine.GetColor().b, 0.95f);
  EXPECT_EQ(shortLine.GetLightMap(), nullptr);
  const ULight2D& last = *lamps.GetLampTemplates()[1];
  ASSERT_NE(last.GetDarkMap(), nullptr);
  EXPECT_NE(last.GetDarkMap()->GetPath().find("/dark1.jpg"), std::string::npos);
}

TEST_F(FurnitureEntryTest, EveryGeneratedEntryWithLampsLoadsWithoutNotices) {
  const std::string program = std::string(ROOMSMITH_PROGRAM_DIR) + "/";
  int entries = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(program + "data/Furnitures")) {
    if (e.path().filename() != "data.txt") continue;
    std::ifstream in(e.path());
    int lines = 0;
    // Counts the lines whose first character is 'L'; one template is expected for each.
    for (std::string line; std::getline(in, line);) lines += !line.empty() && line[0] == 'L';
    uFurniLibRow entry(cache_, e.path().parent_path().string() + "/", program);
    EXPECT_EQ(static_cast<int>(entry.GetLampTemplates().size()), lines) << e.path();
    for (const auto& t : entry.GetLampTemplates()) {
      ASSERT_NE(t->GetLightMap(), nullptr);
      EXPECT_FALSE(t->GetLightMap()->IsStandIn());
      EXPECT_FALSE(t->GetDarkMap()->IsStandIn());
    }
    ++entries;
  }
  EXPECT_GT(entries, 0);
  // The streamed message is evaluated only when the expectation fails, that is when notices_ is
  // not empty, so front() is reached only then.
  EXPECT_TRUE(notices_.empty()) << notices_.front();
}

}  // namespace
}  // namespace ryn::roomsmith
