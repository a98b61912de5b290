// Help topics and tips.
#include "frmHelp.h"

#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <regex>
#include <set>

#include "core/project/ORStitchingProject.h"
#include "frmCrop.h"
#include "frmFEAligning.h"
#include "frmFECircleSelection.h"
#include "frmHelpTip.h"
#include "frmMessageBox.h"
#include "frmORMain.h"
#include "frmOSCircleSelection.h"
#include "frmOSMain.h"
#include "frmOSStitchingSelection.h"
#include "frmPointsSelection.h"
#include "frmResize.h"
#include "frmSavePanorama.h"
#include "frmSigmaCircleSelection.h"
#include "frmStandardORAligning.h"
#include "frmLoadingImages.h"
#include "controls/KeyPanel.h"
#include "frmTwoFEMain.h"
#include "imagefiles/FileManager.h"
#include "stitcher_fixture.h"
#include "vcl/Bars.h"

#include <QColor>
#include <QImage>
#include <QPainter>

using namespace ryn::imagefiles;
using namespace ryn::stitcher;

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

// A caption as it shows: "&&" is a single "&".
String ShownCaption(String caption) {
  for (size_t at = caption.find("&&"); at != String::npos; at = caption.find("&&", at + 1)) caption.erase(at, 1);
  return Trim(caption);
}

// Whether the window shows text as the caption of one of its controls or as
// an entry of one of its lists.
bool ShowsCaption(TComponent* root, const String& text) {
  for (int i = 0; i < root->ComponentCount(); ++i) {
    TComponent* c = root->Components(i);
    if (auto* control = dynamic_cast<TControl*>(c); control && ShownCaption(control->Caption()) == text) return true;
    if (auto* list = dynamic_cast<TComboBox*>(c)) {
      for (int item = 0; item < list->Items()->Count(); ++item)
        if (list->Items()->Strings(item) == text) return true;
    }
    if (ShowsCaption(c, text)) return true;
  }
  return false;
}

// A page as the program ships it.
String HelpPageSource(const String& page) {
  std::ifstream in(ProgramFolder() + "/help/" + page);
  return String(std::istreambuf_iterator<char>(in), {});
}

// What a page sets in bold: the names of controls, in its words.
std::vector<String> HelpBoldNames(const String& page) {
  const String source = HelpPageSource(page);
  std::vector<String> names;
  const std::regex bold("<b>([^<]*)</b>");
  for (auto it = std::sregex_iterator(source.begin(), source.end(), bold); it != std::sregex_iterator(); ++it) {
    String name = (*it)[1];
    for (size_t at = name.find("&amp;"); at != String::npos; at = name.find("&amp;", at + 1)) name.replace(at, 5, "&");
    names.push_back(name);
  }
  return names;
}

// The pages a page links to.
std::set<String> HelpLinks(const String& page) {
  const String source = HelpPageSource(page);
  std::set<String> links;
  const std::regex link("<a href=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(source.begin(), source.end(), link); it != std::sregex_iterator(); ++it)
    links.insert((*it)[1]);
  return links;
}

// The page the help button of a window shows.
String HelpPageOf(TForm* form) {
  frmHelp->Hide();
  Click(Find<TControl>(form, "ButtonHelp"));
  if (!WaitUntil([] { return frmHelp->Visible(); })) return String();
  const String url = frmHelp->WebBrowser->LocationURL();
  frmHelp->Hide();
  return url.substr(url.rfind('/') + 1);
}

// What a window says as its page quotes it: every size in it ("1024 x 768",
// or a preset with its size, "50% (1024 x 768 pixels)") as "size", without
// the closing full stop.
String HelpQuoted(const String& text) {
  String quoted = std::regex_replace(text, std::regex("([0-9]+% \\()?[0-9]+ x [0-9]+( pixels\\))?"), "size");
  if (!quoted.empty() && quoted.back() == '.') quoted.pop_back();
  return quoted;
}

}  // namespace

// The help button of every window a user can reach opens the page about that
// window: the page names the captions the window shows, names none of the
// captions that mark another page's window, and every name it sets in bold
// is one that one of its windows shows. Windows whose topic has no page show
// nothing. The annular picture's own window is not among them: nothing
// leads to it (see the next case).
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
    // What the window shows in another state than the one shown here.
    std::vector<String> otherwise = {};
  } windows[] = {
      {"frmStitchingSelection", "help1.htm", {"Multi-shot Single-row", "Circular Fisheyes", "Cubic panorama faces"}},
      {"frmORMain", "help3.htm", {"Add", "Remove", "Sort", "Invert order", "Flip Hor.", "Adjust Colors", "Continue"}},
      {"frmResize", "help2.htm", {"Resize to", "Width", "Height", "Ok", "Cancel"}, {"Custom"}},
      {"frmAdvancedStitchingSettings", "settings.htm",
       {"Force lens to be", "Find Roll values", "Find Pitch values", "Apply fine tunning"}},
      {"frmORStitchingSettings", "help4.htm",
       {"Full panorama (360 degrees)", "Partial panorama (less than 360 degrees)"}},
      {"frmPointsSelection", "help6.htm", {"Control points color", "Back", "Continue"}},
      {"frmCrop", "help7.htm", {"Preview", "Edit", "Caps", "Fit", "HFOV:", "Continue"}, {"New"}},
      {"frmSavePanorama", "help9.htm", {"Quality", "Advanced", "Real size", "Sharpening", "Save"},
       {"JPG", "BMP", "6 cube faces (BMP)", "PSD"}},
      {"dlgCapsSelection", "help13.htm", {"Size", "Position", "Transparency", "Reset", "Ok"}},
      {"frmOneFEMain", "help3b.htm", {"Change", "Rotate", "Zoom in", "Reset adjust", "Continue"}},
      {"frmTwoFEMain", "help3b.htm", {"Load", "Rotate", "Settings", "Reset adjust"}},
      {"frmThreeFEMain", "help3b.htm", {"Load", "Invert order", "Settings", "Reset"}},
      {"frmFECircleSelection", "help10.htm", {"Reset", "Back", "Continue"}},
      {"frmSigmaCircleSelection", "help10.htm", {"Reset", "Back", "Continue"}},
      {"frmOSCircleSelection", "help11.htm", {"Flip Hor.", "Flip Vert.", "Continue"}},
      {"frmCubicMain", "help12.htm", {"Front", "Top", "Change", "Lens", "Reset adjust", "Continue"}},
      {"frmStandardORAligning", "help8.htm", {"Align pictures", "Reset aligning", "Show merge", "Locked"},
       {"Hide merge", "Unlocked", "Lens (mm)"}},
      {"frmFEAligning", "help8.htm", {"Align pictures", "Adjust Colors", "Reset aligning", "Continue"}},
      {"frmOneFEFOVSelection", "", {}},
      {"frmStitchingModeSelection", "", {}},
  };
  std::set<String> shot;
  std::map<String, std::set<String>> shownByPage;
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
    for (const String& name : HelpBoldNames(w.page))
      if (ShowsCaption(form, name) ||
          std::find(w.otherwise.begin(), w.otherwise.end(), name) != w.otherwise.end())
        shownByPage[w.page].insert(name);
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
  for (const auto& [page, shown] : shownByPage)
    for (const String& name : HelpBoldNames(page))
      EXPECT_TRUE(shown.count(name)) << page << " names \"" << name << "\", which none of its windows shows";
}

// The window of an annular picture as it was loaded has no way in: the
// optics' choice opens the circle window at once, and that window's Back is
// hidden. So its page tells of the circle window alone.
TEST_F(HelpTest, TheAnnularPictureGoesStraightToTheCircleWindowAsItsPageSays) {
  MultiFileDialogs dialogs;
  dialogs.Choose({String(TESTS_DATA_DIR) + "/field_annular.jpg"});
  frmOSStitchingSelection->Execute();
  ExpectModal("frmLoadingImages", [](TForm*) {});
  Click(frmOSStitchingSelection->ButtonKaidan);
  ASSERT_TRUE(WaitUntil([] { return frmOSCircleSelection->Visible(); }));
  EXPECT_FALSE(frmOSCircleSelection->ButtonBack->Visible());
  EXPECT_FALSE(frmOSMain->Visible());
  EXPECT_EQ(HelpPageOf(frmOSCircleSelection), "help11.htm");
  EXPECT_NE(HelpPageSource("help11.htm").find("This window comes as soon as the picture is loaded"), String::npos);
  frmOSCircleSelection->Hide();
}

// From the crop window's Edit, the aligning windows' Back goes back to where
// the pictures were prepared, with the project; the page links to the page of
// every window it may land in.
TEST_F(HelpTest, AligningBackLandsWhereItsPageSays) {
  WriteSettingString(String(kStitcherSettingsKey) + "\\SHOWTIPS", "1", "FALSE");
  const auto manual = [](StitchingProject* project) {
    project->SetManualMode(true);
    return project;
  };
  const struct {
    const char* name;
    std::function<StitchingProject*()> make;
    TForm* lands;
  } cases[] = {
      {"a row", [this] { return PlacedMoonRow("row", 96, 72); }, frmORMain},
      {"a row with control points", [&] { return manual(PlacedMoonRow("points", 96, 72)); }, frmPointsSelection},
      {"a semi-circular fisheye row", [] { return new SigmaORStitchingProject(false); }, frmSigmaCircleSelection},
      {"a full-frame fisheye row", [] { return new SigmaORStitchingProject(true); }, frmORMain},
      {"two fisheyes", [] { return new TwoFEStitchingProject(); }, frmFECircleSelection},
      {"two fisheyes with control points", [&] { return manual(PlacedTwoFisheyes("fe")); }, frmPointsSelection},
  };
  const std::set<String> links = HelpLinks("help8.htm");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StitchingProject* project = c.make();
    RgbBuffer panorama(240, 120);
    frmCrop->Execute(project, std::move(panorama), 360, 180, 0, false, false);
    ASSERT_TRUE(WaitUntil([] { return frmCrop->Visible(); }));
    Click(frmCrop->ButtonEdit);
    TForm* aligning = frmStandardORAligning->Visible() ? static_cast<TForm*>(frmStandardORAligning) : frmFEAligning;
    ASSERT_TRUE(aligning->Visible());
    EXPECT_EQ(HelpPageOf(aligning), "help8.htm");
    // The control points window looks at the overlaps first.
    if (c.lands == frmPointsSelection) ExpectModal("frmPointsSelectionProgress", [](TForm*) {});
    Click(Find<TControl>(aligning, "ButtonBack"));
    EXPECT_FALSE(aligning->Visible());
    ASSERT_TRUE(c.lands->Visible()) << c.lands->Name();
    const String page = HelpPageOf(c.lands);
    EXPECT_TRUE(links.count(page)) << "help8.htm does not lead to " << page << ", the page of " << c.lands->Name();
    c.lands->Hide();
  }
}

// The small pictures at the top of the row's aligning window as its page
// tells them: the row in its order, the first once more at the end of a full
// turn, a click selecting that picture and marking it.
TEST_F(HelpTest, AligningStripDoesWhatItsPageSays) {
  const String page = HelpPageSource("help8.htm");
  WriteSettingString(String(kStitcherSettingsKey) + "\\SHOWTIPS", "1", "FALSE");
  StandardORStitchingProject* row = PlacedMoonRow("strip", 96, 72);
  frmStandardORAligning->Execute(row);
  ASSERT_TRUE(WaitUntil([] { return frmStandardORAligning->Visible(); }));
  ryn::stitcher::ORImageList* strip = frmStandardORAligning->Strip();
  ASSERT_NE(strip, nullptr);
  EXPECT_NE(page.find("For a row that goes all the way round, the first picture comes once more at the end"),
            String::npos);
  ASSERT_EQ(strip->Count(), 9);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(strip->Item(i)->GetImageId(), row->GetImageId(i)) << i;
  EXPECT_EQ(strip->Item(8)->GetImageId(), row->GetImageId(0));
  EXPECT_NE(page.find("Click one to select that picture; its frame there turns orange too"), String::npos);
  for (int i : {3, 8}) {
    Click(strip->Item(i)->Image());
    EXPECT_EQ(frmStandardORAligning->Selection(), frmStandardORAligning->Chain().GetChainImage(i)) << i;
    EXPECT_TRUE(strip->Item(i)->IsSelected()) << i;
    EXPECT_EQ(strip->Item(i)->Frame()->Pen()->Color(), static_cast<TColor>(4233727)) << i;
  }
  Screenshot(frmStandardORAligning, "strip-as-help8-says");
  frmStandardORAligning->Hide();
}

// The save window's sliders and Reset as the page tells them: the sliders
// show when the window first opens, the first Advanced adds Reset, the
// second hides both.
TEST_F(HelpTest, SaveWindowsAdvancedDoesWhatItsPageSays) {
  const String page = HelpPageSource("help9.htm");
  frmSavePanorama->Execute(new StandardORStitchingProject(), RgbBuffer(200, 100), 200, 100, 360, 180, 0, 0, 0, 199,
                           99);
  ASSERT_TRUE(ShowAndWait(frmSavePanorama));
  TfrmSavePanorama* w = frmSavePanorama;
  const auto slidersShow = [w] { return w->PanelImages->Height() < w->PanelBack->Height(); };
  const auto resetShows = [w] { return w->ButtonReset->Left() < w->PanelButtonAdvanced->Width(); };
  EXPECT_NE(page.find("When the window first opens, the sliders"), String::npos);
  EXPECT_TRUE(slidersShow());
  EXPECT_FALSE(resetShows());
  EXPECT_NE(page.find("The first press on <b>Advanced</b> adds <b>Reset</b>"), String::npos);
  Click(w->ButtonAdvanced);
  EXPECT_TRUE(slidersShow());
  EXPECT_TRUE(resetShows());
  EXPECT_NE(page.find("is grey while they all are there"), String::npos);
  EXPECT_EQ(w->ButtonReset->GetState(), BSDisabled);
  EXPECT_NE(page.find("the next press hides the sliders and Reset"), String::npos);
  Click(w->ButtonAdvanced);
  EXPECT_FALSE(slidersShow());
  EXPECT_FALSE(resetShows());
  Click(w->ButtonAdvanced);
  EXPECT_TRUE(slidersShow());
  EXPECT_TRUE(resetShows());
  Screenshot(w, "advanced-as-help9-says");
  w->Hide();
}

// The resize window's warning line and its refusals of sizes the pictures
// cannot be loaded at are what its page quotes them saying.
TEST_F(HelpTest, ResizeWindowsWarningAndRefusalsAreInItsPage) {
  const String picture = PathOf("big.bmp");
  WriteBmp(picture, 2048, 1536);
  std::vector<String> said;
  const auto refusalOf = [&said](TForm* form) {
    ExpectModal("frmMessageBox", [&said](TForm* box) {
      said.push_back(Find<TLabel>(box, "LabelMessage")->Caption());
      box->Close();
    });
    Click(Find<TControl>(form, "ButtonOk"));
  };
  const TLoadRoad rowOfEight{TRoadKind::Row, 8, false};
  const std::uint64_t rowAtAQuarter = kRoomForTheRun + RoadBytes(rowOfEight, 512, 384);
  const struct {
    const char* name;
    std::uint64_t memory;
    const char* width;  // typed; empty: the full size from the list
  } cases[] = {{"past what the program loads", std::numeric_limits<std::uint64_t>::max(), "30000"},
               {"past the memory", rowAtAQuarter, ""},
               {"no size fits", kRoomForTheRun / 2, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = said.size();
    SetMemoryForPicturesReading([&c] { return c.memory; });
    ExpectModal("frmResize", [&](TForm* form) {
      auto* combo = Find<TComboBox>(form, "ComboBoxResize");
      combo->SetItemIndex(0);
      combo->OnChange(combo);
      if (auto* line = Find<TLabel>(form, "LabelSizeWarning"); before == 0 && line->Visible()) {
        said.push_back(line->Caption());
        Screenshot(form, "resize-warning");
      }
      if (*c.width) Find<TEdit>(form, "EditWidth")->SetText(c.width);
      refusalOf(form);
      Click(Find<TControl>(form, "ButtonCancel"));
    });
    int width = 0, height = 0;
    EXPECT_FALSE(frmResize->Execute(picture, 1024, width, height, true, rowOfEight));
    EXPECT_EQ(said.size(), before + (before == 0 ? 2 : 1)) << "the window said nothing";
  }
  SetMemoryForPicturesReading({});
  ASSERT_EQ(said.size(), 4u);
  frmHelp->ShowTopic(25, 0);
  ASSERT_TRUE(WaitUntil([] { return frmHelp->Visible(); }));
  const String page = frmHelp->WebBrowser->DocumentText();
  for (const String& text : said)
    EXPECT_NE(page.find(HelpQuoted(text)), String::npos) << "help2.htm does not say \"" << HelpQuoted(text) << "\"";
  frmHelp->Hide();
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

namespace {

bool Meet(const TRect& a, const TRect& b) {
  return std::min(a.Right, b.Right) > std::max(a.Left, b.Left) && std::min(a.Bottom, b.Bottom) > std::max(a.Top, b.Top);
}

// Windows as the stitcher lays them out, relative to their top left corner:
// their size, their button row, their "?" and their other buttons, boxes and
// views.
struct Layout {
  int width, height;
  TRect row, help;
  std::vector<TRect> controls;

  THelpAsker At(int left, int top) const {
    const auto moved = [left, top](const TRect& r) {
      return r.IsEmpty() ? TRect() : Bounds(r.Left + left, r.Top + top, r.Width(), r.Height());
    };
    THelpAsker asker{Bounds(left, top, width, height), moved(row), moved(help), {}};
    for (const TRect& c : controls) asker.controls.push_back(moved(c));
    return asker;
  }
};

// The resize window: Ok, Cancel and "?" below its list and size boxes.
const Layout kResize{397, 417, Bounds(90, 335, 289, 64), Bounds(347, 345, 32, 32),
                     {Bounds(150, 225, 180, 24), Bounds(150, 265, 80, 24), Bounds(150, 299, 80, 24),
                      Bounds(366, 8, 19, 19)}};
// The optics window: a column of six optics buttons beside a picture, "?"
// at the top right.
const Layout kOptics{640, 573, Bounds(194, 389, 96, 160), Bounds(590, 41, 32, 32),
                     {Bounds(194, 69, 96, 80), Bounds(194, 149, 96, 80), Bounds(194, 229, 96, 80),
                      Bounds(194, 309, 96, 80), Bounds(587, 8, 19, 19), Bounds(609, 8, 19, 19)}};
// A source window of two fisheye shots filling 800 x 600: two views side by
// side over the row of buttons.
const Layout kTwoShots{800, 600, Bounds(8, 479, 766, 62), Bounds(752, 37, 32, 32),
                       {Bounds(17, 78, 377, 388), Bounds(406, 78, 377, 388), Bounds(725, 8, 19, 19),
                        Bounds(747, 8, 19, 19), Bounds(769, 8, 19, 19)}};
// A window of the given size with nothing in it.
Layout Plain(int width, int height) { return {width, height, TRect(), TRect(), {}}; }

constexpr TSize kHelpSize{688, 453};
constexpr TSize kLeastHelp{312, 241};

}  // namespace

// The help window opens beside the window it explains, as large as the room
// there allows down to its least size: right of it, else left, below or
// above; on a second monitor within that monitor's work area. Where no side
// has room, it lies over the window, clear of the window's buttons, boxes
// and views and hiding as little of the window as it can; where even that is
// not possible, it covers least of them and never the button row.
TEST(HelpPlace, BesideTheWindowElseOverItClearOfItsButtons) {
  const TRect screen1600{0, 0, 1600, 1200};
  const struct {
    const char* name;
    THelpAsker asker;
    TRect work;
    TRect help;
  } cases[] = {
      {"room on the right", Plain(640, 573).At(100, 300), screen1600, Bounds(748, 300, 688, 453)},
      {"room on the left only", Plain(640, 573).At(800, 300), screen1600, Bounds(104, 300, 688, 453)},
      {"room below only", Plain(800, 573).At(400, 100), screen1600, Bounds(400, 681, 688, 453)},
      {"beside a low window, kept in the work area", Plain(400, 150).At(100, 1000), screen1600,
       Bounds(508, 747, 688, 453)},
      // Centred on 1600 x 1200: 594 pixels on its right, where the whole
      // help window lay over its Ok, Cancel and "?".
      {"the resize window on 1600 x 1200", kResize.At(601, 391), screen1600, Bounds(1006, 391, 594, 453)},
      {"the resize window on a second monitor", kResize.At(1625, 391), {1024, 0, 2624, 1200},
       Bounds(2030, 391, 594, 453)},
      // 472 pixels on either side, 306 below: the room on the right holds
      // the larger help window.
      {"the optics window on 1600 x 1200", kOptics.At(480, 313), screen1600, Bounds(1128, 313, 472, 453)},
      {"the optics window on 1280 x 1024", kOptics.At(320, 225), {0, 0, 1280, 1024}, Bounds(968, 225, 312, 453)},
      // No side has room for the least help window: over the corner of the
      // window where it hides least, clear of its boxes, its row and its
      // close box (the optics window's picture).
      {"the resize window on 800 x 600", kResize.At(201, 91), {0, 0, 800, 600}, Bounds(0, 0, 312, 241)},
      {"the optics window on 1024 x 768", kOptics.At(192, 97), {0, 0, 1024, 768}, Bounds(0, 527, 312, 241)},
      // Nothing free of the views: over the corner of the first, clear of
      // the row.
      {"a source window filling 800 x 600", kTwoShots.At(0, 0), {0, 0, 800, 600}, Bounds(0, 0, 312, 241)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TRect help = HelpPlaceBeside(c.asker, c.work, kHelpSize, kLeastHelp);
    EXPECT_EQ(help, c.help) << help.Left << "," << help.Top << " " << help.Width() << "x" << help.Height();
  }
}

// Over every layout, on every screen from the least one and wherever the
// window lies on it: the help window stays within the work area at a size
// between its least and its own, and never covers the button row.
TEST(HelpPlace, StaysInTheWorkAreaAndOffTheButtonRow) {
  const TRect screens[] = {{0, 0, 800, 600}, {0, 0, 1024, 768}, {0, 0, 1280, 1024}, {0, 0, 1366, 768},
                           {0, 0, 1600, 1200}, {1024, 0, 2624, 1200}};
  for (const Layout& layout : {kResize, kOptics, kTwoShots}) {
    for (const TRect& work : screens) {
      for (int step = 0; step < 5; ++step) {
        const int left = work.Left + (work.Width() - layout.width) * step / 4;
        const int top = work.Top + std::max(0, work.Height() - layout.height) * (4 - step) / 4;
        const THelpAsker asker = layout.At(left, top);
        SCOPED_TRACE(std::to_string(work.Width()) + "x" + std::to_string(work.Height()) + " at " +
                     std::to_string(left) + "," + std::to_string(top));
        const TRect help = HelpPlaceBeside(asker, work, kHelpSize, kLeastHelp);
        EXPECT_TRUE(help.Left >= work.Left && help.Top >= work.Top && help.Right <= work.Right &&
                    help.Bottom <= work.Bottom);
        EXPECT_TRUE(help.Width() >= kLeastHelp.cx && help.Width() <= kHelpSize.cx);
        EXPECT_TRUE(help.Height() >= kLeastHelp.cy && help.Height() <= kHelpSize.cy);
        EXPECT_FALSE(Meet(help, asker.buttonRow));
        EXPECT_FALSE(Meet(help, asker.helpButton));
      }
    }
  }
}

namespace {

TRect Grown(const TRect& r, int by) { return {r.Left - by, r.Top - by, r.Right + by, r.Bottom + by}; }

String Shown(const TRect& r) {
  return IntToStr(r.Left) + "," + IntToStr(r.Top) + " " + IntToStr(r.Width()) + "x" + IntToStr(r.Height());
}

// Where a control lies on the screen, and whether it shows.
bool ScreenRect(TComponent* c, TRect& r) {
  auto* control = dynamic_cast<TControl*>(c);
  if (!control || !control->Showing() || control->Width() <= 0 || control->Height() <= 0) return false;
  const TPoint at = control->ClientOrigin();
  r = Bounds(at.X, at.Y, control->Width(), control->Height());
  return true;
}

// The window's buttons, boxes and picture views, as the user sees them.
void ButtonsAndBoxes(TComponent* root, std::vector<std::pair<String, TRect>>& found) {
  for (int i = 0; i < root->ComponentCount(); ++i) {
    TComponent* c = root->Components(i);
    TRect r;
    // Not the pictures of the window's frame, which move and size it.
    auto* image = dynamic_cast<TImage*>(c);
    const bool frame = image && dynamic_cast<TWindowFrameRyn*>(image->Owner());
    const bool view = dynamic_cast<TKeyPanel*>(c) || (image && !frame && (image->OnMouseDown || image->OnClick));
    if ((dynamic_cast<TImageButtonRyn*>(c) || dynamic_cast<TEdit*>(c) || dynamic_cast<TComboBox*>(c) ||
         dynamic_cast<TCheckBox*>(c) || dynamic_cast<TTrackBar*>(c) || view) &&
        ScreenRect(c, r))
      found.emplace_back(c->Name().empty() ? String("a control") : c->Name(), r);
    ButtonsAndBoxes(c, found);
  }
}

// Whether a help window of the least size fits in work, 8 pixels clear of
// every rectangle of keep, at some place of an 8-pixel grid.
bool RoomClearOf(const TRect& work, const std::vector<TRect>& keep) {
  for (int top = work.Top; top + 241 <= work.Bottom; top += 8)
    for (int left = work.Left; left + 312 <= work.Right; left += 8) {
      const TRect place = Bounds(left, top, 312, 241);
      if (std::none_of(keep.begin(), keep.end(), [&](const TRect& k) { return Meet(place, Grown(k, 8)); })) return true;
    }
  return false;
}

// The work area with the window and its help window as they show on it.
void ShootWithHelp(TForm* form, const TRect& work, const String& name) {
  QImage shot(work.Width(), work.Height(), QImage::Format_RGB32);
  shot.fill(QColor(58, 110, 165));
  QPainter painter(&shot);
  for (TForm* f : {form, static_cast<TForm*>(frmHelp)})
    painter.drawImage(f->Left() - work.Left, f->Top() - work.Top, Grab(f));
  painter.end();
  SaveScreenshot(shot, name);
}

}  // namespace

// Every window with a page of help, on each monitor as the program shows it
// there: the dialogs and the optics window centred, the wizard's pages
// filling the monitor's work area, as the first page opens, the pages with
// their pictures. Its "?" opens the help window beside it where a help
// window of the least size has room beside it; else over it but clear of
// its buttons, boxes and views where there is room for that; never over the
// buttons it is answered with, and always on its monitor's work area.
TEST_F(HelpTest, OnEveryScreenTheHelpOpensBesideEachWindowClearOfItsButtons) {
  WriteSettingString(String(kStitcherSettingsKey) + "\\SHOWTIPS", "0", "FALSE");
  WriteSettingString(String(kStitcherSettingsKey) + "\\SHOWTIPS", "1", "FALSE");
  if (const char* screen = std::getenv("RYN_TEST_SCREEN")) {
    const TRect area = Screen->MonitorWorkAreaRect(0);
    ASSERT_EQ(IntToStr(area.Width()) + "x" + IntToStr(area.Height()), String(screen));
  }
  const struct {
    const char* window;
    bool page;
    // Opens the page with its pictures; else it shows as it is.
    std::function<void()> open = {};
  } windows[] = {
      {"frmStitchingSelection", false},
      {"frmResize", false},
      {"frmAdvancedStitchingSettings", false},
      {"frmORStitchingSettings", false},
      {"dlgCapsSelection", false},
      {"frmORMain", true, [this] { frmORMain->Execute(PlacedMoonRow("row", 96, 72)); }},
      {"frmPointsSelection", true},
      {"frmCrop", true,
       [this] { frmCrop->Execute(PlacedMoonRow("crop", 96, 72), RgbBuffer(240, 120), 360, 180, 0, false, false); }},
      {"frmSavePanorama", true,
       [] {
         frmSavePanorama->Execute(new StandardORStitchingProject(), RgbBuffer(200, 100), 200, 100, 360, 180, 0, 0, 0,
                                  199, 99);
       }},
      {"frmOneFEMain", true},
      {"frmTwoFEMain", true, [this] { frmTwoFEMain->Execute(PlacedTwoFisheyes("fe")); }},
      {"frmThreeFEMain", true},
      {"frmFECircleSelection", true},
      {"frmSigmaCircleSelection", true},
      {"frmOSCircleSelection", true},
      {"frmCubicMain", true},
      {"frmStandardORAligning", true, [this] { frmStandardORAligning->Execute(PlacedMoonRow("aligning", 96, 72)); }},
      {"frmFEAligning", true},
  };
  // The buttons a window is answered or left with.
  const std::set<String> answers = {"ButtonOk", "ButtonOK", "ButtonCancel", "ButtonHelp", "ButtonNext", "ButtonBack"};
  for (const auto& w : windows) {
    SCOPED_TRACE(w.window);
    auto* form = Find<TForm>(w.window);
    ASSERT_NE(form, nullptr);
    if (w.open) w.open();
    for (int monitor = 0; monitor < Screen->MonitorCount(); ++monitor) {
      const TRect work = Screen->MonitorWorkAreaRect(monitor);
      SCOPED_TRACE("on " + Shown(work));
      const TRect bounds = w.page ? work
                                  : Bounds(work.Left + (work.Width() - form->Width()) / 2,
                                           work.Top + std::max(0, work.Height() - form->Height()) / 2, form->Width(),
                                           form->Height());
      form->SetBoundsRect(bounds);
      ASSERT_TRUE(ShowAndWait(form));
      form->SetBoundsRect(bounds);
      ASSERT_TRUE(WaitUntil([&] { return form->BoundsRect() == bounds; }));
      Pump(30);
      frmHelp->Hide();
      Click(Find<TControl>(form, "ButtonHelp"));
      ASSERT_TRUE(WaitUntil([] { return frmHelp->Visible(); }));
      const TRect help = frmHelp->BoundsRect(), window = form->BoundsRect();
      const String at = "help at " + Shown(help) + ", window at " + Shown(window);
      EXPECT_TRUE(help.Left >= work.Left && help.Top >= work.Top && help.Right <= work.Right &&
                  help.Bottom <= work.Bottom)
          << at;
      std::vector<std::pair<String, TRect>> controls;
      ButtonsAndBoxes(form, controls);
      std::vector<TRect> keep;
      for (const auto& [name, r] : controls) {
        keep.push_back(r);
        if (answers.count(name)) {
          EXPECT_FALSE(Meet(help, r)) << "over " << name << "; " << at;
        }
      }
      if (RoomClearOf(work, {window})) {
        EXPECT_FALSE(Meet(help, window)) << "over the window with room beside it; " << at;
      } else if (RoomClearOf(work, keep)) {
        for (const auto& [name, r] : controls) {
          EXPECT_FALSE(Meet(help, r)) << "over " << name << "; " << at;
        }
      }
      Pump(50);
      ShootWithHelp(form, work,
                    String(w.window) + "-" + IntToStr(work.Width()) + "x" + IntToStr(work.Height()) +
                        (monitor > 0 ? "-second-monitor" : ""));
      frmHelp->Hide();
    }
    form->Hide();
  }
}

// Asked from a window, the help window opens beside it rather than over it,
// and stays where the user moved it when the next page is asked for.
TEST_F(HelpTest, OpensBesideTheWindowItExplains) {
  WriteSettingString(String(kStitcherSettingsKey) + "\\SHOWTIPS", "0", "FALSE");
  const TRect work = Screen->WorkAreaRect();
  const struct {
    const char* window;
    int left, top;
  } windows[] = {
      {"frmORStitchingSettings", work.Left + 40, work.Top + 40},
      // No room on its right: the help opens on its left.
      {"frmResize", work.Right - 420, work.Top + 300},
  };
  for (const auto& w : windows) {
    SCOPED_TRACE(w.window);
    auto* form = Find<TForm>(w.window);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(ShowAndWait(form));
    form->SetBounds(w.left, w.top, form->Width(), form->Height());
    Click(Find<TControl>(form, "ButtonHelp"));
    ASSERT_TRUE(WaitUntil([] { return frmHelp->Visible(); }));
    const TRect window = form->BoundsRect(), help = frmHelp->BoundsRect();
    EXPECT_TRUE(help.Right <= window.Left || help.Left >= window.Right || help.Bottom <= window.Top ||
                help.Top >= window.Bottom)
        << "help at " << help.Left << "," << help.Top << " over the window at " << window.Left << "," << window.Top;
    EXPECT_GE(help.Left, work.Left);
    EXPECT_GE(help.Top, work.Top);
    EXPECT_LE(help.Right, work.Right);
    EXPECT_LE(help.Bottom, work.Bottom);
    Screenshot(form, String("beside-") + w.window);
    Screenshot(frmHelp, String("help-beside-") + w.window);

    frmHelp->SetBounds(5, 5, frmHelp->Width(), frmHelp->Height());
    Click(Find<TControl>(form, "ButtonHelp"));
    EXPECT_EQ(frmHelp->Left(), 5);
    EXPECT_EQ(frmHelp->Top(), 5);
    frmHelp->Hide();
    form->Hide();
  }
}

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
