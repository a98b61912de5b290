// The door and window panel and the stair panel of decoration mode, shown
// by the mode on what the user works on, editing the plan's openings and
// stairs through their controls.
#include <cmath>
#include <functional>

#include "DecorationFixture.h"
#include "forms/frmPropertiesStair.h"
#include "forms/frmPropertiesWinDoor.h"

using namespace vcltest;
using namespace rtest;
using namespace ryn::roomsmith;

namespace {

// Puts the text in the edit, then sends a Return key through the edit's key handler. The tests
// rely on this being what makes the panel apply the edit's text, as if the user had pressed Enter.
void Enter(TEdit* edit, const String& text) {
  edit->SetText(text);
  WORD key = VK_RETURN;
  edit->OnKeyDown(edit, key, {});
}

}  // namespace

// The fixture enters decoration mode with a single room and caches the mode's walls and its two
// panels. Every test starts with the rooms tool, no openings and no stairs.
class DecorationPanels : public DecorationEditor {
 protected:
  void SetUp() override {
    DecorationEditor::SetUp();
    // The built program folder: the previews show the styles' pictures.
    MakeDecorationWindows(ROOMSMITH_PROGRAM_DIR);
    // The panels are placed over the main window, so it is shown before the mode is entered.
    ShowMain();
    // One room of 300 x 200 canvas units at scale 2: walls of 600 and 400
    // plan units, 220 cm high.
    sketch->model.AddSegment(100, 100, 400, 100);
    sketch->model.AddSegment(400, 100, 400, 300);
    sketch->model.AddSegment(400, 300, 100, 300);
    sketch->model.AddSegment(100, 300, 100, 100);
    // The unit is set before entering the mode. The tests then expect "cm." labels and plain
    // centimetre numbers such as "65.00". PanelsShowTheCurrentUnit changes these prefs later and
    // still sees metres, so the panels read the prefs each time they show a value.
    prefs->UnitIndex = 1;  // cm.
    prefs->UnitFactor = 1.0;
    // The texture button builds the plan from the sketch. The walls exist only after this click.
    Click(frmMain->ImageButtonTexture);
    ASSERT_TRUE(decoration->IsActive());
    walls = decoration->Model().GetWalls();
    // One closed loop of four segments gives exactly one wall per segment.
    ASSERT_EQ(walls->GetWallCount(), 4);
    panel = decoration->WinDoorPanel();
    stairs = decoration->StairPanel();
  }

  // An opening centred on a wall, selected.
  uObjInWall& AddOpening(int wallIndex, std::int32_t kind) {
    // The wall is read before binding, because BindNew takes both its index and the wall itself.
    const uWall2D& w = walls->GetWall(wallIndex);
    auto o = std::make_unique<uObjInWall>();
    o->SetKind(kind);
    // Windows and doors get different style files under the program folder. The style previews
    // therefore show real pictures.
    o->SetStylePath(decoration->ProgramFolderPath() + (IsWindowKind(kind) ? kNewWindowTexture : kNewDoorTexture));
    // Doors are set on the floor. Windows keep their own raising, which the panel shows as 100 cm.
    if (!IsWindowKind(kind)) o->SetRaising(0);
    // The opening is centred on the wall: its midpoint, with 0.5 passed as the fraction.
    uObjInWall& placed = decoration->Openings().BindNew(std::move(o), (w.x1 + w.x2) / 2, (w.y1 + w.y2) / 2, 0.5f,
                                                         wallIndex, w);
    // Selected so that the panel's ShowSelection includes it. Several added openings stay selected
    // together.
    placed.SetSelected(true);
    return placed;
  }

  // The stair runs 300 plan units from left to right at y 400. Its step lines are built before it
  // is added, because tests read them straight away.
  uStair2D& AddStair() {
    auto s = std::make_unique<uStair2D>();
    s->SetTexturePath(decoration->ProgramFolderPath() + kNewStairTexture);
    s->AddPoint(300, 400);
    s->AddPoint(600, 400);
    s->BuildStepLines();
    s->SetSelected(true);
    // The pointer is kept before the move, since s is empty afterwards. The stair's set now owns
    // the stair, and the returned reference lives only as long as that set keeps it.
    uStair2D* raw = s.get();
    decoration->Stairs().Add(std::move(s));
    return *raw;
  }

  const uSetWall2D* walls = nullptr;
  TfrmPropertiesWinDoor* panel = nullptr;
  TfrmPropertiesStair* stairs = nullptr;
};

// Switching the tool carries the current panel's place and collapsed state over to the next panel.
// Hiding lasts until the unhide button is clicked or the tool changes.
TEST_F(DecorationPanels, WorkingOnOpeningsShowsTheirPanelWhereTheLastPanelStood) {
  EXPECT_EQ(decoration->GetSelectionKind(), kSelectRooms);
  EXPECT_EQ(decoration->CurrentPanel(), nullptr) << "the rooms' panel is a window of its own";
  AddOpening(0, kWindowOneWing);
  decoration->SetSelectionKind(kSelectWindows);
  EXPECT_EQ(decoration->CurrentPanel(), panel);
  EXPECT_TRUE(panel->Visible());
  // The opening added above was selected, but switching to windows clears the selection.
  EXPECT_FALSE(decoration->Openings().AnySelected()) << "a new kind starts with nothing selected";
  // The unhide button is disabled whenever a panel is visible, and selected only while the panels
  // are hidden.
  EXPECT_EQ(frmMain->ImageButtonPropertiesUnhide->GetState(), BSDisabled);

  // Collapsed and moved, the panel hands both on to the stair panel.
  panel->SetBounds(120, 200, panel->Width(), panel->Height());
  Click(panel->ImageButtonCollapse);
  EXPECT_EQ(panel->Height(), TDecorationPanel::kCollapsedHeight);
  decoration->SetSelectionKind(kSelectStairs);
  EXPECT_FALSE(panel->Visible());
  EXPECT_TRUE(stairs->Visible());
  EXPECT_TRUE(stairs->IsCollapsed());
  // The stair panel appears where the opening panel was moved to, at 120, 200.
  EXPECT_EQ(stairs->Left(), 120);
  EXPECT_EQ(stairs->Top(), 200);
  Click(stairs->ImageButtonUncollapse);
  EXPECT_EQ(stairs->Height(), stairs->ExpandedHeight());

  // Its hide button hides the panels until the main window's button brings
  // them back, or the user chooses something else to work on.
  Click(stairs->ImageButtonHide);
  EXPECT_FALSE(stairs->Visible());
  EXPECT_EQ(frmMain->ImageButtonPropertiesUnhide->GetState(), BSSelected);
  Click(frmMain->ImageButtonPropertiesUnhide);
  EXPECT_TRUE(stairs->Visible());
  EXPECT_EQ(frmMain->ImageButtonPropertiesUnhide->GetState(), BSDisabled);
  Click(stairs->ImageButtonHide);
  // Changing the tool clears the hidden state: the door panel shows and the unhide button is
  // disabled again.
  decoration->SetSelectionKind(kSelectDoors);
  EXPECT_TRUE(panel->Visible());
  EXPECT_FALSE(stairs->Visible());
  EXPECT_EQ(frmMain->ImageButtonPropertiesUnhide->GetState(), BSDisabled);

  // Leaving the mode takes the panels away.
  Click(frmMain->ImageButtonSketch);
  EXPECT_FALSE(panel->Visible());
  EXPECT_FALSE(stairs->Visible());
}

// Two windows on opposite walls, both flipped right, show the values they share. These are a new
// window's defaults: 65 wide, 90 high, raised 100.
TEST_F(DecorationPanels, OpeningPanelShowsWhatTheSelectedOpeningsShare) {
  decoration->SetSelectionKind(kSelectWindows);
  uObjInWall& first = AddOpening(0, kWindowOneWing);
  uObjInWall& second = AddOpening(2, kWindowOneWing);
  first.SetFlipRight(true);
  second.SetFlipRight(true);
  panel->ShowSelection();
  EXPECT_EQ(panel->HeaderCaption(), "Window properties");
  EXPECT_EQ(panel->Width(), 545);
  EXPECT_EQ(panel->LabelKind->Caption(), "Window");
  EXPECT_EQ(panel->EditWidth->Text(), "65.00");
  EXPECT_EQ(panel->EditHeight->Text(), "90.00");
  EXPECT_EQ(panel->EditRaising->Text(), "100.00");
  EXPECT_EQ(panel->LabelUnitWidth->Caption(), "cm.");
  EXPECT_EQ(panel->RadioOneWing->GetState(), BSSelected);
  EXPECT_EQ(panel->RadioTwoWings->GetState(), BSNormal);
  EXPECT_EQ(panel->RadioFlipRight->GetState(), BSSelected);
  EXPECT_EQ(panel->RadioFlipUp->GetState(), BSNormal);
  // Flip-down shows as selected because neither window was flipped up.
  EXPECT_EQ(panel->RadioFlipDown->GetState(), BSSelected);
  EXPECT_TRUE(panel->EditRaising->Visible());
  Screenshot(panel, "window-panel");

  // Where they differ, nothing is shown.
  second.SetKind(kWindowTwoWings);
  // The windows now differ in kind, height and flip. Every radio of those pairs goes blank and the
  // height edit empties, while the shared width stays.
  second.SetHeight(120);
  second.SetFlipRight(false);
  panel->ShowSelection();
  EXPECT_EQ(panel->EditHeight->Text(), "");
  EXPECT_EQ(panel->EditWidth->Text(), "65.00");
  EXPECT_EQ(panel->RadioOneWing->GetState(), BSNormal);
  EXPECT_EQ(panel->RadioTwoWings->GetState(), BSNormal);
  EXPECT_EQ(panel->RadioFlipRight->GetState(), BSNormal);
  EXPECT_EQ(panel->RadioFlipLeft->GetState(), BSNormal);

  // A door last selected turns the panel into the door panel; the wing
  // radios give every selected opening a door kind.
  uObjInWall& door = AddOpening(1, kDoorOneWing);
  panel->ShowSelection();
  EXPECT_EQ(panel->HeaderCaption(), "Door properties");
  EXPECT_EQ(panel->Width(), 465);
  EXPECT_EQ(panel->LabelKind->Caption(), "Door");
  EXPECT_FALSE(panel->EditRaising->Visible());
  EXPECT_FALSE(panel->LabelUnitRaising->Visible());
  Screenshot(panel, "door-panel");
  ASSERT_TRUE(panel->Visible() && panel->RadioTwoWings->Visible()) << panel->Visible();
  // The wing radio applies to the whole selection, so the two windows also become two-wing doors.
  Click(panel->RadioTwoWings);
  for (const uObjInWall* o : {&first, &second, &door}) EXPECT_EQ(o->GetKind(), kDoorTwoWings);
  Click(panel->RadioFlipUp);
  for (const uObjInWall* o : {&first, &second, &door}) EXPECT_TRUE(o->GetFlipUp());
}

// With an empty selection, the header comes from the tool alone and the edits stay empty.
TEST_F(DecorationPanels, WithNothingSelectedTheOpeningPanelFollowsTheTool) {
  decoration->SetSelectionKind(kSelectDoors);
  panel->ShowSelection();
  EXPECT_EQ(panel->HeaderCaption(), "Door properties");
  EXPECT_EQ(panel->EditWidth->Text(), "");
  decoration->SetSelectionKind(kSelectWindows);
  panel->ShowSelection();
  EXPECT_EQ(panel->HeaderCaption(), "Window properties");
}

// Each case starts from a fresh default window of 65 × 90 raised 100 on a 220 cm wall. Worked
// limits: a height of 150 is cut to 220 − 100 − 10 = 110. A raising of 150 lowers the height to
// 220 − 150 − 10 = 60. Rejected text keeps the old value, except non-numbers, which stay in the
// edit as typed.
TEST_F(DecorationPanels, OpeningEditsApplyOnlyAcceptableNumbers) {
  decoration->SetSelectionKind(kSelectWindows);
  struct Case {
    const char* what;
    // A member pointer to the edit lets one table drive the width, height and raising edits alike.
    TEdit* TfrmPropertiesWinDoor::*edit;
    const char* text;
    float width, height, raising;  // cm afterwards
    const char* shown;              // the edit afterwards
  };
  const Case cases[] = {
      {"a width", &TfrmPropertiesWinDoor::EditWidth, "80", 80, 90, 100, "80.00"},
      {"a width of 27 cm or less", &TfrmPropertiesWinDoor::EditWidth, "27", 65, 90, 100, "65.00"},
      {"no number", &TfrmPropertiesWinDoor::EditWidth, "wide", 65, 90, 100, "wide"},
      {"a number in the locale's writing", &TfrmPropertiesWinDoor::EditWidth, "70,5", 70.5f, 90, 100, "70.50"},
      {"a height under the wall", &TfrmPropertiesWinDoor::EditHeight, "100", 65, 100, 100, "100.00"},
      {"a height above the wall less 10 cm", &TfrmPropertiesWinDoor::EditHeight, "150", 65, 110, 100, "110.00"},
      {"a window's raising below 10 cm", &TfrmPropertiesWinDoor::EditRaising, "5", 65, 90, 10, "10.00"},
      {"a raising that lowers the height", &TfrmPropertiesWinDoor::EditRaising, "150", 65, 60, 150, "150.00"},
      {"a negative raising", &TfrmPropertiesWinDoor::EditRaising, "-3", 65, 90, 100, "100.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The openings are deselected and emptied first, so the only window in each case is the new
    // one.
    decoration->Openings().DeselectAll();
    while (decoration->Openings().GetCount() > 0) decoration->Openings().Take(0);
    const uObjInWall& o = AddOpening(0, kWindowOneWing);
    panel->ShowSelection();
    Enter(panel->*c.edit, c.text);
    // The model stores a half width, and the constant converts it to centimetres for comparison.
    EXPECT_NEAR(o.GetHalfWidth() * kCmPerHalfWidth, c.width, 0.01);
    EXPECT_FLOAT_EQ(o.GetHeight(), c.height);
    EXPECT_FLOAT_EQ(o.GetRaising(), c.raising);
    EXPECT_EQ((panel->*c.edit)->Text(), c.shown);
  }
}

// With a raising of 190, the height can be at most 220 − 190 − 10 = 20 cm. That is under the 25 cm
// minimum, so the panel removes the opening and clears its height edit.
TEST_F(DecorationPanels, AHeightThatCannotStay25CmRemovesTheOpening) {
  decoration->SetSelectionKind(kSelectWindows);
  AddOpening(0, kWindowOneWing).SetRaising(190);
  panel->ShowSelection();
  Enter(panel->EditHeight, "40");  // 220 - 190 - 10 leaves 20 cm
  EXPECT_EQ(decoration->Openings().GetCount(), 0);
  EXPECT_EQ(panel->EditHeight->Text(), "");
}

TEST_F(DecorationPanels, StairPanelEditsTheStair) {
  decoration->SetSelectionKind(kSelectStairs);
  uStair2D& stair = AddStair();
  decoration->ShowStairSelection(&stair);
  EXPECT_EQ(stairs->EditedStair(), &stair);
  // A new stair shows 120 wide, 35 deep steps and 250 high, running upwards from its first point
  // to its last.
  EXPECT_EQ(stairs->EditWidth->Text(), "120.00");
  EXPECT_EQ(stairs->EditDepth->Text(), "35.00");
  EXPECT_EQ(stairs->EditHeight->Text(), "250.00");
  EXPECT_EQ(stairs->LabelStepsValue->Caption(), std::to_string(stair.GetSteps()));
  EXPECT_EQ(stairs->LabelStepHeightValue->Caption(), PanelNumber(stair.GetStepHeightCm(), 1.0));
  EXPECT_EQ(stairs->RadioUpwards->GetState(), BSSelected);
  EXPECT_EQ(stairs->RadioBeginEnd->GetState(), BSSelected);
  EXPECT_EQ(stairs->LabelUnitWidth->Caption(), "cm.");
  Screenshot(stairs, "stair-panel");

  const int steps = stair.GetSteps();
  // Step depth sets the number of steps: 70 cm steps give fewer steps than 35 cm ones, and the
  // steps label follows.
  Enter(stairs->EditDepth, "70");
  EXPECT_NEAR(stair.GetStepDepthCm(), 70, 0.01);
  EXPECT_LT(stair.GetSteps(), steps) << "deeper steps, fewer of them";
  EXPECT_EQ(stairs->LabelStepsValue->Caption(), std::to_string(stair.GetSteps()));
  // A width of zero is rejected, and the edit shows the kept 120 again.
  Enter(stairs->EditWidth, "0");
  EXPECT_NEAR(stair.GetWidthCm(), 120, 0.01) << "a stair has a width";
  EXPECT_EQ(stairs->EditWidth->Text(), "120.00");
  Enter(stairs->EditHeight, "tall");
  EXPECT_NEAR(stair.GetHeightCm(), 250, 0.01);
  Enter(stairs->EditHeight, "300");
  EXPECT_NEAR(stair.GetHeightCm(), 300, 0.01);

  // The first step line's height is recorded so the reversal below can be seen in the step lines,
  // not just in the flag.
  const float firstZ = stair.GetStepLines().front().z;
  Click(stairs->RadioEndBegin);
  EXPECT_FALSE(stair.IsBeginToEnd());
  EXPECT_EQ(stairs->RadioBeginEnd->GetState(), BSNormal);
  EXPECT_NE(stair.GetStepLines().front().z, firstZ) << "the heights run the other way";
  Click(stairs->RadioDownwards);
  EXPECT_FALSE(stair.IsUpwards());
  EXPECT_EQ(stairs->RadioUpwards->GetState(), BSNormal);
  Screenshot(stairs, "stair-panel-reversed");
}

TEST_F(DecorationPanels, PanelsShowTheCurrentUnit) {
  // Metres are centimetres times 0.01, so a width of 120 cm shows as "1.20".
  prefs->UnitIndex = 3;  // m.
  prefs->UnitFactor = 0.01;
  decoration->SetSelectionKind(kSelectStairs);
  uStair2D& stair = AddStair();
  decoration->ShowStairSelection(&stair);
  EXPECT_EQ(stairs->EditWidth->Text(), "1.20");
  EXPECT_EQ(stairs->LabelUnitDepth->Caption(), "m.");
  Enter(stairs->EditWidth, "1.5");
  EXPECT_NEAR(stair.GetWidthCm(), 150, 0.01);
  // Entered values are rounded to the two decimals shown: 1.504 m gives 150 cm, not 150.4.
  Enter(stairs->EditWidth, "1.504");
  EXPECT_NEAR(stair.GetWidthCm(), 150, 0.01) << "the same as shown at 0.01";
}

// A new document frees the stairs. The panel must drop its edited stair, and a later edit then
// changes nothing.
TEST_F(DecorationPanels, AStairThatIsGoneIsNotEdited) {
  decoration->SetSelectionKind(kSelectStairs);
  uStair2D& stair = AddStair();
  decoration->ShowStairSelection(&stair);
  frmMain->NewDocument();
  EXPECT_EQ(stairs->EditedStair(), nullptr);
  Enter(stairs->EditWidth, "150");  // must not reach the freed stair
  EXPECT_EQ(decoration->Stairs().GetCount(), 0);
}

TEST_F(DecorationPanels, ACanvasChangeMovesTheStairsWithTheSketch) {
  uStair2D& stair = AddStair();
  const int lines = static_cast<int>(stair.GetStepLines().size());
  // Canvas units right and down are plan units times the scale, y up.
  decoration->OffsetContent(10, 20, 2.0f, 700, 900);
  EXPECT_FLOAT_EQ(stair.GetPoint(0).x, 320);
  EXPECT_FLOAT_EQ(stair.GetPoint(0).y, 400 + 2 * 200 - 40);
  // The step lines are moved with the points rather than rebuilt: their count stays, and the first
  // line starts at the moved first point.
  EXPECT_EQ(static_cast<int>(stair.GetStepLines().size()), lines);
  EXPECT_FLOAT_EQ(stair.GetStepLines().front().x1, stair.GetPoint(0).x);
}

TEST_F(DecorationPanels, ThePreviewsOpenTheLibraryInThePanelsPlace) {
  decoration->SetSelectionKind(kSelectStairs);
  uStair2D& stair = AddStair();
  decoration->ShowStairSelection(&stair);
  String folder;
  // The library callback is replaced to record which thumbnail folder the preview asks for. Stairs
  // use the floors' folder.
  stairs->OpenTextureLibrary = [&](const String& f, int, int) { folder = f; };
  Click(stairs->ImageTexture);
  EXPECT_EQ(folder, decoration->ProgramFolderPath() + "data/Floors/thumbs");
  // The panel hides while the library stands in its place.
  EXPECT_FALSE(stairs->Visible());
  const std::string granite = decoration->ProgramFolderPath() + "data/Floors/Textures/Marble-Granite/Granite01.jpg";
  decoration->SetStairTexturePath(granite);
  EXPECT_EQ(stair.GetTexturePath(), granite);

  decoration->SetSelectionKind(kSelectDoors);
  AddOpening(0, kDoorOneWing);
  panel->ShowSelection();
  panel->OpenStyleLibrary = [&](const String& f, int, int) { folder = f; };
  Click(panel->ImageStyle);
  EXPECT_EQ(folder, decoration->ProgramFolderPath() + "data/Doors/thumbs");
  EXPECT_FALSE(panel->Visible());
  const std::string style = decoration->ProgramFolderPath() + "data/Doors/Textures/Inner/Inner02A.jpg";
  // A picked style goes to the selected opening and also reloads the panel's preview picture.
  panel->StylePicked(style);
  EXPECT_EQ(decoration->Openings().GetItem(0)->GetStylePath(), style);
  EXPECT_GT(panel->ImageStyle->Picture()->Bitmap()->Width(), 0) << "the preview shows the picked style";
}

// The word beside each radio picks that radio, and does what the radio does.
TEST_F(DecorationPanels, TheWordsBesideTheRadiosPickThem) {
  decoration->SetSelectionKind(kSelectWindows);
  uObjInWall& window = AddOpening(0, kWindowOneWing);
  panel->ShowSelection();
  ASSERT_TRUE(panel->Visible());
  // Each case pairs a label's name with the radio it should select and a check on the model.
  // Opposite labels follow each other, so most clicks change the opening.
  const struct {
    const char* label;
    TImageButtonRyn* TfrmPropertiesWinDoor::*radio;
    std::function<bool()> applied;
  } openingCases[] = {
      {"LabelLeft", &TfrmPropertiesWinDoor::RadioFlipLeft, [&] { return !window.GetFlipRight(); }},
      {"LabelRight", &TfrmPropertiesWinDoor::RadioFlipRight, [&] { return window.GetFlipRight(); }},
      {"LabelUp", &TfrmPropertiesWinDoor::RadioFlipUp, [&] { return window.GetFlipUp(); }},
      {"LabelDown", &TfrmPropertiesWinDoor::RadioFlipDown, [&] { return !window.GetFlipUp(); }},
      {"LabelTwo", &TfrmPropertiesWinDoor::RadioTwoWings, [&] { return window.GetKind() == kWindowTwoWings; }},
      {"LabelOne", &TfrmPropertiesWinDoor::RadioOneWing, [&] { return window.GetKind() == kWindowOneWing; }},
  };
  for (const auto& c : openingCases) {
    SCOPED_TRACE(c.label);
    // Labels are found by name, because the panel exposes them only as child controls.
    Click(Find<TControl>(panel, c.label));
    EXPECT_EQ((panel->*c.radio)->GetState(), BSSelected);
    EXPECT_TRUE(c.applied());
  }

  decoration->SetSelectionKind(kSelectStairs);
  uStair2D& stair = AddStair();
  decoration->ShowStairSelection(&stair);
  ASSERT_TRUE(stairs->Visible());
  const struct {
    const char* label;
    TImageButtonRyn* TfrmPropertiesStair::*radio;
    std::function<bool()> applied;
  } stairCases[] = {
      {"LabelReversed", &TfrmPropertiesStair::RadioEndBegin, [&] { return !stair.IsBeginToEnd(); }},
      {"LabelNormal", &TfrmPropertiesStair::RadioBeginEnd, [&] { return stair.IsBeginToEnd(); }},
      {"LabelDownwards", &TfrmPropertiesStair::RadioDownwards, [&] { return !stair.IsUpwards(); }},
      {"LabelUpwards", &TfrmPropertiesStair::RadioUpwards, [&] { return stair.IsUpwards(); }},
  };
  for (const auto& c : stairCases) {
    SCOPED_TRACE(c.label);
    Click(Find<TControl>(stairs, c.label));
    EXPECT_EQ((stairs->*c.radio)->GetState(), BSSelected);
    EXPECT_TRUE(c.applied());
  }
}
