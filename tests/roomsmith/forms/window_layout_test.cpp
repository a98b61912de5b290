// Every control of decoration mode's windows as a home planner sees them,
// at the sizes the program gives them, on the editor's kitchen-sink sample:
// the property panels (expanded and collapsed), the toolbar and every page
// of both library browsers. Nothing may be cut off by what holds it or by
// the window's edge, and no control may lie over another. The program runs
// twice, once in English and once on a German desktop (LANG de_DE.UTF-8).
#include <clocale>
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
#include "forms/SketchController.h"
#include "forms/frmLibraryFurnitures.h"
#include "forms/frmLibraryTextures.h"
#include "forms/frmPropertiesLights.h"
#include "forms/frmPropertiesStair.h"
#include "forms/frmPropertiesTexture.h"
#include "forms/frmPropertiesWall.h"
#include "forms/frmPropertiesWinDoor.h"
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
    frmMain->SetSketchController(std::move(s));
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

}  // namespace
