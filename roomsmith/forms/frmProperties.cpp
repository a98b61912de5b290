/*
 * Builds the General properties dialog and keeps the values the editor reads from it: the unit
 * index, factor and grid step, the wall height and colour, the wall-shadow flags and strengths,
 * and the canvas size being edited. The constructor builds three groups of controls, sets the
 * defaults, then makes two sliders whose OnChange maps a 0 to 1 position onto strength and length.
 * Execute takes a PreferencesRequest, shows the form modally and writes the canvas sides back.
 * Values also move in and out as DocumentProperties and EditorSettings records. Changes go out
 * through the On callbacks, some of which InstallPreferences wires to the main window.
 */
#include "forms/frmProperties.h"

#include "forms/EditorLook.h"
#include "forms/frmMain.h"
#include "model/NumberText.h"
#include "vcl/Method.h"
#include "vcl/Place.h"

using namespace ryn::roomsmith;

TfrmProperties* frmProperties = nullptr;

namespace {

// Label colours: kActiveLabel normally, kGreyLabel for the controls that are switched off in 3D
// mode.
constexpr TColor kActiveLabel = 0x404040;
constexpr TColor kGreyLabel = 0xA0A0A0;
// Side of the square check buttons in the building group.
constexpr int kCheck = 20;

String TwoDecimals(double v) { return FixedNumber(v, 2); }

}  // namespace

TfrmProperties::TfrmProperties(TComponent* AOwner)
    : TSkinnedFormRyn2(AOwner, "frmProperties", "General properties", Bounds(0, 0, 360, 420), 0) {
  SetPosition(poScreenCenter);
  Client()->SetColor(look::kWindow);
  // The groups must exist first: ShowShadowButtons, ApplyUnit and MakeSlider below all reach
  // controls made here.
  BuildSketchGroup();
  BuildBuildingGroup();
  BuildInterfaceGroup();
  ButtonExit = Make<TImageButtonRyn>(this, Client(), "ButtonExit", 135, 340, 90, 28);
  ButtonExit->SetAutoSize(true);
  ButtonExit->SetStateImage(TextButtonStrip("OK", 90, 28).get());
  ButtonExit->OnClick = Method(this, &TfrmProperties::ButtonExitClick);
  ImageButtonHide = Make<TImageButtonRyn>(this, Frame(), "ImageButtonHide", Width() - 30, 8, 18, 18);
  ImageButtonHide->SetAutoSize(true);
  ImageButtonHide->SetStateImage(ButtonStrip(EditorPicture::Cancel, 18).get());
  ImageButtonHide->SetHint("Hide");
  ImageButtonHide->OnClick = Method(this, &TfrmProperties::ImageButtonHideClick);

  WallShadowStrength = 1.67f;
  WallShadowLength = 1.0f;
  WallShadowsOverFurniture = 1;
  WallShadows = 1;
  ShowShadowButtons();
  UnitIndex = 0;
  WallHeight = 220;
  // Sets UnitFactor and GridStep from unit 0 and fills the canvas edits; OnUnitChanged is still
  // empty here, so nothing outside hears it.
  ApplyUnit();
  StrengthSlider.reset(MakeSlider(PanelWSSBar, "WSSBar"));
  LengthSlider.reset(MakeSlider(PanelWSLBar, "WSLBar"));
  StrengthSlider->OnChange = [this](float v) {
    // Position 0 gives strength 1.0 and position 1 gives 4.26; FormShow maps back with the inverse
    // factor 0.306748, which is 1 / 3.26.
    WallShadowStrength = 1.0f + 3.26f * v;
    ShadowsChanged();
  };
  LengthSlider->OnChange = [this](float v) {
    // Position 0 gives length 0.25 and position 1 gives 1.5; FormShow maps back with 0.8, which is
    // 1 / 1.25.
    WallShadowLength = 0.25f + 1.25f * v;
    ShadowsChanged();
  };
  // Paints the sample panel with the default colour, since it was created without one.
  SetWallColor(WallColor);
  OnShow = Method(this, &TfrmProperties::FormShow);
  AfterConstruction();
}

TfrmProperties::~TfrmProperties() {
  // The sliders hold their controls' events and go before the controls.
  StrengthSlider.reset();
  LengthSlider.reset();
}

TPanel* TfrmProperties::AddGroup(const String& name, const String& caption, int top, int height) {
  // The group runs from left 12 to 32 short of the form's width: 316 wide on a 360-wide form.
  auto* g = Make<TPanel>(this, Client(), name, 12, top, Width() - 44, height);
  g->SetBevelOuter(bvLowered);
  g->SetColor(look::kWindow);
  AddLabel(g, "Label" + name, caption, 8, 4)->Font()->SetStyle(fsBold);
  return g;
}

TLabel* TfrmProperties::AddLabel(TWinControl* parent, const String& name, const String& text, int left, int top) {
  auto* l = Make<TLabel>(this, parent, name, left, top, 0, 0);
  l->SetAutoSize(true);
  l->SetTransparent(true);
  l->Font()->SetName("Arial");
  l->Font()->SetHeight(-11);
  l->Font()->SetColor(kActiveLabel);
  l->SetCaption(text);
  return l;
}

// Turns a host panel into a horizontal slider: a stretched track image filling the host, and a
// square indicator whose side is the host's height (16 for both sliders here). The uScrollBar is
// returned raw, and the constructor hands it to a unique_ptr.
uScrollBar* TfrmProperties::MakeSlider(TPanel* host, const String& name) {
  host->SetBevelOuter(bvNone);
  auto* track = Make<TImage>(this, host, "Image" + name, 0, 0, host->Width(), host->Height());
  track->SetAlign(alClient);
  track->SetStretch(true);
  track->Picture()->Assign(SliderTrack(true).get());
  auto* indicator = Make<TImageButtonRyn>(this, host, "ImageButton" + name, 0, 0, host->Height(), host->Height());
  indicator->SetAutoSize(true);
  indicator->SetStateImage(SliderIndicatorStrip(host->Height(), host->Height()).get());
  auto* bar = new uScrollBar(host, track, indicator);
  bar->SetHorizontal(true);
  return bar;
}

void TfrmProperties::BuildSketchGroup() {
  GroupSketch = AddGroup("GroupSketch", " Sketch properties ", 8, 80);
  LabelCanvasSize = AddLabel(GroupSketch, "LabelCanvasSize", "Canvas size", 8, 26);
  AddLabel(GroupSketch, "LabelWidth", "Width", 100, 26);
  AddLabel(GroupSketch, "LabelHeight", "Height", 100, 52);
  const auto edit = [this](const String& name, const String& hint, int top) {
    auto* e = Make<TEdit>(this, GroupSketch, name, 150, top, 100, 22);
    e->SetHint(hint);
    e->SetShowHint(true);
    e->OnKeyDown = Method(this, &TfrmProperties::CanvasKeyDown);
    return e;
  };
  // Both edits commit on Enter through CanvasKeyDown and on leaving through their own exit
  // handlers.
  EditCanvasWidth = edit("CanvasWidth", "Canvas width", 22);
  EditCanvasHeight = edit("CanvasHeight", "Canvas height", 48);
  EditCanvasWidth->OnExit = Method(this, &TfrmProperties::CanvasWidthExit);
  EditCanvasHeight->OnExit = Method(this, &TfrmProperties::CanvasHeightExit);
  LabelUnitWidth = AddLabel(GroupSketch, "LabelUnitWidth", "", 258, 26);
  LabelUnitHeight = AddLabel(GroupSketch, "LabelUnitHeight", "", 258, 52);
}

void TfrmProperties::BuildBuildingGroup() {
  GroupBuilding = AddGroup("GroupBuilding", " Building properties ", 96, 160);
  AddLabel(GroupBuilding, "LabelWallColor", "Wall color", 8, 26);
  ColorSample = Make<TPanel>(this, GroupBuilding, "ColorSample", 150, 22, 40, 20);
  ColorSample->SetBevelOuter(bvLowered);
  ColorSample->OnClick = Method(this, &TfrmProperties::ColorSampleClick);
  const auto check = [this](const String& name, const String& hint, int top) {
    auto* b = Make<TImageButtonRyn>(this, GroupBuilding, name, 150, top, kCheck, kCheck);
    b->SetAutoSize(true);
    b->SetStateImage(CheckStrip(kCheck, look::kWindow).get());
    b->SetHint(hint);
    b->SetShowHint(true);
    return b;
  };
  LabelShadows = AddLabel(GroupBuilding, "LabelShadows", "Wall shadows", 8, 54);
  BtnShadowsON = check("BtnShadowsON", "Walls drop shadows", 50);
  BtnShadowsON->OnClick = Method(this, &TfrmProperties::BtnShadowsONClick);
  LabelShadowsOverFur = AddLabel(GroupBuilding, "LabelShadowsOverFur", "...over furnitures", 8, 80);
  BtnShadowsOverFur = check("BtnShadowsOverFur", "Walls drop shadows over furnitures", 76);
  BtnShadowsOverFur->OnClick = Method(this, &TfrmProperties::BtnShadowsOverFurClick);
  LabelShadowStrength = AddLabel(GroupBuilding, "LabelShadowStrength", "Wall shadow strength", 8, 106);
  PanelWSSBar = Make<TPanel>(this, GroupBuilding, "PanelWSSBar", 150, 104, 150, 16);
  LabelShadowLength = AddLabel(GroupBuilding, "LabelShadowLength", "Wall shadow length", 8, 132);
  PanelWSLBar = Make<TPanel>(this, GroupBuilding, "PanelWSLBar", 150, 130, 150, 16);
}

void TfrmProperties::BuildInterfaceGroup() {
  GroupInterface = AddGroup("GroupInterface", "Interface properties", 264, 64);
  AddLabel(GroupInterface, "LabelLengthUnit", "Length unit", 8, 32);
  MetricComboUnit = Make<TComboBox>(this, GroupInterface, "MetricComboUnit", 150, 28, 100, 22);
  MetricComboUnit->SetStyle(csDropDownList);
  MetricComboUnit->SetHint("Application measurement units");
  MetricComboUnit->SetShowHint(true);
  // Items are added in unit-table order, so an item index is also a UnitIndex.
  for (int i = 0; i < kUnitCount; ++i) MetricComboUnit->Items()->Add(UnitAt(i).name);
  MetricComboUnit->SetItemIndex(0);
  MetricComboUnit->OnChange = Method(this, &TfrmProperties::MetricComboUnitChange);
}

// --- values ------------------------------------------------------------------

void TfrmProperties::ShowCanvasSize() {
  // Sides are kept in canvas units and shown in the current unit with two decimals.
  EditCanvasWidth->SetText(TwoDecimals(CanvasSideForDisplay(CanvasWidth, DrawingScale, UnitFactor)));
  EditCanvasHeight->SetText(TwoDecimals(CanvasSideForDisplay(CanvasHeight, DrawingScale, UnitFactor)));
}

void TfrmProperties::ShowUnitLabels() {
  LabelUnitWidth->SetCaption(GetUnitName());
  LabelUnitHeight->SetCaption(GetUnitName());
}

// Unit index 0 when the table is read by UnitIndex; the canvas edits are refilled so they show the
// same sides in the new unit.
void TfrmProperties::ApplyUnit() {
  const LengthUnit& unit = UnitAt(UnitIndex);
  UnitFactor = unit.factor;
  GridStep = unit.gridStepCm;
  ShowCanvasSize();
  if (OnUnitChanged) OnUnitChanged();
}

String TfrmProperties::GetUnitName() const { return UnitAt(UnitIndex).name; }

void TfrmProperties::ShowShadowButtons() {
  // While shadows are off, the over-furniture button is shown disabled, but its flag is kept and
  // comes back when shadows are turned on.
  BtnShadowsON->SetState(WallShadows ? BSSelected : BSNormal);
  if (!WallShadows)
    BtnShadowsOverFur->SetState(BSDisabled);
  else
    BtnShadowsOverFur->SetState(WallShadowsOverFurniture ? BSSelected : BSNormal);
}

void TfrmProperties::SetWallColor(std::uint32_t colour) {
  // Only the low 24 bits are kept: 0xFF475A93 is stored as 0x475A93.
  WallColor = colour & 0xFFFFFF;
  ColorSample->SetColor(static_cast<TColor>(WallColor));
}

void TfrmProperties::ShadowsChanged() {
  // Listeners are told only when the dialog was opened with Mode 2.
  if (Mode == 2 && OnShadowsChanged) OnShadowsChanged();
}

DocumentProperties TfrmProperties::SaveProperties() const {
  DocumentProperties p;
  p.wallShadowStrength = WallShadowStrength;
  p.wallShadowLength = WallShadowLength;
  p.shadowsOverFurniture = WallShadowsOverFurniture;
  p.wallShadows = WallShadows;
  p.unitIndex = UnitIndex;
  p.unitFactor = UnitFactor;
  p.wallHeightCm = WallHeight;
  p.wallColor = WallColor;
  return p;
}

void TfrmProperties::LoadProperties(const DocumentProperties& p) {
  WallShadowStrength = p.wallShadowStrength;
  WallShadowLength = p.wallShadowLength;
  WallShadowsOverFurniture = p.shadowsOverFurniture;
  WallShadows = p.wallShadows;
  UnitIndex = p.unitIndex;
  // The document's own factor is kept as stored; the grid follows the unit.
  UnitFactor = p.unitFactor;
  // Unlike ApplyUnit, this does not refill the canvas edits; the callbacks below fire after every
  // field is set.
  GridStep = UnitAt(UnitIndex).gridStepCm;
  WallHeight = p.wallHeightCm;
  SetWallColor(p.wallColor);
  ShowShadowButtons();
  if (OnWallColorChanged) OnWallColorChanged(WallColor);
  if (OnUnitChanged) OnUnitChanged();
}

EditorSettings TfrmProperties::CurrentSettings() const {
  EditorSettings s;
  s.unitIndex = UnitIndex;
  s.wallColor = WallColor;
  s.shadowStrength = WallShadowStrength;
  s.shadowLength = WallShadowLength;
  // The 0 or 1 flags are stored as bools here and turned back into 0 or 1 by LoadSettings.
  s.shadowOverFurniture = WallShadowsOverFurniture != 0;
  s.shadowWalls = WallShadows != 0;
  s.wallHeightCm = WallHeight;
  s.places = Places;
  return s;
}

void TfrmProperties::LoadSettings() {
  // The store is handed the values in force, then every field is taken from what it gives back.
  const EditorSettings s = LoadEditorSettings(CurrentSettings());
  UnitIndex = s.unitIndex;
  // ApplyUnit runs before the colour and shadow values are set, so OnUnitChanged fires while those
  // still hold their old values.
  ApplyUnit();
  SetWallColor(s.wallColor);
  if (OnWallColorChanged) OnWallColorChanged(WallColor);
  WallShadowStrength = static_cast<float>(s.shadowStrength);
  WallShadowLength = static_cast<float>(s.shadowLength);
  WallShadowsOverFurniture = s.shadowOverFurniture ? 1 : 0;
  WallShadows = s.shadowWalls ? 1 : 0;
  WallHeight = s.wallHeightCm;
  Places = s.places;
  ShowShadowButtons();
}

void TfrmProperties::SaveSettings() { SaveEditorSettings(CurrentSettings()); }

int TfrmProperties::Execute(PreferencesRequest& request) {
  CanvasWidth = request.canvasWidth;
  CanvasHeight = request.canvasHeight;
  ContentMinWidth = request.minWidth;
  ContentMinHeight = request.minHeight;
  // A scale of zero or below is replaced by 1.
  DrawingScale = request.drawingScale > 0 ? request.drawingScale : 1.0;
  Mode = request.mode;
  const int answer = ShowModal();
  // The sides are copied back whatever the answer, cancelled or not.
  request.newWidth = static_cast<float>(CanvasWidth);
  request.newHeight = static_cast<float>(CanvasHeight);
  return answer;
}

// --- handlers ----------------------------------------------------------------

void TfrmProperties::FormShow(TObject*) {
  ShowUnitLabels();
  MetricComboUnit->SetItemIndex(UnitIndex);
  ShowCanvasSize();
  // Mode 3 greys the shadow controls and their labels; the canvas edits can be typed into only in
  // Mode 1.
  const bool in3D = Mode == 3;
  for (TImageButtonRyn* b : {BtnShadowsON, BtnShadowsOverFur}) b->SetEnabled(!in3D);
  StrengthSlider->SetEnabled(!in3D);
  LengthSlider->SetEnabled(!in3D);
  for (TLabel* l : {LabelCanvasSize, LabelShadows, LabelShadowsOverFur, LabelShadowStrength, LabelShadowLength})
    l->Font()->SetColor(in3D ? kGreyLabel : kActiveLabel);
  if (in3D) {
    BtnShadowsON->SetState(BSDisabled);
    BtnShadowsOverFur->SetState(BSDisabled);
  } else {
    ShowShadowButtons();
  }
  EditCanvasWidth->SetEnabled(Mode == 1);
  EditCanvasHeight->SetEnabled(Mode == 1);
  if (!in3D) {
    // The stored values are mapped back to slider positions: the default strength 1.67 gives
    // (0.67) * 0.306748, about 0.21, and length 1.0 gives 0.75 * 0.8 = 0.6.
    StrengthSlider->SetPosition((WallShadowStrength - 1.0f) * 0.306748f);
    LengthSlider->SetPosition((WallShadowLength - 0.25f) * 0.8f);
  } else {
    // A disabled slider keeps its value: show the values before disabling.
    StrengthSlider->SetEnabled(true);
    LengthSlider->SetEnabled(true);
    StrengthSlider->SetPositionQuiet((WallShadowStrength - 1.0f) * 0.306748f);
    LengthSlider->SetPositionQuiet((WallShadowLength - 0.25f) * 0.8f);
    StrengthSlider->SetEnabled(false);
    LengthSlider->SetEnabled(false);
  }
}

void TfrmProperties::BtnShadowsONClick(TObject*) {
  // Flags are toggled between 0 and 1, not inverted bit by bit, so other code can test them as
  // bools.
  WallShadows = WallShadows ? 0 : 1;
  ShowShadowButtons();
  ShadowsChanged();
}

void TfrmProperties::BtnShadowsOverFurClick(TObject*) {
  WallShadowsOverFurniture = WallShadowsOverFurniture ? 0 : 1;
  ShowShadowButtons();
  ShadowsChanged();
}

void TfrmProperties::ColorSampleClick(TObject*) {
  TColor colour = static_cast<TColor>(WallColor);
  // The picker starts from the current wall colour; with no picker installed, or when the dialog
  // is cancelled, nothing changes.
  if (!PickColor || !PickColor(colour)) return;
  SetWallColor(static_cast<std::uint32_t>(colour));
  if (OnWallColorChanged) OnWallColorChanged(WallColor);
  ShadowsChanged();
}

void TfrmProperties::MetricComboUnitChange(TObject*) {
  const int chosen = MetricComboUnit->ItemIndex();
  // An index of -1 (no selection) or one past the table is ignored.
  if (chosen < 0 || chosen >= kUnitCount) return;
  UnitIndex = chosen;
  ApplyUnit();
  ShowUnitLabels();
}

void TfrmProperties::CanvasWidthExit(TObject*) {
  // The text shown for the present side, untouched, is that side: read back
  // from its two decimals it would move the canvas by the rounding.
  const String shown = TwoDecimals(CanvasSideForDisplay(CanvasWidth, DrawingScale, UnitFactor));
  if (EditCanvasWidth->Text() == shown) return;
  // The current side and the content's minimum are handed in with the text; when nothing usable
  // comes back, CanvasWidth stays as it was.
  if (const auto side = CanvasSideFromEdit(EditCanvasWidth->Text(), UnitFactor, DrawingScale, CanvasWidth,
                                           ContentMinWidth))
    CanvasWidth = *side;
  // Text that is no number, or no other size, gives way to the size in force.
  EditCanvasWidth->SetText(TwoDecimals(CanvasSideForDisplay(CanvasWidth, DrawingScale, UnitFactor)));
}

// Same steps as the width, for the height against ContentMinHeight.
void TfrmProperties::CanvasHeightExit(TObject*) {
  const String shown = TwoDecimals(CanvasSideForDisplay(CanvasHeight, DrawingScale, UnitFactor));
  if (EditCanvasHeight->Text() == shown) return;
  if (const auto side = CanvasSideFromEdit(EditCanvasHeight->Text(), UnitFactor, DrawingScale, CanvasHeight,
                                           ContentMinHeight))
    CanvasHeight = *side;
  EditCanvasHeight->SetText(TwoDecimals(CanvasSideForDisplay(CanvasHeight, DrawingScale, UnitFactor)));
}

void TfrmProperties::CanvasKeyDown(TObject* Sender, WORD& Key, TShiftState) {
  // Enter commits the edit at once; any sender other than the width edit is taken as the height
  // edit, as only these two are wired here.
  if (Key != VK_RETURN) return;
  if (Sender == EditCanvasWidth)
    CanvasWidthExit(Sender);
  else
    CanvasHeightExit(Sender);
}

// Both sides are also committed here, so text still being typed when OK is pressed reaches
// CanvasWidth and CanvasHeight, which Execute then copies into the request.
void TfrmProperties::ButtonExitClick(TObject* Sender) {
  SetModalResult(mrOk);
  CanvasWidthExit(Sender);
  CanvasHeightExit(Sender);
}

void TfrmProperties::ImageButtonHideClick(TObject*) { SetModalResult(mrCancel); }

// Hands the main window lambdas that call Execute, LoadSettings and SaveSettings on this dialog,
// and gives the dialog the main window's colour dialog as its picker.
void InstallPreferences(TfrmMain* main, TfrmProperties* properties) {
  main->ShowPreferences = [properties](PreferencesRequest& request) { return properties->Execute(request); };
  main->LoadSettings = [properties] { properties->LoadSettings(); };
  main->SaveSettings = [properties] { properties->SaveSettings(); };
  properties->PickColor = [main](TColor& colour) {
    main->ColorDialog->SetColor(colour);
    if (!main->ColorDialog->Execute()) return false;
    colour = main->ColorDialog->Color();
    return true;
  };
  properties->OnUnitChanged = [main] {
    // A unit change redraws the sketch only in mode 1 and only when a sketch exists.
    if (main->GetMode() == 1 && main->Sketch()) main->Sketch()->Redraw();
  };
}
