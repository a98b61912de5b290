// The optics family windows: which files a shot count takes, the resize
// target of each family, the optic types, and the way back to the optics
// selection.
#include "frmHFEStitchingSelection.h"

#include "core/project/FEStitchingProject.h"
#include "core/project/OSStitchingProject.h"
#include "core/project/Settings.h"
#include "frmFEStitchingSelection.h"
#include "frmOSCircleSelection.h"
#include "frmOSStitchingSelection.h"
#include "frmOneFEMain.h"
#include "frmRaynoxFEStitchingSelection.h"
#include "frmStitchingSelection.h"
#include "frmThreeFEMain.h"
#include "frmTwoFEMain.h"
#include "stitcher_fixture.h"

#include <algorithm>
#include <memory>

using namespace ryn::stitcher;

using namespace vcltest;
using namespace stitchertest;

namespace {

// A picture of one grey level, so that a loaded shot tells which file it came from.
void WriteFlatBmp(const String& path, int level) {
  // Every row holds 80 * 3 = 240 bytes, all set to level, so each channel of each pixel carries
  // the one grey value.
  TBitmap bitmap(80, 60, pf24bit);
  for (int y = 0; y < 60; ++y) std::fill_n(bitmap.ScanLine(y), 80 * 3, static_cast<std::uint8_t>(level));
  bitmap.SaveToFile(path);
}

int LevelOfShot(StitchingProject* project, int shot) {
  // The test takes over the buffer GetImageRGB returns and frees it with delete[]; a null answer
  // (no picture for that shot) gives -1, else the first byte, which for a picture from
  // WriteFlatBmp is its level.
  std::unique_ptr<unsigned char[]> rgb(project->GetImageRGB(shot, nullptr));
  return rgb ? rgb[0] : -1;
}

}  // namespace

// The names go in unsorted, as a dialog would list them: count 1 keeps e.jpg; count 2 takes e and
// c and sorts them to c, e; count 3 takes e, c, a and gives a, c, e.
TEST(ChosenFiles, TheFirstInDialogOrderThenSortedByName) {
  TStringList chosen;
  for (const char* name : {"e.jpg", "c.jpg", "a.jpg", "d.jpg", "b.jpg"}) chosen.Add(name);
  const struct {
    int count;
    std::vector<String> files;
  } cases[] = {{1, {"e.jpg"}}, {2, {"c.jpg", "e.jpg"}}, {3, {"a.jpg", "c.jpg", "e.jpg"}}};
  for (const auto& c : cases) {
    TStringList files;
    TakeChosenFiles(&chosen, c.count, files);
    std::vector<String> got;
    // The list is copied into a vector so that EXPECT_EQ compares the whole result, order
    // included.
    for (int i = 0; i < files.Count(); ++i) got.push_back(files[i]);
    EXPECT_EQ(got, c.files) << c.count;
  }
}

class FamilyWindowsTest : public StitcherWindows {
 protected:
  void SetUp() override {
    StitcherWindows::SetUp();
    // Tips off, so that showing the optics selection offers no welcome tip that a test has not
    // scripted.
    WriteSettingString(String(kStitcherSettingsKey) + "\\SHOWTIPS", "0", "FALSE");
    // The optics selection hides itself when it opens a family window.
    frmStitchingSelection->Show();
    Pump(60);
    frmStitchingSelection->Hide();
  }
};

TEST_F(FamilyWindowsTest, FiveFilesForTwoShotsLoadTheFirstTwoSorted) {
  const struct {
    const char* name;
    int level;
  } files[] = {{"e.bmp", 50}, {"c.bmp", 30}, {"a.bmp", 10}, {"d.bmp", 40}, {"b.bmp", 20}};
  for (const auto& f : files) WriteFlatBmp(PathOf(f.name), f.level);
  frmHFEStitchingSelection->Execute();
  Screenshot(frmHFEStitchingSelection, "hemispherical");
  MultiFileDialogs dialogs;
  dialogs.Choose({PathOf("e.bmp"), PathOf("c.bmp"), PathOf("a.bmp"), PathOf("d.bmp"), PathOf("b.bmp")});
  int recommended = -1;
  ExpectModal("frmResize", [&](TForm* form) {
    recommended = Find<TComboBox>(form, "ComboBoxResize")->ItemIndex();
    Click(Find<TControl>(form, "ButtonOk"));
  });
  ExpectModal("frmLoadingImages", [](TForm*) {});
  Click(frmHFEStitchingSelection->ButtonTwoHFE);

  auto* project = dynamic_cast<TwoFEStitchingProject*>(frmTwoFEMain->Project());
  ASSERT_NE(project, nullptr);
  ASSERT_EQ(project->GetImageCount(), 2);
  EXPECT_EQ(LevelOfShot(project, 0), 30);
  EXPECT_EQ(LevelOfShot(project, 1), 50);
  EXPECT_EQ(recommended, 0);
  EXPECT_TRUE(frmTwoFEMain->Visible());
  EXPECT_FALSE(frmHFEStitchingSelection->Visible());
  // The source window took over: the optics selection stays hidden.
  EXPECT_FALSE(frmStitchingSelection->Visible());
  // The folder of the chosen files is stored under FE2InitialDir for the two-shot family.
  EXPECT_EQ(ReadSettingString(kStitcherSettingsKey, "FE2InitialDir", ""), Folder());
}

// One file for a three-shot family still opens the three-shot source window, with only that
// picture loaded.
TEST_F(FamilyWindowsTest, OnePictureForThreeShotsLoadsOnlyThatPicture) {
  WriteJpeg(PathOf("only.jpg"), 80, 60);
  frmHFEStitchingSelection->Execute();
  MultiFileDialogs dialogs;
  dialogs.Choose({PathOf("only.jpg")});
  ExpectModal("frmResize", [](TForm* form) { Click(Find<TControl>(form, "ButtonOk")); });
  ExpectModal("frmLoadingImages", [](TForm*) {});
  Click(frmHFEStitchingSelection->ButtonThreeHFE);
  auto* project = dynamic_cast<ThreeFEStitchingProject*>(frmThreeFEMain->Project());
  ASSERT_NE(project, nullptr);
  EXPECT_FALSE(project->IsRaynox());
  EXPECT_EQ(project->GetImageCount(), 1);
}

// 4000 pixels: 2048 is nearest to 50 %, 1024 to 25 %.
TEST_F(FamilyWindowsTest, ConverterLensRecommendsThePresetNearest2048) {
  WriteBmp(PathOf("wide.bmp"), 4000, 3000);
  frmRaynoxFEStitchingSelection->Execute();
  // The converter family offers no two-shot stitching: that button is disabled.
  EXPECT_EQ(frmRaynoxFEStitchingSelection->ButtonTwoHFE->State(), BSDisabled);
  Screenshot(frmRaynoxFEStitchingSelection, "converter");
  MultiFileDialogs dialogs;
  dialogs.Choose({PathOf("wide.bmp")});
  int recommended = -1;
  ExpectModal("frmResize", [&](TForm* form) {
    recommended = Find<TComboBox>(form, "ComboBoxResize")->ItemIndex();
    Click(Find<TControl>(form, "ButtonCancel"));
  });
  Click(frmRaynoxFEStitchingSelection->ButtonOneFE);
  EXPECT_EQ(recommended, 2);
  // Cancel in the resize window loads nothing: no project reaches the one-shot source window and
  // the family window stays open.
  EXPECT_EQ(frmOneFEMain->Project(), nullptr);
  EXPECT_TRUE(frmRaynoxFEStitchingSelection->Visible());
}

// The resize window warns of a size above its recommendation where the run
// will search the shots' parameters itself: two and three shots. One shot
// has no parameters to search, and the converter lens's three shots are
// stitched from control points.
TEST_F(FamilyWindowsTest, ResizeWarnsOfLargeSizesWhereTheRunSearches) {
  WriteBmp(PathOf("wide.bmp"), 4000, 3000);
  const struct {
    TFamilyForm* family;
    TControl* button;
    const char* name;
    bool warned;
  } cases[] = {
      {frmHFEStitchingSelection, frmHFEStitchingSelection->ButtonOneHFE, "one shot", false},
      {frmHFEStitchingSelection, frmHFEStitchingSelection->ButtonTwoHFE, "two shots", true},
      {frmHFEStitchingSelection, frmHFEStitchingSelection->ButtonThreeHFE, "three shots", true},
      {frmRaynoxFEStitchingSelection, frmRaynoxFEStitchingSelection->ButtonOneFE, "converter lens, one shot", false},
      {frmRaynoxFEStitchingSelection, frmRaynoxFEStitchingSelection->ButtonThreeFE, "converter lens, three shots",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.family->Execute();
    MultiFileDialogs dialogs;
    dialogs.Choose({PathOf("wide.bmp")});
    // warned starts opposite to the expected answer, so a resize window that never opens fails the
    // check after the click.
    bool warned = !c.warned;
    ExpectModal("frmResize", [&](TForm* form) {
      auto* combo = Find<TComboBox>(form, "ComboBoxResize");
      combo->SetItemIndex(0);
      // The change handler is called directly after choosing item 0, so the warning label matches
      // that item before it is read.
      combo->OnChange(combo);
      warned = Find<TLabel>(form, "LabelSizeWarning")->Visible();
      Click(Find<TControl>(form, "ButtonCancel"));
    });
    Click(c.button);
    EXPECT_EQ(warned, c.warned);
    // Each family is hidden before the next case, so the next Execute starts from a hidden window.
    c.family->Hide();
  }
}

TEST_F(FamilyWindowsTest, OpticButtonsGiveTheirOpticTypes) {
  auto* w = frmOSStitchingSelection;
  const struct {
    TImageButtonRyn* button;
    int type;
  } cases[] = {{w->ButtonEgg, 5}, {w->ButtonPal50, 3}, {w->Button03602, 0},
               {w->ButtonKaidan, 2}, {w->Button0360, 0}, {w->ButtonRR, 4}};
  // Two buttons share type 0; a component that is no optic button, here the window itself, gives
  // -1.
  for (const auto& c : cases) EXPECT_EQ(w->OpticTypeOf(c.button), c.type) << c.button->Name();
  EXPECT_EQ(w->OpticTypeOf(w), -1);
}

TEST_F(FamilyWindowsTest, AnOpticPictureIsLoadedUnresizedAndHandedToTheCircleWindow) {
  const String donut = String(TESTS_DATA_DIR) + "/field_annular.jpg";
  frmOSStitchingSelection->Execute();
  Screenshot(frmOSStitchingSelection, "optics");
  MultiFileDialogs dialogs;
  dialogs.Choose({donut});
  // No frmResize is scripted, so this path must load the picture without asking for a size; the
  // project's width of 420 is the picture as loaded.
  ExpectModal("frmLoadingImages", [](TForm*) {});
  Click(frmOSStitchingSelection->ButtonKaidan);
  auto* project = dynamic_cast<OSStitchingProject*>(frmOSCircleSelection->Project());
  ASSERT_NE(project, nullptr);
  EXPECT_EQ(project->GetOpticType(), 2);
  EXPECT_EQ(project->GetWidth(), 420);
  // Both the optics family and the optics selection end hidden: the circle window took over.
  EXPECT_FALSE(frmOSStitchingSelection->Visible());
  EXPECT_FALSE(frmStitchingSelection->Visible());
}

TEST_F(FamilyWindowsTest, ClosingWithoutAChoiceBringsTheOpticsSelectionBack) {
  frmStitchingSelection->Hide();
  frmFEStitchingSelection->Execute();
  // The fisheye family opens the hemispherical family and hides itself, and the optics selection
  // stays hidden.
  Click(frmFEStitchingSelection->ButtonHemisphereFE);
  EXPECT_TRUE(frmHFEStitchingSelection->Visible());
  EXPECT_FALSE(frmFEStitchingSelection->Visible());
  EXPECT_FALSE(frmStitchingSelection->Visible());

  // Closing a family window without a choice shows the optics selection again.
  frmHFEStitchingSelection->Close();
  EXPECT_TRUE(frmStitchingSelection->Visible());

  // The same holds for the other three family windows; the selection is hidden before each one
  // shows, so every Close must bring it back by itself.
  for (TForm* family : std::vector<TForm*>{frmFEStitchingSelection, frmRaynoxFEStitchingSelection, frmOSStitchingSelection}) {
    frmStitchingSelection->Hide();
    family->Show();
    family->Close();
    EXPECT_TRUE(frmStitchingSelection->Visible()) << family->Name();
  }
}
