// Decoration mode's gestures with synthetic mouse and key events on the work
// area: picking, carrying and dropping, door and window placing, keys, and
// a whole session in the real main window from sketch to decorated plan.
#include <chrono>
#include <cmath>
#include <thread>
#include <utility>

#include "DecorationFixture.h"
#include "FramePixels.h"
#include "decoration/LampGroups.h"
#include "forms/DecorationTools.h"
#include "forms/SketchController.h"
#include "forms/frmToolbarSketch.h"
#include "forms/frmPropertiesStair.h"
#include "forms/frmToolbarTexture.h"

using namespace vcltest;
using namespace rtest;
using namespace ryn::roomsmith;

namespace {

constexpr const char* kBed = "data/Furnitures/Bedroom/Beds/Double bed/";
constexpr const char* kTable = "data/Furnitures/Dining/Tables/Dining table for 4/";

}  // namespace

// A canvas of half the view at drawing scale 2: plan (x, y) shows at pixel
// (x, view height - y), and two rooms fill pixels 200..800 by 200..440 with
// their shared wall at pixel x 500.
class DecorationTools_ : public DecorationEditor {
 protected:
  void SetUp() override {
    DecorationEditor::SetUp();
    MakeDecorationWindows(ROOMSMITH_PROGRAM_DIR);
    ASSERT_TRUE(ShowAndWait(frmMain));
    if (!frmMain->WorkAreaGLContext()) GTEST_SKIP() << "no OpenGL on this display";
    view = frmMain->WorkAreaView;
    sketch->width = view->Width() / 2.0f;
    sketch->height = view->Height() / 2.0f;
    TwoRooms(sketch->model, 100, 100, 150, 120);
    Click(frmMain->ImageButtonTexture);
    ASSERT_TRUE(decoration->IsActive());
    tools = &decoration->Tools();
    programClock = tools->Clock;
    tools->Clock = [this] { return now; };
    // The plan scrolls only when a test ticks it: a real tick would scroll
    // it whenever the event loop runs while an item is carried with the
    // pointer near an edge, however slow the machine.
    decoration->EdgeScrollTimer->OnTimer = nullptr;
  }
  void TearDown() override {
    ClearGroups();
    DecorationEditor::TearDown();
  }

  // A press and release at a pixel of the view, `gap` ms after the last.
  void Tap(TPoint at, TMouseButton button = mbLeft, TShiftState shift = {}, std::uint32_t gap = 1000) {
    now += gap;
    Press(view, at, button, shift);
    Release(view, at, button, shift);
  }
  PlanPoint Plan(TPoint p) const { return {static_cast<float>(p.X), static_cast<float>(view->Height() - p.Y)}; }
  // A table dropped at (350, 320) and selected, with the rotate tool chosen.
  void TurnATable() {
    tools->AddLibraryFurniture(Folder(kTable));
    Tap({350, 320});
    Tap({350, 320}, mbLeft, ssShift);
    ASSERT_TRUE(Furniture().AnySelected());
    tools->SetTool(kToolRotate);
    tools->OnToolbarAction();
  }
  std::string Folder(const char* relative) const { return decoration->ProgramFolderPath() + relative; }
  uSetFurniture& Furniture() { return *decoration->Model().GetFurniture(); }
  uSetRoom2D& Rooms() { return *decoration->Model().GetRooms(); }

  TOpenGLControl* view = nullptr;
  DecorationTools* tools = nullptr;
  std::uint32_t now = 100000;
  std::function<std::uint32_t()> programClock;
};

TEST_F(DecorationTools_, ASecondPressWithin200MillisecondsIsADoublePressWhateverItHits) {
  const TPoint left{350, 320}, right{650, 320};
  Tap(left);
  ASSERT_EQ(decoration->GetSelectionKind(), kSelectRooms);
  const int leftRoom = Rooms().FindRoomAt(Plan(left).x, Plan(left).y);
  const int rightRoom = Rooms().FindRoomAt(Plan(right).x, Plan(right).y);
  ASSERT_TRUE(leftRoom > 0 && rightRoom > 0 && leftRoom != rightRoom);
  EXPECT_TRUE(Rooms().GetRoom(leftRoom)->IsSelected());

  // 200 ms later on the other room: a double press, which selects nothing
  // but brings the property panel back.
  decoration->HidePropertyPanel();
  Tap(right, mbLeft, {}, 200);
  EXPECT_TRUE(Rooms().GetRoom(leftRoom)->IsSelected());
  EXPECT_FALSE(Rooms().GetRoom(rightRoom)->IsSelected());
  EXPECT_EQ(frmMain->ImageButtonPropertiesUnhide->GetState(), BSDisabled);

  // 201 ms later: a single press, which selects the room under the pointer.
  decoration->HidePropertyPanel();
  Tap(left, mbLeft, {}, 1000);
  Tap(right, mbLeft, {}, 201);
  EXPECT_FALSE(Rooms().GetRoom(leftRoom)->IsSelected());
  EXPECT_TRUE(Rooms().GetRoom(rightRoom)->IsSelected());
  EXPECT_EQ(frmMain->ImageButtonPropertiesUnhide->GetState(), BSSelected);

  // Shift-clicking the only selected room keeps it selected.
  Tap(right, mbLeft, ssShift);
  EXPECT_TRUE(Rooms().GetRoom(rightRoom)->IsSelected());
}

// The presses timed as the program times them, by the window system's time
// of each press, with the program getting to the second press at once or
// late, as a busy machine does. Two clicks a second apart stay two clicks
// when they are handled back to back (the second selects the other room);
// two presses 100 ms apart stay a double press when the second is handled
// 300 ms after the first (it selects nothing).
TEST_F(DecorationTools_, ADoublePressIsTimedByThePressesNotByWhenTheyAreHandled) {
  tools->Clock = programClock;
  const TPoint left{350, 320}, right{650, 320};
  const int leftRoom = Rooms().FindRoomAt(Plan(left).x, Plan(left).y);
  const int rightRoom = Rooms().FindRoomAt(Plan(right).x, Plan(right).y);
  ASSERT_TRUE(leftRoom > 0 && rightRoom > 0 && leftRoom != rightRoom);
  const struct {
    const char* what;
    unsigned long apart;
    int handledAfterMs;
    bool doublePress;
  } cases[] = {
      {"two clicks a second apart, handled at once", 1000, 0, false},
      {"a double press, its second press handled late", 100, 300, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const unsigned long first = NextMouseEventTime() + 5000;
    SetNextMouseEventTime(first);
    Press(view, left);
    Release(view, left);
    ASSERT_TRUE(Rooms().GetRoom(leftRoom)->IsSelected());
    std::this_thread::sleep_for(std::chrono::milliseconds(c.handledAfterMs));
    SetNextMouseEventTime(first + c.apart);
    Press(view, right);
    Release(view, right);
    EXPECT_EQ(Rooms().GetRoom(leftRoom)->IsSelected(), c.doublePress);
    EXPECT_EQ(Rooms().GetRoom(rightRoom)->IsSelected(), !c.doublePress);
  }
}

TEST_F(DecorationTools_, AnItemIsNotDroppedWithin5UnitsOfTheCanvasEdgeAndIsWhereItFits) {
  tools->AddLibraryFurniture(Folder(kBed));
  ASSERT_NE(tools->CarriedFurniture(), nullptr);
  EXPECT_EQ(decoration->GetSelectionKind(), kSelectFurniture);
  // Plan x 4 is inside the left margin: the bed stays carried.
  Tap({4, 320});
  EXPECT_NE(tools->CarriedFurniture(), nullptr);
  EXPECT_EQ(Furniture().GetCount(), 0);
  Tap({5, 320});
  EXPECT_EQ(tools->CarriedFurniture(), nullptr) << "x 5 is on the margin and drops";
  ASSERT_EQ(Furniture().GetCount(), 1);
  EXPECT_FALSE(Furniture().GetItem(0)->IsSelected()) << "a new item is dropped unselected";

  // Picking it up lifts it out of the set; dropping in the room puts it back there.
  const PlanPoint at{Furniture().GetItem(0)->GetX(), Furniture().GetItem(0)->GetY()};
  Tap({static_cast<int>(at.x), view->Height() - static_cast<int>(at.y)});
  ASSERT_EQ(Furniture().GetCount(), 1);
  now += 1000;
  Press(view, {static_cast<int>(at.x), view->Height() - static_cast<int>(at.y)});
  EXPECT_EQ(Furniture().GetCount(), 0);
  ASSERT_NE(tools->CarriedFurniture(), nullptr);
  MoveTo(view, {350, 320});
  Release(view, {350, 320});
  ASSERT_EQ(Furniture().GetCount(), 1);
  const uFurniture& bed = *Furniture().GetItem(0);
  EXPECT_TRUE(bed.IsSelected()) << "a moved item stays selected";
  EXPECT_NEAR(bed.GetX(), 350, 60);
  EXPECT_NEAR(bed.GetY(), Plan({350, 320}).y, 60);
  Screenshot(frmMain, "decoration-bed-dropped");
}

TEST_F(DecorationTools_, KeysNudgeDeleteAndCopyOnlyASingleItem) {
  for (TPoint p : {TPoint{350, 320}, TPoint{650, 320}}) {
    tools->AddLibraryFurniture(Folder(kTable));
    Tap(p);
  }
  ASSERT_EQ(Furniture().GetCount(), 2);
  int copies = 0;
  tools->OnCopyFurniture = [&](const uFurniture&) { ++copies; };
  // Shift-clicks select both tables; Ctrl+C then copies nothing.
  Tap({350, 320}, mbLeft, ssShift);
  Tap({650, 320}, mbLeft, ssShift);
  ASSERT_TRUE(Furniture().GetItem(0)->IsSelected() && Furniture().GetItem(1)->IsSelected());
  Key(frmMain->WorkingArea, 'C', ssCtrl);
  EXPECT_EQ(copies, 0);
  Tap({650, 320}, mbLeft, ssShift);
  Key(frmMain->WorkingArea, 'C', ssCtrl);
  EXPECT_EQ(copies, 1);

  // Arrows move the selected table 3 units, 15 times that with Shift.
  const uFurniture* table = Furniture().GetItem(0)->IsSelected() ? Furniture().GetItem(0) : Furniture().GetItem(1);
  const float x = table->GetX(), y = table->GetY();
  Key(frmMain->WorkingArea, VK_RIGHT);
  EXPECT_FLOAT_EQ(table->GetX(), x + 3);
  Key(frmMain->WorkingArea, VK_DOWN, ssShift);
  EXPECT_FLOAT_EQ(table->GetY(), y - 45);
  Key(frmMain->WorkingArea, VK_DELETE);
  EXPECT_EQ(Furniture().GetCount(), 1);
  EXPECT_EQ(tools->CurrentTool(), kToolDelete);
}

TEST_F(DecorationTools_, ARotationDragTurnsTheSelectionAndSnapsWithTheModifier) {
  ASSERT_NO_FATAL_FAILURE(TurnATable());
  const float start = Furniture().GetItem(0)->GetAngle();
  now += 1000;
  Press(view, {350, 320});
  MoveTo(view, {360, 320});
  EXPECT_NEAR(Furniture().GetItem(0)->GetAngle() - start, 18, 1e-3);
  Release(view, {360, 320});
  now += 1000;
  Press(view, {360, 320}, mbLeft, kSnapRotationKey);
  // The harness moves without modifiers: the work area's event, with the
  // modifier held, in its own coordinates.
  auto snappedMove = [&](int x) { tools->MouseMove(nullptr, kSnapRotationKey | ssLeft, view->Left() + x, view->Top() + 320); };
  snappedMove(365);
  EXPECT_NEAR(Furniture().GetItem(0)->GetAngle() - start, 18, 1e-3) << "9 degrees are held back";
  snappedMove(370);
  EXPECT_NEAR(Furniture().GetItem(0)->GetAngle() - start, 48, 1e-3) << "18 held back round to one 30-degree step";
  Release(view, {370, 320});
}

// Zoomed in, a furniture drag turns by the pointer's travel over the plan
// (Alt for 30-degree steps) and a lamp group's by its travel on the screen
// (Shift for steps).
TEST_F(DecorationTools_, RotationDragsTurnFurnitureByPlanTravelAndLampGroupsByPixels) {
  tools->ZoomIn();
  ASSERT_FLOAT_EQ(decoration->Model().GetZoom(), 1.5f);
  ASSERT_NO_FATAL_FAILURE(TurnATable());
  const float start = Furniture().GetItem(0)->GetAngle();
  const auto drag = [&](int fromX, int toX, TShiftState modifier) {
    now += 1000;
    Press(view, {fromX, 320}, mbLeft, modifier);
    tools->MouseMove(nullptr, TShiftState(modifier.Bits | ssLeft), view->Left() + toX, view->Top() + 320);
    Release(view, {toX, 320}, mbLeft, modifier);
  };
  drag(350, 365, {});
  EXPECT_NEAR(Furniture().GetItem(0)->GetAngle() - start, 18, 1e-3) << "15 pixels are 10 plan units";
  drag(365, 380, ssShift);
  EXPECT_NEAR(Furniture().GetItem(0)->GetAngle() - start, 36, 1e-3) << "Shift does not snap furniture";

  tools->SetIlluminationMode(true);
  tools->NewLampGroup();
  Tap({650, 320});
  ASSERT_EQ(GetGroupCount(), 1);
  ASSERT_TRUE(GetGroup(0)->IsSelected());
  tools->SetTool(kToolRotate);
  tools->OnToolbarAction();
  drag(400, 410, {});
  EXPECT_NEAR(GetGroup(0)->GetRotation(), 18, 1e-3) << "10 pixels, whatever the zoom";
  drag(410, 420, kSnapRotationKey);
  EXPECT_NEAR(GetGroup(0)->GetRotation(), 36, 1e-3) << "Alt does not snap a lamp group";
  drag(420, 430, kSnapGroupRotationKey);
  EXPECT_NEAR(GetGroup(0)->GetRotation(), 66, 1e-3) << "18 degrees round to one 30-degree step";
}

TEST_F(DecorationTools_, DoorTemplatesPlaceCopiesOnWallsWhereTheyFitUntilARightPress) {
  tools->OnDoorsButton();
  ASSERT_NE(tools->CarriedOpening(), nullptr);
  EXPECT_TRUE(tools->PlacingDoors());
  EXPECT_EQ(decoration->GetSelectionKind(), kSelectDoors);
  uSetObjInWall& openings = decoration->Openings();
  // Away from every wall nothing is placed.
  Tap({350, 320});
  EXPECT_EQ(openings.GetCount(), 0);
  Tap({500, 320});
  ASSERT_EQ(openings.GetCount(), 1);
  EXPECT_EQ(openings.GetItem(0)->GetKind(), kDoorOneWing);
  EXPECT_FLOAT_EQ(openings.GetItem(0)->GetHeight(), 195);
  EXPECT_FALSE(openings.GetItem(0)->IsSelected());
  EXPECT_NE(tools->CarriedOpening(), nullptr) << "the template stays on the pointer";
  // The same place again overlaps the first door: refused, still carried.
  Tap({500, 322});
  EXPECT_EQ(openings.GetCount(), 1);
  EXPECT_NE(tools->CarriedOpening(), nullptr);
  // Too near the wall's end.
  Tap({500, 205});
  EXPECT_EQ(openings.GetCount(), 1);
  Tap({500, 390});
  EXPECT_EQ(openings.GetCount(), 2);
  now += 1000;
  Press(view, {350, 320}, mbRight);
  Release(view, {350, 320}, mbRight);
  EXPECT_EQ(tools->CarriedOpening(), nullptr);
  EXPECT_FALSE(tools->PlacingDoors());
}

TEST_F(DecorationTools_, WindowsBetweenTwoPointsFollowEachOtherWithAGap) {
  tools->OnWindowsButton();
  ASSERT_EQ(decoration->GetSelectionKind(), kSelectTwoPointWindow);
  // Along the top wall of the left room (pixel y 200), left to right.
  auto point = [&](int x) {
    now += 1000;
    Hover(view, {x, 200});
    Tap({x, 200});
  };
  point(240);
  point(300);
  ASSERT_EQ(decoration->Openings().GetCount(), 1);
  EXPECT_NEAR(tools->WindowStart().x, 301.05f, 1e-3);
  point(360);
  ASSERT_EQ(decoration->Openings().GetCount(), 2);
  PlanPoint a1, a2, b1, b2;
  decoration->Openings().GetItem(0)->GetEnds(a1, a2);
  decoration->Openings().GetItem(1)->GetEnds(b1, b2);
  const float firstRight = std::max(a1.x, a2.x), secondLeft = std::min(b1.x, b2.x);
  EXPECT_NEAR(secondLeft - firstRight, kWindowGap, 1e-3);
  EXPECT_EQ(decoration->Openings().GetItem(0)->GetKind(), kWindowOneWing);
  // A right press forgets the start point.
  now += 1000;
  Press(view, {400, 200}, mbRight);
  Release(view, {400, 200}, mbRight);
  EXPECT_EQ(tools->WindowStart().x, -1);
}

TEST_F(DecorationTools_, ALampGroupIsCarriedUntilDroppedInIlluminationMode) {
  tools->SetIlluminationMode(true);
  EXPECT_EQ(decoration->GetSelectionKind(), kSelectLights);
  tools->NewLampGroup();
  ASSERT_NE(tools->CarriedGroup(), nullptr);
  ASSERT_EQ(GetGroupCount(), 1);
  now += 1000;
  Hover(view, {650, 320});
  EXPECT_FLOAT_EQ(GetGroup(0)->GetX(), 650);
  Tap({650, 320});
  EXPECT_EQ(tools->CarriedGroup(), nullptr);
  Key(frmMain->WorkingArea, VK_DELETE);
  EXPECT_EQ(GetGroupCount(), 0) << "the dropped group was still selected";
}

// A bulb selected on its own, its group not, goes with Delete in
// illumination mode; its group keeps the other bulbs where they stand.
TEST_F(DecorationTools_, DeleteInIlluminationModeTakesSelectedBulbsToo) {
  tools->SetIlluminationMode(true);
  tools->NewLampGroup();
  Tap({650, 320});
  ASSERT_EQ(GetGroupCount(), 1);
  UGroupLight2D& group = *GetGroup(0);
  group.SetBulbCount(3);
  const int lamps = GetLightCount();
  const float keptX = group.GetBulb(2)->GetX(), keptY = group.GetBulb(2)->GetY();
  group.SetSelected(false);
  group.GetBulb(1)->SetSelected(true);
  Key(frmMain->WorkingArea, VK_DELETE);
  ASSERT_EQ(GetGroupCount(), 1);
  EXPECT_EQ(group.GetBulbCount(), 2);
  EXPECT_EQ(GetLightCount(), lamps - 1);
  // The two bulbs left stand as a group of two does: either side of the
  // centre at the group's distance.
  const float d = group.GetDistance() * 0.523222978080121f;
  EXPECT_NEAR(group.GetBulb(0)->GetX(), group.GetX() + d, 1e-3);
  EXPECT_NEAR(group.GetBulb(1)->GetX(), group.GetX() - d, 1e-3);
  EXPECT_NEAR(group.GetBulb(1)->GetY(), group.GetY(), 1e-3);
  EXPECT_FALSE(group.GetBulb(1)->GetX() == keptX && group.GetBulb(1)->GetY() == keptY);
  // Deleting every bulb of a group one by one deletes the group.
  group.GetBulb(0)->SetSelected(true);
  group.GetBulb(1)->SetSelected(true);
  Key(frmMain->WorkingArea, VK_DELETE);
  EXPECT_EQ(GetGroupCount(), 0);
  EXPECT_EQ(GetLightCount(), lamps - 3);
  Screenshot(frmMain, "illumination-after-deleting-every-bulb");
}

TEST_F(DecorationTools_, ToolbarStatesAndZoomKeys) {
  ToolbarStates shown{BSSelected, BSSelected, BSSelected};
  tools->OnToolbarStates = [&](const ToolbarStates& s) { shown = s; };
  tools->AddLibraryFurniture(Folder(kTable));
  Tap({350, 320});
  EXPECT_EQ(shown, (ToolbarStates{BSDisabled, BSDisabled, BSDisabled})) << "the dropped new table is unselected";
  Tap({350, 320}, mbLeft, ssShift);
  EXPECT_EQ(shown, (ToolbarStates{BSNormal, BSNormal, BSNormal}));
  char plus = '+';
  tools->KeyPress(nullptr, plus);
  EXPECT_FLOAT_EQ(decoration->Model().GetZoom(), 1.5f);
  for (int i = 0; i < 4; ++i) tools->ZoomIn();
  EXPECT_FLOAT_EQ(decoration->Model().GetZoom(), 3.0f);
  char zero = '0';
  tools->KeyPress(nullptr, zero);
  EXPECT_FLOAT_EQ(decoration->Model().GetZoom(), 1.0f);
}

TEST_F(DecorationTools_, CarryingNearTheViewEdgeScrollsUntilTheSliderEnds) {
  // The ticks come from the test alone, however slow the machine.
  decoration->EdgeScrollTimer->SetEnabled(false);
  tools->AddLibraryFurniture(Folder(kTable));
  frmMain->HorizontalSlider->SetPosition(0.5f);
  const float fraction = decoration->ScrollFractionX();
  Hover(view, {view->Width() - 10, 320});
  tools->EdgeScrollTick();
  EXPECT_FLOAT_EQ(frmMain->HorizontalSlider->GetPosition(), 0.6f);
  EXPECT_FLOAT_EQ(decoration->ScrollFractionX(), fraction) << "only the sliders' own callbacks set the fraction";
  for (int i = 0; i < 10; ++i) tools->EdgeScrollTick();
  EXPECT_FLOAT_EQ(frmMain->HorizontalSlider->GetPosition(), 1.0f);
  tools->ReleaseCarried();
  Hover(view, {10, 320});
  tools->EdgeScrollTick();
  EXPECT_FLOAT_EQ(frmMain->HorizontalSlider->GetPosition(), 1.0f) << "nothing carried, nothing scrolls";
  // Near the edge but over another window: no scrolling either.
  tools->AddLibraryFurniture(Folder(kTable));
  Hover(view, {10, 320});
  Hover(frmMain->ImageButtonTexture);
  tools->EdgeScrollTick();
  EXPECT_FLOAT_EQ(frmMain->HorizontalSlider->GetPosition(), 1.0f);
  Hover(view, {10, 320});
  tools->EdgeScrollTick();
  EXPECT_FLOAT_EQ(frmMain->HorizontalSlider->GetPosition(), 0.9f);
}

// A tool window (the furniture library, while a thumbnail is picked) over
// the plan's edge band holds the pointer: the plan stays where it is.
TEST_F(DecorationTools_, AToolWindowOverTheEdgeBandStopsTheEdgeScrolling) {
  decoration->EdgeScrollTimer->SetEnabled(false);
  tools->AddLibraryFurniture(Folder(kTable));
  frmMain->HorizontalSlider->SetPosition(0.5f);
  const TPoint corner = view->ClientToScreen({view->Width() - 40, 250});
  auto* library = new TForm(Application);
  library->SetBorderStyle(bsNone);
  library->SetFormStyle(fsStayOnTop);
  library->SetBounds(corner.X, corner.Y, 208, 200);
  ASSERT_TRUE(ShowAndWait(library));
  ASSERT_EQ(ToolWindowAt(view, library->ClientToScreen({10, 50})), library);
  Hover(library, {10, 50});
  tools->EdgeScrollTick();
  tools->EdgeScrollTick();
  EXPECT_FLOAT_EQ(frmMain->HorizontalSlider->GetPosition(), 0.5f) << "the pointer is over the library";
  // Back over the plan's own edge band, the plan scrolls again.
  Hover(view, {view->Width() - 10, 100});
  tools->EdgeScrollTick();
  EXPECT_FLOAT_EQ(frmMain->HorizontalSlider->GetPosition(), 0.6f);
  delete library;
}

// The whole way a user goes: two rooms drawn with the sketch tool, then
// decoration with floors, a bed, a table, a door and a lamp on the plan.
TEST_F(Editor, ASketchedPlanIsDecoratedWithFloorsFurnitureADoorAndALamp) {
  ::setenv("ROOMSMITH_PROGRAM_DIR", ROOMSMITH_PROGRAM_DIR, 1);
  MakeWindows(false);
  auto s = std::make_unique<SketchModeController>(frmMain);
  SketchModeController* sketchMode = s.get();
  frmMain->SetSketchController(std::move(s));
  auto d = std::make_unique<DecorationModeController>(frmMain, nullptr);
  DecorationModeController* decoration = d.get();
  frmMain->SetDecorationController(std::move(d));
  ASSERT_TRUE(ShowAndWait(frmMain));
  if (!frmMain->WorkAreaGLContext()) GTEST_SKIP() << "no OpenGL on this display";

  TControl* canvas = sketchMode->Sketch().Canvas().View();
  Click(sketchMode->Toolbar()->BtnToGrid);  // snapping off: the clicks land as placed
  for (TPoint p : {TPoint{200, 150}, {600, 150}, {600, 450}, {200, 450}, {202, 152}}) Click(canvas, p);
  Click(canvas, {400, 152});
  Click(canvas, {400, 448});
  Screenshot(frmMain, "session-sketch");

  Click(frmMain->ImageButtonTexture);
  ASSERT_TRUE(decoration->IsActive());
  uTextureMode& model = decoration->Model();
  ASSERT_EQ(model.GetRooms()->GetCount(), 3);
  DecorationTools& tools = decoration->Tools();
  std::uint32_t now = 100000;
  tools.Clock = [&] { return now; };
  // The taps aim at pixels worked out here: only the test moves the plan.
  decoration->EdgeScrollTimer->OnTimer = nullptr;
  TOpenGLControl* view = frmMain->WorkAreaView;
  auto pixel = [&](PlanPoint p) {
    const PlanPoint q = PlanToPixel(decoration->CurrentView(), p);
    return TPoint{static_cast<int>(std::lround(q.x)), static_cast<int>(std::lround(q.y))};
  };
  auto tap = [&](TPoint at) {
    now += 1000;
    Hover(view, at);
    Press(view, at);
    Release(view, at);
  };
  // Each room's middle from its outline; the shared wall between them.
  std::vector<PlanPoint> middles;
  for (int r = 1; r < 3; ++r) {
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
  const TPoint left = pixel(middles[0]), right = pixel(middles[1]);
  const TPoint wall{(left.X + right.X) / 2, left.Y};

  TBitmap bare;
  ASSERT_TRUE(view->Render());
  view->ReadPixels(&bare);

  // Floors: what the texture library hands over for the selected room.
  const std::string program = decoration->ProgramFolderPath();
  tap(left);
  tools.SetFloorTexturePath(program + "data/Floors/Textures/Carpet/Carpet01.jpg");
  tap(right);
  tools.SetFloorTexturePath(program + "data/Floors/Textures/Marble-Granite/Marble04.jpg");

  tools.AddLibraryFurniture(program + kBed);
  tap({left.X - 40, left.Y});
  tools.AddLibraryFurniture(program + kTable);
  tap(right);
  ASSERT_EQ(model.GetFurniture()->GetCount(), 2);
  tools.OnDoorsButton();
  tap({wall.X, wall.Y + 60});
  ASSERT_EQ(model.GetOpenings()->GetCount(), 1);
  now += 1000;
  Press(view, left, mbRight);
  Release(view, left, mbRight);
  tools.SetIlluminationMode(true);
  tools.NewLampGroup();
  tap({right.X + 60, right.Y - 40});
  ASSERT_EQ(GetGroupCount(), 1);

  ASSERT_TRUE(view->Render());
  TBitmap dressed;
  view->ReadPixels(&dressed);
  Screenshot(frmMain, "session-decorated");
  // Every piece changed the pixels where it stands.
  auto around = [&](TPoint p, int r) { return Changed(bare, dressed, p.X - r, p.Y - r, p.X + r, p.Y + r); };
  EXPECT_GT(around(pixel({model.GetFurniture()->GetItem(0)->GetX(), model.GetFurniture()->GetItem(0)->GetY()}), 8), 100)
      << "bed";
  EXPECT_GT(around(pixel({model.GetFurniture()->GetItem(1)->GetX(), model.GetFurniture()->GetItem(1)->GetY()}), 8), 100)
      << "table";
  EXPECT_GT(around(pixel({model.GetOpenings()->GetItem(0)->GetX(), model.GetOpenings()->GetItem(0)->GetY()}), 12), 20)
      << "door";
  EXPECT_GT(around(pixel({GetGroup(0)->GetX(), GetGroup(0)->GetY()}), 6), 40) << "lamp";
  // Floors away from the furniture: the left room's corner region and the right one's.
  EXPECT_GT(around({left.X + 60, left.Y + 60}, 10), 200) << "left floor";
  EXPECT_GT(around({right.X - 60, right.Y + 60}, 10), 200) << "right floor";
  ClearGroups();
}

TEST_F(DecorationTools_, AStairIsBuiltPointByPointAndEndsWithARightPress) {
  tools->OnStairsButton();
  ASSERT_NE(tools->CarriedStair(), nullptr);
  EXPECT_EQ(tools->CurrentTool(), kToolAddStair);
  Tap({300, 260});
  Tap({300, 400});
  ASSERT_EQ(tools->CarriedStair()->PointCount(), 2);
  EXPECT_EQ(decoration->Stairs().GetCount(), 0) << "not in the set while under construction";
  now += 1000;
  Press(view, {300, 400}, mbRight);
  Release(view, {300, 400}, mbRight);
  EXPECT_EQ(tools->CarriedStair(), nullptr);
  ASSERT_EQ(decoration->Stairs().GetCount(), 1);
  EXPECT_TRUE(decoration->Stairs().GetItem(0)->IsSelected());
  EXPECT_FALSE(decoration->Stairs().GetItem(0)->IsInConstruction());
  EXPECT_EQ(tools->CurrentTool(), kToolSelect);
  // A stair of one point is dropped when the construction ends.
  tools->OnStairsButton();
  Tap({650, 260});
  now += 1000;
  Press(view, {650, 260}, mbRight);
  Release(view, {650, 260}, mbRight);
  EXPECT_EQ(decoration->Stairs().GetCount(), 1);
  Screenshot(frmMain, "decoration-stair-built");
}

// A press where the next point is refused (too near the last one) adds the
// last point the preview showed as possible instead.
TEST_F(DecorationTools_, APressWhereTheStairCannotGoTakesThePreviewsLastPlace) {
  tools->OnStairsButton();
  Tap({300, 260});
  ASSERT_EQ(tools->CarriedStair()->PointCount(), 1);
  Hover(view, {300, 400});
  Hover(view, {300, 280});
  Tap({300, 280});
  ASSERT_EQ(tools->CarriedStair()->PointCount(), 2);
  EXPECT_FLOAT_EQ(tools->CarriedStair()->GetPoint(1).x, Plan({300, 400}).x);
  EXPECT_FLOAT_EQ(tools->CarriedStair()->GetPoint(1).y, Plan({300, 400}).y);
  // Right after a point, nothing the preview accepted lies beyond it.
  Tap({300, 420});
  EXPECT_EQ(tools->CarriedStair()->PointCount(), 2);
}

// The stair panel edits a stair of the plan; whichever way that stair goes,
// typing in the panel, its radios and a unit change leave it be.
TEST_F(DecorationTools_, TheStairPanelLetsGoOfAStairThatWent) {
  auto* bar = new TfrmToolbarTexture(frmMain);
  tools->ConnectToolbar(*bar);
  bar->Show();
  TfrmPropertiesStair* panel = decoration->StairPanel();
  const auto placeStair = [&] {
    Click(bar->BtnStairs);
    Tap({300, 260});
    Tap({300, 400});
    now += 1000;
    Press(view, {300, 400}, mbRight);
    Release(view, {300, 400}, mbRight);
  };
  enum class Gone { DeletedByTheToolbar, ThrownAwayWhileBuilt, ThrownAwayWhileCarried };
  struct Case {
    const char* name;
    Gone how;
  };
  for (const Case c : {Case{"toolbar delete", Gone::DeletedByTheToolbar},
                       Case{"another tool while built", Gone::ThrownAwayWhileBuilt},
                       Case{"mode left while carried", Gone::ThrownAwayWhileCarried}}) {
    SCOPED_TRACE(c.name);
    if (frmMain->GetMode() != emDecoration) Click(frmMain->ImageButtonTexture);
    const int before = decoration->Stairs().GetCount();
    switch (c.how) {
      case Gone::DeletedByTheToolbar:
        placeStair();
        ASSERT_EQ(decoration->Stairs().GetCount(), before + 1);
        Tap({300, 330});  // selected by a click on it
        ASSERT_NE(panel->EditedStair(), nullptr);
        ASSERT_EQ(bar->BtnDelete->GetState(), BSNormal);
        Click(bar->BtnDelete);
        EXPECT_EQ(decoration->Stairs().GetCount(), before);
        break;
      case Gone::ThrownAwayWhileBuilt:
        Click(bar->BtnStairs);
        Tap({650, 260});
        MoveTo(view, {650, 400});  // the panel follows the stair being built
        ASSERT_NE(panel->EditedStair(), nullptr);
        Click(bar->BtnSelect);
        EXPECT_EQ(tools->CarriedStair(), nullptr);
        break;
      case Gone::ThrownAwayWhileCarried:
        placeStair();
        ASSERT_EQ(decoration->Stairs().GetCount(), before + 1);
        now += 1000;
        Press(view, {300, 330});  // on the stair: it comes on the pointer
        ASSERT_NE(tools->CarriedStair(), nullptr);
        ASSERT_EQ(panel->EditedStair(), tools->CarriedStair());
        frmMain->ImageButtonSketchClick(frmMain);  // a command while the button is held
        Release(view, {300, 330});
        EXPECT_EQ(decoration->Stairs().GetCount(), before);
        break;
    }
    // Back in the mode with the panel in view (its unhide button shows it).
    if (frmMain->GetMode() != emDecoration) Click(frmMain->ImageButtonTexture);
    if (!panel->Visible()) panel->Show();
    EXPECT_EQ(panel->EditedStair(), nullptr);
    // The panel is used as a user would: typing, both radio pairs, a unit change.
    panel->EditWidth->SetText("150");
    WORD key = VK_RETURN;
    panel->EditWidth->OnKeyDown(panel->EditWidth, key, {});
    Click(panel->RadioDownwards);
    Click(panel->RadioEndBegin);
    prefs->UnitIndex = 3;
    prefs->UnitFactor = 0.01;
    decoration->PreferencesChanged();
    prefs->UnitIndex = 1;
    prefs->UnitFactor = 1.0;
    decoration->PreferencesChanged();
    for (int i = 0; i < decoration->Stairs().GetCount(); ++i)
      EXPECT_NEAR(decoration->Stairs().GetItem(i)->GetWidthCm(), 120, 0.01) << "no other stair took the edit";
  }
  Screenshot(frmMain, "decoration-stair-panel-after-stair-went");
}

TEST_F(DecorationTools_, ARightDragPansTheSlidersButNotTheStoredFractions) {
  frmMain->HorizontalSlider->SetPosition(0.5f);
  frmMain->VerticalSlider->SetPosition(0.5f);
  tools->ZoomIn();  // a plan larger than the view can pan
  const float fx = decoration->ScrollFractionX(), fy = decoration->ScrollFractionY();
  const float ox = decoration->OffsetX();
  Press(view, {400, 300}, mbRight);
  MoveTo(view, {300, 300});
  Release(view, {300, 300}, mbRight);
  EXPECT_LT(decoration->OffsetX(), ox) << "dragging left shows more of the right";
  EXPECT_GT(frmMain->HorizontalSlider->GetPosition(), 0.5f);
  EXPECT_FLOAT_EQ(decoration->ScrollFractionX(), fx);
  EXPECT_FLOAT_EQ(decoration->ScrollFractionY(), fy);
  // The offset follows the slider's fraction.
  EXPECT_NEAR(decoration->OffsetX(),
              PlanScrollOffsetX(decoration->PlanCanvasWidth(), static_cast<float>(view->Width()), 1.5f,
                                frmMain->HorizontalSlider->GetPosition()),
              1e-3);
}

TEST_F(DecorationTools_, TheToolbarDrivesTheToolsAndShowsWhatTheSelectionAllows) {
  auto* bar = new TfrmToolbarTexture(frmMain);
  tools->ConnectToolbar(*bar);
  bar->Show();
  tools->AddLibraryFurniture(Folder(kTable));
  Tap({350, 320});
  Tap({350, 320}, mbLeft, ssShift);
  ASSERT_TRUE(Furniture().AnySelected());
  EXPECT_EQ(bar->BtnDelete->GetState(), BSNormal);
  EXPECT_EQ(bar->BtnFlipV->GetState(), BSNormal);
  Click(bar->BtnFlipH);
  EXPECT_TRUE(Furniture().GetItem(0)->IsMirroredX());
  Click(bar->BtnDelete);
  EXPECT_EQ(Furniture().GetCount(), 0);
  EXPECT_EQ(bar->BtnDelete->GetState(), BSDisabled) << "nothing left to delete";
  Screenshot(bar, "decoration-toolbar-after-delete");

  // The doors button puts a door template on the pointer; choosing another
  // tool drops it.
  Click(bar->BtnDoors);
  EXPECT_NE(tools->CarriedOpening(), nullptr);
  Click(bar->BtnSelect);
  EXPECT_EQ(tools->CarriedOpening(), nullptr);
  Click(bar->BtnZoomPlus);
  EXPECT_FLOAT_EQ(decoration->Model().GetZoom(), 1.5f);
}

// A door carried where no wall takes it turns 3 degrees every 100 ms, so
// the user sees it has no wall yet; over a wall it lies along the wall and
// stops turning.
TEST_F(DecorationTools_, AnOpeningOffTheWallsTurnsUntilAWallTakesIt) {
  tools->OnDoorsButton();
  ASSERT_NE(tools->CarriedOpening(), nullptr);
  const auto angle = [&] { return tools->CarriedOpening()->GetAngle(); };
  Hover(view, {350, 320});
  ASSERT_TRUE(WaitUntil([&] { return decoration->SpinTimer->Enabled(); }, 2000)) << "the drawing starts the spin";
  const float before = angle();
  ASSERT_TRUE(WaitUntil([&] { return angle() != before; }, 2000)) << "a tick turns the drawn door";
  const float turned = std::fmod(angle() - before + 360.0f, 360.0f);
  EXPECT_NEAR(std::fmod(turned, 3.0f), 0.0f, 1e-3) << turned;
  EXPECT_GE(angle(), 0.0f);
  EXPECT_LE(angle(), 360.0f);

  Hover(view, {500, 320});  // the shared wall, upright on the plan
  ASSERT_TRUE(WaitUntil([&] { return !decoration->SpinTimer->Enabled(); }, 2000));
  EXPECT_NEAR(std::fmod(angle(), 180.0f), 90.0f, 1e-3) << "along the wall: " << angle();
  const float onWall = angle();
  Pump(350);
  EXPECT_EQ(angle(), onWall) << "no turning on a wall";

  now += 1000;
  Press(view, {350, 320}, mbRight);
  Release(view, {350, 320}, mbRight);
  EXPECT_EQ(tools->CarriedOpening(), nullptr);
  EXPECT_TRUE(WaitUntil([&] { return !decoration->SpinTimer->Enabled(); }, 2000));
}

// "Add window" shows while windows go between two points and "Select"
// whenever anything else is worked on; illumination mode keeps the adding
// buttons unusable.
TEST_F(DecorationTools_, TheToolbarShowsWhetherWindowsGoBetweenTwoPoints) {
  auto* bar = new TfrmToolbarTexture(frmMain);
  tools->ConnectToolbar(*bar);
  bar->Show();
  // As numbers, so that a failure reads.
  const auto states = [&] {
    return std::pair{static_cast<int>(bar->BtnWindows->GetState()), static_cast<int>(bar->BtnSelect->GetState())};
  };
  const auto pair = [](TButtonStateRyn windows, TButtonStateRyn select) {
    return std::pair{static_cast<int>(windows), static_cast<int>(select)};
  };
  decoration->SetSelectionKind(kSelectFurniture);
  EXPECT_EQ(states(), pair(BSNormal, BSSelected));
  Click(bar->BtnWindows);
  EXPECT_EQ(decoration->GetSelectionKind(), kSelectTwoPointWindow);
  EXPECT_EQ(states(), pair(BSSelected, BSNormal));
  Screenshot(bar, "decoration-toolbar-add-window");
  decoration->SetSelectionKind(kSelectStairs);
  EXPECT_EQ(states(), pair(BSNormal, BSSelected));
  Click(bar->BtnEditLightMode);
  EXPECT_EQ(decoration->GetSelectionKind(), kSelectLights);
  EXPECT_EQ(states(), pair(BSDisabled, BSSelected));
  Click(bar->BtnEditLightMode);
  EXPECT_EQ(states(), pair(BSNormal, BSSelected));
}

// + and - during a furniture rotation drag zoom the plan under a pointer
// that stays put: nothing turns until the pointer moves, and then by its
// travel over the plan at the new zoom.
TEST_F(DecorationTools_, ZoomKeysDuringARotationDragTurnNothing) {
  ASSERT_NO_FATAL_FAILURE(TurnATable());
  const float start = Furniture().GetItem(0)->GetAngle();
  now += 1000;
  Press(view, {350, 320});
  MoveTo(view, {360, 320});
  ASSERT_NEAR(Furniture().GetItem(0)->GetAngle() - start, 18, 1e-3);
  float turned = 18;
  for (const char zoomKey : {'+', '+', '-', '0'}) {
    SCOPED_TRACE(zoomKey);
    char key = zoomKey;
    tools->KeyPress(nullptr, key);
    MoveTo(view, {360, 320});
    EXPECT_NEAR(Furniture().GetItem(0)->GetAngle() - start, turned, 1e-3) << "a zoom is no pointer travel";
  }
  char plus = '+';
  tools->KeyPress(nullptr, plus);
  ASSERT_FLOAT_EQ(decoration->Model().GetZoom(), 1.5f);
  MoveTo(view, {375, 320});
  turned += 15 / 1.5f * 1.8f;
  EXPECT_NEAR(Furniture().GetItem(0)->GetAngle() - start, turned, 1e-3) << "15 pixels are 10 plan units";
  Release(view, {375, 320});
  Screenshot(frmMain, "table-turned-while-zooming");
}
