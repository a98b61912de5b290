// The lights, wall and room texture panels and the decoration toolbar on
// their own, driven as the decoration controller drives them.
#include <cstring>
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "../EditorHarness.h"
#include "decoration/LampGroups.h"
#include "decoration/Light2D.h"
#include "forms/PanelRules.h"
#include "decoration/TexturePaths.h"
#include "forms/frmLibraryTextures.h"
#include "forms/frmPropertiesLights.h"
#include "forms/frmLibraryFurnitures.h"
#include "forms/frmPropertiesTexture.h"
#include "forms/frmPropertiesWall.h"
#include "forms/frmToolbarTexture.h"
#include "skins/Skins.h"
#include "support/temp_folder.h"

using namespace vcltest;
using namespace ryn::roomsmith;

namespace {

// The lamp radius range maps slider 0 to 75 cm and slider 1 to 750 cm, so 675 cm lie between the
// ends. The bulb distance range gives 225 at the middle. SliderPositionFor with its flag false
// returns 0.5 whatever the value, which is how differing selected lamps show. A value of -1 also
// returns 0.5, which is how an empty selection shows.
TEST(PanelRules, SlidersMapToTheirRanges) {
  EXPECT_FLOAT_EQ(SliderValue(kLampRadiusRange, 1.0f), 750.0f);
  EXPECT_FLOAT_EQ(SliderValue(kLampRadiusRange, 0.0f), 75.0f);
  EXPECT_FLOAT_EQ(SliderValue(kAmbientRange, 1.0f), 1.0f);
  EXPECT_FLOAT_EQ(SliderValue(kBulbDistanceRange, 0.5f), 225.0f);
  EXPECT_FLOAT_EQ(SliderPositionFor(kLampRadiusRange, 750.0f, true), 1.0f);
  EXPECT_FLOAT_EQ(SliderPositionFor(kLampRadiusRange, 750.0f, false), 0.5f) << "selected lamps differ";
  EXPECT_FLOAT_EQ(SliderPositionFor(kStrengthRange, -1.0f, true), 0.5f) << "nothing selected";
}

// Each case gives the typed text, the unit factor (0.01 for metres, 1 for centimetres), the height
// already shown in cm, whether the text is taken, and the centimetres expected. Text equal to the
// shown height is not taken: "2.2" at 0.01 is 220 cm, the value on display. Non-numbers,
// negatives, zero and empty text are refused.
TEST(PanelRules, TypedHeightsInTheCurrentUnit) {
  const struct {
    const char* text;
    float factor, shown;
    bool taken;
    float cm;
  } cases[] = {
      {"2.5", 0.01f, 220, true, 250},   // metres x 100
      {"2,5", 0.01f, 220, true, 250},   // a decimal comma
      {"2.2", 0.01f, 220, false, 0},    // the value shown
      {"300", 1.0f, 220, true, 300},    // no upper limit here
      {"abc", 1.0f, 220, false, 0},
      {"-3", 1.0f, 220, false, 0},
      {"0", 1.0f, 220, false, 0},
      {"", 1.0f, 220, false, 0},
  };
  // cm is checked only for accepted cases, because a refused text leaves no result defined.
  for (const auto& c : cases) {
    float cm = 0;
    EXPECT_EQ(TypedHeightCm(c.text, c.factor, c.shown, cm), c.taken) << c.text;
    if (c.taken) {
      EXPECT_NEAR(cm, c.cm, 1e-3) << c.text;
    }
  }
}

// ClickLock takes the locks before a click and the axis clicked. Clicking a free axis locks it and
// frees the other one. Clicking the locked axis frees it. So at most one of the two flags is ever
// true afterwards.
TEST(PanelRules, AtMostOneOffsetAxisIsLocked) {
  const struct {
    OffsetLocks before;
    bool xAxis;
    OffsetLocks after;
  } cases[] = {
      {{false, false}, true, {true, false}},
      {{false, true}, true, {true, false}},  // locking X frees Y
      {{true, false}, false, {false, true}},
      {{true, false}, true, {false, false}},  // a locked axis is freed
      {{false, true}, false, {false, false}},
  };
  for (const auto& c : cases) EXPECT_EQ(ClickLock(c.before, c.xAxis), c.after);
}

// The speed is 35 x d cubed x 0.05, where d is the signed offset from the centre as a share of the
// size. At the edge, 100 of 100 gives d = 0.5, d cubed = 0.125, and 35 x 0.125 x 0.05 = 0.21875.
// At 75, d = 0.25 and d cubed = 0.015625, the same as 0.125 cubed x 8. Offsets within 2.5 % give
// 0, so 52 stops but 53 moves.
TEST(PanelRules, PadSpeedGrowsWithTheCubeOfTheOffset) {
  const struct {
    int position, size;
    float speed;
  } cases[] = {
      {100, 100, 0.21875f},   // the edge: 35 x 0.125 x 0.05
      {0, 100, -0.21875f},
      {50, 100, 0.0f},
      {52, 100, 0.0f},        // within 2.5 % of the centre
      {53, 100, 35 * 0.03f * 0.03f * 0.03f * 0.05f},
      {75, 100, 35 * 0.125f * 0.125f * 0.125f * 0.05f * 8},
  };
  for (const auto& c : cases) EXPECT_NEAR(PadSpeed(c.position, c.size), c.speed, 1e-6) << c.position;
}

TEST(PanelRules, WallZoomSliderHasEightSteps) {
  const struct {
    float value;
    int step;
    float scale;
  } cases[] = {{0.0f, 0, 0.25f}, {1.0f, 7, 2.0f}, {0.5f, 4, 1.25f}, {0.07f, 0, 0.25f}, {0.08f, 1, 0.5f}};
  for (const auto& c : cases) {
    EXPECT_EQ(WallZoomStep(c.value), c.step) << c.value;
    EXPECT_FLOAT_EQ(WallZoomScale(c.step), c.scale);
  }
  // WallZoomPosition goes the other way: scale 1 is step 3, shown at 3/7, and scales 0.25 and 2
  // sit at the two ends.
  EXPECT_FLOAT_EQ(WallZoomPosition(1.0f), 3.0f / 7.0f);
  EXPECT_FLOAT_EQ(WallZoomPosition(2.0f), 1.0f);
  EXPECT_FLOAT_EQ(WallZoomPosition(0.25f), 0.0f);
}

// Unlike the wall panel's typed heights, a room's wall height is clamped to 250 cm. Text that
// cannot be read, or is negative, keeps the stored height. "2.2" in metres is 220 cm, the same as
// stored, so nothing changes.
TEST(PanelRules, RoomWallHeightIsKeptWithinTheRoomLimits) {
  const struct {
    const char* text;
    float factor, stored, after;
  } cases[] = {
      {"300", 1.0f, 220, 250},   // centimetres: at most 250
      {"abc", 1.0f, 220, 220},
      {"-5", 1.0f, 220, 220},
      {"2.4", 0.01f, 220, 240},  // metres
      {"2.2", 0.01f, 220, 220},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(RoomWallHeightAfterTyping(c.text, c.factor, c.stored), c.after, 1e-3) << c.text;
  // ShortNumber drops trailing zeros and rounds small fractions away: 1.004 prints as "1".
  EXPECT_EQ(ShortNumber(2.2), "2.2");
  EXPECT_EQ(ShortNumber(250), "250");
  EXPECT_EQ(ShortNumber(1.004), "1");
}

// Lamp groups live in shared state, so they are cleared both before and after each test. Otherwise
// groups from one test would show up as a selection in the next. Repaint is counted so tests can
// check that changes ask the plan to redraw.
class LightsPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearGroups();
    panel = new TfrmPropertiesLights(Application);
    panel->Repaint = [this] { ++repaints; };
    panel->SetLeft(40);
    panel->SetTop(40);
    ASSERT_TRUE(ShowAndWait(panel));
  }
  void TearDown() override { ClearGroups(); }

  // Adds a group to the shared list, sets its bulb count and dark radius, and marks it selected. A
  // following ShowSelection call then reflects it in the panel.
  UGroupLight2D& SelectedGroup(int bulbs, float radiusCm) {
    UGroupLight2D& g = AddGroup();
    g.SetBulbCount(bulbs);
    g.SetDarkRadiusCm(radiusCm);
    g.SetSelected(true);
    return g;
  }

  TfrmPropertiesLights* panel = nullptr;
  int repaints = 0;
};

// With no lamp selected, only the ambient slider and the time-of-day presets stay usable.
TEST_F(LightsPanel, NothingSelectedDisablesTheLampControlsButNotTheAmbientOnes) {
  for (auto* b : panel->BtnBulbs) EXPECT_EQ(b->GetState(), BSDisabled);
  EXPECT_EQ(panel->BtnOnOff->GetState(), BSDisabled);
  for (auto s : {TfrmPropertiesLights::RadiusSlider, TfrmPropertiesLights::DistanceSlider,
                 TfrmPropertiesLights::DarkStrengthSlider, TfrmPropertiesLights::GlossyRadiusSlider,
                 TfrmPropertiesLights::GlossySlider})
    EXPECT_FALSE(panel->SliderBar(s)->Enabled()) << s;
  EXPECT_TRUE(panel->SliderBar(TfrmPropertiesLights::AmbientSlider)->Enabled());
  EXPECT_TRUE(panel->BtnDawn->Enabled());

  // Choosing a preset selects its button and deselects the others; the red channel is compared
  // against the dawn preset's colour.
  Click(panel->BtnDawn);
  EXPECT_EQ(panel->BtnDawn->GetState(), BSSelected);
  EXPECT_EQ(panel->BtnMorning->GetState(), BSNormal);
  EXPECT_FLOAT_EQ(GetAmbientColor().r, 0.1172f);
  panel->SliderBar(TfrmPropertiesLights::AmbientSlider)->SetPosition(0.0f);
  EXPECT_FLOAT_EQ(GetAmbientDarkness(), 0.3f);
  // The reset button brings darkness back to 1 and clears the ambient colour; the test expects
  // each of these steps to repaint.
  Click(panel->BtnResetAmbient);
  EXPECT_FLOAT_EQ(GetAmbientDarkness(), 1.0f) << "the plan shows unchanged";
  EXPECT_FLOAT_EQ(GetAmbientColor().g, 0.0f);
  EXPECT_GE(repaints, 3);
  Screenshot(panel, "nothing-selected");
}

// A single group of 3 bulbs at 300 cm: the radius slider sits at (300 - 75) / 675 = 0.3333, and
// the third bulb button, index 2, is selected.
TEST_F(LightsPanel, SelectedLampsShowWhatTheyShareAndTakeTheSliders) {
  UGroupLight2D& g = SelectedGroup(3, 300);
  panel->ShowSelection();
  EXPECT_EQ(panel->BtnBulbs[2]->GetState(), BSSelected) << "the common bulb count stays shown";
  EXPECT_EQ(panel->BtnBulbs[0]->GetState(), BSNormal);
  EXPECT_TRUE(panel->SliderBar(TfrmPropertiesLights::GlossyRadiusSlider)->Enabled());
  EXPECT_NEAR(panel->SliderBar(TfrmPropertiesLights::RadiusSlider)->GetPosition(), (300.0f - 75) / 675, 1e-4);

  // Moving the glossy radius slider to its end applies 750 cm to every bulb of the group, stored
  // in plan units as 392.417.
  panel->SliderBar(TfrmPropertiesLights::GlossyRadiusSlider)->SetPosition(1.0f);
  for (int i = 0; i < g.GetBulbCount(); ++i)
    EXPECT_NEAR(g.GetBulb(i)->GetLightRadius(), 392.417f, 1e-3) << "750 cm in plan units";

  // Bulb button index i sets i + 1 bulbs, so index 1 leaves 2.
  Click(panel->BtnBulbs[1]);
  EXPECT_EQ(g.GetBulbCount(), 2);
  // The on/off button turns the selection off. It shows as selected only when ShowSelection finds
  // every selected lamp off; a second click turns them back on.
  Click(panel->BtnOnOff);
  EXPECT_FALSE(g.IsOn());
  panel->ShowSelection();
  EXPECT_EQ(panel->BtnOnOff->GetState(), BSSelected) << "all selected lamps are off";
  Click(panel->BtnOnOff);
  EXPECT_TRUE(g.IsOn());

  // A second selected group with a 500 cm radius disagrees with the 300 cm one, so the radius
  // slider falls back to the mixed position 0.5.
  SelectedGroup(1, 500);
  panel->ShowSelection();
  EXPECT_FLOAT_EQ(panel->SliderBar(TfrmPropertiesLights::RadiusSlider)->GetPosition(), 0.5f) << "radii differ";
  Screenshot(panel, "two-groups");
}

// The panel creates no lamp itself; it calls AddLamp, and its controls become enabled once a
// selected group exists.
TEST_F(LightsPanel, AddLightAsksTheControllerAndEnablesTheControls) {
  panel->AddLamp = [this] { SelectedGroup(1, 200); };
  Click(panel->BtnAddLight);
  EXPECT_EQ(GetGroupCount(), 1);
  EXPECT_EQ(panel->BtnOnOff->GetState(), BSNormal);
  EXPECT_TRUE(panel->SliderBar(TfrmPropertiesLights::DistanceSlider)->Enabled());
  // Collapsing shrinks the panel to the shared collapsed height, and uncollapsing restores the
  // height it had before.
  const int expanded = panel->Height();
  Click(panel->ImageButtonCollapse);
  EXPECT_EQ(panel->Height(), TDecorationPanel::kCollapsedHeight);
  Click(panel->ImageButtonUncollapse);
  EXPECT_EQ(panel->Height(), expanded);
  bool hidden = false;
  panel->OnHideRequest = [&] { hidden = true; };
  Click(panel->ImageButtonHide);
  EXPECT_TRUE(hidden) << "the controller decides what hides";
}

// A perimeter set of two: the hit one and the selected ones.
struct FakePerimeters {
  // hitHeight is what the panel reads as the hit perimeter's height; applied records every height
  // pushed to the selected perimeters, in order; tint is read and written as the hit perimeter's
  // colour.
  float hitHeight = 220;
  std::vector<float> applied;
  Vec3 tint{1, 1, 1};
  // The returned callbacks capture this, so the FakePerimeters object must stay in place for as
  // long as the panel holds the model.
  WallPanelModel Model() {
    WallPanelModel m;
    m.HitHeightCm = [this] { return hitHeight; };
    m.SetSelectedHeightsCm = [this](float cm) { applied.push_back(cm); };
    m.HitTint = [this] { return tint; };
    m.SetHitTint = [this](const Vec3& t) { tint = t; };
    return m;
  }
};

// The fixture owns the fake before the panel is built. UnitIndex 3 is metres, so the fake's 220 cm
// first shows as "2.20".
class WallPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    panel = new TfrmPropertiesWall(Application);
    panel->Model = walls.Model();
    panel->UnitIndex = 3;  // m.
    panel->SetLeft(60);
    panel->SetTop(60);
    ASSERT_TRUE(ShowAndWait(panel));
  }
  // Typing alone changes nothing; the Return key is what makes the panel parse the text and commit
  // it.
  void Enter(const String& text) {
    panel->EditWallHeight->SetText(text);
    Key(panel->EditWallHeight, VK_RETURN);
  }
  FakePerimeters walls;
  TfrmPropertiesWall* panel = nullptr;
};

// A valid entry is stored in cm, passed to the selected perimeters and shown again with two
// decimals. A rejected entry restores the last shown text and passes nothing on.
TEST_F(WallPanel, HeightsAreTypedInTheUnitAndStoredInCentimetres) {
  EXPECT_EQ(panel->EditWallHeight->Text(), "2.20");
  EXPECT_EQ(panel->LabelHUnit->Caption(), "m.");
  Enter("2.5");
  EXPECT_FLOAT_EQ(panel->ShownHeightCm(), 250.0f) << "metres x 100";
  ASSERT_FALSE(walls.applied.empty());
  EXPECT_FLOAT_EQ(walls.applied.back(), 250.0f);
  EXPECT_EQ(panel->EditWallHeight->Text(), "2.50");
  Enter("abc");
  EXPECT_EQ(panel->EditWallHeight->Text(), "2.50") << "not a number: the shown value comes back";
  EXPECT_FLOAT_EQ(walls.applied.back(), 250.0f);
  Enter("-1");
  EXPECT_FLOAT_EQ(panel->ShownHeightCm(), 250.0f);
  // After switching to centimetres (unit index 1), 900 is accepted: the wall panel has no 250 cm
  // cap.
  panel->UnitIndex = 1;
  Enter("900");
  EXPECT_FLOAT_EQ(walls.applied.back(), 900.0f) << "no upper limit";
  Screenshot(panel, "cm");
}

// The colour dialog's answer of 51, 102, 204 reaches the perimeter as each channel / 255, that is
// 0.2, 0.4, 0.8. clNone stands for a cancelled dialog and leaves the tint alone.
TEST_F(WallPanel, TintGoesToTheHitPerimeter) {
  ExpectColorDialog(RGB(51, 102, 204));
  Click(panel->PanelColor);
  EXPECT_NEAR(walls.tint.x, 0.2f, 1e-3);
  EXPECT_NEAR(walls.tint.y, 0.4f, 1e-3);
  EXPECT_NEAR(walls.tint.z, 0.8f, 1e-3);
  EXPECT_EQ(panel->PanelColor->Color(), RGB(51, 102, 204));
  ExpectColorDialog(clNone);
  Click(panel->PanelColor);
  EXPECT_NEAR(walls.tint.x, 0.2f, 1e-3) << "cancelled: unchanged";
}

// The program folder is set through the environment for this scope so that the library resolves
// its thumbnails and data paths.
TEST_F(WallPanel, TexturePreviewOpensTheWallLibraryAndHandsOnThePick) {
  rtest::ScopedEnv program{"ROOMSMITH_PROGRAM_DIR", ROOMSMITH_PROGRAM_DIR "/"};
  auto* library = new TfrmLibraryTextures(Application);
  // Import is switched off beforehand to show that the panel turns it back on when it opens the
  // library.
  library->SetImportDisabled(true);
  panel->Library = library;
  std::vector<std::string> picked;
  panel->OnOuterTexture = [&](const std::string& p) { picked.push_back(p); };
  // The panel hides itself, opens the library on the walls folder at its own Left, and hands the
  // first cell's texture path to OnOuterTexture.
  Click(panel->TexturePreview);
  EXPECT_FALSE(panel->Visible());
  ASSERT_TRUE(WaitUntil([&] { return library->Showing(); }));
  EXPECT_FALSE(library->ImportDisabled());
  EXPECT_EQ(library->LastRoot(), LibraryThumbsFolder(ROOMSMITH_PROGRAM_DIR "/", DataLibrary::Walls));
  EXPECT_EQ(library->Left(), panel->Left());
  Click(library->Grid()->CellFrame(0));
  ASSERT_EQ(picked.size(), 1u);
  EXPECT_NE(picked[0].find("/data/Walls/Textures/"), std::string::npos);
}

// The toolbar reports actions through its Actions callbacks, which the fixture records. The
// furnitures callback selects the tool directly, as a controller would.
class ToolbarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    furnitures = new TfrmLibraryFurnitures(Application);
    toolbar = new TfrmToolbarTexture(Application);
    toolbar->FurnitureLibrary = furnitures;
    toolbar->Actions.OnToolbarAction = [this](int tool) { actions.push_back(tool); };
    toolbar->Actions.DiscardPending = [this] { ++discards; };
    toolbar->Actions.SetIlluminationMode = [this](bool on) { illumination.push_back(on); };
    toolbar->Actions.OnFurnituresButton = [this] { toolbar->SelectTool(toolbar->BtnFurnitures); };
    ASSERT_TRUE(ShowAndWait(toolbar));
  }
  TfrmLibraryFurnitures* furnitures = nullptr;
  TfrmToolbarTexture* toolbar = nullptr;
  std::vector<int> actions;
  std::vector<bool> illumination;
  int discards = 0;
};

// At start both snapping switches are on and the snap-to-furniture button shows selected.
TEST_F(ToolbarTest, ToolButtonsReportTheirIndexAndDropPendingObjects) {
  EXPECT_TRUE(toolbar->SnapToFurniture());
  EXPECT_TRUE(toolbar->SnapToWalls());
  EXPECT_EQ(toolbar->BtnIman->GetState(), BSSelected);
  const struct {
    TImageButtonRyn* button;
    int tool;
  } cases[] = {{toolbar->BtnDelete, 1}, {toolbar->BtnRotate, 5}, {toolbar->BtnFlipV, 7}, {toolbar->BtnSelect, 0}};
  // Each tool button reports its index through OnToolbarAction and discards any pending object:
  // four clicks give four discards.
  for (const auto& c : cases) {
    Click(c.button);
    EXPECT_EQ(toolbar->GetTool(), c.tool) << c.button->Name();
  }
  EXPECT_EQ(actions, (std::vector<int>{1, 5, 7, 0}));
  EXPECT_EQ(discards, 4);

  // The furniture tool, 4, leaves its library open. Setting a non-tool button such as zoom gives
  // tool -1 and hides the library.
  furnitures->Show();
  Click(toolbar->BtnFurnitures);
  EXPECT_EQ(toolbar->GetTool(), 4);
  EXPECT_TRUE(furnitures->Visible()) << "the furniture tool keeps its library";
  toolbar->SetTool(toolbar->BtnZoomPlus);
  EXPECT_EQ(toolbar->GetTool(), -1);
  EXPECT_FALSE(furnitures->Visible());

  // HighlightTool marks one button by tool index, 8 for stairs and 2 for windows, and clears the
  // one highlighted before.
  toolbar->HighlightTool(8);
  EXPECT_EQ(toolbar->BtnStairs->GetState(), BSSelected);
  toolbar->HighlightTool(2);
  EXPECT_EQ(toolbar->BtnStairs->GetState(), BSNormal);
  EXPECT_EQ(toolbar->BtnWindows->GetState(), BSSelected);
  Screenshot(toolbar, "toolbar");
}

// Two button strips of the same pixels.
bool SameStrip(TBitmap* a, TBitmap* b) {
  // Missing bitmaps or different sizes count as different. Rows compare only Width x 3 bytes,
  // three bytes per pixel, so any row padding past the pixels is ignored.
  if (!a || !b || a->Width() != b->Width() || a->Height() != b->Height()) return false;
  for (int y = 0; y < a->Height(); ++y)
    if (std::memcmp(a->ScanLine(y), b->ScanLine(y), static_cast<std::size_t>(a->Width()) * 3) != 0) return false;
  return true;
}

// Every button shows a picture of its tool: the skins' drawings where the
// sketch tools have none, and no two buttons alike.
TEST_F(ToolbarTest, EveryButtonShowsAPictureOfItsOwn) {
  // Each listed button's strip must equal the skins' drawing rendered at 36 x 36.
  const auto same = SameStrip;
  const struct {
    TImageButtonRyn* button;
    skins::Glyph picture;
  } drawn[] = {{toolbar->BtnWindows, skins::Glyph::AddWindow},          {toolbar->BtnDoors, skins::Glyph::AddDoor},
               {toolbar->BtnFurnitures, skins::Glyph::AddFurniture},    {toolbar->BtnRotate, skins::Glyph::Rotate},
               {toolbar->BtnFlipH, skins::Glyph::FlipHorizontal},       {toolbar->BtnFlipV, skins::Glyph::FlipVertical},
               {toolbar->BtnStairs, skins::Glyph::AddStair},            {toolbar->BtnIman, skins::Glyph::SnapToFurniture},
               {toolbar->BtnCollision, skins::Glyph::SnapToWalls},
               {toolbar->BtnEditLightMode, skins::Glyph::IlluminationMode},
               {toolbar->BtnViewLights, skins::Glyph::ShowIllumination}};
  for (const auto& d : drawn) {
    const auto strip = skins::editorToolStrip(d.picture, {36, 36});
    EXPECT_TRUE(same(d.button->StateImage(), strip.get())) << d.button->Name();
  }
  // Only image buttons placed directly on PanelProperties are collected; exactly 17 are expected.
  std::vector<TImageButtonRyn*> all;
  for (int i = 0; i < toolbar->PanelProperties->ControlCount(); ++i)
    if (auto* b = dynamic_cast<TImageButtonRyn*>(toolbar->PanelProperties->Controls(i))) all.push_back(b);
  ASSERT_EQ(all.size(), 17u);
  // Every pair is compared once, 136 pairs for 17 buttons, so any two buttons with identical
  // pictures fail.
  for (std::size_t a = 0; a < all.size(); ++a)
    for (std::size_t b = a + 1; b < all.size(); ++b)
      EXPECT_FALSE(same(all[a]->StateImage(), all[b]->StateImage())) << all[a]->Name() << " " << all[b]->Name();
  Screenshot(toolbar, "toolbar-pictures");
}

// Entering illumination mode disables the show-illumination button. Leaving it restores that
// button to the state it had before, selected or not. Each round reports true then false.
TEST_F(ToolbarTest, IlluminationModeRestoresShowIllumination) {
  for (bool shown : {true, false}) {
    toolbar->SetShowIlluminationButton(shown);
    Click(toolbar->BtnEditLightMode);
    EXPECT_EQ(toolbar->BtnViewLights->GetState(), BSDisabled);
    EXPECT_TRUE(toolbar->IlluminationMode());
    Click(toolbar->BtnEditLightMode);
    EXPECT_EQ(toolbar->BtnViewLights->GetState(), shown ? BSSelected : BSNormal);
  }
  EXPECT_EQ(illumination, (std::vector<bool>{true, false, true, false}));
  bool lengths = false;
  toolbar->Actions.SetShowWallLengths = [&](bool on) { lengths = on; };
  // The lengths button toggles, passing on and then off to SetShowWallLengths.
  Click(toolbar->BtnViewAllCotes);
  EXPECT_TRUE(lengths);
  Click(toolbar->BtnViewAllCotes);
  EXPECT_FALSE(lengths);

  // Hiding the toolbar both hides the window and tells OnToolbarHidden.
  bool told = false;
  toolbar->OnToolbarHidden = [&] { told = true; };
  Click(toolbar->ImageButtonHide);
  EXPECT_TRUE(told);
  EXPECT_FALSE(toolbar->Visible());
}

// One room besides the ground, as the controller shows it.
struct FakeRooms {
  // selected 1 is a room and 0 is the ground. The vectors record each call the panel makes, in
  // order. moves holds (dy, dx) pairs, matching MoveFloorTextures' argument order.
  int selected = 1;
  float height = 220;
  bool hides = false;
  int wallsChanged = 0;
  std::vector<std::pair<float, float>> moves;
  std::vector<float> scales, wallScales;
  std::vector<std::pair<int, std::string>> textures;
  // The callbacks capture this, so the object must not move while the panel uses the model.
  RoomPanelModel Model() {
    RoomPanelModel m;
    m.HasRooms = [] { return true; };
    m.SelectedRoom = [this] { return selected; };
    m.SelectedWallHeightCm = [this] { return height; };
    m.SetSelectedWallHeightCm = [this](float cm) { height = cm; };
    m.SelectedHidesWalls = [this] { return hides; };
    m.SetHideWallsSelected = [this](bool h) { hides = h; };
    m.WallsChanged = [this] { ++wallsChanged; };
    m.MoveFloorTextures = [this](float dy, float dx) { moves.push_back({dy, dx}); };
    m.ScaleFloorTextures = [this](float f) { scales.push_back(f); };
    m.SetWallTextureScale = [this](float s) { wallScales.push_back(s); };
    m.SetTexture = [this](int which, const std::string& p) { textures.push_back({which, p}); };
    return m;
  }
};

// UnitIndex 1 is centimetres, so the 220 cm room wall shows as "220".
class TexturePanel : public ::testing::Test {
 protected:
  void SetUp() override {
    panel = new TfrmPropertiesTexture(Application);
    panel->Model = rooms.Model();
    panel->UnitIndex = 1;  // cm.
    panel->SetLeft(80);
    ASSERT_TRUE(ShowAndWait(panel));
  }
  void Enter(const String& text) {
    panel->EditRoomWallHeight->SetText(text);
    Key(panel->EditRoomWallHeight, VK_RETURN);
  }
  FakeRooms rooms;
  TfrmPropertiesTexture* panel = nullptr;
};

// The floor texture's offset pad, its arrows, the axis locks and the zoom
// buttons show the skins' pictures of what they do, no two alike, in place
// of letters standing in for them.
TEST_F(TexturePanel, OffsetLockAndZoomButtonsShowPicturesOfTheirOwn) {
  const struct {
    TImageButtonRyn* button;
    skins::Glyph picture;
  } drawn[] = {{panel->BtnOffset, skins::Glyph::OffsetPad},      {panel->OffsetUpArrow, skins::Glyph::OffsetUp},
               {panel->OffsetDownArrow, skins::Glyph::OffsetDown}, {panel->OffsetLeftArrow, skins::Glyph::OffsetLeft},
               {panel->OffsetRightArrow, skins::Glyph::OffsetRight}, {panel->BtnLockX, skins::Glyph::LockX},
               {panel->BtnLockY, skins::Glyph::LockY},              {panel->BtnZoomIn, skins::Glyph::ZoomIn},
               {panel->BtnZoomOut, skins::Glyph::ZoomOut}};
  for (const auto& d : drawn) {
    // The buttons differ in size, so each expected strip is drawn square at the button strip's own
    // height.
    const int size = d.button->StateImage()->Height();
    const auto strip = skins::editorToolStrip(d.picture, {size, size});
    EXPECT_TRUE(SameStrip(d.button->StateImage(), strip.get())) << d.button->Name();
  }
  // These nine buttons are compared pairwise with one another only, not with the panel's other
  // buttons.
  for (std::size_t a = 0; a < std::size(drawn); ++a)
    for (std::size_t b = a + 1; b < std::size(drawn); ++b)
      EXPECT_FALSE(SameStrip(drawn[a].button->StateImage(), drawn[b].button->StateImage()))
          << drawn[a].button->Name() << " " << drawn[b].button->Name();
  Screenshot(panel, "room-panel-pictures");
}

// Locking Y and then X leaves only X locked. The right arrow is then disabled while the up arrow
// stays usable.
TEST_F(TexturePanel, LocksAreExclusiveAndStartFree) {
  EXPECT_EQ(panel->Locks(), (OffsetLocks{false, false}));
  EXPECT_EQ(panel->OffsetLeftArrow->GetState(), BSNormal);
  Click(panel->BtnLockY);
  Click(panel->BtnLockX);
  EXPECT_EQ(panel->Locks(), (OffsetLocks{true, false})) << "locking X frees Y";
  EXPECT_EQ(panel->BtnLockX->GetState(), BSSelected);
  EXPECT_EQ(panel->OffsetRightArrow->GetState(), BSDisabled);
  EXPECT_EQ(panel->OffsetUpArrow->GetState(), BSNormal);
  EXPECT_EQ(panel->BtnLockY->GetState(), BSNormal);
}

// Pressing at the right edge at mid-height starts the timer with a positive X speed from PadSpeed
// and no Y speed, and lights the right arrow.
TEST_F(TexturePanel, OffsetPadMovesTheFloorWhileHeld) {
  TImageButtonRyn* pad = panel->BtnOffset;
  const int w = pad->Width(), h = pad->Height();
  Press(pad, TPoint{w - 1, h / 2});
  EXPECT_TRUE(panel->OffsetTimerRunning());
  EXPECT_NEAR(panel->SpeedX(), PadSpeed(w - 1, w), 1e-6);
  EXPECT_GT(panel->SpeedX(), 0.19f) << "near the edge";
  EXPECT_EQ(panel->SpeedY(), 0.0f);
  EXPECT_EQ(panel->OffsetRightArrow->GetState(), BSSelected);
  // A timer tick moves the floor by (dy, dx) = (0, speed X).
  panel->OffsetTimerTick(nullptr);
  ASSERT_FALSE(rooms.moves.empty());
  EXPECT_EQ(rooms.moves.back().first, 0.0f);
  EXPECT_NEAR(rooms.moves.back().second, PadSpeed(w - 1, w), 1e-6);
  // Moving back to the centre, one pixel off, is inside the dead zone, so the speed drops to 0.
  // Releasing stops the timer and clears the arrow.
  MoveTo(pad, TPoint{w / 2, h / 2 + 1});
  EXPECT_EQ(panel->SpeedX(), 0.0f) << "at the centre nothing moves";
  Release(pad, TPoint{w / 2, h / 2});
  EXPECT_FALSE(panel->OffsetTimerRunning());
  EXPECT_EQ(panel->OffsetRightArrow->GetState(), BSNormal);

  // Zoom in scales the floor by 0.8 and zoom out by 1.25, the reciprocal, so one of each cancels
  // out.
  Click(panel->BtnZoomIn);
  Click(panel->BtnZoomOut);
  EXPECT_EQ(rooms.scales, (std::vector<float>{0.8f, 1.25f}));
}

// SetWallZoomLabel only sets the slider and label: scale 1 is step 3 at 3/7. Only the two slider
// moves reach SetWallZoomTextureScale, as 2 and 0.25.
TEST_F(TexturePanel, WallZoomSliderAndLabel) {
  panel->SetWallZoomLabel(1.0f);
  EXPECT_FLOAT_EQ(panel->ZoomBar()->GetPosition(), 3.0f / 7.0f);
  EXPECT_EQ(panel->LabelZoomTimes->Caption(), "x1");
  panel->ZoomBar()->SetPosition(1.0f);
  EXPECT_EQ(panel->LabelZoomTimes->Caption(), "x2");
  panel->ZoomBar()->SetPosition(0.0f);
  EXPECT_EQ(panel->LabelZoomTimes->Caption(), "x0.25");
  EXPECT_EQ(rooms.wallScales, (std::vector<float>{2.0f, 0.25f}));
}

// Typing 300 clamps the room wall to 250 cm and shows "250". Both accepted entries notify
// WallsChanged, and text that cannot be read restores the shown value.
TEST_F(TexturePanel, WallHeightAndHideWallsFollowTheSelectedRoom) {
  panel->ShowRoomWallHeight();
  EXPECT_EQ(panel->EditRoomWallHeight->Text(), "220");
  EXPECT_EQ(panel->LabelHUnit->Caption(), "cm.");
  Enter("300");
  EXPECT_FLOAT_EQ(rooms.height, 250.0f);
  EXPECT_EQ(panel->EditRoomWallHeight->Text(), "250");
  Enter("abc");
  EXPECT_EQ(panel->EditRoomWallHeight->Text(), "250");
  EXPECT_GE(rooms.wallsChanged, 2);

  Click(panel->BtnHideWall);
  EXPECT_TRUE(rooms.hides);
  EXPECT_EQ(panel->BtnHideWall->GetState(), BSSelected);
  Screenshot(panel, "room");

  // With the ground selected, the hide-walls button is disabled and the height edit is emptied,
  // disabled and greyed.
  rooms.selected = 0;  // the ground outside the rooms
  panel->UpdateHideWallsButton();
  panel->ShowRoomWallHeight();
  EXPECT_EQ(panel->BtnHideWall->GetState(), BSDisabled);
  EXPECT_FALSE(panel->EditRoomWallHeight->Enabled());
  EXPECT_EQ(panel->EditRoomWallHeight->Text(), "");
  EXPECT_EQ(panel->EditRoomWallHeight->Font()->Color(), TColor(0xA1A19E));
}

// The second preview opens the walls library and stores its pick as texture slot 1; the first
// preview opens the floors library.
TEST_F(TexturePanel, PreviewsOpenTheirLibraries) {
  rtest::ScopedEnv program{"ROOMSMITH_PROGRAM_DIR", ROOMSMITH_PROGRAM_DIR "/"};
  auto* library = new TfrmLibraryTextures(Application);
  panel->Library = library;
  Click(panel->TexturePreview2);
  EXPECT_FALSE(panel->Visible());
  EXPECT_EQ(library->LastRoot(), LibraryThumbsFolder(ROOMSMITH_PROGRAM_DIR "/", DataLibrary::Walls));
  ASSERT_TRUE(WaitUntil([&] { return library->Showing(); }));
  Click(library->Grid()->CellFrame(0));
  ASSERT_EQ(rooms.textures.size(), 1u);
  EXPECT_EQ(rooms.textures[0].first, 1);
  panel->Show();
  Click(panel->TexturePreview);
  EXPECT_EQ(library->LastRoot(), LibraryThumbsFolder(ROOMSMITH_PROGRAM_DIR "/", DataLibrary::Floors));
}

// The panels were laid out for Tahoma and Arial; drawn with the faces
// the class library maps those to, no caption runs past its room.
std::string Listed(const std::vector<rtest::CutCaption>& cut) {
  // Puts each cut caption on its own indented line for the failure message; an empty list gives an
  // empty string.
  std::ostringstream out;
  for (const auto& c : cut) out << "\n  " << c;
  return out.str();
}

// Beyond the general check, the outer-wall label's text, measured in its own font on a 1 x 1
// scratch bitmap, must fit between its left edge and its parent's client width.
TEST_F(TexturePanel, EveryCaptionFitsItsRoom) {
  Screenshot(panel, "room-panel-captions");
  const auto cut = rtest::CutCaptions(panel);
  EXPECT_TRUE(cut.empty()) << Listed(cut);
  TLabel* outer = Find<TLabel>(panel, "LabelTexturePreview3");
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(outer->Caption(), "Outer wall");
  // It sits at the panel's right-hand side: its room ends at the panel's edge.
  TBitmap measure(1, 1, pf24bit);
  measure.Canvas()->Font()->Assign(outer->Font());
  EXPECT_LE(measure.Canvas()->TextWidth(outer->Caption()), outer->Parent()->ClientWidth() - outer->Left());
}

// The same caption check for the wall panel.
TEST_F(WallPanel, EveryCaptionFitsItsRoom) {
  Screenshot(panel, "wall-panel-captions");
  const auto cut = rtest::CutCaptions(panel);
  EXPECT_TRUE(cut.empty()) << Listed(cut);
}

// The same caption check for the lights panel.
TEST_F(LightsPanel, EveryCaptionFitsItsRoom) {
  Screenshot(panel, "lights-panel-captions");
  const auto cut = rtest::CutCaptions(panel);
  EXPECT_TRUE(cut.empty()) << Listed(cut);
}

// The same caption check for the decoration toolbar.
TEST_F(ToolbarTest, EveryCaptionFitsItsRoom) {
  Screenshot(toolbar, "tools-captions");
  const auto cut = rtest::CutCaptions(toolbar);
  EXPECT_TRUE(cut.empty()) << Listed(cut);
}

}  // namespace
