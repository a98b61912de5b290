/*
 * Tests the preferences dialog through the fixture's main window and shared objects (frmMain,
 * frmProperties, sketch, calls). The tests check four things: settings read from the store at
 * first show, canvas sizes kept within limits and converted between units, number parsing under a
 * comma locale, and refusal of non-numeric input. They also cover the shadow buttons and the 3D
 * mode disabling controls, plus the wall colour picked through the colour dialog. Each modal check
 * is registered with ExpectModal first and runs when the later click on the preferences button
 * opens the dialog.
 */
#include "../CommaLocale.h"
#include "PrefsFixture.h"
#include "app/Preferences.h"
#include "settings/SettingsStore.h"

using namespace vcltest;
using namespace rtest;
using ryn::roomsmith::PreferencesRequest;

namespace {

// Settings key under which the common preferences are written and read back.
const std::string kCommon = std::string(ryn::roomsmith::kProductKey) + "\\common";

// The settings are read at the main window's first show into the dialog.
TEST_F(EditorWithDialogs, FirstShowReadsThePreferences) {
  // None of these stored values survives as is: the height of 300 must show as 250, and the
  // unparsable unit "abc" must fall back to index 0.
  ASSERT_TRUE(ryn::settings::WriteValue(kCommon, "wall height", "300"));
  ASSERT_TRUE(ryn::settings::WriteValue(kCommon, "unit", "abc"));
  ASSERT_TRUE(ryn::settings::WriteValue(kCommon, "shadow walls", "0"));
  MakeAll();
  ShowMain();
  EXPECT_DOUBLE_EQ(frmProperties->WallHeight, 250);
  EXPECT_EQ(frmProperties->UnitIndex, 0);
  EXPECT_EQ(frmProperties->WallShadows, 0);
  // With wall shadows off, the shadows-over-furniture button is disabled.
  EXPECT_EQ(frmProperties->BtnShadowsOverFur->GetState(), BSDisabled);

  frmProperties->WallHeight = 99;  // as a document could set it
  frmProperties->UnitIndex = 3;
  // SaveSettings writes UnitIndex as its decimal text, as read back below.
  frmMain->SaveSettings();
  std::string stored;
  ryn::settings::ReadValue(kCommon, "unit", &stored);
  EXPECT_EQ(stored, "3");
}

// Canvas edits in centimetres: 1000 cm is below the smallest canvas.
TEST_F(EditorWithDialogs, CanvasEditKeepsTheCanvasWithinItsLimits) {
  MakeAll();
  ShowMain();
  ExpectModal("frmProperties", [](TForm* f) {
    auto* p = static_cast<TfrmProperties*>(f);
    EXPECT_EQ(p->EditCanvasWidth->Text(), "256.84");  // 2048 units in feet at scale 2
    // Calling OnChange directly applies the unit switch, because setting the index alone triggers
    // nothing here.
    p->MetricComboUnit->SetItemIndex(1);
    p->MetricComboUnit->OnChange(p->MetricComboUnit);
    EXPECT_EQ(p->LabelUnitWidth->Caption(), "cm.");
    EXPECT_EQ(p->EditCanvasWidth->Text(), "7828.40");
    p->EditCanvasWidth->SetText("1000");
    WORD enter = VK_RETURN;
    p->EditCanvasWidth->OnKeyDown(p->EditCanvasWidth, enter, {});
    // A width below the limit is raised to the smallest allowed size when Enter is pressed.
    EXPECT_EQ(p->EditCanvasWidth->Text(), "1500.00");
    // The invalid height is left in the field across the unit change, and the height assertion
    // after exit shows it was never applied.
    p->EditCanvasHeight->SetText("not a number");
    p->MetricComboUnit->SetItemIndex(3);
    p->MetricComboUnit->OnChange(p->MetricComboUnit);
    EXPECT_EQ(p->EditCanvasWidth->Text(), "15.00");
    Screenshot(f, "preferences-sketch");
    Click(p->ButtonExit);
  });
  Click(frmMain->ImageButtonPreferences);
  // The division by 2 matches the scale of 2 noted above.
  EXPECT_NEAR(sketch->width, 784.8344671201814 / 2, 1e-3);
  EXPECT_EQ(sketch->height, 1536);
  EXPECT_EQ(frmProperties->UnitIndex, 3);
  EXPECT_DOUBLE_EQ(frmProperties->GridStep, 25);
}

// A desktop that writes decimal commas: the sizes show with a point and a
// size typed with either separator is read as meant.
TEST_F(EditorWithDialogs, CanvasEditReadsEitherSeparatorInACommaLocale) {
  RTEST_IN_COMMA_LOCALE(locale);
  MakeAll();
  ShowMain();
  ExpectModal("frmProperties", [](TForm* f) {
    auto* p = static_cast<TfrmProperties*>(f);
    EXPECT_EQ(p->EditCanvasWidth->Text(), "256.84");
    p->MetricComboUnit->SetItemIndex(1);
    p->MetricComboUnit->OnChange(p->MetricComboUnit);
    EXPECT_EQ(p->EditCanvasWidth->Text(), "7828.40");
    WORD enter = VK_RETURN;
    // A comma separator is accepted and the value is shown again with a point.
    p->EditCanvasWidth->SetText("2000,5");
    p->EditCanvasWidth->OnKeyDown(p->EditCanvasWidth, enter, {});
    EXPECT_EQ(p->EditCanvasWidth->Text(), "2000.50");
    p->EditCanvasHeight->SetText("3000.25");
    p->EditCanvasHeight->OnKeyDown(p->EditCanvasHeight, enter, {});
    EXPECT_EQ(p->EditCanvasHeight->Text(), "3000.25");
    Screenshot(f, "preferences-comma-locale");
    Click(p->ButtonExit);
  });
  Click(frmMain->ImageButtonPreferences);
  // Centimetres typed in the dialog become sketch units through kUnitsPerCentimetre, halved for
  // the scale.
  EXPECT_NEAR(sketch->width, 2000.5 * ryn::roomsmith::kUnitsPerCentimetre / 2, 0.01);
  EXPECT_NEAR(sketch->height, 3000.25 * ryn::roomsmith::kUnitsPerCentimetre / 2, 0.01);
}

// Letters typed into a canvas size change nothing, and the field shows the
// size in force again rather than the letters.
TEST_F(EditorWithDialogs, LettersInACanvasSizeGiveWayToTheSizeInForce) {
  MakeAll();
  ShowMain();
  ExpectModal("frmProperties", [](TForm* f) {
    auto* p = static_cast<TfrmProperties*>(f);
    EXPECT_EQ(p->EditCanvasWidth->Text(), "256.84");
    EXPECT_EQ(p->EditCanvasHeight->Text(), "192.63");
    p->EditCanvasWidth->SetText("");
    // Letters are typed into the emptied field so that key handling, not SetText alone, sees them.
    Type(p->EditCanvasWidth, "wide");
    Key(p->EditCanvasWidth, VK_RETURN);
    EXPECT_EQ(p->EditCanvasWidth->Text(), "256.84");
    p->EditCanvasHeight->SetText("12x");
    // Leaving the field restores the value the same way that Enter does.
    p->EditCanvasHeight->OnExit(p->EditCanvasHeight);
    EXPECT_EQ(p->EditCanvasHeight->Text(), "192.63");
    Screenshot(f, "preferences-letters-refused");
    Click(p->ButtonExit);
  });
  Click(frmMain->ImageButtonPreferences);
  EXPECT_EQ(sketch->width, 2048);
  EXPECT_EQ(sketch->height, 1536);
}

TEST_F(EditorWithDialogs, ShadowButtonsFollowTheirFlagsAndThe3DMode) {
  MakeAll();
  ShowMain();
  ExpectModal("frmProperties", [](TForm* f) {
    auto* p = static_cast<TfrmProperties*>(f);
    EXPECT_EQ(p->BtnShadowsON->GetState(), BSSelected);
    EXPECT_EQ(p->BtnShadowsOverFur->GetState(), BSSelected);
    Click(p->BtnShadowsOverFur);
    EXPECT_EQ(p->WallShadowsOverFurniture, 0);
    EXPECT_EQ(p->BtnShadowsOverFur->GetState(), BSNormal);
    // Turning shadows off also disables the over-furniture button, whatever its own flag is.
    Click(p->BtnShadowsON);
    EXPECT_EQ(p->WallShadows, 0);
    EXPECT_EQ(p->BtnShadowsOverFur->GetState(), BSDisabled);
    // The slider ends map to the fixed strength and length values asserted below.
    p->StrengthSlider->SetPosition(1.0f);
    EXPECT_FLOAT_EQ(p->WallShadowStrength, 4.26f);
    p->LengthSlider->SetPosition(0.0f);
    EXPECT_FLOAT_EQ(p->WallShadowLength, 0.25f);
    Screenshot(f, "preferences-shadows-off");
    Click(p->ImageButtonHide);
  });
  Click(frmMain->ImageButtonPreferences);
  // Leaving through Hide with no size change must not resize the canvas.
  EXPECT_EQ(calls.Has("sketch.Canvas 2048 1536"), false);

  // Mode 3 disables the shadow and canvas controls and sets their labels to the 0xA0A0A0 font
  // colour.
  frmMain->SetMode(3);
  ExpectModal("frmProperties", [](TForm* f) {
    auto* p = static_cast<TfrmProperties*>(f);
    EXPECT_FALSE(p->BtnShadowsON->Enabled());
    EXPECT_FALSE(p->StrengthSlider->Enabled());
    EXPECT_FALSE(p->EditCanvasWidth->Enabled());
    EXPECT_EQ(p->LabelShadowLength->Font()->Color(), 0xA0A0A0);
    EXPECT_EQ(p->LabelCanvasSize->Font()->Color(), 0xA0A0A0);
    Screenshot(f, "preferences-3d");
    Click(p->ImageButtonHide);
  });
  Click(frmMain->ImageButtonPreferences);
}

TEST_F(EditorWithDialogs, WallColourComesFromTheColourDialog) {
  MakeAll();
  ShowMain();
  std::uint32_t told = 0;
  frmProperties->OnWallColorChanged = [&](std::uint32_t c) { told = c; };
  // Queues the colour that the next colour dialog returns, before the sample click opens it.
  ExpectColorDialog(0x00336699);
  frmProperties->ColorSampleClick(frmProperties->ColorSample);
  // One click stores the colour, tells the listener and repaints the sample.
  EXPECT_EQ(frmProperties->WallColor, 0x336699u);
  EXPECT_EQ(told, 0x336699u);
  EXPECT_EQ(frmProperties->ColorSample->Color(), 0x336699);
}

}  // namespace
