/*
 * Builds the decoration toolbar from one table of seventeen buttons laid out two to a row, and
 * sends its clicks to the callbacks in Actions; a callback that is not set makes its click do
 * nothing. The first kToolCount buttons are also kept in tools_, so a clicked button can be turned
 * back into a tool index. SelectTool picks and reports a tool, while HighlightTool only paints the
 * buttons. The snap switches are kept in fields and are only read back through the getters.
 * Illumination mode disables the show-illumination button and restores its earlier state on
 * leaving.
 */
#include "forms/frmToolbarTexture.h"

#include "forms/SketchLook.h"
#include "forms/frmLibraryFurnitures.h"
#include "skins/Skins.h"
#include "vcl/Method.h"
#include "vcl/Place.h"

using namespace ryn::roomsmith;

TfrmToolbarTexture* frmToolbarTexture = nullptr;

namespace {

constexpr int kButton = 36;
constexpr int kGap = 4;
constexpr int kMargin = 12;
constexpr int kColumns = 2;
constexpr int kRows = 9;  // nine tools, three zooms, five switches, one spare
// With these values the panel is 24 + 12 + 72 + 4 = 112 wide and 34 + 24 + 9 * 40 = 418 high; the
// nine rows give eighteen slots for the seventeen table entries.
constexpr int kWidth = 2 * kMargin + 12 + kColumns * kButton + (kColumns - 1) * kGap;
constexpr int kHeight = 34 + 2 * kMargin + kRows * (kButton + kGap);

// One table row: field is the member that receives the built button and click is the handler it is
// wired to, so BuildButtons needs no code for a single button.
struct ButtonEntry {
  const char* name;
  const char* hint;
  skins::Glyph picture;  // where the sketch tools have no picture of the kind
  int glyph;             // the sketch tools' picture, -1 for none
  TImageButtonRyn* TfrmToolbarTexture::*field;
  void (TfrmToolbarTexture::*click)(TObject*);
};

// The first nine entries follow the Tool enum, because BuildButtons stores entry i in tools_[i]
// for i below kToolCount; reordering them changes which tool index each button reports.
const ButtonEntry kButtons[] = {
    {"BtnSelect", "Select", skins::Glyph::Ok, int(SketchGlyph::Select), &TfrmToolbarTexture::BtnSelect,
     &TfrmToolbarTexture::SelectTool},
    {"BtnDelete", "Delete", skins::Glyph::Ok, int(SketchGlyph::Delete), &TfrmToolbarTexture::BtnDelete,
     &TfrmToolbarTexture::SelectTool},
    {"BtnWindows", "Add window", skins::Glyph::AddWindow, -1, &TfrmToolbarTexture::BtnWindows, &TfrmToolbarTexture::BtnWindowsClick},
    {"BtnDoors", "Add door", skins::Glyph::AddDoor, -1, &TfrmToolbarTexture::BtnDoors, &TfrmToolbarTexture::BtnDoorsClick},
    {"BtnFurnitures", "Add furniture", skins::Glyph::AddFurniture, -1, &TfrmToolbarTexture::BtnFurnitures,
     &TfrmToolbarTexture::BtnFurnituresClick},
    {"BtnRotate", "Rotate", skins::Glyph::Rotate, -1, &TfrmToolbarTexture::BtnRotate, &TfrmToolbarTexture::SelectTool},
    {"BtnFlipH", "Mirror horizontally", skins::Glyph::FlipHorizontal, -1, &TfrmToolbarTexture::BtnFlipH, &TfrmToolbarTexture::SelectTool},
    {"BtnFlipV", "Mirror vertically", skins::Glyph::FlipVertical, -1, &TfrmToolbarTexture::BtnFlipV, &TfrmToolbarTexture::SelectTool},
    {"BtnStairs", "Add stair", skins::Glyph::AddStair, -1, &TfrmToolbarTexture::BtnStairs, &TfrmToolbarTexture::BtnStairsClick},
    {"BtnZoomPlus", "Zoom in", skins::Glyph::Ok, int(SketchGlyph::ZoomIn), &TfrmToolbarTexture::BtnZoomPlus,
     &TfrmToolbarTexture::BtnZoomPlusClick},
    {"BtnZoomMinus", "Zoom out", skins::Glyph::Ok, int(SketchGlyph::ZoomOut), &TfrmToolbarTexture::BtnZoomMinus,
     &TfrmToolbarTexture::BtnZoomMinusClick},
    {"BtnZoomCheck", "Reset zoom", skins::Glyph::Ok, int(SketchGlyph::ZoomReset), &TfrmToolbarTexture::BtnZoomCheck,
     &TfrmToolbarTexture::BtnZoomCheckClick},
    {"BtnIman", "Snap to furnitures", skins::Glyph::SnapToFurniture, -1, &TfrmToolbarTexture::BtnIman, &TfrmToolbarTexture::BtnImanClick},
    {"BtnCollision", "Snap to walls", skins::Glyph::SnapToWalls, -1, &TfrmToolbarTexture::BtnCollision,
     &TfrmToolbarTexture::BtnCollisionClick},
    {"BtnEditLightMode", "Illumination mode", skins::Glyph::IlluminationMode, -1, &TfrmToolbarTexture::BtnEditLightMode,
     &TfrmToolbarTexture::BtnEditLightModeClick},
    {"BtnViewLights", "Show illumination", skins::Glyph::ShowIllumination, -1, &TfrmToolbarTexture::BtnViewLights,
     &TfrmToolbarTexture::BtnViewLightsClick},
    {"BtnViewAllCotes", "Show wall lengths", skins::Glyph::Ok, int(SketchGlyph::WallLengths), &TfrmToolbarTexture::BtnViewAllCotes,
     &TfrmToolbarTexture::BtnViewAllCotesClick},
};

}  // namespace

TfrmToolbarTexture::TfrmToolbarTexture(TComponent* AOwner)
    : TDecorationPanel(AOwner, "frmToolbarTexture", "Tools", kWidth, kHeight) {
  SetBounds(40, 120, kWidth, kHeight);
  BuildButtons();
  // Hiding through the frame tells the main window first and then hides; a direct Hide() call
  // elsewhere does not run OnToolbarHidden.
  OnHideRequest = [this] {
    if (OnToolbarHidden) OnToolbarHidden();
    Hide();
  };
  // Both snap flags start false, so one toggle each turns them on and selects their buttons; this
  // must come after BuildButtons, which fills BtnIman and BtnCollision.
  BtnImanClick(BtnIman);
  BtnCollisionClick(BtnCollision);
  FinishBuilding();
}

void TfrmToolbarTexture::BuildButtons() {
  int i = 0;
  for (const ButtonEntry& e : kButtons) {
    // Entry i goes to column i % 2 and row i / 2: for i = 5 that is column 1, row 2, so left = 12
    // + 40 = 52 and top = 12 + 80 = 92.
    const int left = kMargin + (i % kColumns) * (kButton + kGap), top = kMargin + (i / kColumns) * (kButton + kGap);
    auto* b = Make<TImageButtonRyn>(this, PanelProperties, e.name, left, top, kButton, kButton);
    b->SetAutoSize(true);
    // A non-negative glyph takes the sketch toolbar's picture strip, and -1 takes the skin's
    // editor strip for picture.
    b->SetStateImage(e.glyph >= 0 ? SketchButtonStrip(static_cast<SketchGlyph>(e.glyph), kButton).get()
                                  : skins::editorToolStrip(e.picture, {kButton, kButton}).get());
    b->SetHint(e.hint);
    b->SetShowHint(true);
    b->OnClick = Method(this, e.click);
    this->*e.field = b;
    if (i < kToolCount) tools_[static_cast<std::size_t>(i)] = b;
    ++i;
  }
}

// The callback receives tool_ after SetTool, which is -1 when Sender is not one of the tool
// buttons.
void TfrmToolbarTexture::SelectTool(TObject* Sender) {
  SetTool(Sender);
  if (Actions.OnToolbarAction) Actions.OnToolbarAction(tool_);
}

void TfrmToolbarTexture::SetTool(TObject* Sender) {
  // Starts from -1, so a sender that matches no tool button leaves no tool chosen. Every call
  // drops the pending items, and every sender except the furniture button also hides the furniture
  // library, taking FurnitureLibrary when set and the global window otherwise.
  tool_ = -1;
  if (Sender != BtnFurnitures) {
    TfrmLibraryFurnitures* library = FurnitureLibrary ? FurnitureLibrary : frmLibraryFurnitures;
    if (library) library->Hide();
  }
  if (Actions.DiscardPending) Actions.DiscardPending();
  for (int i = 0; i < kToolCount; ++i)
    if (tools_[static_cast<std::size_t>(i)] == Sender) tool_ = i;
}

// Only paints the buttons. The button at index is selected whatever its state, and other buttons
// change only when they are selected; an index outside 0..8, such as -1, clears every selected
// tool button.
void TfrmToolbarTexture::HighlightTool(int index) {
  for (int i = 0; i < kToolCount; ++i) {
    TImageButtonRyn* b = tools_[static_cast<std::size_t>(i)];
    if (i == index)
      b->SetState(BSSelected);
    else if (b->GetState() == BSSelected)
      b->SetState(BSNormal);
  }
}

// Sets the flag and the button without calling SetShowIllumination, so the controller can mirror
// its own state here without getting it back.
void TfrmToolbarTexture::SetShowIlluminationButton(bool on) {
  showIllumination_ = on;
  BtnViewLights->SetState(on ? BSSelected : BSNormal);
}

// These handlers only forward to Actions and do not change tool_, so any tool change for windows,
// doors, furniture or stairs has to reach SetTool some other way.
void TfrmToolbarTexture::BtnWindowsClick(TObject*) {
  if (Actions.OnWindowsButton) Actions.OnWindowsButton();
}
void TfrmToolbarTexture::BtnDoorsClick(TObject*) {
  if (Actions.OnDoorsButton) Actions.OnDoorsButton();
}
void TfrmToolbarTexture::BtnFurnituresClick(TObject*) {
  if (Actions.OnFurnituresButton) Actions.OnFurnituresButton();
}
void TfrmToolbarTexture::BtnStairsClick(TObject*) {
  if (Actions.OnStairsButton) Actions.OnStairsButton();
}
void TfrmToolbarTexture::BtnZoomPlusClick(TObject*) {
  if (Actions.ZoomIn) Actions.ZoomIn();
}
void TfrmToolbarTexture::BtnZoomMinusClick(TObject*) {
  if (Actions.ZoomOut) Actions.ZoomOut();
}
void TfrmToolbarTexture::BtnZoomCheckClick(TObject*) {
  if (Actions.ZoomReset) Actions.ZoomReset();
}

// Kept only in the field and the button; no callback is made, so the snap state is read back
// through SnapToFurniture.
void TfrmToolbarTexture::BtnImanClick(TObject*) {
  snapFurniture_ = !snapFurniture_;
  BtnIman->SetState(snapFurniture_ ? BSSelected : BSNormal);
}

void TfrmToolbarTexture::BtnCollisionClick(TObject*) {
  snapWalls_ = !snapWalls_;
  BtnCollision->SetState(snapWalls_ ? BSSelected : BSNormal);
}

// Entering the mode saves the show-illumination button's state and then disables it, and leaving
// restores that saved state; showIllumination_ itself does not change.
void TfrmToolbarTexture::BtnEditLightModeClick(TObject*) {
  illuminationMode_ = !illuminationMode_;
  if (illuminationMode_) {
    BtnEditLightMode->SetState(BSSelected);
    viewLightsBefore_ = BtnViewLights->GetState();
    BtnViewLights->SetState(BSDisabled);
  } else {
    BtnEditLightMode->SetState(BSNormal);
    BtnViewLights->SetState(viewLightsBefore_);
  }
  if (Actions.SetIlluminationMode) Actions.SetIlluminationMode(illuminationMode_);
}

void TfrmToolbarTexture::BtnViewLightsClick(TObject*) {
  showIllumination_ = !showIllumination_;
  BtnViewLights->SetState(showIllumination_ ? BSSelected : BSNormal);
  if (Actions.SetShowIllumination) Actions.SetShowIllumination(showIllumination_);
}

// No field holds this switch: the button's state is the value, so a button in any state other than
// selected counts as off and a click turns it on.
void TfrmToolbarTexture::BtnViewAllCotesClick(TObject*) {
  const bool on = BtnViewAllCotes->GetState() != BSSelected;
  BtnViewAllCotes->SetState(on ? BSSelected : BSNormal);
  if (Actions.SetShowWallLengths) Actions.SetShowWallLengths(on);
}
