// The resize offer: the recommended preset, the sizes it gives, typed sizes
// and a picture that cannot be read.
#include "frmResize.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/project/CubicStitchingProject.h"
#include "core/project/FEStitchingProject.h"
#include "core/project/MessageTexts.h"
#include "core/project/ORStitchingProject.h"
#include "core/project/OSStitchingProject.h"
#include "core/project/Settings.h"
#include "core/project/StitchingProject.h"
#include "frmLoadingImages.h"
#include "frmMessageBox.h"
#include "frmORMain.h"
#include "frmStitchingSelection.h"
#include "stitcher_fixture.h"

using namespace vcltest;
using namespace stitchertest;
using ryn::stitcher::LoadMessageText;
using ryn::stitcher::kStitcherSettingsKey;

TEST(ResizePresets, RecommendsThePresetNearestTheTarget) {
  const struct {
    int width, height, target, preset;
  } cases[] = {
      {4000, 3000, 1024, 3},  // 4000 3000 2000 1000: 25 %
      {2048, 1536, 1024, 2},  // 50 % is exactly 1024
      {1366, 1024, 1024, 1},  // 75 % gives 1025
      {800, 600, 1024, 0},    // only 100 % comes near
      {1170, 900, 1024, 1},   // 100 % and 75 % both 146 away: the smaller wins
      {3000, 4000, 1024, 3},  // the longer side counts, whichever it is
      {4000, 3000, 2048, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RecommendedResizePreset(c.width, c.height, c.target), c.preset)
        << c.width << " x " << c.height << " for " << c.target;
  }
  EXPECT_EQ(ScaledSide(4000, 0.25), 1000);
  EXPECT_EQ(ScaledSide(3000, 0.25), 750);
  EXPECT_EQ(ScaledSide(1366, 0.75), 1025);
}

// Above the recommended size, a run that searches by itself is warned of;
// the warning names the recommended preset and its size.
TEST(ResizePresets, WarnsAboveTheRecommendedSize) {
  const struct {
    int width, height, recommended;
    double factor;
    const char* recommends;  // empty: no warning
  } cases[] = {
      {2400, 1800, 2, 1.0, "50% (1200 x 900 pixels)"},
      {2400, 1800, 2, 0.75, "50% (1200 x 900 pixels)"},
      {2400, 1800, 2, 0.5, ""},
      {2400, 1800, 2, 0.25, ""},
      // Custom: the fisheyes' 99 %, and a side typed one pixel off 50 %.
      {4000, 2667, 3, 0.99, "25% (1000 x 667 pixels)"},
      {2400, 1800, 2, 1200.4 / 2400, ""},
      {2400, 1800, 2, 1201.0 / 2400, "50% (1200 x 900 pixels)"},
      // Enlarged past the picture's own size.
      {800, 600, 0, 1.5, "100% (800 x 600 pixels)"},
  };
  for (const auto& c : cases) {
    const String warning = ResizeWarning(c.width, c.height, c.recommended, c.factor);
    SCOPED_TRACE(std::to_string(c.width) + " at " + std::to_string(c.factor) + ": " + warning);
    if (!*c.recommends) {
      EXPECT_TRUE(warning.empty());
      continue;
    }
    EXPECT_NE(warning.find("At this size the automatic search may not find the pictures' parameters"), String::npos);
    EXPECT_NE(warning.find(String(c.recommends) + " is recommended."), String::npos);
  }
}

// The sizes here must not hang on the machine's memory: the window sees as
// much as a large machine has, unless a case says otherwise.
class ResizeTest : public StitcherWindows {
 protected:
  static constexpr std::uint64_t kPlenty = std::uint64_t{64} << 30;
  void SetUp() override {
    StitcherWindows::SetUp();
    SetMemory(kPlenty);
  }
  void TearDown() override {
    SetMemoryForPicturesReading({});
    StitcherWindows::TearDown();
  }
  static void SetMemory(std::uint64_t bytes) {
    SetMemoryForPicturesReading([bytes] { return bytes; });
  }
};

// A run that searches the pictures' parameters by itself hears of the risk
// while the size is chosen: each preset and a typed size show or hide the
// warning at once. A run that searches nothing (cube faces) never shows it.
TEST_F(ResizeTest, LargeSizeIsWarnedOfOnlyWhenTheRunSearches) {
  WriteBmp(PathOf("row.bmp"), 2400, 1800);
  for (const bool searched : {true, false}) {
    SCOPED_TRACE(searched ? "searched" : "not searched");
    std::vector<bool> shown;
    ExpectModal("frmResize", [&](TForm* form) {
      auto* combo = Find<TComboBox>(form, "ComboBoxResize");
      auto* warning = Find<TLabel>(form, "LabelSizeWarning");
      EXPECT_EQ(combo->ItemIndex(), 2);
      shown.push_back(warning->Visible());
      for (int preset : {0, 1, 3, 2}) {
        combo->SetItemIndex(preset);
        combo->OnChange(combo);
        shown.push_back(warning->Visible());
        if (preset == 0 && searched) {
          EXPECT_EQ(warning->Caption(),
                    "At this size the automatic search may not find the pictures' parameters; 50% (1200 x 900 "
                    "pixels) is recommended.");
          Screenshot(form, "warned");
        }
      }
      auto* width = Find<TEdit>(form, "EditWidth");
      width->SetText("2000");
      Key(width, VK_RETURN);
      shown.push_back(warning->Visible());
      Click(Find<TControl>(form, "ButtonOk"));
    });
    int width = 0, height = 0;
    ASSERT_TRUE(frmResize->Execute(PathOf("row.bmp"), 1024, width, height, searched));
    EXPECT_EQ(width, 2000);
    if (searched) {
      EXPECT_EQ(shown, (std::vector<bool>{false, true, true, false, false, true}));
    } else {
      EXPECT_EQ(shown, std::vector<bool>(6, false));
    }
  }
}

TEST_F(ResizeTest, OkGivesTheRecommendedSize) {
  WriteBmp(PathOf("wide.bmp"), 2048, 1536);
  ExpectModal("frmResize", [](TForm* form) {
    auto* combo = Find<TComboBox>(form, "ComboBoxResize");
    ASSERT_EQ(combo->Items()->Count(), 5);
    EXPECT_EQ(combo->ItemIndex(), 2);
    EXPECT_EQ(combo->Items()->Strings(2), "50% (recommended)");
    EXPECT_EQ(combo->Items()->Strings(4), "Custom");
    EXPECT_EQ(Find<TEdit>(form, "EditWidth")->Text(), "1024");
    EXPECT_EQ(Find<TEdit>(form, "EditHeight")->Text(), "768");
    Screenshot(form, "recommended");
    Click(Find<TControl>(form, "ButtonOk"));
  });
  int width = 0, height = 0;
  ASSERT_TRUE(frmResize->Execute(PathOf("wide.bmp"), 1024, width, height));
  EXPECT_EQ(width, 1024);
  EXPECT_EQ(height, 768);
}

TEST_F(ResizeTest, ChoosingAPresetShowsItsSize) {
  WriteBmp(PathOf("wide.bmp"), 2048, 1536);
  ExpectModal("frmResize", [](TForm* form) {
    auto* combo = Find<TComboBox>(form, "ComboBoxResize");
    combo->SetItemIndex(0);
    combo->OnChange(combo);
    EXPECT_EQ(Find<TEdit>(form, "EditWidth")->Text(), "2048");
    EXPECT_EQ(Find<TEdit>(form, "EditHeight")->Text(), "1536");
    Click(Find<TControl>(form, "ButtonOk"));
  });
  int width = 0, height = 0;
  ASSERT_TRUE(frmResize->Execute(PathOf("wide.bmp"), 1024, width, height));
  EXPECT_EQ(width, 2048);
  EXPECT_EQ(height, 1536);
}

// A width typed and not confirmed counts when OK is pressed, and the other
// side follows the picture's shape.
TEST_F(ResizeTest, TypedWidthCountsOnOkAndSwitchesToCustom) {
  WriteBmp(PathOf("wide.bmp"), 2048, 1536);
  ExpectModal("frmResize", [](TForm* form) {
    auto* edit = Find<TEdit>(form, "EditWidth");
    edit->SetText("512");
    Click(Find<TControl>(form, "ButtonOk"));
    EXPECT_EQ(Find<TComboBox>(form, "ComboBoxResize")->ItemIndex(), TfrmResize::kCustom);
  });
  int width = 0, height = 0;
  ASSERT_TRUE(frmResize->Execute(PathOf("wide.bmp"), 1024, width, height));
  EXPECT_EQ(width, 512);
  EXPECT_EQ(height, 384);
}

TEST_F(ResizeTest, HeightConfirmedWithEnterSetsTheWidth) {
  WriteBmp(PathOf("wide.bmp"), 2048, 1536);
  ExpectModal("frmResize", [](TForm* form) {
    auto* height = Find<TEdit>(form, "EditHeight");
    height->SetText("300");
    Key(height, VK_RETURN);
    EXPECT_EQ(Find<TEdit>(form, "EditWidth")->Text(), "400");
    EXPECT_EQ(height->Text(), "300");
    Screenshot(form, "custom");
    Click(Find<TControl>(form, "ButtonCancel"));
  });
  int width = -1, height = -1;
  EXPECT_FALSE(frmResize->Execute(PathOf("wide.bmp"), 1024, width, height));
  EXPECT_EQ(width, -1);
}

// A size below one pixel leaves the factor alone: both edits show it again.
// Text that is no number is said, naming the field, and stays as typed; Ok
// does not close over it.
TEST_F(ResizeTest, SidesBelowOnePixelRestoreTheEditsAndTextThatIsNoNumberIsSaid) {
  WriteBmp(PathOf("wide.bmp"), 2048, 1536);
  std::vector<String> said;
  ExpectModal("frmResize", [&said](TForm* form) {
    auto* combo = Find<TComboBox>(form, "ComboBoxResize");
    auto* width = Find<TEdit>(form, "EditWidth");
    auto* height = Find<TEdit>(form, "EditHeight");
    for (const char* typed : {"-99999", "0", "0,4"}) {
      SCOPED_TRACE(typed);
      width->SetText(typed);
      Key(width, VK_RETURN);
      EXPECT_EQ(width->Text(), "1024");
      EXPECT_EQ(height->Text(), "768");
      EXPECT_EQ(combo->ItemIndex(), 2);
    }
    said.resize(4);
    const char* const refused[] = {"abc", "", "512px"};
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(refused[i]);
      AnswerMessageBox("ButtonOK", &said[i]);
      width->SetText(refused[i]);
      Key(width, VK_RETURN);
      EXPECT_EQ(width->Text(), refused[i]);
      EXPECT_EQ(height->Text(), "768");
      EXPECT_EQ(combo->ItemIndex(), 2);
    }
    AnswerMessageBox("ButtonOK", &said[3]);
    Click(Find<TControl>(form, "ButtonOk"));
    EXPECT_TRUE(form->Visible());
    width->SetText("1024,0");
    height->SetText("0");
    Click(Find<TControl>(form, "ButtonOk"));
  });
  int width = 0, height = 0;
  ASSERT_TRUE(frmResize->Execute(PathOf("wide.bmp"), 1024, width, height));
  EXPECT_EQ(width, 1024);
  EXPECT_EQ(height, 768);
  EXPECT_EQ(said, (std::vector<String>{"Invalid width value: \"abc\" is not a number.",
                                       "Invalid width value: \"\" is not a number.",
                                       "Invalid width value: \"512px\" is not a number.",
                                       "Invalid width value: \"512px\" is not a number."}));
}

// Sizes as people type them in either notation: thousands grouped with a
// comma, a point or a blank are thousands, a decimal part that cannot be a
// group is rounded. An exponent, and a separator that could be a group and
// a decimal alike, are said to be no number, as letters are, and the window
// stays open over the text for the user to mend.
TEST_F(ResizeTest, TypedSizesReadAsTheirWriterMeantThem) {
  WriteBmp(PathOf("wide.bmp"), 2048, 1536);
  const struct {
    const char* edit;
    const char* typed;
    int width, height;  // 0: refused
  } cases[] = {
      {"EditWidth", "2,400", 2400, 1800},
      {"EditWidth", "2.400", 2400, 1800},
      {"EditWidth", "2 400", 2400, 1800},
      {"EditWidth", "+1.536", 1536, 1152},
      {"EditHeight", "1,152", 1536, 1152},
      {"EditWidth", "1200,5", 1201, 900},
      {"EditWidth", "1200.5", 1201, 900},
      {"EditWidth", "-1,000", 1024, 768},  // below one pixel: the recommended size stays
      {"EditWidth", "1e1", 0, 0},
      {"EditWidth", "1E3", 0, 0},
      {"EditWidth", "2,40", 0, 0},
      {"EditWidth", "2.4000", 0, 0},
      {"EditWidth", "0,400", 0, 0},
      {"EditWidth", "1,00,0", 0, 0},
      {"EditHeight", "1 80", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    String said;
    bool stayed = false;
    ExpectModal("frmResize", [&](TForm* form) {
      auto* edit = Find<TEdit>(form, c.edit);
      edit->SetText("");
      Type(edit, c.typed);
      if (String(c.typed) == "2,400") Screenshot(form, "grouped-width");
      if (!c.width) AnswerMessageBox("ButtonOK", &said);
      Click(Find<TControl>(form, "ButtonOk"));
      if (c.width) return;
      stayed = form->Visible();
      EXPECT_EQ(edit->Text(), c.typed);
      Click(Find<TControl>(form, "ButtonCancel"));
    });
    int width = 0, height = 0;
    const bool ok = frmResize->Execute(PathOf("wide.bmp"), 1024, width, height);
    if (c.width) {
      EXPECT_TRUE(ok);
      EXPECT_EQ(width, c.width);
      EXPECT_EQ(height, c.height);
    } else {
      EXPECT_FALSE(ok);
      EXPECT_TRUE(stayed);
      const String field = String(c.edit) == "EditWidth" ? "width" : "height";
      EXPECT_EQ(said, "Invalid " + field + " value: \"" + c.typed + "\" is not a number.");
    }
  }
}

// The largest size the window can give that loads keeps the picture's shape
// and lies at the picture cap, or at the six digits of an edit for a strip.
TEST(ResizePresets, TheLargestLoadableSizeKeepsTheShape) {
  const struct {
    int width, height;
    TSize largest;
  } cases[] = {
      {2400, 1800, {18918, 14189}}, {1800, 2400, {14189, 18918}},
      {240, 180, {18918, 14189}},  // the shape decides, not the size
      {3000, 3000, {16384, 16384}}, {40000, 10, {999999, 250}}, {10, 40000, {250, 999999}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const TSize largest = LargestLoadableResize(c.width, c.height);
    EXPECT_EQ(largest.cx, c.largest.cx);
    EXPECT_EQ(largest.cy, c.largest.cy);
    EXPECT_TRUE(ResizeLoadable(largest.cx, largest.cy));
  }
}

// A size is refused when the whole road of its kind would not fit, with
// what every road needs besides, in the memory the program may still take:
// the load, the run, the crop and the save at their heights, measured per
// kind in pictures of the size (a row 5.5 per picture, fisheyes 1.6 and 3.3
// per shot, cube faces 34), and the working copies too where they lie in
// memory. The largest size that fits is named. The picture cap still binds
// where the memory would allow more.
TEST(ResizePresets, SizesTheRoadCannotHoldAreRefusedWithTheLargestSizeThatFits) {
  constexpr std::uint64_t kRoom = kRoomForTheRun;
  // 132 bytes a pixel for a row of eight: room for 12000 x 9000.
  constexpr std::uint64_t kTwelveThousand = kRoom + std::uint64_t{132} * 12000 * 9000;
  constexpr std::uint64_t kPlenty = std::uint64_t{1} << 40;
  const TLoadRoad row{TRoadKind::Row, 8, false};
  const String memory = "Not enough memory to hold all the source images at ";
  const String cap = "The source images cannot be loaded at ";
  const struct {
    const char* name;
    TLoadRoad road;
    std::uint64_t memory;
    std::int64_t width, height;
    const char* refusal;  // null: taken
    const char* largest;
  } cases[] = {
      {"row", row, kTwelveThousand, 12000, 9000, nullptr, nullptr},
      {"row", row, kTwelveThousand, 12001, 9001, "memory", "12000 x 9000"},
      {"row", row, kTwelveThousand, 18918, 14189, "memory", "12000 x 9000"},
      // Past the cap too, but the memory binds first.
      {"row", row, kTwelveThousand, 18919, 14189, "memory", "12000 x 9000"},
      // The copies on a memory file system: a picture more per picture.
      {"row, copies in memory", {TRoadKind::Row, 8, true}, kTwelveThousand, 12000, 9000, "memory", "11038 x 8279"},
      {"six of a row", {TRoadKind::Row, 6, false}, kTwelveThousand, 13856, 10392, nullptr, nullptr},
      {"six of a row", {TRoadKind::Row, 6, false}, kTwelveThousand, 13857, 10393, "memory", "13856 x 10392"},
      // Three fisheyes: 1.6 + 3 x 3.3 = 11.5 pictures, 34.5 bytes a pixel.
      {"three fisheyes", {TRoadKind::Fisheyes, 3, false}, kTwelveThousand, 18918, 14189, nullptr, nullptr},
      {"three fisheyes", {TRoadKind::Fisheyes, 3, false}, kRoom + std::uint64_t{345} * 1200 * 900 / 10, 1201, 901,
       "memory", "1200 x 900"},
      // Cube faces: 34 pictures, 102 bytes a pixel.
      {"cube", {TRoadKind::Cube, 6, false}, kTwelveThousand, 13652, 10239, "memory", "13651 x 10238"},
      {"cube", {TRoadKind::Cube, 6, false}, kTwelveThousand, 13651, 10238, nullptr, nullptr},
      {"row", row, kPlenty, 18918, 14189, nullptr, nullptr},
      {"row", row, kPlenty, 18919, 14189, "cap", "18918 x 14189"},
      // Nothing fits: no size worth naming.
      {"row", row, kRoom, 1200, 900, "none", nullptr},
      {"one", {TRoadKind::Row, 1, false}, kRoom + 17, 1, 1, nullptr, nullptr},
      {"one", {TRoadKind::Row, 1, false}, kRoom + 16, 1, 1, "none", nullptr},
      {"one", {TRoadKind::Row, 1, false}, 0, 1, 1, "none", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " of " + std::to_string(c.width) + " x " + std::to_string(c.height) + " in " +
                 std::to_string(c.memory));
    const String refusal = ResizeRefusal(2400, 1800, c.width, c.height, c.road, c.memory);
    EXPECT_EQ(ResizeLoadable(c.width, c.height, c.road, c.memory), c.refusal == nullptr);
    if (!c.refusal) {
      EXPECT_EQ(refusal, "");
      continue;
    }
    const String size = std::to_string(c.width) + " x " + std::to_string(c.height);
    if (String(c.refusal) == "memory") {
      EXPECT_EQ(refusal,
                memory + size + " pixels: the largest size they fit in memory at is " + c.largest + " pixels.");
    } else if (String(c.refusal) == "cap") {
      EXPECT_EQ(refusal, cap + size + " pixels: the largest size the program can load them at is " + c.largest +
                             " pixels.");
    } else {
      EXPECT_EQ(refusal, "Not enough memory to load the pictures at this size.");
    }
    if (c.largest) {
      const TSize largest = LargestLoadableResize(2400, 1800, c.road, c.memory);
      EXPECT_EQ(std::to_string(largest.cx) + " x " + std::to_string(largest.cy), c.largest);
    }
  }
}

// The kind of road comes from the project the pictures go into.
TEST(ResizePresets, TheRoadFollowsTheProjectsKind) {
  const struct {
    std::function<ryn::stitcher::StitchingProject*()> make;
    TRoadKind kind;
  } cases[] = {
      {[] { return new ryn::stitcher::StandardORStitchingProject(); }, TRoadKind::Row},
      {[] { return new ryn::stitcher::SigmaORStitchingProject(false); }, TRoadKind::Row},
      {[] { return new ryn::stitcher::ThreeFEStitchingProject(false); }, TRoadKind::Fisheyes},
      {[] { return new ryn::stitcher::CubicStitchingProject(); }, TRoadKind::Cube},
      {[] { return new ryn::stitcher::OSStitchingProject(1); }, TRoadKind::Annular},
  };
  for (const auto& c : cases) {
    std::unique_ptr<ryn::stitcher::StitchingProject> project(c.make());
    const TLoadRoad road = LoadRoadOf(*project, 3);
    EXPECT_EQ(road.kind, c.kind) << project->GetKind();
    EXPECT_EQ(road.count, 3);
  }
}

// Every way the window can come to a size the pictures cannot be loaded at:
// a side typed into either edit, the side that follows the picture's shape,
// a paste cut to the edit's six digits, a side past what the edits hold.
// Each is refused in the window itself with the largest size that loads,
// the typed text stays, and the next size typed is taken. A size whose other
// side rounds below one pixel (the loader would keep the pictures whole) is
// no size at all, like a side typed below one pixel: the edits show the
// chosen size again.
TEST_F(ResizeTest, SizesTooLargeToLoadAreRefusedInTheWindowWithTheLargestSize) {
  WriteBmp(PathOf("shot.bmp"), 2400, 1800);
  WriteBmp(PathOf("strip.bmp"), 40000, 10);
  WriteBmp(PathOf("band.bmp"), 4000, 100);
  const char* const shot = "the largest size the program can load them at is 18918 x 14189 pixels.";
  const char* const strip = "the largest size the program can load them at is 999999 x 250 pixels.";
  const struct {
    const char* picture;
    const char* edit;
    std::string typed;
    const char* shown;    // what the edit holds once typed
    const char* refused;  // the size said to be too large; null: taken
    const char* largest;
    const char* retry;    // typed into the same edit after the refusal
    int width, height;    // what Ok gives in the end
  } cases[] = {
      {"shot.bmp", "EditWidth", "999999", "999999", "999999 x 749999", shot, "1200", 1200, 900},
      {"shot.bmp", "EditHeight", "999999", "999999", "1333332 x 999999", shot, "900", 1200, 900},
      {"shot.bmp", "EditWidth", std::string(10000, '3'), "333333", "333333 x 250000", shot, "1200", 1200, 900},
      {"shot.bmp", "EditWidth", "18919", "18919", "18919 x 14189", shot, "18918", 18918, 14189},
      {"shot.bmp", "EditHeight", "14189", "14189", "18919 x 14189", shot, "14188", 18917, 14188},
      {"shot.bmp", "EditWidth", "18.918", "18.918", nullptr, nullptr, nullptr, 18918, 14189},
      // 250 high the strip is a million wide: one digit more than an edit holds.
      {"strip.bmp", "EditHeight", "250", "250", "1000000 x 250", strip, "249", 996000, 249},
      {"strip.bmp", "EditWidth", "999999", "999999", nullptr, nullptr, nullptr, 999999, 250},
      // 10 x 0.25: the recommended 25 % stays.
      {"band.bmp", "EditWidth", "10", "10", nullptr, nullptr, nullptr, 1000, 25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(String(c.picture) + " " + c.edit + " " + c.shown);
    String said;
    bool stayed = false;
    String kept;
    ExpectModal("frmResize", [&](TForm* form) {
      auto* edit = Find<TEdit>(form, c.edit);
      edit->SetText(c.typed);
      EXPECT_EQ(edit->Text(), c.shown);
      if (c.refused) {
        AnswerMessageBox("ButtonOK", &said);
        Click(Find<TControl>(form, "ButtonOk"));
        stayed = form->Visible();
        kept = edit->Text();
        if (c.typed == "999999" && edit->Name() == "EditWidth") Screenshot(form, "too-large-refused");
        edit->SetText(c.retry);
      }
      Click(Find<TControl>(form, "ButtonOk"));
    });
    int width = 0, height = 0;
    ASSERT_TRUE(frmResize->Execute(PathOf(c.picture), 1024, width, height, true));
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    if (!c.refused) {
      EXPECT_EQ(said, "");
      continue;
    }
    EXPECT_EQ(said, "The source images cannot be loaded at " + String(c.refused) + " pixels: " + c.largest);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(kept, c.shown);
  }
}

// A side confirmed with Enter is the size Ok gives, also where the other
// side rounds: the largest size the window names is taken as shown.
TEST_F(ResizeTest, SizeConfirmedWithEnterIsWhatOkGives) {
  WriteBmp(PathOf("shot.bmp"), 2400, 1800);
  const struct {
    const char* edit;
    const char* typed;
    int width, height;
  } cases[] = {
      {"EditWidth", "18918", 18918, 14189},  // 14189 / 1800 would give 18919
      {"EditWidth", "1201", 1201, 901},
      {"EditHeight", "901", 1201, 901},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    ExpectModal("frmResize", [&](TForm* form) {
      auto* edit = Find<TEdit>(form, c.edit);
      edit->SetText(c.typed);
      Key(edit, VK_RETURN);
      Click(Find<TControl>(form, "ButtonOk"));
    });
    int width = 0, height = 0;
    ASSERT_TRUE(frmResize->Execute(PathOf("shot.bmp"), 1024, width, height, true));
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
  }
}

// The user's road: the pictures chosen for a row, a size too large typed in
// the resize window, the refusal, another size; the same pictures load at
// it and no loading error is shown.
TEST_F(ResizeTest, TheChosenPicturesLoadAtTheSizeTypedAfterARefusal) {
  WriteSettingString(String(kStitcherSettingsKey) + "\\SHOWTIPS", "0", "FALSE");
  frmStitchingSelection->Show();
  Pump(60);
  for (const char* name : {"img_00.jpg", "img_01.jpg"}) WriteJpeg(PathOf(name), 240, 180);
  MultiFileDialogs dialogs;
  dialogs.Choose({PathOf("img_00.jpg"), PathOf("img_01.jpg")});
  String said;
  bool stayed = false;
  ExpectModal("frmResize", [&](TForm* form) {
    auto* width = Find<TEdit>(form, "EditWidth");
    width->SetText("999999");
    AnswerMessageBox("ButtonOK", &said);
    Click(Find<TControl>(form, "ButtonOk"));
    stayed = form->Visible();
    width->SetText("120");
    ExpectModal("frmLoadingImages", [](TForm*) {});
    Click(Find<TControl>(form, "ButtonOk"));
  });
  Click(frmStitchingSelection->ButtonOneRow);

  EXPECT_EQ(said, "The source images cannot be loaded at 999999 x 749999 pixels: the largest size the program can "
                  "load them at is 18918 x 14189 pixels.");
  EXPECT_TRUE(stayed);
  EXPECT_EQ(dialogs.Pending(), 0u);
  auto* project = frmORMain->Project();
  ASSERT_NE(project, nullptr);
  EXPECT_EQ(project->GetImageCount(), 2);
  EXPECT_EQ(project->GetSourceWidth(), 120);
  EXPECT_EQ(project->GetSourceHeight(), 90);
  EXPECT_TRUE(frmORMain->Visible());
}

// A row of eight in little memory: a side typed past what the row can be
// held at, and a preset past it, are refused in the window, naming the
// largest size that fits; the size named is then taken.
TEST_F(ResizeTest, SizesTheRowCannotBeHeldAtAreRefusedWithTheLargestThatFits) {
  WriteBmp(PathOf("shot.bmp"), 2400, 1800);
  const struct {
    const char* how;
    std::uint64_t memory;
    const char* said;
    int width, height;
  } cases[] = {
      {"typed", kRoomForTheRun + std::uint64_t{132} * 12000 * 9000,
       "Not enough memory to hold all the source images at 18918 x 14189 pixels: the largest size they fit in "
       "memory at is 12000 x 9000 pixels.",
       12000, 9000},
      {"preset", kRoomForTheRun + std::uint64_t{132} * 1200 * 900,
       "Not enough memory to hold all the source images at 2400 x 1800 pixels: the largest size they fit in memory "
       "at is 1200 x 900 pixels.",
       1200, 900},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    SetMemory(c.memory);
    String said;
    bool stayed = false;
    ExpectModal("frmResize", [&](TForm* form) {
      auto* combo = Find<TComboBox>(form, "ComboBoxResize");
      auto* width = Find<TEdit>(form, "EditWidth");
      ExpectModal("frmMessageBox", [&](TForm* box) {
        said = Find<TLabel>(box, "LabelMessage")->Caption();
        Screenshot(box, String("refused-") + c.how);
        Click(Find<TControl>(box, "ButtonOK"));
      });
      if (String(c.how) == "typed") {
        width->SetText("18918");
        Key(width, VK_RETURN);
        stayed = form->Visible();
        width->SetText("12000");
      } else {
        combo->SetItemIndex(0);
        combo->OnChange(combo);
        Click(Find<TControl>(form, "ButtonOk"));
        stayed = form->Visible();
        combo->SetItemIndex(2);
        combo->OnChange(combo);
      }
      Click(Find<TControl>(form, "ButtonOk"));
    });
    int width = 0, height = 0;
    ASSERT_TRUE(frmResize->Execute(PathOf("shot.bmp"), 1024, width, height, true, TLoadRoad{TRoadKind::Row, 8}));
    EXPECT_EQ(said, c.said);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
  }
}

TEST_F(ResizeTest, UnreadablePictureIsReportedWithItsQuotedName) {
  {
    FILE* f = std::fopen(PathOf("broken.jpg").c_str(), "wb");
    std::fputs("not a picture", f);
    std::fclose(f);
  }
  String shown;
  AnswerMessageBox("ButtonOK", &shown);
  int width = 0, height = 0;
  EXPECT_FALSE(frmResize->Execute(PathOf("broken.jpg"), 1024, width, height));
  EXPECT_EQ(shown, "Error loading image \"" + PathOf("broken.jpg") + "\": not a valid picture");
}

// The warning and the note a run without parameters adds are texts of the
// message table, like every other text the windows show.
TEST(ResizePresets, WarningAndNoteComeFromTheMessageTable) {
  EXPECT_EQ(LoadMessageText(50579, "$SIZE$", "50% (1200 x 900 pixels)"),
            "At this size the automatic search may not find the pictures' parameters; 50% (1200 x 900 pixels) is "
            "recommended.");
  EXPECT_EQ(ResizeWarning(2400, 1800, 2, 1.0), LoadMessageText(50579, "$SIZE$", "50% (1200 x 900 pixels)"));
  EXPECT_EQ(LoadMessageText(50580, "$SIZE$", "25% (1000 x 750 pixels)"),
            "The source images were loaded above the recommended size: 25% (1000 x 750 pixels) is recommended for "
            "the automatic search.");
}
