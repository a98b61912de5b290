// The decoration property panels on their own skinned forms, driven as the
// controller drives them.
#include <gtest/gtest.h>

#include <cmath>

#include "../EditorHarness.h"
#include "decoration/LampGroups.h"
#include "decoration/Light2D.h"
#include "forms/PanelRules.h"
#include "decoration/TexturePaths.h"
#include "forms/frmLibraryTextures.h"
#include "forms/frmPropertiesLights.h"
#include "forms/frmPropertiesWall.h"
#include "support/temp_folder.h"

using namespace vcltest;
using namespace ryn::roomsmith;

namespace {

TEST(PanelRules, SlidersMapToTheirRanges) {
  EXPECT_FLOAT_EQ(SliderValue(kLampRadiusRange, 1.0f), 750.0f);
  EXPECT_FLOAT_EQ(SliderValue(kLampRadiusRange, 0.0f), 75.0f);
  EXPECT_FLOAT_EQ(SliderValue(kAmbientRange, 1.0f), 1.0f);
  EXPECT_FLOAT_EQ(SliderValue(kBulbDistanceRange, 0.5f), 225.0f);
  EXPECT_FLOAT_EQ(SliderPositionFor(kLampRadiusRange, 750.0f, true), 1.0f);
  EXPECT_FLOAT_EQ(SliderPositionFor(kLampRadiusRange, 750.0f, false), 0.5f) << "selected lamps differ";
  EXPECT_FLOAT_EQ(SliderPositionFor(kStrengthRange, -1.0f, true), 0.5f) << "nothing selected";
}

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
  for (const auto& c : cases) {
    float cm = 0;
    EXPECT_EQ(TypedHeightCm(c.text, c.factor, c.shown, cm), c.taken) << c.text;
    if (c.taken) EXPECT_NEAR(cm, c.cm, 1e-3) << c.text;
  }
}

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

TEST_F(LightsPanel, NothingSelectedDisablesTheLampControlsButNotTheAmbientOnes) {
  for (auto* b : panel->BtnBulbs) EXPECT_EQ(b->GetState(), BSDisabled);
  EXPECT_EQ(panel->BtnOnOff->GetState(), BSDisabled);
  for (auto s : {TfrmPropertiesLights::RadiusSlider, TfrmPropertiesLights::DistanceSlider,
                 TfrmPropertiesLights::DarkStrengthSlider, TfrmPropertiesLights::GlossyRadiusSlider,
                 TfrmPropertiesLights::GlossySlider})
    EXPECT_FALSE(panel->SliderBar(s)->Enabled()) << s;
  EXPECT_TRUE(panel->SliderBar(TfrmPropertiesLights::AmbientSlider)->Enabled());
  EXPECT_TRUE(panel->BtnDawn->Enabled());

  Click(panel->BtnDawn);
  EXPECT_EQ(panel->BtnDawn->GetState(), BSSelected);
  EXPECT_EQ(panel->BtnMorning->GetState(), BSNormal);
  EXPECT_FLOAT_EQ(GetAmbientColor().r, 0.1172f);
  panel->SliderBar(TfrmPropertiesLights::AmbientSlider)->SetPosition(0.0f);
  EXPECT_FLOAT_EQ(GetAmbientDarkness(), 0.3f);
  Click(panel->BtnResetAmbient);
  EXPECT_FLOAT_EQ(GetAmbientDarkness(), 1.0f) << "the plan shows unchanged";
  EXPECT_FLOAT_EQ(GetAmbientColor().g, 0.0f);
  EXPECT_GE(repaints, 3);
  Screenshot(panel, "nothing-selected");
}

TEST_F(LightsPanel, SelectedLampsShowWhatTheyShareAndTakeTheSliders) {
  UGroupLight2D& g = SelectedGroup(3, 300);
  panel->ShowSelection();
  EXPECT_EQ(panel->BtnBulbs[2]->GetState(), BSSelected) << "the common bulb count stays shown";
  EXPECT_EQ(panel->BtnBulbs[0]->GetState(), BSNormal);
  EXPECT_TRUE(panel->SliderBar(TfrmPropertiesLights::GlossyRadiusSlider)->Enabled());
  EXPECT_NEAR(panel->SliderBar(TfrmPropertiesLights::RadiusSlider)->GetPosition(), (300.0f - 75) / 675, 1e-4);

  panel->SliderBar(TfrmPropertiesLights::GlossyRadiusSlider)->SetPosition(1.0f);
  for (int i = 0; i < g.GetBulbCount(); ++i)
    EXPECT_NEAR(g.GetBulb(i)->GetLightRadius(), 392.417f, 1e-3) << "750 cm in plan units";

  Click(panel->BtnBulbs[1]);
  EXPECT_EQ(g.GetBulbCount(), 2);
  Click(panel->BtnOnOff);
  EXPECT_FALSE(g.IsOn());
  panel->ShowSelection();
  EXPECT_EQ(panel->BtnOnOff->GetState(), BSSelected) << "all selected lamps are off";
  Click(panel->BtnOnOff);
  EXPECT_TRUE(g.IsOn());

  SelectedGroup(1, 500);
  panel->ShowSelection();
  EXPECT_FLOAT_EQ(panel->SliderBar(TfrmPropertiesLights::RadiusSlider)->GetPosition(), 0.5f) << "radii differ";
  Screenshot(panel, "two-groups");
}

TEST_F(LightsPanel, AddLightAsksTheControllerAndEnablesTheControls) {
  panel->AddLamp = [this] { SelectedGroup(1, 200); };
  Click(panel->BtnAddLight);
  EXPECT_EQ(GetGroupCount(), 1);
  EXPECT_EQ(panel->BtnOnOff->GetState(), BSNormal);
  EXPECT_TRUE(panel->SliderBar(TfrmPropertiesLights::DistanceSlider)->Enabled());
  const int expanded = panel->Height();
  Click(panel->Bar.ImageButtonCollapse);
  EXPECT_EQ(panel->Height(), kPanelCollapsedHeight);
  Click(panel->Bar.ImageButtonUncollapse);
  EXPECT_EQ(panel->Height(), expanded);
  bool hidden = false;
  panel->OnHidden = [&] { hidden = true; };
  Click(panel->Bar.ImageButtonHide);
  EXPECT_TRUE(hidden);
  EXPECT_FALSE(panel->Visible());
}

// A perimeter set of two: the hit one and the selected ones.
struct FakePerimeters {
  float hitHeight = 220;
  std::vector<float> applied;
  Vec3 tint{1, 1, 1};
  WallPanelModel Model() {
    WallPanelModel m;
    m.HitHeightCm = [this] { return hitHeight; };
    m.SetSelectedHeightsCm = [this](float cm) { applied.push_back(cm); };
    m.HitTint = [this] { return tint; };
    m.SetHitTint = [this](const Vec3& t) { tint = t; };
    return m;
  }
};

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
  void Enter(const String& text) {
    panel->EditWallHeight->SetText(text);
    Key(panel->EditWallHeight, VK_RETURN);
  }
  FakePerimeters walls;
  TfrmPropertiesWall* panel = nullptr;
};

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
  panel->UnitIndex = 1;
  Enter("900");
  EXPECT_FLOAT_EQ(walls.applied.back(), 900.0f) << "no upper limit";
  Screenshot(panel, "cm");
}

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

TEST_F(WallPanel, TexturePreviewOpensTheWallLibraryAndHandsOnThePick) {
  rtest::ScopedEnv program{"ROOMSMITH_PROGRAM_DIR", ROOMSMITH_PROGRAM_DIR "/"};
  auto* library = new TfrmLibraryTextures(Application);
  library->SetImportDisabled(true);
  panel->Library = library;
  std::vector<std::string> picked;
  panel->OnOuterTexture = [&](const std::string& p) { picked.push_back(p); };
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

}  // namespace
