// Help topics and tips.
#include "frmHelp.h"

#include <map>
#include <set>

#include "imagefiles/FileManager.h"
#include "frmHelpTip.h"
#include "stitcher_fixture.h"

using namespace ryn::imagefiles;

using namespace vcltest;
using namespace stitchertest;

namespace {

class HelpTest : public StitcherWindows {};

String TipSetting(const String& name) {
  FileManager settings;
  return settings.ReadRegistryString(TipSettingsKey(), name, "");
}

void SetTipSetting(const String& name, const String& value) {
  FileManager settings;
  settings.WriteRegistryString(TipSettingsKey(), name, value);
}

}  // namespace

TEST(HelpTopics, PagesByTopic) {
  const struct {
    int topic;
    const char* page;
  } cases[] = {{18, "help/help1.htm"},  {25, "help/help2.htm"},   {22, "help/settings.htm"},
               {9, "help/help3b.htm"},  {19, "help/help3b.htm"},  {20, "help/help3b.htm"},
               {13, "help/help11.htm"}, {14, "help/help11.htm"},  {26, "help/help10.htm"},
               {6, ""},                 {15, ""},                 {0, ""},
               {27, ""}};
  for (const auto& c : cases) EXPECT_EQ(HelpTopicPage(c.topic), c.page) << "topic " << c.topic;
}

TEST_F(HelpTest, TopicWithoutPageDoesNothing) {
  for (int topic : {6, 15}) frmHelp->ShowTopic(topic, 0);
  EXPECT_FALSE(frmHelp->Visible());
  EXPECT_EQ(frmHelp->WebBrowser->LocationURL(), "");
}

TEST_F(HelpTest, TopicOpensItsPageFromTheProgramFolder) {
  frmHelp->ShowTopic(19, 0);
  ASSERT_TRUE(WaitUntil([] { return frmHelp->Visible(); }));
  const String page19 = frmHelp->WebBrowser->LocationURL();
  frmHelp->ShowTopic(9, 0);
  EXPECT_EQ(frmHelp->WebBrowser->LocationURL(), page19);
  EXPECT_NE(page19.find(ProgramFolder() + "/help/help3b.htm"), String::npos) << page19;
  EXPECT_NE(frmHelp->WebBrowser->DocumentText().find("Fisheye shots"), String::npos);

  // A new topic replaces the page in the same window.
  frmHelp->ShowTopic(18, 0);
  EXPECT_NE(frmHelp->WebBrowser->DocumentText().find("Choosing the optics"), String::npos);
  Screenshot(frmHelp, "optics-selection-help");
}

// Every page the topics and the welcome tip name is one the build lays out.
TEST(HelpTopics, EveryPageIsBesideTheProgram) {
  for (int topic = 0; topic <= 30; ++topic) {
    const String page = HelpTopicPage(topic);
    if (!page.empty()) {
      EXPECT_TRUE(FileExists(ProgramFolder() + "/" + page)) << page;
    }
  }
  EXPECT_TRUE(FileExists(ProgramFolder() + "/help/cuadri.htm"));
}

namespace {

// Whether the window shows text as the caption of one of its controls.
bool ShowsCaption(TComponent* root, const String& text) {
  for (int i = 0; i < root->ComponentCount(); ++i) {
    TComponent* c = root->Components(i);
    if (auto* control = dynamic_cast<TControl*>(c); control && Trim(control->Caption()) == text) return true;
    if (ShowsCaption(c, text)) return true;
  }
  return false;
}

}  // namespace

// The help button of every window opens the page about that window: the
// page names the captions the window shows, and names none of the captions
// that mark another page's window. Windows whose topic has no page show
// nothing.
TEST_F(HelpTest, EachWindowsHelpButtonOpensThePageAboutThatWindow) {
  WriteSettingString(String(kStitcherSettingsKey) + "\\SHOWTIPS", "0", "FALSE");
  // Captions that only the windows of one page have.
  const std::map<String, String> marks = {
      {"help1.htm", "Cubic panorama faces"},
      {"help2.htm", "Custom"},
      {"help3.htm", "Sort"},
      {"help3b.htm", "Load"},
      {"help4.htm", "Partial panorama (less than 360 degrees)"},
      {"help6.htm", "Control points color"},
      {"help7.htm", "Edit"},
      {"help8.htm", "Reset aligning"},
      {"help9.htm", "Real size"},
      {"help11.htm", "Flip Vert."},
      {"help12.htm", "Front"},
      {"help13.htm", "Transparency"},
      {"settings.htm", "Find Roll values"},
  };
  const struct {
    const char* window;
    const char* page;  // empty: the topic has no page
    std::vector<String> captions;
  } windows[] = {
      {"frmStitchingSelection", "help1.htm", {"Multi-shot Single-row", "Circular Fisheyes", "Cubic panorama faces"}},
      {"frmORMain", "help3.htm", {"Add", "Remove", "Sort", "Invert order", "Flip Hor.", "Adjust Colors", "Continue"}},
      {"frmResize", "help2.htm", {"Resize to", "Width", "Height", "Ok", "Cancel"}},
      {"frmAdvancedStitchingSettings", "settings.htm",
       {"Force lens to be", "Find Roll values", "Find Pitch values", "Apply fine tunning"}},
      {"frmORStitchingSettings", "help4.htm",
       {"Full panorama (360 degrees)", "Partial panorama (less than 360 degrees)"}},
      {"frmPointsSelection", "help6.htm", {"Control points color", "Back", "Continue"}},
      {"frmCrop", "help7.htm", {"Preview", "Edit", "Caps", "Fit", "HFOV:", "Continue"}},
      {"frmSavePanorama", "help9.htm", {"Quality", "Advanced", "Real size", "Sharpening", "Save"}},
      {"dlgCapsSelection", "help13.htm", {"Size", "Position", "Transparency", "Reset", "Ok"}},
      {"frmOneFEMain", "help3b.htm", {"Change", "Rotate", "Zoom in", "Reset adjust", "Continue"}},
      {"frmTwoFEMain", "help3b.htm", {"Load", "Rotate", "Settings", "Reset adjust"}},
      {"frmThreeFEMain", "help3b.htm", {"Load", "Invert order", "Settings", "Reset"}},
      {"frmFECircleSelection", "help10.htm", {"Reset", "Back", "Continue"}},
      {"frmSigmaCircleSelection", "help10.htm", {"Reset", "Back", "Continue"}},
      {"frmOSCircleSelection", "help11.htm", {"Flip Hor.", "Flip Vert.", "Continue"}},
      {"frmOSMain", "help11.htm", {"Change", "Zoom in", "Reset adjust", "Continue"}},
      {"frmCubicMain", "help12.htm", {"Front", "Top", "Change", "Lens", "Reset adjust", "Continue"}},
      {"frmStandardORAligning", "help8.htm", {"Align pictures", "Reset aligning", "Show merge", "Locked"}},
      {"frmFEAligning", "help8.htm", {"Align pictures", "Adjust Colors", "Reset aligning", "Continue"}},
      {"frmOneFEFOVSelection", "", {}},
      {"frmStitchingModeSelection", "", {}},
  };
  std::set<String> shot;
  for (const auto& w : windows) {
    SCOPED_TRACE(w.window);
    auto* form = Find<TForm>(w.window);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(ShowAndWait(form));
    Click(Find<TControl>(form, "ButtonHelp"));
    if (*w.page == '\0') {
      Pump(50);
      EXPECT_FALSE(frmHelp->Visible());
      form->Hide();
      continue;
    }
    ASSERT_TRUE(WaitUntil([] { return frmHelp->Visible(); }));
    EXPECT_NE(frmHelp->WebBrowser->LocationURL().find(ProgramFolder() + "/help/" + w.page), String::npos)
        << frmHelp->WebBrowser->LocationURL();
    const String text = frmHelp->WebBrowser->DocumentText();
    for (const String& caption : w.captions) {
      EXPECT_TRUE(ShowsCaption(form, caption)) << "the window shows no \"" << caption << "\"";
      EXPECT_NE(text.find(caption), String::npos) << w.page << " does not name \"" << caption << "\"";
    }
    for (const auto& [page, mark] : marks) {
      if (page != w.page) {
        EXPECT_EQ(text.find(mark), String::npos) << w.page << " names \"" << mark << "\" of " << page;
      }
    }
    if (shot.insert(w.page).second) {
      Pump(100);
      Screenshot(frmHelp, String(w.page).substr(0, String(w.page).find('.')));
    }
    frmHelp->Hide();
    form->Hide();
  }
}

TEST_F(HelpTest, TipShowsUntilSwitchedOffAndAgainOnceItsSettingIsTrue) {
  TForm* owner = new TForm(Application);
  owner->SetBounds(0, 0, 800, 580);

  ExpectModal("frmHelpTip", [](TForm* form) {
    EXPECT_TRUE(Find<TPanel>(form, "PanelWelcome")->Visible());
    EXPECT_EQ(Find<TLinkLabel>(form, "LinkForcingLenses")->URL(), ProgramFolder() + "/help/cuadri.htm");
    EXPECT_EQ(form->Width(), 653);
    EXPECT_EQ(form->Height(), 449);
    Screenshot(form, "welcome");
    Click(Find<TControl>(form, "ButtonOK"));
  });
  EXPECT_EQ(frmHelpTip->ShowTip(owner, 0), IDOK);
  EXPECT_EQ(TipSetting("0"), "TRUE");

  ExpectModal("frmHelpTip", [](TForm* form) {
    Find<TCheckBox>(form, "CBTip")->SetChecked(true);
    Click(Find<TControl>(form, "ButtonOK"));
  });
  EXPECT_EQ(frmHelpTip->ShowTip(owner, 0), IDOK);
  EXPECT_EQ(TipSetting("0"), "FALSE");

  // Switched off: nothing shows (an unscripted window would fail the test).
  EXPECT_EQ(frmHelpTip->ShowTip(owner, 0), -1);

  SetTipSetting("0", "TRUE");
  ExpectModal("frmHelpTip", [](TForm* form) {
    EXPECT_FALSE(Find<TCheckBox>(form, "CBTip")->Checked());
    Click(Find<TControl>(form, "ButtonOK"));
  });
  EXPECT_EQ(frmHelpTip->ShowTip(owner, 0), IDOK);
}

TEST_F(HelpTest, AligningTipCentresOnItsOwner) {
  TForm* owner = new TForm(Application);
  owner->SetBounds(0, 0, 800, 580);
  ExpectModal("frmHelpTip", [](TForm* form) {
    EXPECT_EQ(form->BoundsRect(), Bounds(100, 138, 600, 303));
    EXPECT_TRUE(Find<TPanel>(form, "PanelAligning")->Visible());
    EXPECT_FALSE(Find<TPanel>(form, "PanelWelcome")->Visible());
    Screenshot(form, "aligning");
    form->Close();
  });
  // Closed without its button: the answer is a refusal.
  EXPECT_EQ(frmHelpTip->ShowTip(owner, 1), IDCANCEL);
}

TEST_F(HelpTest, TheWelcomeLinkShowsItsPageInTheHelpWindowWhenNoBrowserCan) {
  std::vector<String> tried;
  SetLinkOpener([&tried](const String& target) {
    tried.push_back(target);
    return false;  // a desktop without a browser
  });
  TForm* owner = new TForm(Application);
  owner->SetBounds(0, 0, 800, 580);
  String shown, text;
  ExpectModal("frmHelpTip", [&](TForm* form) {
    // Over the modal tip the help window is modal too, or it would lie
    // behind the tip out of reach.
    ExpectModal("frmHelp", [&](TForm* help) {
      shown = frmHelp->WebBrowser->LocationURL();
      text = frmHelp->WebBrowser->DocumentText();
      Screenshot(help, "forcing-lenses");
      help->Close();
    });
    Click(Find<TControl>(form, "LinkForcingLenses"), Point(5, 5));
    EXPECT_FALSE(frmHelp->Visible());
    Click(Find<TControl>(form, "ButtonOK"));
  });
  EXPECT_EQ(frmHelpTip->ShowTip(owner, 0), IDOK);
  SetLinkOpener(nullptr);
  EXPECT_EQ(tried, std::vector<String>{ProgramFolder() + "/help/cuadri.htm"}) << "the desktop is asked first";
  EXPECT_NE(shown.find(ProgramFolder() + "/help/cuadri.htm"), String::npos) << shown;
  EXPECT_NE(text.find("Forcing the lens"), String::npos);
}

// Help asked for from a modal window waits above it; from a page of the
// wizard it stays open beside it.
TEST_F(HelpTest, HelpFromAModalWindowComesAboveIt) {
  TForm* modal = new TForm(Application);
  modal->SetName("frmAsking");
  modal->SetBounds(0, 0, 300, 200);
  bool helpModal = false;
  ExpectModal("frmAsking", [&](TForm* form) {
    ExpectModal("frmHelp", [&](TForm* help) {
      helpModal = help->Modal();
      help->Close();
    });
    frmHelp->ShowTopic(25, 0);
    form->Close();
  });
  modal->ShowModal();
  EXPECT_TRUE(helpModal);
  frmHelp->ShowTopic(18, 0);
  EXPECT_TRUE(frmHelp->Visible());
  EXPECT_FALSE(frmHelp->Modal());
}
