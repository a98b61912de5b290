// Every control of decoration mode's windows as a home planner sees them,
// at the sizes the program gives them, on the editor's kitchen-sink sample:
// the property panels (expanded and collapsed), the toolbar and every page
// of both library browsers; and the main window in each mode at widths from
// its least one up. Nothing may be cut off by what holds it or by the
// window's edge, and no control may lie over another. The program runs
// twice, once in English and once on a German desktop (LANG de_DE.UTF-8).
// Its tool window cases run once more on each of a table of screens, from
// the editor's least one up: no tool window may reach past the screen.
#include <QPainter>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <functional>
#include <filesystem>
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

// The tool windows on the screen this program was given. The program's own
// entries run on the test platform's 1280 x 1024 screen; entries of their
// own run these cases on screens from the editor's least one, 800 x 600, up
// (the table is in this folder's CMakeLists.txt). Wherever the program puts
// a tool window, all of it lies on the screen's work area, every button
// within reach; a place the program gives is kept where the window fits.
class ToolWindowsOnTheScreen : public WindowLayout {
 protected:
  void SetUp() override {
    WindowLayout::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    area = Screen->WorkAreaRect();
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
    // The entries on other screens write theirs beside these.
    SaveScreenshot(screen, what + "-" + std::to_string(area.Width()) + "x" + std::to_string(area.Height()) + LocaleTag());
  }
  // Where the user may drag a window: into the work area's bottom right corner.
  void DragToTheCorner(TForm* f) const {
    f->SetBounds(area.Right - f->Width(), area.Bottom - f->Height(), f->Width(), f->Height());
  }
  // A window given the place of one before it: it keeps that place across
  // and down where it fits, and otherwise stands at the edge it would cross.
  void ExpectInThePlaceOf(TForm* f, const TRect& before, const std::string& what) const {
    SCOPED_TRACE(what + ": " + f->Name());
    ASSERT_TRUE(f->Visible());
    EXPECT_TRUE(rtest::Inside(f->BoundsRect(), area));
    if (before.Left + f->Width() <= area.Right) {
      EXPECT_EQ(f->Left(), before.Left);
    } else {
      EXPECT_EQ(f->Left() + f->Width(), area.Right);
    }
    if (before.Top + f->Height() <= area.Bottom) {
      EXPECT_EQ(f->Top(), before.Top);
    } else {
      EXPECT_EQ(f->Top() + f->Height(), area.Bottom);
    }
  }

  TRect area;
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

// A window the program makes larger where the user left it at the screen's
// edge: expanded from its caption bar at the bottom, or a door's panel
// widened for a window at the right.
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
    EXPECT_EQ(c.window->Left(), left);
    EXPECT_EQ(c.window->Top() + c.window->Height(), area.Bottom);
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
  ASSERT_TRUE(SelectOpening(true));
  EXPECT_GT(openings->Width(), doorWidth);
  EXPECT_EQ(openings->Left() + openings->Width(), area.Right);
  ExpectShownOnTheScreen("door-panel-widened");

  Click(frmMain->ImageButtonSketch);
  expandAtTheBottom("sketch-toolbar", {sketchToolbar, sketchToolbar->ImageButtonCollapse,
                                       sketchToolbar->ImageButtonUncollapse});
}

}  // namespace
