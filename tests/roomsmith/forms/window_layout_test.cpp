// Every control of decoration mode's windows as a home planner sees them,
// at the sizes the program gives them, on the editor's kitchen-sink sample:
// the property panels (expanded and collapsed), the toolbar and every page
// of both library browsers; and the main window in each mode at widths from
// its least one up. Nothing may be cut off by what holds it or by the
// window's edge, and no control may lie over another. The program runs
// twice, once in English and once on a German desktop (LANG de_DE.UTF-8).
// Its tool window cases run once more on each of a table of screens, from
// the editor's least one up: no tool window may reach past the screen, one
// the program opens covers neither the main window's buttons, wherever the
// main window stands, nor another tool window where there is room, and one
// the user put somewhere stays there. Their sequences of windows opened,
// moved and opened again run on three of those screens under openbox as
// well, on a real display.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "PrefsFixture.h"
#include "decoration/LampGroups.h"
#include "decoration/TexturePaths.h"
#include "forms/DecorationController.h"
#include "forms/DecorationTools.h"
#include "forms/DecorationWiring.h"
#include "forms/MainWindowLayout.h"
#include "forms/SketchController.h"
#include "forms/ToolWindowPlace.h"
#include "forms/frmLibraryFurnitures.h"
#include "forms/frmLibraryTextures.h"
#include "forms/frmPropertiesLights.h"
#include "forms/frmPropertiesStair.h"
#include "forms/frmPropertiesTexture.h"
#include "forms/frmPropertiesWall.h"
#include "forms/frmPropertiesWinDoor.h"
#include "forms/frmToolbarSketch.h"
#include "forms/frmToolbarTexture.h"
#include "support/x_display.h"

using namespace vcltest;
using namespace ryn::roomsmith;
namespace fs = std::filesystem;

namespace {

// The screenshots of the German run stand beside the English ones.
std::string LocaleTag() {
  const char* numeric = std::setlocale(LC_NUMERIC, nullptr);
  return numeric && std::string(numeric).rfind("de_DE", 0) == 0 ? "-de" : "";
}

class WindowLayout : public rtest::EditorWithDialogs {
 protected:
  void SetUp() override {
    EditorWithDialogs::SetUp();
    if (const char* lang = std::getenv("LANG"); lang && std::string(lang).rfind("de_DE", 0) == 0 && LocaleTag().empty())
      GTEST_SKIP() << "a German desktop was asked for, but the system has no de_DE locale";
    ::setenv("ROOMSMITH_PROGRAM_DIR", ROOMSMITH_PROGRAM_DIR, 1);
    MakeAll();
    Application->CreateForm(frmPropertiesTexture);
    Application->CreateForm(frmToolbarTexture);
    Application->CreateForm(frmPropertiesWall);
    Application->CreateForm(frmPropertiesLights);
    Application->CreateForm(frmLibraryFurnitures);
    Application->CreateForm(frmLibraryTextures);
    auto s = std::make_unique<SketchModeController>(frmMain);
    sketchToolbar = s->Toolbar();
    frmMain->SetSketchController(std::move(s));
    KeepSketchToolbarPlace(frmMain, frmProperties->Places, sketchToolbar);
    sketch = nullptr;
    auto d = std::make_unique<DecorationModeController>(frmMain, frmProperties);
    live = d.get();
    frmMain->SetDecorationController(std::move(d));
    decoration = nullptr;
    ConnectDecorationWindows(frmMain, frmProperties, *live,
                             {frmToolbarTexture, frmPropertiesTexture, frmPropertiesWall, frmPropertiesLights,
                              frmLibraryFurnitures, frmLibraryTextures, frmImportTex});
    ShowMain();
    ExpectOpenDialog((fs::path(ROOMSMITH_PROGRAM_DIR) / "Samples" / "KitchenSink.rsm").string());
    Click(frmMain->ImageButtonOpen);
    ASSERT_EQ(PendingScripts(), 0);
    Click(frmMain->ImageButtonTexture);
    ASSERT_TRUE(live->IsActive());
  }
  void TearDown() override {
    ClearGroups();
    EditorWithDialogs::TearDown();
    frmPropertiesTexture = nullptr;
    frmToolbarTexture = nullptr;
    frmPropertiesWall = nullptr;
    frmPropertiesLights = nullptr;
    frmLibraryFurnitures = nullptr;
    frmLibraryTextures = nullptr;
  }

  // Looks at a window as it stands: a screenshot to review, and whatever
  // it shows that the user cannot see whole.
  void Look(TForm* window, const std::string& what) {
    Application->ProcessMessages();
    Screenshot(window, what + LocaleTag());
    for (const std::string& fault : rtest::LayoutFaults(window)) faults_.insert(what + ": " + fault);
  }
  // A panel expanded and collapsed to its header.
  void LookBothWays(TDecorationPanel* panel, const std::string& what) {
    ASSERT_TRUE(panel->Visible()) << what;
    Look(panel, what);
    Click(panel->ImageButtonCollapse);
    Look(panel, what + "-collapsed");
    Click(panel->ImageButtonUncollapse);
  }
  void ExpectNoFaults() {
    std::string listed;
    for (const std::string& f : faults_) listed += "\n  " + f;
    EXPECT_TRUE(faults_.empty()) << listed;
  }

  // The first opening of that family in the plan, selected alone.
  bool SelectOpening(bool window) {
    live->SetSelectionKind(window ? kSelectWindows : kSelectDoors);
    uSetObjInWall& openings = live->Openings();
    for (int i = 0; i < openings.GetCount(); ++i)
      if (openings.GetItem(i)->IsWindow() == window) {
        openings.GetItem(i)->SetSelected(true);
        live->ShowOpeningSelection();
        return true;
      }
    return false;
  }

  DecorationModeController* live = nullptr;
  TfrmToolbarSketch* sketchToolbar = nullptr;
  std::set<std::string> faults_;
};

TEST_F(WindowLayout, EveryPanelAndTheToolbarShowEveryControlWhole) {
  Look(frmToolbarTexture, "toolbar");

  // A room inside the building: its outer wall controls are in use.
  uSetRoom2D& rooms = *live->Model().GetRooms();
  int room = -1;
  for (int r = 1; r < rooms.GetCount() && room < 0; ++r)
    if (live->Model().FirstOutlineOf(*rooms.GetRoom(r))) room = r;
  ASSERT_GT(room, 0);
  live->SetSelectionKind(kSelectRooms);
  rooms.GetRoom(room)->SetSelected(true);
  ShowSelectedRoom(*live, *frmPropertiesTexture);
  live->ShowPropertyPanel();
  LookBothWays(frmPropertiesTexture, "room-panel");

  ASSERT_TRUE(SelectOpening(true)) << "the sample has windows";
  LookBothWays(live->WinDoorPanel(), "window-panel");
  ASSERT_TRUE(SelectOpening(false)) << "the sample has a door";
  LookBothWays(live->WinDoorPanel(), "door-panel");

  live->SetSelectionKind(kSelectStairs);
  uSetStair2D& stairs = live->Stairs();
  ASSERT_GT(stairs.GetCount(), 0);
  const PlanPoint onStair = stairs.GetItem(0)->GetPoint(0);
  ASSERT_TRUE(stairs.SelectAt(onStair.x, onStair.y));
  live->ShowStairSelection();
  LookBothWays(live->StairPanel(), "stair-panel");

  live->SetSelectionKind(kSelectPerimeters);
  LookBothWays(frmPropertiesWall, "wall-panel");

  live->Tools().SetIlluminationMode(true);
  ASSERT_GT(GetGroupCount(), 0);
  GetGroup(0)->SetSelected(true);
  frmPropertiesLights->ShowSelection();
  LookBothWays(frmPropertiesLights, "lights-panel");
  live->Tools().SetIlluminationMode(false);

  ExpectNoFaults();
}

TEST_F(WindowLayout, EveryPageOfBothLibrariesShowsEveryControlWhole) {
  // The furniture library as the furniture tool shows it, at its size from
  // the preferences: every sub-category of every category, every page.
  Click(frmToolbarTexture->BtnFurnitures);
  TfrmLibraryFurnitures* furniture = frmLibraryFurnitures;
  ASSERT_TRUE(furniture->Visible());
  const auto pick = [](uCategoryLibrary* strip, int index) {
    while (index < strip->FirstVisible()) strip->ScrollLeft();
    while (index >= strip->FirstVisible() + strip->VisibleCells()) strip->ScrollRight();
    Click(strip->CellFrame(index - strip->FirstVisible()));
  };
  const auto everyPage = [&](TForm* window, uThumbLibrary* grid, const std::string& what) {
    grid->FirstPage();
    for (int p = 0; p < std::max(1, grid->PageCount()); ++p) {
      if (p > 0) grid->NextPage();
      // One screenshot per category is enough to review; every page is measured.
      if (p == 0) {
        Look(window, what);
      } else {
        for (const std::string& fault : rtest::LayoutFaults(window)) faults_.insert(what + ": " + fault);
      }
    }
  };
  int pages = 0;
  for (int c = 0; c < furniture->Categories()->CategoryCount(); ++c) {
    pick(furniture->Categories(), c);
    for (int s = 0; s < furniture->SubCategories()->CategoryCount(); ++s) {
      pick(furniture->SubCategories(), s);
      everyPage(furniture, furniture->Grid(),
                "furniture-" + furniture->Categories()->CategoryName(c) + "-" +
                    furniture->SubCategories()->CategoryName(s));
      ++pages;
    }
  }
  Click(furniture->ImageButtonCollapse);
  Look(furniture, "furniture-collapsed");
  Click(furniture->ImageButtonUncollapse);
  EXPECT_GT(pages, 10);

  // The texture library on each of its roots, as the panels open it.
  TfrmLibraryTextures* textures = frmLibraryTextures;
  for (const DataLibrary library : {DataLibrary::Floors, DataLibrary::Walls, DataLibrary::Doors, DataLibrary::Windows}) {
    const bool openings = library == DataLibrary::Doors || library == DataLibrary::Windows;
    textures->SetImportDisabled(openings);
    textures->ShowFolder(LibraryThumbsFolder(live->ProgramFolderPath(), library), 145, 0);
    ASSERT_TRUE(textures->Visible());
    uCategoryLibrary* strip = textures->Strip();
    for (int c = 0; c < strip->CategoryCount(); ++c) {
      pick(strip, c);
      everyPage(textures, textures->Grid(),
                "textures-" + std::string(DataLibraryName(library)) + "-" + strip->CategoryName(c));
    }
  }
  ExpectNoFaults();
}

// The top area's places at every width from the least one up: nothing
// that gives way lies over a button, over its neighbour or past the frame
// (10 pixels at each side), and from 1280 on everything stands where it
// always stood.
TEST(MainWindowTopArea, NothingMeetsAtAnyWidthAndWideWindowsKeepTheirPlaces) {
  const auto meet = [](const TRect& a, const TRect& b) {
    return std::max(a.Left, b.Left) < std::min(a.Right, b.Right) &&
           std::max(a.Top, b.Top) < std::min(a.Bottom, b.Bottom);
  };
  const auto square = [](TPoint at, int size) { return Bounds(at.X, at.Y, size, size); };
  const RenderPanelPlaces wideRender{Bounds(680, 44, 300, 80), {8, 8}, {32, 11}, {120, 4}, {160, 4},
                                     Bounds(8, 50, 284, 14)};
  // The three mode buttons with their labels.
  const TRect modes = Rect(kModeButtonsLeft, 44, kModeButtonsLeft + 2 * kModeButtonsStep + 48, 118);
  for (int width = kMainWindowMinWidth; width <= 1600; ++width) {
    SCOPED_TRACE(width);
    const TopAreaPlaces p = MainWindowTopArea(width);
    if (width >= 1280) {
      EXPECT_EQ(p.render, wideRender);
      EXPECT_EQ(p.toolbarUnhide, Bounds(540, 44, 60, 74));
      EXPECT_EQ(p.propertiesUnhide, Bounds(604, 44, 60, 74));
    }
    EXPECT_EQ(p.preferences, (TPoint{width - 140, 48}));
    EXPECT_EQ(p.help, (TPoint{width - 80, 48}));
    const TRect preferences = square(p.preferences, 48), help = square(p.help, 48);
    const TRect frame = Rect(10, 35, width - 10, 600 - 15);
    // Sketch and decoration mode, then 3D mode.
    const std::vector<TRect> rows[] = {{modes, p.toolbarUnhide, p.propertiesUnhide, preferences, help},
                                       {modes, p.render.panel, preferences, help}};
    for (const std::vector<TRect>& row : rows)
      for (std::size_t a = 0; a < row.size(); ++a) {
        EXPECT_TRUE(rtest::Inside(row[a], frame)) << a;
        for (std::size_t b = a + 1; b < row.size(); ++b) EXPECT_FALSE(meet(row[a], row[b])) << a << " " << b;
      }
    const RenderPanelPlaces& r = p.render;
    const TRect panel = Rect(0, 0, r.panel.Width(), r.panel.Height());
    const TRect controls[] = {square(r.autoRender, 20), square(r.doRender, 34), square(r.renderPilot, 34),
                              r.progressBar};
    for (std::size_t a = 0; a < std::size(controls); ++a) {
      EXPECT_TRUE(rtest::Inside(controls[a], panel)) << "render panel control " << a;
      EXPECT_GE(controls[a].Width(), 20) << "render panel control " << a;
      for (std::size_t b = a + 1; b < std::size(controls); ++b)
        EXPECT_FALSE(meet(controls[a], controls[b])) << "render panel controls " << a << " " << b;
    }
    if (::testing::Test::HasFailure()) break;
  }
}

// The main window from its least width up, in each mode, resized while in
// each of them: the buttons on the right keep to the window's edge, and what
// stands between them and the mode buttons (the toolbar and properties
// buttons, the 3D render panel) gives way rather than lying under them or
// past the edge. At every width a render can be started by hand.
class MainWindowWidths : public rtest::Editor {
 protected:
  void SetUp() override {
    Editor::SetUp();
    if (const char* lang = std::getenv("LANG"); lang && std::string(lang).rfind("de_DE", 0) == 0 && LocaleTag().empty())
      GTEST_SKIP() << "a German desktop was asked for, but the system has no de_DE locale";
    MakeWindows();
    frmMain->ShowPreferences = [this](ryn::roomsmith::PreferencesRequest&) {
      ++preferencesShown_;
      return int(mrCancel);
    };
    ShowMain();
    frmMain->frmMainFormRyn->Restore();
  }

  // A screenshot to review, and what the window shows that the user cannot
  // see whole.
  void LookAtMain(const std::string& what) {
    Application->ProcessMessages();
    Screenshot(frmMain, what + LocaleTag());
    for (const std::string& fault : rtest::LayoutFaults(frmMain)) faults_.insert(what + ": " + fault);
  }
  // In 3D mode: with automatic rendering off, the do-render button starts
  // a render, and the buttons on the right still hear their clicks.
  void StartARenderByHand(const std::string& what) {
    SCOPED_TRACE(what);
    calls.log.clear();
    Click(frmMain->ImageButtonTool3DAutoRender);
    Click(frmMain->ImageButtonTool3DDoRender);
    Click(frmMain->ImageButtonTool3DAutoRender);
    EXPECT_EQ(calls.log, (std::vector<std::string>{"3d.AutoRender off", "3d.StopIdleTimer", "3d.OnIdleTimer",
                                                   "3d.RestartIdleTimer", "3d.AutoRender on"}));
    const int before = preferencesShown_;
    Click(frmMain->ImageButtonPreferences);
    EXPECT_EQ(preferencesShown_, before + 1);
  }
  void ExpectNoFaults() {
    std::string listed;
    for (const std::string& f : faults_) listed += "\n  " + f;
    EXPECT_TRUE(faults_.empty()) << listed;
  }

  int preferencesShown_ = 0;
  std::set<std::string> faults_;
};

TEST_F(MainWindowWidths, NoControlIsCoveredOrCutAndEveryButtonAnswers) {
  const struct {
    const char* name;
    TImageButtonRyn* TfrmMain::*button;
  } modes[] = {{"sketch", &TfrmMain::ImageButtonSketch},
               {"decoration", &TfrmMain::ImageButtonTexture},
               {"3d", &TfrmMain::ImageButton3D}};
  for (const int width : {800, 1000, 1119, 1280, 1600}) {
    // Resized in the mode the last width ended in, then each mode entered at this width.
    frmMain->SetBounds(0, 0, width, 600);
    ASSERT_EQ(frmMain->Width(), width);
    for (const auto& m : modes) {
      const std::string what = std::string(m.name) + "-" + std::to_string(width);
      Click(frmMain->*m.button);
      ASSERT_EQ((frmMain->*m.button)->GetState(), BSSelected) << what;
      LookAtMain(what);
    }
    StartARenderByHand(std::to_string(width));
  }
  ExpectNoFaults();
}

// However the window gets its width, the top area follows it: the frame's
// edge dragged, the window system's own resize, the frame's maximize.
TEST_F(MainWindowWidths, TheTopAreaFollowsEveryWayOfResizing) {
  Click(frmMain->ImageButton3D);
  frmMain->SetBounds(0, 0, 1280, 600);
  TImage* east = frmMain->frmMainFormRyn->FrameImage(4);
  const TPoint grip{5, 20};
  Hover(east, grip);
  Press(east, grip);
  MoveTo(east, {grip.X - 480, grip.Y});
  Release(east, {grip.X - 480, grip.Y});
  ASSERT_EQ(frmMain->Width(), 800);
  LookAtMain("dragged-to-800");
  StartARenderByHand("dragged to 800");

  WidgetOf(frmMain)->resize(1000, 600);
  ASSERT_TRUE(WaitUntil([] { return frmMain->Width() == 1000; }));
  LookAtMain("resized-to-1000");
  StartARenderByHand("resized to 1000");

  frmMain->frmMainFormRyn->Maximize();
  ASSERT_EQ(frmMain->Width(), Screen->WorkAreaRect().Width());
  LookAtMain("maximized");
  StartARenderByHand("maximized");
  ExpectNoFaults();
}

// Where the program puts a tool window, on work areas from the editor's
// least screen up: the least move that brings the whole window inside, so
// that a place that fits is kept.
TEST(ToolWindowPlace, ComesWhollyInsideTheWorkAreaByTheLeastMove) {
  const TRect small = Rect(0, 0, 800, 600);
  const struct {
    const char* what;
    TRect area, bounds, placed;
    bool resizable;
  } cases[] = {
      {"the toolbars' first place on a 1024x768 screen", Rect(0, 0, 1024, 768), Bounds(874, 162, 112, 382),
       Bounds(874, 162, 112, 382), false},
      {"the same on an 800x600 screen", small, Bounds(874, 162, 112, 382), Bounds(688, 162, 112, 382), false},
      {"under a 30-pixel bar at the screen's top", Rect(0, 30, 800, 600), Bounds(874, 10, 112, 382),
       Bounds(688, 30, 112, 382), false},
      {"touching the right and bottom edges", small, Bounds(540, 240, 260, 360), Bounds(540, 240, 260, 360), false},
      {"below the screen", small, Bounds(0, 700, 260, 360), Bounds(0, 240, 260, 360), false},
      {"left of and above the screen", small, Bounds(-300, -40, 260, 360), Bounds(0, 0, 260, 360), false},
      {"a second monitor's work area to the right", Rect(1280, 0, 2080, 600), Bounds(3000, 162, 112, 382),
       Bounds(1968, 162, 112, 382), false},
      {"taller than the work area: the caption bar at its top", Rect(0, 0, 1024, 400), Bounds(100, 100, 250, 446),
       Bounds(100, 0, 250, 446), false},
      {"a library kept from a larger screen", small, Bounds(2000, 1500, 3000, 2200), Bounds(0, 0, 800, 600), true},
      {"a library that fits keeps its size, moved in", small, Bounds(700, 100, 208, 308), Bounds(592, 100, 208, 308), true},
  };
  for (const auto& c : cases) EXPECT_EQ(InsideWorkArea(c.bounds, c.area, c.resizable), c.placed) << c.what;
}

// Where the program puts a tool window among the others: on an 800 x 600
// screen with the main window maximized (its buttons along the top) and
// Tools at the right edge, the nearest place that covers neither, and where
// none is left, the place that covers the least of the buttons first and of
// the other windows next.
TEST(ToolWindowPlace, TakesTheNearestPlaceClearOfTheMainButtonsAndTheOtherToolWindows) {
  const TRect screen = Rect(0, 0, 800, 600);
  const TRect buttons = Rect(0, 0, 800, 145);
  const TRect tools = Bounds(688, 162, 112, 418);
  const TRect roomPanel = Bounds(0, 160, 260, 360);
  const struct {
    const char* what;
    TRect area;
    KeptClear clear;
    TRect bounds, placed;
  } cases[] = {
      {"a free place is kept", screen, {buttons, {tools}}, Bounds(100, 300, 465, 166), Bounds(100, 300, 465, 166)},
      {"the door panel moved in from the edge lands beside Tools, not over it", screen, {buttons, {tools}},
       Bounds(420, 235, 465, 166), Bounds(223, 235, 465, 166)},
      {"the lights panel in the place of one over the buttons goes below them", screen, {buttons, {tools}},
       Bounds(0, 0, 250, 446), Bounds(0, 145, 250, 446)},
      {"beside the room panel the user left there and clear of Tools", screen, {buttons, {roomPanel, tools}},
       Bounds(0, 160, 420, 186), Bounds(260, 160, 420, 186)},
      {"taller than the room below the buttons: as low as the screen lets it", screen, {buttons, {tools}},
       Bounds(0, 200, 250, 500), Bounds(0, 100, 250, 500)},
      {"too wide to miss Tools: over as little of it as it can", screen, {buttons, {tools}},
       Bounds(50, 300, 700, 200), Bounds(0, 400, 700, 200)},
      {"without the main window nothing along the top to miss", screen, {{}, {tools}}, Bounds(0, 0, 250, 446),
       Bounds(0, 0, 250, 446)},
      {"a second monitor's work area to the right", Rect(1280, 0, 2080, 600), {Rect(0, 0, 1280, 145), {}},
       Bounds(3000, 162, 112, 382), Bounds(1968, 162, 112, 382)},
      {"half over two windows lying over each other is no worse than half over one", Rect(0, 0, 300, 100),
       {{}, {Bounds(0, 0, 100, 100), Bounds(0, 0, 100, 100), Bounds(150, 0, 150, 100)}}, Bounds(0, 0, 100, 100),
       Bounds(50, 0, 100, 100)},
  };
  for (const auto& c : cases) EXPECT_EQ(FreePlace(c.bounds, c.area, c.clear), c.placed) << c.what;
}

// Where a tool window goes when those the program placed may give way to
// it: on an 800 x 600 screen with the main window restored and moved by
// +200,+60 (its buttons from 200,60 to the screen's right edge, 145 high),
// Tools and the room panel, opened together, both find a place clear of
// the buttons and of each other; one that has a free place makes nothing
// move; where nothing is free, the windows cover as little as they can of
// the top area and of each other together, so a strip of the top area
// below its buttons rather than most of a window.
TEST(ToolWindowPlace, WindowsThePlacedMakeRoomWhereTheScreenHasIt) {
  const TRect screen = Rect(0, 0, 800, 600);
  const TRect buttons = Bounds(200, 60, 800, 145);
  const TRect roomBelowButtons = Bounds(0, 205, 260, 360);
  const struct {
    const char* what;
    KeptClear clear;
    std::vector<TRect> movable;
    TRect bounds;
    RoomMade made;
  } cases[] = {
      {"Tools from its first place, the room panel below the buttons moving beside it", {buttons, {}},
       {roomBelowButtons}, Bounds(688, 162, 112, 418),
       {Bounds(88, 162, 112, 418), {Bounds(200, 205, 260, 360)}}},
      {"the room panel where the user put it stays: Tools takes a strip of the top area below the buttons "
       "rather than most of the panel",
       {buttons, {roomBelowButtons}}, {}, Bounds(688, 162, 112, 418), {Bounds(688, 182, 112, 418), {}}},
      {"a free place moves nothing", {buttons, {}}, {Bounds(688, 162, 112, 418)}, Bounds(200, 205, 260, 360),
       {Bounds(200, 205, 260, 360), {Bounds(688, 162, 112, 418)}}},
      {"the lights panel, too tall to miss the top area, and Tools beside it each over a strip of it, not "
       "over each other",
       {buttons, {}}, {Bounds(88, 162, 112, 418)}, Bounds(200, 205, 250, 446),
       {Bounds(0, 154, 250, 446), {Bounds(250, 182, 112, 418)}}},
  };
  for (const auto& c : cases) {
    const RoomMade made = PlaceMakingRoom(c.bounds, screen, c.clear, c.movable);
    EXPECT_EQ(made.placed, c.made.placed) << c.what;
    EXPECT_EQ(made.movable, c.made.movable) << c.what;
  }
}

bool Meet(const TRect& a, const TRect& b) {
  return std::max(a.Left, b.Left) < std::min(a.Right, b.Right) && std::max(a.Top, b.Top) < std::min(a.Bottom, b.Bottom);
}

String Describe(const TRect& r) {
  return std::to_string(r.Left) + "," + std::to_string(r.Top) + " " + std::to_string(r.Width()) + "x" +
         std::to_string(r.Height());
}

// The tool windows on the screen this program was given. The program's own
// entries run on the test platform's 1280 x 1024 screen; entries of their
// own run these cases on screens from the editor's least one, 800 x 600, up
// (the table is in this folder's CMakeLists.txt). Wherever the program puts
// a tool window, all of it lies on the screen's work area, every button
// within reach; a place the program gives is kept where the window fits.
class ToolWindowsOnTheScreen : public WindowLayout {
 protected:
  void SetUp() override {
    // An entry under a window manager must have one: the windows made
    // before it took the display would be placed without it.
    if (std::getenv("RYN_TEST_WINDOW_MANAGER")) {
      ASSERT_TRUE(display_.Real()) << "a window manager was asked for, but the entry runs on no X display";
      QElapsedTimer waited;
      waited.start();
      while (!display_.WindowManagerRuns() && waited.elapsed() < 10000) Pump(50);
      ASSERT_TRUE(display_.WindowManagerRuns()) << "no window manager took the display";
    }
    WindowLayout::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    area = Screen->WorkAreaRect();
    Settle();
  }

  // A window manager maps, places and moves windows in its own time: the
  // next step waits until every window showing is on the display and has
  // kept its place a while, as a user's next look does. Without one the
  // program's own events are all there is.
  void Settle() {
    Application->ProcessMessages();
    if (!display_.WindowManagerRuns()) return;
    std::string last;
    QElapsedTimer still;
    still.start();
    WaitUntil(
        [&] {
          std::string now;
          bool allShown = true;
          for (TForm* f : ShownWindows()) {
            const std::optional<TPoint> at = display_.Shown(f);
            allShown = allShown && at.has_value();
            now += f->Name() + " " + Describe(f->BoundsRect()) + " " +
                   (at ? std::to_string(at->X) + "," + std::to_string(at->Y) : std::string("-")) + ";";
          }
          if (now != last) {
            last = now;
            still.restart();
          }
          return allShown && still.elapsed() >= 250;
        },
        4000);
  }
  std::vector<TForm*> ShownWindows() const {
    std::vector<TForm*> shown{frmMain};
    for (TForm* f : ToolWindows())
      if (f->Visible()) shown.push_back(f);
    return shown;
  }

  // The main window's buttons along its top.
  TRect MainButtons() const {
    return Bounds(frmMain->Left(), frmMain->Top(), frmMain->Width(), kMainTopAreaHeight);
  }
  // Whether f at r lies on the work area and covers neither the main
  // window's buttons nor another tool window showing.
  bool FreeFor(TForm* f, const TRect& r) const {
    if (!rtest::Inside(r, area) || Meet(r, MainButtons())) return false;
    for (TForm* other : ToolWindows())
      if (other != f && other->Visible() && Meet(r, other->BoundsRect())) return false;
    return true;
  }
  // A window the program placed: where it was asked to be when that place
  // is free, and otherwise in a free place (every screen of the table has
  // one for each window the cases open).
  void ExpectThereOrFree(TForm* f, const TRect& asked, const std::string& what) const {
    SCOPED_TRACE(what + ": " + f->Name() + " at " + Describe(f->BoundsRect()));
    if (FreeFor(f, asked)) {
      EXPECT_EQ(f->BoundsRect(), asked);
    } else {
      EXPECT_TRUE(FreeFor(f, f->BoundsRect()));
    }
  }

  std::vector<TForm*> ToolWindows() const {
    return {sketchToolbar,       frmToolbarTexture,    frmPropertiesTexture, frmPropertiesWall,   frmPropertiesLights,
            live->WinDoorPanel(), live->StairPanel(), frmLibraryFurnitures, frmLibraryTextures};
  }
  // Every tool window shown lies on the work area. The screen as the user
  // sees it, to review: the main window with the tool windows over it.
  void ExpectShownOnTheScreen(const std::string& what) {
    Application->ProcessMessages();
    QImage screen(area.Right, area.Bottom, QImage::Format_RGB32);
    screen.fill(Qt::black);
    QPainter painter(&screen);
    painter.drawImage(frmMain->Left(), frmMain->Top(), Grab(frmMain));
    for (TForm* f : ToolWindows()) {
      if (!f->Visible()) continue;
      painter.drawImage(f->Left(), f->Top(), Grab(f));
      const TRect b = f->BoundsRect();
      EXPECT_TRUE(rtest::Inside(b, area)) << what << ": " << f->Name() << " at " << b.Left << "," << b.Top << " to "
                                          << b.Right << "," << b.Bottom;
    }
    painter.end();
    // On a real display the display's own picture, where the windows are.
    if (display_.Real()) screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    // The entries on other screens, and under a window manager, write theirs
    // beside these.
    SaveScreenshot(screen, what + "-" + std::to_string(area.Width()) + "x" + std::to_string(area.Height()) +
                               (display_.WindowManagerRuns() ? "-openbox" : "") + LocaleTag());
  }
  // Where the user may drag a window: into the work area's bottom right corner.
  void DragToTheCorner(TForm* f) const {
    f->SetBounds(area.Right - f->Width(), area.Bottom - f->Height(), f->Width(), f->Height());
  }
  // A window given the place of one before it: it keeps that place across
  // and down where it fits, and otherwise stands at the edge it would
  // cross, unless that covers the main window's buttons or another tool
  // window; then it lies where it covers neither.
  void ExpectInThePlaceOf(TForm* f, const TRect& before, const std::string& what) const {
    SCOPED_TRACE(what + ": " + f->Name());
    ASSERT_TRUE(f->Visible());
    EXPECT_TRUE(rtest::Inside(f->BoundsRect(), area));
    const int left = before.Left + f->Width() <= area.Right ? before.Left : area.Right - f->Width();
    const int top = before.Top + f->Height() <= area.Bottom ? before.Top : area.Bottom - f->Height();
    ExpectThereOrFree(f, Bounds(left, top, f->Width(), f->Height()), what);
  }

  // Every tool window showing lies whole on the work area, and under a
  // window manager where the display shows it is where the program thinks
  // it is.
  void ExpectOnTheDisplayWhereItStands(const std::string& what) {
    const auto place = [](TPoint p) { return std::to_string(p.X) + "," + std::to_string(p.Y); };
    for (TForm* f : ShownWindows()) {
      SCOPED_TRACE(what + ": " + f->Name() + " at " + Describe(f->BoundsRect()));
      if (f != frmMain) {
        EXPECT_TRUE(rtest::Inside(f->BoundsRect(), area));
      }
      if (const std::optional<TPoint> at = display_.Shown(f)) {
        EXPECT_EQ(place(*at), place(f->BoundsRect().TopLeft())) << "shown on the display, as the program thinks";
      }
    }
  }

  TRect area;
  XDisplayProbe display_;
};

TEST_F(ToolWindowsOnTheScreen, EachModeShowsItsToolWindowsWhole) {
  // The entry names the screen it asked for; the platform must have taken it.
  if (const char* size = std::getenv("RYN_TEST_SCREEN")) {
    ASSERT_EQ(std::to_string(Screen->Width()) + "x" + std::to_string(Screen->Height()), size);
  }
  // A fresh start's settings put both toolbars at (874, 162): kept where
  // that fits, on a narrower screen at its right edge.
  const auto expectFirstToolbarPlace = [this](TForm* toolbar) {
    SCOPED_TRACE(toolbar->Name());
    ASSERT_TRUE(toolbar->Visible());
    EXPECT_EQ(toolbar->Left(), std::min(874, area.Right - toolbar->Width()));
    EXPECT_EQ(toolbar->Top(), 162);
  };
  // The sample was opened and decoration mode entered.
  expectFirstToolbarPlace(frmToolbarTexture);
  ASSERT_TRUE(frmPropertiesTexture->Visible());
  EXPECT_EQ(frmPropertiesTexture->Left(), 0);
  EXPECT_EQ(frmPropertiesTexture->Top(), 145);
  ExpectShownOnTheScreen("decoration");
  Click(frmMain->ImageButtonSketch);
  expectFirstToolbarPlace(sketchToolbar);
  ExpectShownOnTheScreen("sketch");
  Click(frmMain->ImageButton3D);
  ExpectShownOnTheScreen("3d");
  Click(frmMain->ImageButtonTexture);
  ExpectShownOnTheScreen("decoration-again");
}

// Each panel, a library or a larger panel among them, takes the place of
// the room panel the user put into the screen's corner.
TEST_F(ToolWindowsOnTheScreen, APanelInTheCornerGivesItsPlaceToTheNextOneWhole) {
  const struct {
    const char* what;
    std::function<TForm*()> open;
  } next[] = {
      {"window", [this] { return SelectOpening(true) ? live->WinDoorPanel() : nullptr; }},
      {"door", [this] { return SelectOpening(false) ? live->WinDoorPanel() : nullptr; }},
      {"stair",
       [this]() -> TForm* {
         live->SetSelectionKind(kSelectStairs);
         return live->StairPanel();
       }},
      {"outer-wall",
       [this]() -> TForm* {
         live->SetSelectionKind(kSelectPerimeters);
         return frmPropertiesWall;
       }},
      {"lights",
       [this]() -> TForm* {
         live->Tools().SetIlluminationMode(true);
         return frmPropertiesLights;
       }},
      {"furniture-library",
       [this]() -> TForm* {
         Click(frmToolbarTexture->BtnFurnitures);
         return frmLibraryFurnitures;
       }},
      {"floor-texture-library",
       [this]() -> TForm* {
         Click(frmPropertiesTexture->TexturePreview);
         return frmLibraryTextures;
       }},
  };
  for (const auto& n : next) {
    if (live->Model().IsIlluminationMode()) live->Tools().SetIlluminationMode(false);
    Click(frmToolbarTexture->BtnSelect);
    live->SetSelectionKind(kSelectRooms);
    live->ShowPropertyPanel();
    ASSERT_TRUE(frmPropertiesTexture->Visible()) << n.what;
    DragToTheCorner(frmPropertiesTexture);
    const TRect corner = frmPropertiesTexture->BoundsRect();
    TForm* shown = n.open();
    ASSERT_NE(shown, nullptr) << n.what;
    ExpectInThePlaceOf(shown, corner, n.what);
    ExpectShownOnTheScreen(std::string("corner-") + n.what);
  }
  // The outer wall panel, smaller than the texture library it opens.
  live->SetSelectionKind(kSelectPerimeters);
  ASSERT_TRUE(frmPropertiesWall->Visible());
  DragToTheCorner(frmPropertiesWall);
  const TRect corner = frmPropertiesWall->BoundsRect();
  Click(frmPropertiesWall->TexturePreview);
  ExpectInThePlaceOf(frmLibraryTextures, corner, "wall-texture-library");
  ExpectShownOnTheScreen("corner-wall-texture-library");
}

// Sequences as a user meets them: windows opened, moved by their caption
// bars, and others opened in their places, one after another; the main
// window moved before the tool windows open; and windows the user put
// somewhere (over Tools too) collapsed and expanded, widened, hidden and
// shown again. After each step every window showing lies whole on the work
// area, and under a window manager it is where the program thinks it is;
// each window the program placed keeps the place it was given where that is
// free and otherwise lies clear of the main window's buttons, wherever the
// main window stands, and of the other tool windows; a window the user
// placed stays where the user put it, as far as it fits on the work area.
// The entries run it on screens from 800 x 600 to 1600 x 1200, with openbox
// managing the windows and without a window manager.
TEST_F(ToolWindowsOnTheScreen, WindowsOpenedMovedAndOpenedAgainLieClearOfEachOther) {
  if (const char* size = std::getenv("RYN_TEST_SCREEN")) {
    ASSERT_EQ(std::to_string(Screen->Width()) + "x" + std::to_string(Screen->Height()), size);
  }
  TfrmToolbarTexture* tools = frmToolbarTexture;
  TfrmPropertiesTexture* rooms = frmPropertiesTexture;
  TfrmPropertiesWinDoor* openings = live->WinDoorPanel();
  TfrmLibraryFurnitures* furnitures = frmLibraryFurnitures;
  TFormRyn2* mainFrame = frmMain->frmMainFormRyn;
  const TRect toolsFirst = tools->BoundsRect(), roomsFirst = rooms->BoundsRect();
  const bool mainFirstMaximized = mainFrame->WindowStateRyn() == wsMaximized;
  // Where the maximize box restores the main window to.
  mainFrame->Restore();
  const TRect mainRestored = frmMain->BoundsRect();
  if (mainFirstMaximized) mainFrame->Maximize();

  // What a step does to the window it names: the user moved it; the program
  // gave it the place of the property panel current before; the program
  // showed it again at its own place; or the program showed it again,
  // collapsed, expanded or widened it where the user had put it.
  enum class Placed { byTheUser, inThePanelsPlace, atItsOwnPlace, whereTheUserPutIt };
  struct Opened {
    TForm* window;
    Placed placed;
    // More windows the program showed with it at their own places.
    std::vector<TForm*> alsoAtTheirOwnPlaces = {};
    // The panel it takes the place of, where that is not the one showing
    // before the step.
    TForm* inThePlaceOf = nullptr;
  };
  const auto user = [](TForm* moved) { return Opened{moved, Placed::byTheUser}; };
  const auto kept = [](TForm* f) { return Opened{f, Placed::whereTheUserPutIt}; };
  // The user drags a window by its caption bar; it moves on the release.
  const auto dragBar = [](TPanel* bar, int dx, int dy) {
    const TPoint from{40, 20};
    Hover(bar, from);
    Press(bar, from);
    MoveTo(bar, {from.X + dx / 2, from.Y + dy / 2});
    MoveTo(bar, {from.X + dx, from.Y + dy});
    Release(bar, {from.X + dx, from.Y + dy});
  };
  const auto drag = [dragBar](TForm* f, int dx, int dy) {
    auto* skinned = dynamic_cast<TSkinnedFormRyn2*>(f);
    if (!skinned) {
      ADD_FAILURE() << f->Name() << " has no caption bar to drag";
      return;
    }
    dragBar(skinned->Frame()->PanelHeaderInner(), dx, dy);
  };
  const auto dragTo = [drag](TForm* f, int left, int top) { drag(f, left - f->Left(), top - f->Top()); };
  // Wholly on the screen, half over Tools, on purpose.
  const auto dragOverTools = [&](TForm* f) {
    const int left = std::clamp(tools->Left() - f->Width() / 2, area.Left, area.Right - f->Width());
    dragTo(f, left, std::min(tools->Top(), area.Bottom - f->Height()));
    EXPECT_TRUE(Meet(f->BoundsRect(), tools->BoundsRect())) << f->Name() << " dragged over Tools";
    return user(f);
  };
  const auto tool = [tools](TImageButtonRyn* button, TForm* opens) {
    Click(tools->BtnSelect);
    Click(button);
    return Opened{opens, Placed::inThePanelsPlace};
  };
  const auto door = [this, tool, tools] { return tool(tools->BtnDoors, live->WinDoorPanel()); };
  const auto stair = [this, tool, tools] { return tool(tools->BtnStairs, live->StairPanel()); };
  const auto furniture = [tool, tools] { return tool(tools->BtnFurnitures, frmLibraryFurnitures); };
  // A click on a room selects it and brings its panel.
  const auto room = [this] {
    live->SetSelectionKind(kSelectRooms);
    return Opened{frmPropertiesTexture, Placed::inThePanelsPlace};
  };
  // The illumination mode starts from the room panel, as every choice of
  // what to work on does: the lights panel takes the room panel's place.
  const auto lights = [tools, rooms] {
    Click(tools->BtnEditLightMode);
    return Opened{frmPropertiesLights, Placed::inThePanelsPlace, {}, rooms};
  };
  const auto collapse = [kept](TForm* f, TImageButtonRyn* button) {
    Click(button);
    EXPECT_LT(f->Height(), 30) << f->Name() << " collapsed";
    return kept(f);
  };
  const auto expand = [kept](TForm* f, TImageButtonRyn* button) {
    Click(button);
    EXPECT_GT(f->Height(), 100) << f->Name() << " expanded";
    return kept(f);
  };
  const auto opening = [this, kept, openings](bool window) {
    EXPECT_TRUE(SelectOpening(window));
    EXPECT_EQ(openings->HeaderCaption(), window ? "Window properties" : "Door properties");
    return kept(openings);
  };

  // The main window as a user moves it: its maximize box gives the restored
  // window, which a drag of its caption bar moves down; the box twice more
  // maximizes it and restores it where it was moved to. On the least
  // screens it moves only as far as leaves room below its buttons for the
  // tallest panel the sequences open.
  int tallest = 0;
  for (TForm* f : ToolWindows()) tallest = std::max(tallest, f->Height());
  const int mainDown = std::min(80, area.Height() - kMainTopAreaHeight - tallest);
  ASSERT_GT(mainDown, 0) << "no room below the main window's buttons for a panel " << tallest << " high";
  const auto maximizeBox = [this, mainFrame, user] {
    Click(mainFrame->ButtonMaximize());
    return user(frmMain);
  };
  const auto restoredAndMoved = [this, mainFrame, dragBar, user](int dx, int dy) {
    if (mainFrame->WindowStateRyn() == wsMaximized) Click(mainFrame->ButtonMaximize());
    EXPECT_NE(mainFrame->WindowStateRyn(), wsMaximized);
    const TPoint at = frmMain->BoundsRect().TopLeft();
    dragBar(mainFrame->PanelHeaderInner(), dx, dy);
    EXPECT_EQ(frmMain->BoundsRect().TopLeft(), (TPoint{at.X + dx, at.Y + dy})) << "the main window's caption dragged";
    return user(frmMain);
  };
  const auto restoredAndMovedDown = [restoredAndMoved, mainDown] { return restoredAndMoved(0, mainDown); };
  // Entering a mode shows its toolbar, and decoration mode the room panel.
  const auto sketchMode = [this] {
    Click(frmMain->ImageButtonSketch);
    return Opened{sketchToolbar, Placed::atItsOwnPlace};
  };
  const auto decorationMode = [this, rooms, tools] {
    Click(frmMain->ImageButtonTexture);
    return Opened{rooms, Placed::atItsOwnPlace, {tools}};
  };

  const struct {
    const char* what;
    std::vector<std::function<Opened()>> steps;
  } sequences[] = {
      {"room panel moved right and down, then each tool in its place",
       {[&] {
          drag(rooms, 420, 90);
          return user(rooms);
        },
        door, stair, furniture, door, lights}},
      {"room panel beside Tools, then a door and a window in its place",
       {[&] {
          dragTo(rooms, tools->Left() - rooms->Width(), tools->Top());
          return user(rooms);
        },
        door,
        [&] {
          EXPECT_TRUE(SelectOpening(true));
          return Opened{live->WinDoorPanel(), Placed::inThePanelsPlace};
        },
        lights}},
      {"Tools moved below the buttons on the left, the room panel beside it, then a stair and a library",
       {[&] {
          dragTo(tools, area.Left, area.Top + kMainTopAreaHeight + 10);
          return user(tools);
        },
        [&] {
          dragTo(rooms, tools->Left() + tools->Width(), tools->Top());
          return user(rooms);
        },
        stair, room,
        [&] {
          Click(rooms->TexturePreview);
          return Opened{frmLibraryTextures, Placed::inThePanelsPlace};
        }}},
      {"room panel over the main window's buttons, then the lights panel in its place",
       {[&] {
          dragTo(rooms, area.Left + 100, area.Top);
          return user(rooms);
        },
        lights}},
      {"main window restored and moved down, then sketch and decoration mode again and each tool in its place",
       {restoredAndMovedDown, sketchMode, decorationMode, door, stair, furniture, door, lights}},
      {"main window restored, moved down, maximized and restored, then sketch and decoration mode again",
       {restoredAndMovedDown, maximizeBox, maximizeBox, sketchMode, decorationMode, furniture, lights}},
      {"room panel dragged over Tools, collapsed and expanded",
       {[&] { return dragOverTools(rooms); }, [&] { return collapse(rooms, rooms->ImageButtonCollapse); },
        [&] { return expand(rooms, rooms->ImageButtonUncollapse); }}},
      {"room panel dragged over Tools, hidden and brought back by the main window's button",
       {[&] { return dragOverTools(rooms); },
        [&] {
          Click(rooms->ImageButtonHide);
          EXPECT_FALSE(rooms->Visible());
          Click(frmMain->ImageButtonPropertiesUnhide);
          return kept(rooms);
        }}},
      {"door panel dragged to the screen's bottom right, a window, the select tool and a door: the door panel "
       "comes back where the user put it",
       {door,
        [&] {
          dragTo(openings, area.Right - openings->Width(), area.Bottom - openings->Height() - 40);
          return user(openings);
        },
        [&] {
          Click(tools->BtnWindows);
          EXPECT_EQ(live->CurrentPanelForm(), openings);
          return kept(openings);
        },
        [&] {
          Click(tools->BtnSelect);
          EXPECT_EQ(live->CurrentPanelForm(), rooms);
          return Opened{rooms, Placed::inThePanelsPlace};
        },
        [&] {
          Click(tools->BtnDoors);
          return Opened{openings, Placed::inThePanelsPlace};
        }}},
      {"door panel dragged over Tools, then a window and a door: widened and narrowed where it is",
       {door, [&] { return dragOverTools(openings); }, [&] { return opening(true); },
        [&] { return opening(false); }}},
      {"main window restored and moved by +200,+60, then sketch and decoration mode again and a door",
       {[&] { return restoredAndMoved(200, 60); }, sketchMode, decorationMode, door}},
      {"furniture library dragged over Tools, collapsed and expanded",
       {furniture, [&] { return dragOverTools(furnitures); },
        [&] { return collapse(furnitures, furnitures->ImageButtonCollapse); },
        [&] { return expand(furnitures, furnitures->ImageButtonUncollapse); }}},
  };

  // Where the user last put each window, which a panel shown again in
  // another's place comes back to.
  std::map<TForm*, TPoint> userPlaces;
  for (const auto& sequence : sequences) {
    SCOPED_TRACE(sequence.what);
    // Each sequence starts as the program does: the main window as it
    // started, the room panel and Tools put back in their first places as
    // the settings put them.
    mainFrame->Restore();
    frmMain->SetBoundsRect(mainRestored);
    if (mainFirstMaximized) mainFrame->Maximize();
    if (live->Model().IsIlluminationMode()) Click(tools->BtnEditLightMode);
    Click(tools->BtnSelect);
    live->SetSelectionKind(kSelectRooms);
    live->ShowPropertyPanel();
    frmLibraryTextures->Hide();
    PutBackToolWindow(*tools, toolsFirst);
    PutBackToolWindow(*rooms, roomsFirst);
    userPlaces.erase(tools);
    userPlaces.erase(rooms);
    Settle();
    int n = 0;
    for (const auto& step : sequence.steps) {
      const std::string what = std::string(sequence.what) + ", step " + std::to_string(++n);
      const TForm* panel = live->CurrentPanelForm();
      const TRect placeBefore = panel ? panel->BoundsRect() : TRect{};
      std::map<TForm*, TRect> before;
      for (TForm* f : ToolWindows()) before[f] = f->BoundsRect();
      const Opened opened = step();
      Settle();
      ASSERT_NE(opened.window, nullptr) << what;
      ASSERT_TRUE(opened.window->Visible()) << what << ": " << opened.window->Name();
      ExpectOnTheDisplayWhereItStands(what);
      // Where f is asked to stand, from the top-left corner it is given:
      // moved only as far as brings it whole onto the work area.
      const auto asked = [this](TForm* f, const TRect& from) {
        const int left = std::max(area.Left, std::min(from.Left, area.Right - f->Width()));
        const int top = std::max(area.Top, std::min(from.Top, area.Bottom - f->Height()));
        return Bounds(left, top, f->Width(), f->Height());
      };
      TForm* f = opened.window;
      const auto userPlace = userPlaces.find(f);
      const TRect userRect = userPlace == userPlaces.end()
                                 ? TRect{}
                                 : Bounds(userPlace->second.X, userPlace->second.Y, f->Width(), f->Height());
      switch (opened.placed) {
        case Placed::byTheUser: userPlaces[f] = f->BoundsRect().TopLeft(); break;
        case Placed::inThePanelsPlace:
          if (!userRect.IsEmpty() && rtest::Inside(userRect, area)) {
            EXPECT_EQ(Describe(f->BoundsRect()), Describe(userRect))
                << what << ": " << f->Name() << " comes back where the user put it";
          } else {
            ExpectThereOrFree(f, asked(f, opened.inThePlaceOf ? opened.inThePlaceOf->BoundsRect() : placeBefore),
                              what);
          }
          break;
        case Placed::atItsOwnPlace: ExpectThereOrFree(f, asked(f, before[f]), what); break;
        case Placed::whereTheUserPutIt:
          EXPECT_EQ(Describe(f->BoundsRect()), Describe(asked(f, before[f])))
              << what << ": " << f->Name() << " stays where the user put it";
          break;
      }
      for (TForm* also : opened.alsoAtTheirOwnPlaces) {
        EXPECT_TRUE(also->Visible()) << what << ": " << also->Name();
        ExpectThereOrFree(also, asked(also, before[also]), what);
      }
      ExpectShownOnTheScreen(std::string("sequence-") + std::to_string(&sequence - sequences) + "-" +
                             std::to_string(n));
      if (HasFailure()) return;
    }
  }
}

// A window the program makes larger where the user left it at the screen's
// edge: expanded from its caption bar at the bottom, or a door's panel
// widened for a window at the right. It stays at that edge, moved only as
// far as brings it whole onto the screen, over Tools too where the user put
// it there.
TEST_F(ToolWindowsOnTheScreen, AToolWindowGrownAtTheScreensEdgeStaysWhole) {
  struct Collapsible {
    TForm* window;
    TImageButtonRyn* collapse;
    TImageButtonRyn* expand;
  };
  const auto expandAtTheBottom = [this](const std::string& what, const Collapsible& c) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(c.window->Visible());
    Click(c.collapse);
    ASSERT_LT(c.window->Height(), 30);
    DragToTheCorner(c.window);
    const int left = c.window->Left();
    Click(c.expand);
    EXPECT_GT(c.window->Height(), 100);
    EXPECT_EQ(c.window->Top() + c.window->Height(), area.Bottom);
    EXPECT_EQ(Describe(c.window->BoundsRect()),
              Describe(Bounds(left, area.Bottom - c.window->Height(), c.window->Width(), c.window->Height())));
    ExpectShownOnTheScreen("expanded-" + what);
  };
  expandAtTheBottom("room-panel", {frmPropertiesTexture, frmPropertiesTexture->ImageButtonCollapse,
                                   frmPropertiesTexture->ImageButtonUncollapse});
  expandAtTheBottom("decoration-toolbar", {frmToolbarTexture, frmToolbarTexture->ImageButtonCollapse,
                                           frmToolbarTexture->ImageButtonUncollapse});
  Click(frmToolbarTexture->BtnFurnitures);
  expandAtTheBottom("furniture-library", {frmLibraryFurnitures, frmLibraryFurnitures->ImageButtonCollapse,
                                          frmLibraryFurnitures->ImageButtonUncollapse});

  Click(frmToolbarTexture->BtnSelect);
  ASSERT_TRUE(SelectOpening(false));
  TfrmPropertiesWinDoor* openings = live->WinDoorPanel();
  ASSERT_TRUE(openings->Visible());
  DragToTheCorner(openings);
  const int doorWidth = openings->Width();
  const int doorTop = openings->Top();
  ASSERT_TRUE(SelectOpening(true));
  EXPECT_GT(openings->Width(), doorWidth);
  EXPECT_EQ(Describe(openings->BoundsRect()),
            Describe(Bounds(area.Right - openings->Width(), doorTop, openings->Width(), openings->Height())));
  ExpectShownOnTheScreen("door-panel-widened");

  Click(frmMain->ImageButtonSketch);
  expandAtTheBottom("sketch-toolbar", {sketchToolbar, sketchToolbar->ImageButtonCollapse,
                                       sketchToolbar->ImageButtonUncollapse});
}

}  // namespace

// On two monitors (a 1024x768 primary, a 1600x1200 one to its right), the
// main window restored and dragged onto the second: the maximize box fills
// that monitor and restores there, and the tool windows a mode opens come up
// on it, clear of the main window's buttons, as on one monitor.
class ToolWindowsOnTwoMonitors : public ToolWindowsOnTheScreen {};

TEST_F(ToolWindowsOnTwoMonitors, TheMainWindowsMonitorHoldsItsMaximizeAndTheToolWindowsItOpens) {
  if (Screen->MonitorCount() < 2) GTEST_SKIP() << "one monitor";
  const TRect second = Screen->MonitorWorkAreaRect(1);
  TFormRyn2* mainFrame = frmMain->frmMainFormRyn;
  mainFrame->Restore();
  Settle();
  TPanel* bar = mainFrame->PanelHeaderInner();
  const TPoint from{bar->Width() / 3, 20}, by{1124 - frmMain->Left(), 100 - frmMain->Top()};
  Hover(bar, from);
  Press(bar, from);
  MoveTo(bar, {from.X + by.X, from.Y + by.Y});
  Release(bar, {from.X + by.X, from.Y + by.Y});
  Settle();
  const TRect onSecond = frmMain->BoundsRect();
  ASSERT_EQ(onSecond.TopLeft(), (TPoint{1124, 100})) << Describe(onSecond);

  Click(mainFrame->ButtonMaximize());
  Settle();
  EXPECT_EQ(frmMain->BoundsRect(), second);
  Click(mainFrame->ButtonMaximize());
  Settle();
  EXPECT_EQ(frmMain->BoundsRect(), onSecond);

  Click(frmMain->ImageButtonSketch);
  Settle();
  Click(frmMain->ImageButtonTexture);
  Settle();
  for (TForm* f : ToolWindows()) {
    if (!f->Visible() || f == frmToolbarTexture) continue;
    SCOPED_TRACE(f->Name() + " at " + Describe(f->BoundsRect()));
    EXPECT_TRUE(rtest::Inside(f->BoundsRect(), second));
    EXPECT_FALSE(Meet(f->BoundsRect(), MainButtons()));
  }
  EXPECT_TRUE(frmPropertiesTexture->Visible());
  if (display_.Real())
    SaveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, second.Right, second.Bottom).toImage(),
                   std::string("two-monitors-decoration") + (display_.WindowManagerRuns() ? "-openbox" : "") +
                       LocaleTag());
}

// Wherever the primary monitor lies (on the right of a larger one here,
// where the screen's corner belongs to the other), the editor opens
// maximized on it, its tool windows there with it, clear of its buttons.
TEST_F(ToolWindowsOnTwoMonitors, TheMainWindowOpensMaximizedOnThePrimaryWithItsToolWindows) {
  if (Screen->MonitorCount() < 2) GTEST_SKIP() << "one monitor";
  const TRect primary = Screen->MonitorWorkAreaRect(0);
  EXPECT_EQ(Describe(frmMain->BoundsRect()), Describe(primary));
  EXPECT_EQ(frmMain->frmMainFormRyn->WindowStateRyn(), wsMaximized);
  for (TForm* f : ToolWindows()) {
    if (!f->Visible()) continue;
    SCOPED_TRACE(f->Name() + " at " + Describe(f->BoundsRect()));
    EXPECT_TRUE(rtest::Inside(f->BoundsRect(), primary));
    if (f != frmToolbarTexture) {
      EXPECT_FALSE(Meet(f->BoundsRect(), MainButtons()));
    }
  }
  if (display_.Real())
    SaveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
                   "primary-monitor-at-" + std::to_string(primary.Left) + "-decoration" +
                       (display_.WindowManagerRuns() ? "-openbox" : "") + LocaleTag());
}

// A desktop panel that comes while the editor is maximized, along the top
// and then along the left edge of the main window's monitor: the main
// window gives it room, and the tool windows the program placed go with
// the main window, clear of its buttons, all of them within the room left.
// Where the panel goes again, the main window takes the room back.
class ToolWindowsBesideAPanel : public ToolWindowsOnTheScreen {};

TEST_F(ToolWindowsBesideAPanel, APanelThatComesTakesItsRoomFromTheMainWindowAndItsToolWindows) {
  // One monitor's work area is the toolkit's to tell, and only a window
  // manager tells it.
  if (!display_.Real() || (Screen->MonitorCount() < 2 && !display_.WindowManagerRuns()))
    GTEST_SKIP() << "no one tells this display's work area";
  const TRect monitor = Screen->MonitorRect(0);
  ASSERT_EQ(Describe(frmMain->BoundsRect()), Describe(monitor));
  const struct {
    const char* what;
    DockEdge edge;
    int depth;
    TRect room;
  } panels[] = {
      {"top", DockEdge::Top, 30, Rect(monitor.Left, monitor.Top + 30, monitor.Right, monitor.Bottom)},
      {"left", DockEdge::Left, 40, Rect(monitor.Left + 40, monitor.Top + 30, monitor.Right, monitor.Bottom)},
  };
  std::vector<xcb_window_t> docks;
  for (const auto& p : panels) {
    SCOPED_TRACE(std::string("a panel along the ") + p.what);
    docks.push_back(display_.ShowDock(p.edge, p.depth, monitor));
    EXPECT_TRUE(WaitUntil([&] { return Screen->MonitorWorkAreaRect(0) == p.room; }))
        << Describe(Screen->MonitorWorkAreaRect(0));
    area = p.room;
    WaitUntil([&] { return frmMain->BoundsRect() == p.room; }, 3000);
    Settle();
    EXPECT_EQ(Describe(frmMain->BoundsRect()), Describe(p.room));
    for (TForm* f : ToolWindows()) {
      if (!f->Visible()) continue;
      SCOPED_TRACE(f->Name() + " at " + Describe(f->BoundsRect()));
      EXPECT_TRUE(rtest::Inside(f->BoundsRect(), p.room));
      if (f != frmToolbarTexture) {
        EXPECT_FALSE(Meet(f->BoundsRect(), MainButtons()));
      }
    }
    ExpectShownOnTheScreen(std::string("beside-a-panel-") + p.what);
  }
  for (xcb_window_t dock : docks) display_.RemoveDock(dock);
  area = Screen->MonitorRect(0);
  EXPECT_TRUE(WaitUntil([&] { return frmMain->BoundsRect() == monitor; }, 3000)) << Describe(frmMain->BoundsRect());
}
