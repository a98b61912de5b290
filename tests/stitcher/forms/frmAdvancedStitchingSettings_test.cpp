// The advanced settings: the family a project belongs to, typed lens values,
// the force switch, the last detected lens, and Ok against Cancel.
#include "frmAdvancedStitchingSettings.h"

#include <optional>

#include "core/project/FEStitchingProject.h"
#include "core/project/ORStitchingProject.h"
#include "core/project/Settings.h"
#include "stitcher_fixture.h"

using namespace ryn::stitcher;

using namespace vcltest;
using namespace stitchertest;

// Written with the desktop's decimal separator, as the user reads it.
TEST(LensTexts, HundredthsInTheShortestForm) {
  // Each value must come out in its shortest form, cut to hundredths rather than rounded: 10.256
  // gives "10.25", not "10.26", and 185 and 12 carry no decimals at all.
  const struct {
    double value;
    const char* text;
  } cases[] = {{17.5, "17.5"}, {185, "185"}, {10.256, "10.25"}, {10.07, "10.07"}, {175.5, "175.5"}, {12, "12"}};
  // InLocale puts the expected text into the desktop's separator, so the same table holds on a
  // desktop that writes commas.
  for (const auto& c : cases) EXPECT_EQ(LensText(c.value), InLocale(c.text)) << c.value;
}

// Either separator, whatever the desktop's; anything but one whole number
// is no lens at all.
TEST(LensTexts, TypedValuesReadEitherSeparatorAndAreLimited) {
  // lower and upper are the limits passed in; result is nullopt where the text is refused. Values
  // outside the limits are pulled to the nearer one ("150" in 12..70 gives 70, "190" in 170..185
  // gives 185). Spaces around the number are accepted, but a unit, a stray letter or a grouped
  // "1.234,5" is refused.
  const struct {
    const char* text;
    double lower, upper;
    std::optional<double> result;
  } cases[] = {
      {"150", 12, 70, 70},      {"5", 12, 70, 12},          {"24.5", 12, 70, 24.5},   {"24,5", 12, 70, 24.5},
      {" 31.5 ", 12, 70, 31.5}, {"175", 170, 185, 175},     {"190", 170, 185, 185},   {"abc", 12, 70, std::nullopt},
      {"", 12, 70, std::nullopt}, {"31,5mm", 12, 70, std::nullopt}, {"17x", 12, 70, std::nullopt},
      {"1.234,5", 12, 70, std::nullopt},
  };
  // The text is streamed on failure so the failing case can be told apart.
  for (const auto& c : cases) EXPECT_EQ(TypedLensValue(c.text, c.lower, c.upper), c.result) << c.text;
}

// LensFamilyOf is expected to depend on the project's kind and on the flag its constructor takes:
// the two ThreeFE projects differ only in that flag, yet have different ranges and defaults.
TEST(LensFamilies, EachProjectKindHasItsRangeUnitAndLayout) {
  StandardORStitchingProject standard;
  SigmaORStitchingProject sigma(false);
  OneFEStitchingProject one(false);
  TwoFEStitchingProject two;
  ThreeFEStitchingProject three(false);
  ThreeFEStitchingProject raynox(true);
  // last is the lens the family falls back on with no stored one; all tells whether every option
  // panel is offered. Only StandardOR counts in millimetres, and only the two OR kinds offer all
  // options.
  const struct {
    const StitchingProject* project;
    const char* name;
    bool millimetres;
    double lower, upper, last;
    bool all;
  } cases[] = {
      {&standard, "StandardOR", true, 12, 70, 35, true}, {&sigma, "SigmaOR", false, 130, 190, 170, true},
      {&one, "OneFE", false, 180, 200, 185, false},      {&two, "TwoFE", false, 180, 200, 185, false},
      {&three, "ThreeFE", false, 160, 200, 185, false},  {&raynox, "RaynoxThreeFE", false, 170, 185, 179, false},
  };
  for (const auto& c : cases) {
    const LensFamily family = LensFamilyOf(*c.project);
    EXPECT_EQ(family.name, c.name);
    EXPECT_EQ(family.millimetres, c.millimetres) << c.name;
    EXPECT_EQ(family.lower, c.lower) << c.name;
    EXPECT_EQ(family.upper, c.upper) << c.name;
    EXPECT_EQ(family.lastLensDefault, c.last) << c.name;
    EXPECT_EQ(family.allOptions, c.all) << c.name;
  }
}

class AdvancedSettingsTest : public StitcherWindows {};

// Types text into the forced lens and leaves the edit with Enter.
static void TypeLens(TForm* form, const String& text) {
  // Enter leaves the edit, which makes the window apply the family's limits right away, so the
  // edit's text can be read back already corrected.
  auto* edit = Find<TEdit>(form, "EditLensDegrees");
  edit->SetText(text);
  Key(edit, VK_RETURN);
}

TEST_F(AdvancedSettingsTest, TypedFocalLengthsAreLimitedToTheLensRange) {
  StandardORStitchingProject project;
  project.SetForceLens(true, 35);
  std::vector<String> shown;
  ExpectModal("frmAdvancedStitchingSettings", [&](TForm* form) {
    EXPECT_TRUE(Find<TLabel>(form, "LabelMM")->Visible());
    EXPECT_FALSE(Find<TLabel>(form, "LabelDegrees")->Visible());
    // A StandardOR form offering every option is expected to be 524 + 35 + 15 high; the ThreeFE
    // form built with true, which hides panels, is 358 + 35 + 15.
    EXPECT_EQ(form->Height(), 524 + 35 + 15);
    EXPECT_TRUE(Find<TPanel>(form, "PanelFindRoll")->Visible());
    // In the 12..70 range of StandardOR, "150" is expected to read back as "70" and "5" as "12".
    for (const char* text : {"150", "5"}) {
      TypeLens(form, text);
      shown.push_back(Find<TEdit>(form, "EditLensDegrees")->Text());
    }
    Screenshot(form, "standard-lens");
    // 24.5 lies inside the range, so Ok stores it unchanged as the forced lens.
    TypeLens(form, "24.5");
    Click(Find<TControl>(form, "ButtonOK"));
  });
  EXPECT_TRUE(frmAdvancedStitchingSettings->Execute(&project));
  EXPECT_EQ(shown, (std::vector<String>{"70", "12"}));
  EXPECT_TRUE(project.GetForceLens());
  EXPECT_DOUBLE_EQ(project.GetLensValue(), 24.5);
}

// A value typed and not confirmed counts when Ok is pressed.
TEST_F(AdvancedSettingsTest, OkTakesATypedValueAndTheCheckBoxes) {
  ThreeFEStitchingProject project(true);
  project.SetForceLens(true, 179);
  ExpectModal("frmAdvancedStitchingSettings", [&](TForm* form) {
    EXPECT_EQ(form->Height(), 358 + 35 + 15);
    EXPECT_FALSE(Find<TPanel>(form, "PanelFindRoll")->Visible());
    EXPECT_FALSE(Find<TPanel>(form, "PanelFineTunning")->Visible());
    EXPECT_TRUE(Find<TLabel>(form, "LabelDegrees")->Visible());
    Screenshot(form, "raynox-three");
    // No Enter here: Ok must still take the text and limit it, so 190 becomes the family's upper
    // limit of 185.
    Find<TEdit>(form, "EditLensDegrees")->SetText("190");
    // Clicking a check box's label is expected to flip that box; the test only checks that each
    // value differs from what it was before.
    Click(Find<TControl>(form, "LabelFindPitch"));
    Click(Find<TControl>(form, "LabelAutoColorCorrection"));
    Click(Find<TControl>(form, "ButtonOK"));
  });
  // Read before Execute, because the modal handler runs inside Execute and changes them.
  const bool pitch = project.GetFindPitch(), colour = project.GetAutoColorCorrection();
  EXPECT_TRUE(frmAdvancedStitchingSettings->Execute(&project));
  EXPECT_DOUBLE_EQ(project.GetLensValue(), 185);
  EXPECT_NE(project.GetFindPitch(), pitch);
  EXPECT_NE(project.GetAutoColorCorrection(), colour);
}

TEST_F(AdvancedSettingsTest, UnforcingShowsThePlaceholderAndKeepsTheLens) {
  TwoFEStitchingProject project;
  project.SetForceLens(true, 190);
  ExpectModal("frmAdvancedStitchingSettings", [&](TForm* form) {
    auto* edit = Find<TEdit>(form, "EditLensDegrees");
    EXPECT_EQ(edit->Text(), "190");
    EXPECT_TRUE(edit->Enabled());
    // Clicking the label clears the force box; the edit then shows the placeholder and is
    // disabled, yet Ok keeps the lens value of 190.
    Click(Find<TControl>(form, "LabelForceLens"));
    EXPECT_FALSE(Find<TCheckBox>(form, "CheckBoxForceLens")->Checked());
    EXPECT_EQ(edit->Text(), "-------");
    EXPECT_FALSE(edit->Enabled());
    Screenshot(form, "not-forced");
    Click(Find<TControl>(form, "ButtonOK"));
  });
  EXPECT_TRUE(frmAdvancedStitchingSettings->Execute(&project));
  EXPECT_FALSE(project.GetForceLens());
  EXPECT_DOUBLE_EQ(project.GetLensValue(), 190);
}

// With nothing stored, the caption shows the family's default of 170.
TEST_F(AdvancedSettingsTest, LastDetectedLensComesFromTheFamilysSetting) {
  SigmaORStitchingProject project(false);
  String line;
  ExpectModal("frmAdvancedStitchingSettings", [&](TForm* form) {
    line = Find<TLabel>(form, "LabelLastLens")->Caption();
    Click(Find<TControl>(form, "ButtonCancel"));
  });
  frmAdvancedStitchingSettings->Execute(&project);
  EXPECT_EQ(line, "(Last lens automatically detected was 170 degrees)");

  // The setting holds hundredths: "17550" is expected to read as 175.5, written with the desktop's
  // separator.
  WriteSettingString(kStitcherSettingsKey, "SigmaORLastLensUsed", "17550");
  ExpectModal("frmAdvancedStitchingSettings", [&](TForm* form) {
    line = Find<TLabel>(form, "LabelLastLens")->Caption();
    Click(Find<TControl>(form, "ButtonCancel"));
  });
  frmAdvancedStitchingSettings->Execute(&project);
  EXPECT_EQ(line, "(Last lens automatically detected was " + InLocale("175.5") + " degrees)");

  // A stored value that is not a number falls back to the family's default of 170.
  WriteSettingString(kStitcherSettingsKey, "SigmaORLastLensUsed", "17x");
  ExpectModal("frmAdvancedStitchingSettings", [&](TForm* form) {
    line = Find<TLabel>(form, "LabelLastLens")->Caption();
    Click(Find<TControl>(form, "ButtonCancel"));
  });
  frmAdvancedStitchingSettings->Execute(&project);
  EXPECT_EQ(line, "(Last lens automatically detected was 170 degrees)");
}

TEST_F(AdvancedSettingsTest, CancelLeavesProjectAndStoredSettingsAlone) {
  StandardORStitchingProject project;
  project.SetForceLens(true, 35);
  // Saved first, so the stored text reflects the project before the window opens; after Cancel it
  // must still match.
  project.SaveSettings();
  const String stored = ReadSettingString(kStitcherSettingsKey, "StandardORForceLens", "none");
  // Read before Execute for the same reason as in the Ok test: the handler toggles these boxes
  // before cancelling.
  const bool roll = project.GetFindRoll(), tuning = project.GetApplyFineTuning();
  ExpectModal("frmAdvancedStitchingSettings", [&](TForm* form) {
    TypeLens(form, "50");
    Click(Find<TControl>(form, "LabelForceLens"));
    Click(Find<TControl>(form, "LabelFindRoll"));
    Click(Find<TControl>(form, "LabelApplyFineTunning"));
    Click(Find<TControl>(form, "ButtonCancel"));
  });
  EXPECT_FALSE(frmAdvancedStitchingSettings->Execute(&project));
  EXPECT_TRUE(project.GetForceLens());
  EXPECT_DOUBLE_EQ(project.GetLensValue(), 35);
  EXPECT_EQ(project.GetFindRoll(), roll);
  EXPECT_EQ(project.GetApplyFineTuning(), tuning);
  EXPECT_EQ(ReadSettingString(kStitcherSettingsKey, "StandardORForceLens", "none"), stored);
}

// A lens forced by typing, with the point or the comma on a desktop of
// either habit: a number is the lens the window shows again when reopened;
// anything else is said, naming the field and the text, and the window stays
// with the text as typed and the project's lens untouched.
TEST_F(AdvancedSettingsTest, TypedLensTakesEitherSeparatorAndRefusesWhatIsNoNumber) {
  // lens is 0 for text that must be refused, and then shown is nullptr and never read. "31,18" and
  // "31.18" must both store 31.18, and "150" is limited to 70.
  const struct {
    const char* typed;
    double lens;  // 0: no number
    const char* shown;
  } cases[] = {
      {"31.18", 31.18, "31.18"}, {"31,18", 31.18, "31.18"}, {" 31.5 ", 31.5, "31.5"}, {"31,5", 31.5, "31.5"},
      {"150", 70, "70"},         {"31,5mm", 0, nullptr},    {"", 0, nullptr},          {"abc", 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(String("typed \"") + c.typed + "\"");
    // A fresh project forced at 50 for each case, so a refused case can check that the lens is
    // still exactly 50.
    StandardORStitchingProject project;
    project.SetForceLens(true, 50);
    String said, left;
    bool stayed = false;
    ExpectModal("frmAdvancedStitchingSettings", [&](TForm* form) {
      auto* edit = Find<TEdit>(form, "EditLensDegrees");
      edit->SetText(c.typed);
      // A number is taken straight by Ok, which closes the window; nothing else is checked inside
      // it.
      if (c.lens != 0) {
        Click(Find<TControl>(form, "ButtonOK"));
        return;
      }
      // Registered before Ok is clicked, so the message box that Ok raises is answered by this
      // handler.
      ExpectModal("frmMessageBox", [&](TForm* box) {
        said = Find<TLabel>(box, "LabelMessage")->Caption();
        if (String(c.typed) == "31,5mm") Screenshot(box, "not-a-lens");
        Click(Find<TControl>(box, "ButtonOK"));
      });
      Click(Find<TControl>(form, "ButtonOK"));
      // Read after the refusal and before Cancel: the window must still be open and the edit must
      // still hold the raw text.
      stayed = form->Visible();
      left = edit->Text();
      Click(Find<TControl>(form, "ButtonCancel"));
    });
    // For refused text this is false, because Cancel is what finally closed the window.
    const bool ok = frmAdvancedStitchingSettings->Execute(&project);
    if (c.lens == 0) {
      EXPECT_FALSE(ok);
      EXPECT_TRUE(stayed);
      EXPECT_EQ(left, c.typed);
      EXPECT_EQ(said, String("Invalid lens value: \"") + c.typed + "\" is not a number.");
      EXPECT_DOUBLE_EQ(project.GetLensValue(), 50);
      continue;
    }
    EXPECT_TRUE(ok);
    EXPECT_TRUE(project.GetForceLens());
    EXPECT_NEAR(project.GetLensValue(), c.lens, 1e-9);
    // Reopening shows how the stored lens is written back in the edit: the shortest form in the
    // desktop's separator.
    ExpectModal("frmAdvancedStitchingSettings", [&](TForm* form) {
      left = Find<TEdit>(form, "EditLensDegrees")->Text();
      Click(Find<TControl>(form, "ButtonCancel"));
    });
    frmAdvancedStitchingSettings->Execute(&project);
    EXPECT_EQ(left, InLocale(c.shown));
  }
}
