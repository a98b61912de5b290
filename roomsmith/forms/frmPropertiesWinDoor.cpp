/*
 * Builds the window and door panel: a style preview, three pairs of radio buttons (hinge side,
 * opening direction, number of wings), a picture of the measures, and edits for height, width and
 * distance from the floor. ShowSelection reduces the selected openings to shared values through
 * ReadOpeningSelection, switches between window and door layout, and fills the radios and edits. A
 * property the selection disagrees on is left blank. The click and exit handlers write straight
 * into the opening set reached through decoration_ and then redraw; edits also re-read the
 * selection through AfterEdit. The shownHeight_, shownWidth_ and shownRaising_ fields hold the
 * last values shown, so an edit whose number has not changed writes nothing.
 */
#include "forms/frmPropertiesWinDoor.h"

#include "forms/SketchLook.h"
#include "forms/ToolWindowPlace.h"
#include "vcl/Method.h"
#include "vcl/Place.h"

using namespace ryn::roomsmith;

namespace {

constexpr int kPanelHeight = 166;  // room for the style preview under its label
constexpr int kPreview = 64;
// The pictures explaining the measures: a window needs room for its
// distance from the floor.
constexpr int kSizesHeight = 96, kWindowSizesWidth = 160, kDoorSizesWidth = 80;
constexpr int kSizesLeft = 268;

// A wall seen from the front with the opening in it and the three measures
// the edits beside it set: height (vertical arrow), width (horizontal arrow)
// and, for windows, the distance from the floor.
std::unique_ptr<TBitmap> OpeningSizesPicture(bool window, int width, int height) {
  // The opening's place depends on the kind. For a window 160 by 96 the floor is at y 88 and the
  // opening spans x 50..120, y 24..64, which leaves room for the arrow measuring the distance from
  // the floor. For a door 80 by 96 it spans x 20..60 and y 19..88, reaching down to the floor.
  auto b = std::make_unique<TBitmap>(width, height, pf24bit);
  TCanvas* c = b->Canvas();
  c->Brush()->SetColor(sketchlook::kWindow);
  c->FillRect(Bounds(0, 0, width, height));
  const int floor = height - 8;
  c->Brush()->SetColor(RGB(214, 206, 190));
  c->Pen()->SetColor(RGB(150, 140, 120));
  c->Rectangle(6, 6, width - 6, floor);
  const int left = width / 4 + (window ? 10 : 0), right = width * 3 / 4;
  const int bottom = window ? floor - height / 4 : floor, top = window ? height / 4 : height / 5;
  c->Brush()->SetColor(window ? RGB(190, 220, 245) : RGB(170, 120, 80));
  c->Pen()->SetColor(RGB(70, 70, 70));
  c->Rectangle(left, top, right, bottom);
  if (!window) {
    c->Pen()->SetColor(RGB(70, 70, 70));
    c->MoveTo((left + right) / 2, top);
    c->LineTo((left + right) / 2, bottom);
  }
  c->Pen()->SetColor(RGB(200, 40, 40));
  // A line with an arrowhead at each end; equal x values draw a vertical line with heads pointing
  // up and down, and any other input draws a horizontal line with heads pointing left and right.
  const auto arrow = [c](int x1, int y1, int x2, int y2) {
    c->MoveTo(x1, y1);
    c->LineTo(x2, y2);
    if (x1 == x2) {
      c->MoveTo(x1 - 3, y1 + 3), c->LineTo(x1, y1), c->LineTo(x1 + 4, y1 + 4);
      c->MoveTo(x2 - 3, y2 - 3), c->LineTo(x2, y2), c->LineTo(x2 + 4, y2 - 4);
    } else {
      c->MoveTo(x1 + 3, y1 - 3), c->LineTo(x1, y1), c->LineTo(x1 + 4, y1 + 4);
      c->MoveTo(x2 - 3, y2 - 3), c->LineTo(x2, y2), c->LineTo(x2 - 4, y2 + 4);
    }
  };
  arrow(right + 6, top, right + 6, bottom);      // height
  arrow(left, top - 6, right, top - 6);          // width
  if (window) arrow(left - 6, bottom, left - 6, floor);  // distance from the floor
  return b;
}

// Takes the value from the first selected item and clears it as soon as another selected item
// differs; once cleared it stays empty. With heights 200, 200 and 210 the result is empty, with no
// selected items it is also empty, and with one item it is that item's value.
template <class T, class Get>
std::optional<T> Common(const uSetObjInWall& set, Get get) {
  std::optional<T> value;
  bool first = true;
  for (int i = 0; i < set.GetCount(); ++i) {
    const uObjInWall* o = set.GetItem(i);
    if (!o->IsSelected()) continue;
    const T v = get(*o);
    if (first) {
      value = v;
      first = false;
    } else if (value && *value != v) {
      value.reset();
    }
  }
  return value;
}

}  // namespace

namespace ryn::roomsmith {

// The last selected opening decides whether the panel shows window or door layout. Every other
// field is a common value over all selected openings, and style falls back to an empty string when
// the openings are mixed.
OpeningPanelValues ReadOpeningSelection(const uSetObjInWall& openings, int selectionKind) {
  OpeningPanelValues v;
  const uObjInWall* last = nullptr;
  for (int i = 0; i < openings.GetCount(); ++i)
    if (openings.GetItem(i)->IsSelected()) last = openings.GetItem(i);
  v.anySelected = last != nullptr;
  if (!last) {
    // With nothing selected the layout follows the selection tool: the door layout only for a door
    // selection, and the window layout otherwise.
    v.windowMode = selectionKind != kSelectDoors;
    return v;
  }
  v.windowMode = last->IsWindow();
  v.twoWings = Common<bool>(openings, [](const uObjInWall& o) {
    return o.GetKind() == kWindowTwoWings || o.GetKind() == kDoorTwoWings;
  });
  v.flipRight = Common<bool>(openings, [](const uObjInWall& o) { return o.GetFlipRight(); });
  v.flipUp = Common<bool>(openings, [](const uObjInWall& o) { return o.GetFlipUp(); });
  v.height = Common<float>(openings, [](const uObjInWall& o) { return o.GetHeight(); });
  v.halfWidth = Common<float>(openings, [](const uObjInWall& o) { return o.GetHalfWidth(); });
  v.raising = Common<float>(openings, [](const uObjInWall& o) { return o.GetRaising(); });
  v.style = Common<std::string>(openings, [](const uObjInWall& o) { return o.GetStylePath(); }).value_or("");
  return v;
}

}  // namespace ryn::roomsmith

TfrmPropertiesWinDoor::TfrmPropertiesWinDoor(TComponent* AOwner)
    : TDecorationPanel(AOwner, "frmPropertiesWinDoor", "Window properties", kWindowWidth, kPanelHeight) {
  // SetWindowMode resizes the panel and moves the edits, so it must run after BuildControls has
  // created them.
  BuildControls();
  FinishBuilding();
  SetWindowMode(true);
}

void TfrmPropertiesWinDoor::BuildControls() {
  LabelKind = AddLabel("LabelKind", "Window", 10, 6);
  AddLabel("LabelStyle", "Style", 10, 24);
  ImageStyle = AddPreview("ImageStyle", "Window style", 10, 42, kPreview);
  ImageStyle->OnClick = Method(this, &TfrmPropertiesWinDoor::ImageStyleClick);

  // Each row describes one pair of radio buttons: its title, its column, and for each button a
  // hint, a caption, the field that receives it and its click handler. Row n gets the title label
  // "LabelPair<n>", which keeps the names distinct because two rows share the title "Flip side".
  const struct {
    const char* title;
    int left;
    const char* firstHint;
    const char* firstLabel;
    const char* secondHint;
    const char* secondLabel;
    TImageButtonRyn** first;
    TImageButtonRyn** second;
    void (TfrmPropertiesWinDoor::*firstClick)(TObject*);
    void (TfrmPropertiesWinDoor::*secondClick)(TObject*);
  } pairs[] = {
      {"Flip side", 86, "Flip to right", "Right", "Flip to left", "Left", &RadioFlipRight, &RadioFlipLeft,
       &TfrmPropertiesWinDoor::RadioFlipRightClick, &TfrmPropertiesWinDoor::RadioFlipLeftClick},
      {"Flip side", 146, "Flip to up", "Up", "Flip to down", "Down", &RadioFlipUp, &RadioFlipDown,
       &TfrmPropertiesWinDoor::RadioFlipUpClick, &TfrmPropertiesWinDoor::RadioFlipDownClick},
      {"Wings", 206, "One wing", "One", "Two wings", "Two", &RadioOneWing, &RadioTwoWings,
       &TfrmPropertiesWinDoor::RadioOneWingClick, &TfrmPropertiesWinDoor::RadioTwoWingsClick},
  };
  int n = 0;
  for (const auto& p : pairs) {
    const String tag = std::to_string(++n);
    AddLabel("LabelPair" + tag, p.title, p.left, 6);
    *p.first = AddRadio(String("Radio") + p.firstLabel, p.firstHint, p.left, 30, Method(this, p.firstClick));
    // The word beside a radio picks it, as the radio itself does.
    AddLabel(String("Label") + p.firstLabel, p.firstLabel, p.left + 24, 32)->OnClick = Method(this, p.firstClick);
    *p.second = AddRadio(String("Radio") + p.secondLabel, p.secondHint, p.left, 56, Method(this, p.secondClick));
    AddLabel(String("Label") + p.secondLabel, p.secondLabel, p.left + 24, 58)->OnClick = Method(this, p.secondClick);
  }
  // The loop names each radio after its caption (for example "RadioOne"); these calls rename them
  // to match the fields that hold them.
  RadioOneWing->SetName("RadioOneWing");
  RadioTwoWings->SetName("RadioTwoWings");
  RadioFlipRight->SetName("RadioFlipRight");
  RadioFlipLeft->SetName("RadioFlipLeft");
  RadioFlipUp->SetName("RadioFlipUp");
  RadioFlipDown->SetName("RadioFlipDown");

  ImageWindowSizes = Make<TImage>(this, PanelProperties, "ImageWindowSizes", kSizesLeft, 4, kWindowSizesWidth,
                                  kSizesHeight);
  ImageWindowSizes->Picture()->Assign(OpeningSizesPicture(true, kWindowSizesWidth, kSizesHeight).get());
  ImageDoorSizes =
      Make<TImage>(this, PanelProperties, "ImageDoorSizes", kSizesLeft, 4, kDoorSizesWidth, kSizesHeight);
  ImageDoorSizes->Picture()->Assign(OpeningSizesPicture(false, kDoorSizesWidth, kSizesHeight).get());
  EditHeight = AddEdit("EditHeight", "Height", 414, 8, Method(this, &TfrmPropertiesWinDoor::EditHeightExit));
  EditWidth = AddEdit("EditWidth", "Width", 414, 38, Method(this, &TfrmPropertiesWinDoor::EditWidthExit));
  EditRaising =
      AddEdit("EditRaising", "Distance from floor", 414, 68, Method(this, &TfrmPropertiesWinDoor::EditRaisingExit));
  LabelUnitHeight = AddLabel("LabelUnitHeight", "", 482, 11);
  LabelUnitWidth = AddLabel("LabelUnitWidth", "", 482, 41);
  LabelUnitRaising = AddLabel("LabelUnitRaising", "", 482, 71);
}

void TfrmPropertiesWinDoor::SetWindowMode(bool window) {
  windowMode_ = window;
  SetClientWidth(window ? kWindowWidth : kDoorWidth);
  // A door's panel near the screen's right edge would grow past it; a place
  // the user chose stays as near as the screen allows.
  KeepToolWindowInside(*this);
  LabelKind->SetCaption(window ? "Window" : "Door");
  SetHeaderCaption(window ? "Window properties" : "Door properties");
  EditRaising->SetVisible(window);
  LabelUnitRaising->SetVisible(window);
  ImageWindowSizes->SetVisible(window);
  ImageDoorSizes->SetVisible(!window);
  // A door has no distance from the floor: its picture is narrower and its
  // edits move left into the narrower panel.
  const int editLeft = kSizesLeft + (window ? kWindowSizesWidth : kDoorSizesWidth) + 6;
  for (TControl* c : {static_cast<TControl*>(EditHeight), static_cast<TControl*>(EditWidth),
                      static_cast<TControl*>(EditRaising)})
    c->SetLeft(editLeft);
  for (TControl* c : {static_cast<TControl*>(LabelUnitHeight), static_cast<TControl*>(LabelUnitWidth),
                      static_cast<TControl*>(LabelUnitRaising)})
    c->SetLeft(editLeft + 66);
}

uSetObjInWall* TfrmPropertiesWinDoor::Openings() const {
  return decoration_ ? decoration_->Model().GetOpenings() : nullptr;
}

double TfrmPropertiesWinDoor::Unit() const { return decoration_ ? decoration_->UnitFactor() : 1.0; }

std::vector<float> TfrmPropertiesWinDoor::WallHeights() const {
  const uSetWall2D* walls = decoration_ ? decoration_->Model().GetWalls() : nullptr;
  return walls ? walls->GetWallHeights() : std::vector<float>{};
}

// An empty value, meaning the selected openings disagree, leaves both buttons unselected;
// otherwise exactly one of them is selected.
void TfrmPropertiesWinDoor::ShowPair(TImageButtonRyn* first, TImageButtonRyn* second,
                                     const std::optional<bool>& firstChosen) {
  first->SetState(firstChosen && *firstChosen ? BSSelected : BSNormal);
  second->SetState(firstChosen && !*firstChosen ? BSSelected : BSNormal);
}

void TfrmPropertiesWinDoor::ShowStyle(const std::string& path) {
  style_ = path;
  std::unique_ptr<TBitmap> thumb;
  // Without a decoration or with an empty path, the preview gets a blank bitmap, so the previous
  // style's picture is cleared.
  if (decoration_ && !path.empty()) thumb = decoration_->Thumbnail(path, ImageStyle->Width(), ImageStyle->Height());
  if (!thumb) thumb = std::make_unique<TBitmap>();
  ImageStyle->Picture()->Assign(thumb.get());
}

void TfrmPropertiesWinDoor::ShowSelection() {
  uSetObjInWall* set = Openings();
  if (!set) return;
  const OpeningPanelValues v = ReadOpeningSelection(*set, decoration_->Model().GetSelectionKind());
  SetWindowMode(v.windowMode);
  ShowPair(RadioTwoWings, RadioOneWing, v.twoWings);
  ShowPair(RadioFlipRight, RadioFlipLeft, v.flipRight);
  ShowPair(RadioFlipUp, RadioFlipDown, v.flipUp);
  const double unit = Unit();
  // A value of -1 marks a blank edit, used for a mixed selection or a value out of range: height
  // and width must be positive, while a distance from the floor of 0 is valid. Width is stored as
  // a half width and converted to centimetres here.
  shownHeight_ = v.height && *v.height > 0 ? *v.height : -1;
  shownWidth_ = v.halfWidth && *v.halfWidth > 0 ? *v.halfWidth * kCmPerHalfWidth : -1;
  shownRaising_ = v.raising && *v.raising >= 0 ? *v.raising : -1;
  EditHeight->SetText(shownHeight_ > 0 ? PanelNumber(shownHeight_, unit) : String());
  EditWidth->SetText(shownWidth_ > 0 ? PanelNumber(shownWidth_, unit) : String());
  EditRaising->SetText(shownRaising_ >= 0 ? PanelNumber(shownRaising_, unit) : String());
  const String unitName = decoration_->UnitName();
  for (TLabel* l : {LabelUnitHeight, LabelUnitWidth, LabelUnitRaising}) l->SetCaption(unitName);
  ShowStyle(v.style);
}

void TfrmPropertiesWinDoor::AfterEdit() {
  // Reading the selection again makes the edits and radios show what the set actually holds after
  // the setter ran, rather than the text that was typed.
  ShowSelection();
  if (decoration_) decoration_->Redraw();
}

void TfrmPropertiesWinDoor::RadioFlipRightClick(TObject*) {
  // The radios show the choice at once and the choice applies to every selected opening; nothing
  // is read back, so unlike the edits the panel is not refreshed from the set.
  ShowPair(RadioFlipRight, RadioFlipLeft, true);
  if (uSetObjInWall* set = Openings()) set->SetFlipRightSelected(true);
  if (decoration_) decoration_->Redraw();
}

void TfrmPropertiesWinDoor::RadioFlipLeftClick(TObject*) {
  ShowPair(RadioFlipRight, RadioFlipLeft, false);
  if (uSetObjInWall* set = Openings()) set->SetFlipRightSelected(false);
  if (decoration_) decoration_->Redraw();
}

void TfrmPropertiesWinDoor::RadioFlipUpClick(TObject*) {
  ShowPair(RadioFlipUp, RadioFlipDown, true);
  if (uSetObjInWall* set = Openings()) set->SetFlipUpSelected(true);
  if (decoration_) decoration_->Redraw();
}

void TfrmPropertiesWinDoor::RadioFlipDownClick(TObject*) {
  ShowPair(RadioFlipUp, RadioFlipDown, false);
  if (uSetObjInWall* set = Openings()) set->SetFlipUpSelected(false);
  if (decoration_) decoration_->Redraw();
}

void TfrmPropertiesWinDoor::RadioOneWingClick(TObject*) {
  ShowPair(RadioTwoWings, RadioOneWing, false);
  // The kind written depends on the current layout, so the same button sets the window or the door
  // version of one or two wings.
  if (uSetObjInWall* set = Openings()) set->SetKindSelected(windowMode_ ? kWindowOneWing : kDoorOneWing);
  if (decoration_) decoration_->Redraw();
}

void TfrmPropertiesWinDoor::RadioTwoWingsClick(TObject*) {
  ShowPair(RadioTwoWings, RadioOneWing, true);
  if (uSetObjInWall* set = Openings()) set->SetKindSelected(windowMode_ ? kWindowTwoWings : kDoorTwoWings);
  if (decoration_) decoration_->Redraw();
}

void TfrmPropertiesWinDoor::EditHeightExit(TObject*) {
  uSetObjInWall* set = Openings();
  const auto cm = PanelCentimetres(EditHeight->Text(), Unit());
  // When there is no opening set or the text is not a number, the handler returns before
  // AfterEdit, so the typed text stays in the edit.
  if (!set || !cm) return;
  // The height is written only if it is positive and either the edit was blank before or the
  // number differs from the one shown, as DiffersFromShown judges it at the current unit. The wall
  // heights go to the setter along with the value.
  if (*cm > 0 && (shownHeight_ < 0 || DiffersFromShown(*cm, shownHeight_, Unit())))
    set->SetHeightSelected(static_cast<float>(*cm), WallHeights());
  AfterEdit();
}

void TfrmPropertiesWinDoor::EditWidthExit(TObject*) {
  uSetObjInWall* set = Openings();
  const auto cm = PanelCentimetres(EditWidth->Text(), Unit());
  if (!set || !cm) return;
  // Widths of 27 centimetres or less are not applied; an accepted width is stored as a half width
  // through kHalfWidthPerCm.
  if (*cm > 27 && (shownWidth_ < 0 || DiffersFromShown(*cm, shownWidth_, Unit())))
    set->SetHalfWidthSelected(static_cast<float>(*cm * kHalfWidthPerCm));
  AfterEdit();
}

void TfrmPropertiesWinDoor::EditRaisingExit(TObject*) {
  uSetObjInWall* set = Openings();
  const auto cm = PanelCentimetres(EditRaising->Text(), Unit());
  if (!set || !cm) return;
  if (*cm >= 0 && (shownRaising_ < 0 || DiffersFromShown(*cm, shownRaising_, Unit())))
    set->SetRaisingSelected(static_cast<float>(*cm), WallHeights());
  AfterEdit();
}

void TfrmPropertiesWinDoor::ImageStyleClick(TObject*) {
  // The library takes the panel's place; without one the panel stays.
  if (!OpenStyleLibrary || !decoration_) return;
  Hide();
  // The thumbnail folder is "data/Windows/thumbs" or "data/Doors/thumbs" under the program folder,
  // chosen by the current layout; the library opens at the panel's position.
  OpenStyleLibrary(decoration_->ProgramFolderPath() + "data/" + (windowMode_ ? "Windows" : "Doors") + "/thumbs",
                   Left(), Top());
}

void TfrmPropertiesWinDoor::StylePicked(const String& path) {
  // The picked style goes to every selected opening directly through its items, and then the
  // preview shows it.
  if (uSetObjInWall* set = Openings()) {
    for (int i = 0; i < set->GetCount(); ++i)
      if (set->GetItem(i)->IsSelected()) set->GetItem(i)->SetStylePath(path);
  }
  ShowStyle(path);
  if (decoration_) decoration_->Redraw();
}
