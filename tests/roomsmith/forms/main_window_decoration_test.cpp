// Decoration mode in the main window with its toolbar, panels and library
// browsers made and joined as the program does it: a user's whole way from
// sketched rooms to a decorated plan through the windows, what the toolbar
// allows per selection, and the windows coming and going with the mode.
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "EditorFixture.h"
#include "FramePixels.h"
#include "app/Preferences.h"
#include "decoration/LampGroups.h"
#include "forms/DecorationController.h"
#include "forms/DecorationTools.h"
#include "forms/DecorationWiring.h"
#include "forms/SketchController.h"
#include "forms/frmImportTex.h"
#include "forms/frmLibraryFurnitures.h"
#include "forms/frmLibraryTextures.h"
#include "forms/frmProperties.h"
#include "forms/frmPropertiesLights.h"
#include "forms/frmPropertiesStair.h"
#include "forms/frmPropertiesTexture.h"
#include "forms/frmPropertiesWall.h"
#include "forms/frmPropertiesWinDoor.h"
#include "forms/frmToolbarSketch.h"
#include "forms/frmToolbarTexture.h"

using namespace vcltest;
using namespace ryn::roomsmith;

namespace {

// Pixels that differ between two frames within a box around a point.
int Changed(const TBitmap& before, const TBitmap& after, TPoint p, int r) {
  return rtest::Changed(before, after, p.X - r, p.Y - r, p.X + r, p.Y + r);
}

// Picks the strip's category of that name as a user does: arrows until its
// cell shows, then the cell.
void Choose(uCategoryLibrary* strip, const std::string& name) {
  int index = -1;
  for (int i = 0; i < strip->CategoryCount(); ++i)
    if (strip->CategoryName(i) == name) index = i;
  ASSERT_GE(index, 0) << name;
  for (int guard = 0; guard < 50 && index >= strip->FirstVisible() + strip->VisibleCells(); ++guard)
    Click(strip->RightArrow());
  for (int guard = 0; guard < 50 && index < strip->FirstVisible(); ++guard) Click(strip->LeftArrow());
  Click(strip->CellFrame(index - strip->FirstVisible()));
  ASSERT_EQ(strip->Selected(), index);
}

// Clicks the grid's thumbnail whose item path ends so, paging to it.
std::string Pick(uThumbLibrary* grid, const std::string& ending) {
  int index = -1;
  for (int i = 0; i < grid->ItemCount(); ++i) {
    const std::string& p = grid->ItemPath(i);
    if (p.size() >= ending.size() && p.compare(p.size() - ending.size(), ending.size(), ending) == 0) index = i;
  }
  EXPECT_GE(index, 0) << ending;
  if (index < 0) return {};
  grid->FirstPage();
  for (int guard = 0; guard < 50 && index >= (grid->CurrentPage() + 1) * grid->CellsPerPage(); ++guard)
    Click(grid->NextButton());
  Click(grid->CellFrame(index - grid->CurrentPage() * grid->CellsPerPage()));
  return grid->ItemPath(index);
}

}  // namespace

class DecorationWindowsInMain : public rtest::Editor {
 protected:
  void SetUp() override {
    Editor::SetUp();
    ::setenv("ROOMSMITH_PROGRAM_DIR", ROOMSMITH_PROGRAM_DIR, 1);
    // The windows and joins of the program's start, in its order.
    MakeWindows(false);
    Application->CreateForm(frmPropertiesTexture);
    Application->CreateForm(frmToolbarTexture);
    Application->CreateForm(frmProperties);
    Application->CreateForm(frmPropertiesWall);
    Application->CreateForm(frmPropertiesLights);
    Application->CreateForm(frmLibraryFurnitures);
    Application->CreateForm(frmLibraryTextures);
    Application->CreateForm(frmImportTex);
    auto s = std::make_unique<SketchModeController>(frmMain);
    sketchMode = s.get();
    frmMain->SetSketchController(std::move(s));
    InstallPreferences(frmMain, frmProperties);
    auto d = std::make_unique<DecorationModeController>(frmMain, frmProperties);
    decoration = d.get();
    frmMain->SetDecorationController(std::move(d));
    ConnectDecorationWindows(frmMain, frmProperties, *decoration,
                             {frmToolbarTexture, frmPropertiesTexture, frmPropertiesWall, frmPropertiesLights,
                              frmLibraryFurnitures, frmLibraryTextures, frmImportTex});
    ASSERT_TRUE(ShowAndWait(frmMain));
    if (!frmMain->WorkAreaGLContext()) GTEST_SKIP() << "no OpenGL on this display";
    view = frmMain->WorkAreaView;
    tools = &decoration->Tools();
    tools->Clock = [this] { return now; };
    // The plan scrolls only when a test ticks it. The taps aim at pixels
    // worked out beforehand, and a real tick comes whenever the event loop
    // runs while an item rides on the pointer near the plan's edge: a
    // furniture library cell in the first column lies over the plan's left
    // band, so on a slow machine the plan moved before the next tap.
    decoration->EdgeScrollTimer->OnTimer = nullptr;
  }
  void TearDown() override {
    ClearGroups();
    Editor::TearDown();
    frmPropertiesTexture = nullptr;
    frmToolbarTexture = nullptr;
    frmProperties = nullptr;
    frmPropertiesWall = nullptr;
    frmPropertiesLights = nullptr;
    frmLibraryFurnitures = nullptr;
    frmLibraryTextures = nullptr;
    frmImportTex = nullptr;
  }

  // Two rooms side by side, drawn with the sketch's wall tool, and with
  // `freeWall` a wall standing alone below them.
  void SketchTwoRooms(bool freeWall = false) {
    TControl* canvas = sketchMode->Sketch().Canvas().View();
    Click(sketchMode->Toolbar()->BtnToGrid);  // snapping off: the clicks land as placed
    for (TPoint p : {TPoint{200, 150}, {600, 150}, {600, 450}, {200, 450}, {202, 152}}) Click(canvas, p);
    Click(canvas, {400, 152});
    Click(canvas, {400, 448});
    if (freeWall) {
      Click(canvas, {250, 560});
      Click(canvas, {550, 560});
      Click(canvas, {550, 560}, mbRight);  // the chain ends
    }
  }

  void EnterDecoration() {
    Click(frmMain->ImageButtonTexture);
    ASSERT_TRUE(decoration->IsActive());
    // Each room's middle from its outline, left to right.
    uTextureMode& model = decoration->Model();
    middles.clear();
    for (int r = 1; r < model.GetRooms()->GetCount(); ++r) {
      float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
      for (const PlanPoint& p : model.GetRooms()->GetRoom(r)->GetVertices()) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
      }
      middles.push_back({(minX + maxX) / 2, (minY + maxY) / 2});
    }
    std::sort(middles.begin(), middles.end(), [](PlanPoint a, PlanPoint b) { return a.x < b.x; });
  }

  TPoint Pixel(PlanPoint p) const {
    const PlanPoint q = PlanToPixel(decoration->CurrentView(), p);
    return {static_cast<int>(std::lround(q.x)), static_cast<int>(std::lround(q.y))};
  }
  // A press and release at a pixel of the plan, well apart from the last.
  void Tap(TPoint at, TMouseButton button = mbLeft) {
    now += 1000;
    Hover(view, at);
    Press(view, at, button);
    Release(view, at, button);
  }
  std::unique_ptr<TBitmap> Frame() {
    EXPECT_TRUE(view->Render());
    auto picture = std::make_unique<TBitmap>();
    view->ReadPixels(picture.get());
    return picture;
  }
  // The main window with the tool windows over it, where users see them.
  void ScreenShot(const String& name) {
    QImage screen = Grab(frmMain);
    QPainter painter(&screen);
    for (TForm* w : std::initializer_list<TForm*>{frmToolbarTexture, frmPropertiesTexture, frmPropertiesWall,
                                                  frmPropertiesLights, frmLibraryFurnitures, frmLibraryTextures,
                                                  decoration->WinDoorPanel(), decoration->StairPanel()})
      if (w->Visible()) painter.drawImage(w->Left() - frmMain->Left(), w->Top() - frmMain->Top(), Grab(w));
    painter.end();
    SaveScreenshot(screen, name);
  }

  SketchModeController* sketchMode = nullptr;
  DecorationModeController* decoration = nullptr;
  DecorationTools* tools = nullptr;
  TOpenGLControl* view = nullptr;
  std::vector<PlanPoint> middles;
  std::uint32_t now = 100000;
};

TEST_F(DecorationWindowsInMain, TwoSketchedRoomsAreDressedThroughTheToolbarPanelsAndBrowsers) {
  SketchTwoRooms();
  EnterDecoration();
  uTextureMode& model = decoration->Model();
  ASSERT_EQ(model.GetRooms()->GetCount(), 3);
  // The mode comes with its toolbar and the room panel where the
  // preferences place them.
  EXPECT_TRUE(frmToolbarTexture->Visible());
  EXPECT_EQ(frmToolbarTexture->Left(), 874);
  EXPECT_EQ(frmToolbarTexture->Top(), 162);
  EXPECT_TRUE(frmPropertiesTexture->Visible());
  EXPECT_EQ(frmPropertiesTexture->Left(), 0);
  EXPECT_EQ(frmPropertiesTexture->Top(), 145);
  EXPECT_EQ(frmMain->ImageButtonToolbarUnhide->GetState(), BSDisabled);
  EXPECT_EQ(frmToolbarTexture->BtnDelete->GetState(), BSDisabled) << "rooms are not deleted";
  const TPoint left = Pixel(middles[0]), right = Pixel(middles[1]);
  const TPoint wall{(left.X + right.X) / 2, left.Y};
  const auto bare = Frame();

  // Floors: each room's floor preview opens the texture library, whose
  // thumbnail goes to the selected room.
  const std::string floors[2] = {"Carpet", "Marble-Granite"};
  std::string picked[2];
  for (int i = 0; i < 2; ++i) {
    Tap(i == 0 ? left : right);
    ASSERT_EQ(decoration->GetSelectionKind(), kSelectRooms);
    Click(frmPropertiesTexture->TexturePreview);
    ASSERT_TRUE(frmLibraryTextures->Visible());
    EXPECT_FALSE(frmPropertiesTexture->Visible()) << "the library stands in the panel's place";
    EXPECT_EQ(frmLibraryTextures->Left(), frmPropertiesTexture->Left());
    Choose(frmLibraryTextures->Strip(), floors[i]);
    picked[i] = Pick(frmLibraryTextures->Grid(), ".jpg");
    if (i == 0) ScreenShot("floor-library");
    Click(frmLibraryTextures->ImageButtonHide);
    EXPECT_TRUE(frmPropertiesTexture->Visible()) << "the panel comes back";
  }
  const int leftRoom = model.GetRooms()->FindRoomAt(middles[0].x, middles[0].y);
  const int rightRoom = model.GetRooms()->FindRoomAt(middles[1].x, middles[1].y);
  EXPECT_EQ(model.GetRooms()->GetRoom(leftRoom)->GetFloorTexturePath(), picked[0]);
  EXPECT_EQ(model.GetRooms()->GetRoom(rightRoom)->GetFloorTexturePath(), picked[1]);
  EXPECT_NE(picked[0], picked[1]);
  EXPECT_GT(frmPropertiesTexture->TexturePreview->Picture()->Bitmap()->Width(), 0) << "the preview shows the pick";

  // Furniture: the toolbar's button shows the furniture library in the
  // panel's place; a thumbnail puts the item on the pointer.
  Click(frmToolbarTexture->BtnFurnitures);
  ASSERT_TRUE(frmLibraryFurnitures->Visible());
  EXPECT_FALSE(frmPropertiesTexture->Visible());
  const struct {
    const char* category;
    const char* sub;
    const char* item;
    TPoint at;
  } pieces[] = {{"Bedroom", "Beds", "Double bed/", {left.X - 40, left.Y}},
                {"Dining", "Tables", "Dining table for 4/", right}};
  for (const auto& piece : pieces) {
    Choose(frmLibraryFurnitures->Categories(), piece.category);
    Choose(frmLibraryFurnitures->SubCategories(), piece.sub);
    Pick(frmLibraryFurnitures->Grid(), piece.item);
    ASSERT_NE(tools->CarriedFurniture(), nullptr) << piece.item;
    Tap(piece.at);
    EXPECT_EQ(tools->CarriedFurniture(), nullptr);
    EXPECT_EQ(frmLibraryFurnitures->Grid()->Selected(), -1) << "the library forgets its pick once placed";
  }
  ASSERT_EQ(model.GetFurniture()->GetCount(), 2);

  // A door from the toolbar on the wall between the rooms; a right press
  // ends placing.
  Click(frmToolbarTexture->BtnDoors);
  EXPECT_FALSE(frmLibraryFurnitures->Visible());
  Tap({wall.X, wall.Y + 60});
  ASSERT_EQ(model.GetOpenings()->GetCount(), 1);
  EXPECT_TRUE(decoration->WinDoorPanel()->Visible());
  Tap(left, mbRight);
  EXPECT_EQ(tools->CarriedOpening(), nullptr);

  // A lamp from the lights panel of illumination mode.
  Click(frmToolbarTexture->BtnEditLightMode);
  ASSERT_TRUE(model.IsIlluminationMode());
  ASSERT_TRUE(frmPropertiesLights->Visible());
  EXPECT_EQ(frmToolbarTexture->BtnDoors->GetState(), BSDisabled);
  Hover(view, {right.X + 60, right.Y - 40});
  Click(frmPropertiesLights->BtnAddLight);
  Tap({right.X + 60, right.Y - 40});
  ASSERT_EQ(GetGroupCount(), 1);
  EXPECT_EQ(tools->CarriedGroup(), nullptr);

  const auto dressed = Frame();
  ScreenShot("decorated");
  // Every piece changed the pixels where it stands.
  for (int i = 0; i < 2; ++i) {
    const uFurniture* item = model.GetFurniture()->GetItem(i);
    EXPECT_GT(Changed(*bare, *dressed, Pixel({item->GetX(), item->GetY()}), 8), 100) << "furniture " << i;
  }
  const uObjInWall* door = model.GetOpenings()->GetItem(0);
  EXPECT_GT(Changed(*bare, *dressed, Pixel({door->GetX(), door->GetY()}), 12), 20) << "door";
  EXPECT_GT(Changed(*bare, *dressed, Pixel({GetGroup(0)->GetX(), GetGroup(0)->GetY()}), 6), 40) << "lamp";
  // The floors away from the furniture differ from the untextured ones.
  EXPECT_GT(Changed(*bare, *dressed, {left.X + 60, left.Y + 60}, 10), 200) << "left floor";
  EXPECT_GT(Changed(*bare, *dressed, {right.X - 60, right.Y + 60}, 10), 200) << "right floor";
}

TEST_F(DecorationWindowsInMain, TheToolbarAndPanelFollowWhatIsSelectedAndLeaveWithTheMode) {
  SketchTwoRooms(true);
  EnterDecoration();
  uTextureMode& model = decoration->Model();
  ASSERT_GE(model.GetPerimeters()->GetCount(), 1) << "the wall standing alone";
  const TPoint left = Pixel(middles[0]), right = Pixel(middles[1]);
  const TPoint door{(left.X + right.X) / 2, left.Y + 60};
  // The middle of the free-standing wall.
  const uPerimeter2D& alone = *model.GetPerimeters()->GetItem(0);
  ASSERT_GT(alone.GetWallIndexCount(), 0);
  const uWall2D& w = model.GetWalls()->GetWall(alone.GetWallIndices(0).at(0));
  const TPoint freeWall = Pixel({(w.x1 + w.x2) / 2, (w.y1 + w.y2) / 2});
  TfrmToolbarTexture* bar = frmToolbarTexture;
  const std::string table = decoration->ProgramFolderPath() + "data/Furnitures/Dining/Tables/Dining table for 4/";

  // What the user selects, by the user's own gestures, with the panel and
  // the rotate, delete and mirror states that belong to it.
  const struct {
    const char* what;
    std::function<void()> select;
    int kind;
    TForm* panel;
    ToolbarStates buttons;
  } steps[] = {
      {"a room", [&] { Tap(left); }, kSelectRooms, frmPropertiesTexture, {BSNormal, BSDisabled, BSNormal}},
      {"a new table, put down",
       [&] {
         Click(bar->BtnFurnitures);
         tools->AddLibraryFurniture(table);
         Tap(right);
       },
       kSelectFurniture, frmLibraryFurnitures, {BSDisabled, BSDisabled, BSDisabled}},
      {"the table", [&] { Tap(right); }, kSelectFurniture, frmLibraryFurnitures, {BSNormal, BSNormal, BSNormal}},
      {"a door template", [&] { Click(bar->BtnDoors); }, kSelectDoors, decoration->WinDoorPanel(),
       {BSDisabled, BSDisabled, BSDisabled}},
      {"the door it placed",
       [&] {
         Tap(door);
         Tap(left, mbRight);
         Tap(door);
       },
       kSelectDoors, decoration->WinDoorPanel(), {BSDisabled, BSNormal, BSNormal}},
      {"the free wall", [&] { Tap(freeWall); }, kSelectPerimeters, frmPropertiesWall,
       {BSDisabled, BSDisabled, BSDisabled}},
      {"a new lamp",
       [&] {
         Click(bar->BtnEditLightMode);
         Hover(view, right);
         Click(frmPropertiesLights->BtnAddLight);
         Tap(right);
       },
       kSelectLights, frmPropertiesLights, {BSNormal, BSNormal, BSDisabled}},
  };
  TForm* panels[] = {frmPropertiesTexture, frmLibraryFurnitures, decoration->WinDoorPanel(), decoration->StairPanel(),
                     frmPropertiesWall, frmPropertiesLights};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.select();
    EXPECT_EQ(decoration->GetSelectionKind(), step.kind);
    for (TForm* p : panels) EXPECT_EQ(p->Visible(), p == step.panel) << p->Name();
    const ToolbarStates shown{bar->BtnRotate->GetState(), bar->BtnDelete->GetState(), bar->BtnFlipH->GetState()};
    EXPECT_EQ(shown, step.buttons);
    EXPECT_EQ(bar->BtnFlipV->GetState(), step.buttons.mirror);
  }
  EXPECT_FALSE(model.GetPerimeters()->GetItem(0)->IsSelected()) << "a new kind leaves no wall selected";
  // The new lamp's radius, not the slider's last place.
  EXPECT_NEAR(frmPropertiesLights->SliderBar(TfrmPropertiesLights::RadiusSlider)->GetPosition(),
              (GetGroup(0)->GetDarkRadiusCm() - 75.0f) / 675.0f, 0.01);
  ScreenShot("illumination");

  // Leaving the mode takes every decoration window with it.
  Click(frmMain->ImageButtonSketch);
  for (TForm* w : {static_cast<TForm*>(bar), static_cast<TForm*>(frmLibraryTextures)}) EXPECT_FALSE(w->Visible());
  for (TForm* p : panels) EXPECT_FALSE(p->Visible()) << p->Name();
  EXPECT_TRUE(sketchMode->Toolbar()->Visible());

  // Coming back ends illumination mode through its button, and the room
  // panel returns with the toolbar.
  Click(frmMain->ImageButtonTexture);
  EXPECT_FALSE(model.IsIlluminationMode());
  EXPECT_EQ(bar->BtnEditLightMode->GetState(), BSNormal);
  EXPECT_EQ(bar->BtnDoors->GetState(), BSNormal);
  EXPECT_TRUE(bar->Visible());
  EXPECT_TRUE(frmPropertiesTexture->Visible());
  EXPECT_FALSE(frmPropertiesLights->Visible());
  ScreenShot("back-in-decoration");
}

TEST_F(DecorationWindowsInMain, HiddenToolbarAndPanelComeBackThroughTheMainWindowButtons) {
  SketchTwoRooms();
  EnterDecoration();
  Click(frmToolbarTexture->ImageButtonCollapse);
  Click(frmToolbarTexture->ImageButtonHideCollapsed);
  EXPECT_FALSE(frmToolbarTexture->Visible());
  EXPECT_EQ(frmMain->ImageButtonToolbarUnhide->GetState(), BSSelected);
  Click(frmMain->ImageButtonToolbarUnhide);
  EXPECT_TRUE(frmToolbarTexture->Visible());
  EXPECT_FALSE(frmToolbarTexture->IsCollapsed()) << "the toolbar comes back whole";
  EXPECT_EQ(frmMain->ImageButtonToolbarUnhide->GetState(), BSDisabled);

  Click(frmPropertiesTexture->ImageButtonHide);
  EXPECT_FALSE(frmPropertiesTexture->Visible());
  EXPECT_EQ(frmMain->ImageButtonPropertiesUnhide->GetState(), BSSelected);
  Click(frmMain->ImageButtonPropertiesUnhide);
  EXPECT_TRUE(frmPropertiesTexture->Visible());

  // The furniture library hides like a panel and gives the Select tool back.
  Click(frmToolbarTexture->BtnFurnitures);
  ASSERT_TRUE(frmLibraryFurnitures->Visible());
  Click(frmLibraryFurnitures->ImageButtonHide);
  EXPECT_FALSE(frmLibraryFurnitures->Visible());
  EXPECT_EQ(tools->CurrentTool(), kToolSelect);
  EXPECT_EQ(frmMain->ImageButtonPropertiesUnhide->GetState(), BSSelected);

  // Where the user left the toolbar and the room panel is kept at the close.
  frmToolbarTexture->SetBounds(700, 300, frmToolbarTexture->Width(), frmToolbarTexture->Height());
  frmPropertiesTexture->SetBounds(20, 400, frmPropertiesTexture->Width(), frmPropertiesTexture->Height());
  frmMain->SaveSettings();
  const ToolWindowPlaces& kept = LoadEditorSettings({}).places;
  EXPECT_EQ(kept.decorationToolbarX, 700);
  EXPECT_EQ(kept.decorationToolbarY, 300);
  EXPECT_EQ(kept.propertiesX, 20);
  EXPECT_EQ(kept.propertiesY, 400);
}

TEST_F(DecorationWindowsInMain, AReadDocumentSetsTheToolbarsShowIlluminationSwitch) {
  EnterDecoration();
  ASSERT_FALSE(frmToolbarTexture->ShowIllumination());
  for (const std::uint8_t shown : {1, 0}) {
    DecorationBlock block;
    block.showIllumination = shown;
    ASSERT_TRUE(decoration->TakeDocumentBlock(block, *frmMain->Sketch()->Model()));
    EXPECT_EQ(frmToolbarTexture->ShowIllumination(), shown != 0);
    EXPECT_EQ(frmToolbarTexture->BtnViewLights->GetState(), shown ? BSSelected : BSNormal);
  }
}

// Tool window places and library sizes kept from a larger screen bring the
// windows back onto this one, within its bounds.
TEST_F(DecorationWindowsInMain, ToolWindowsKeptOffThisScreenComeBackOntoIt) {
  for (const char* name : {"decoration toolbar X", "properties window X", "furnitures window width",
                           "textures window width"})
    WriteProductInt("common", name, 3000);
  for (const char* name : {"decoration toolbar Y", "properties window Y", "furnitures window height",
                           "textures window height"})
    WriteProductInt("common", name, 2200);
  frmMain->LoadSettings();
  Click(frmMain->ImageButtonTexture);
  const TRect area = Screen->WorkAreaRect();
  for (TForm* f : std::initializer_list<TForm*>{frmToolbarTexture, frmPropertiesTexture, frmLibraryFurnitures,
                                                frmLibraryTextures}) {
    SCOPED_TRACE(f->Name());
    EXPECT_LE(f->Left() + 48, area.Right);
    EXPECT_GE(f->Left() + f->Width(), area.Left + 48);
    EXPECT_GE(f->Top(), area.Top);
    EXPECT_LE(f->Top() + 48, area.Bottom);
    EXPECT_LE(f->Width(), area.Width());
    EXPECT_LE(f->Height(), area.Height());
  }
  Screenshot(frmMain, "tool-windows-back-on-screen");
}

// Selecting shows the selection's panel beside the plan, and the plan keeps
// the keys: the arrows, Ctrl+C and Ctrl+V, "+" and Delete reach it as the
// user types them, without a click into the main window first.
TEST_F(DecorationWindowsInMain, ThePlanKeepsTheKeysWhileAPanelShowsTheSelection) {
  SketchTwoRooms();
  EnterDecoration();
  uTextureMode& model = decoration->Model();
  const TPoint right = Pixel(middles[1]);
  Click(frmToolbarTexture->BtnFurnitures);
  tools->AddLibraryFurniture(decoration->ProgramFolderPath() + "data/Furnitures/Dining/Tables/Dining table for 4/");
  Tap(right);
  ASSERT_EQ(model.GetFurniture()->GetCount(), 1);
  Tap(Pixel(middles[0]));
  ASSERT_EQ(decoration->GetSelectionKind(), kSelectRooms);
  // The user clicks into the plan, which makes the main window active, and
  // selects the table there; its panel shows in the room panel's place.
  // (Test programs share one display: another one may take the keys from
  // every window of this one meanwhile, but never give them to a panel.)
  frmMain->BringToFront();
  WaitUntil([] { return Screen->ActiveForm() == frmMain; });
  Tap(right);
  ASSERT_EQ(decoration->GetSelectionKind(), kSelectFurniture);
  ASSERT_TRUE(frmLibraryFurnitures->Visible());
  EXPECT_FALSE(WaitUntil([] { return Screen->ActiveForm() && Screen->ActiveForm() != frmMain; }, 500))
      << "the panel took the keyboard";

  const uFurniture* table = model.GetFurniture()->GetItem(0);
  const float x = table->GetX();
  KeyToWindow(frmMain, VK_RIGHT);
  EXPECT_GT(table->GetX(), x) << "the arrow moves the selected table";
  const float zoom = model.GetZoom();
  KeyToWindow(frmMain, VK_ADD);
  EXPECT_GT(model.GetZoom(), zoom) << "+ zooms in";
  KeyToWindow(frmMain, 'C', TShiftState(ssCtrl));
  KeyToWindow(frmMain, 'V', TShiftState(ssCtrl));
  EXPECT_NE(tools->CarriedFurniture(), nullptr) << "the pasted copy rides on the pointer";
  Tap(Pixel(middles[0]));
  ASSERT_EQ(model.GetFurniture()->GetCount(), 2);
  Tap(Pixel({table->GetX(), table->GetY()}));  // where the zoom put it
  ASSERT_TRUE(table->IsSelected());
  KeyToWindow(frmMain, VK_DELETE);
  EXPECT_EQ(model.GetFurniture()->GetCount(), 1) << "Delete removes the selected table";
}
