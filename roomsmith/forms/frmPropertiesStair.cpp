/*
 * Holds the property panel for a single stair, plus a small form for the kind of stair.
 * ShowSelection copies the stair's width, depth, height and two direction flags into the panel's
 * own fields, then ShowValues shows them in the current unit. An edit exit or radio click changes
 * one field, and ApplyValues writes every field back to the stair, rebuilds its step lines and
 * redraws. EditedStair checks that the stair still exists before every write and every
 * stair-derived display, so the panel's copies can outlive the stair.
 */
#include "forms/frmPropertiesStair.h"

#include <cstdio>

#include "forms/DecorationController.h"
#include "forms/SketchLook.h"
#include "model/Helpers.h"
#include "vcl/Method.h"
#include "vcl/Place.h"

using namespace ryn::roomsmith;

namespace {

constexpr int kPanelWidth = 420;
constexpr int kPanelHeight = 186;
constexpr int kPreview = 64;

// Keeps two decimals of a centimetre value. For example, 123.456 becomes RoundToInt(12345.6) times
// 0.01.
float Hundredths(float cm) { return RoundToInt(cm * 100) * 0.01f; }

}  // namespace

TfrmPropertiesStair::TfrmPropertiesStair(TComponent* AOwner)
    : TDecorationPanel(AOwner, "frmPropertiesStair", "Stair properties", kPanelWidth, kPanelHeight) {
  BuildControls();
  FinishBuilding();
  // Set after FinishBuilding. Showing the panel with no argument loads the plan's hit stair.
  OnShow = [this](TObject*) { ShowSelection(); };
}

void TfrmPropertiesStair::BuildControls() {
  AddLabel("LabelTexture", "Texture", 10, 6);
  ImageTexture = AddPreview("ImageTexture", "Stair texture ", 10, 24, kPreview);
  ImageTexture->OnClick = Method(this, &TfrmPropertiesStair::ImageTextureClick);

  AddLabel("LabelStepWidth", "Step width", 90, 9);
  AddLabel("LabelStepDepth", "Step depth", 90, 37);
  AddLabel("LabelStairHeight", "Stair height", 90, 65);
  EditWidth = AddEdit("EditWidth", "Step width", 186, 6, Method(this, &TfrmPropertiesStair::EditWidthExit));
  EditDepth = AddEdit("EditDepth", "Step depth", 186, 34, Method(this, &TfrmPropertiesStair::EditDepthExit));
  EditHeight = AddEdit("EditHeight", "Step height", 186, 62, Method(this, &TfrmPropertiesStair::EditHeightExit));
  LabelUnitWidth = AddLabel("LabelUnitWidth", "", 254, 9);
  LabelUnitDepth = AddLabel("LabelUnitDepth", "", 254, 37);
  LabelUnitHeight = AddLabel("LabelUnitHeight", "", 254, 65);
  AddLabel("LabelStepHeight", "Step height", 90, 93);
  LabelStepHeightValue = AddLabel("LabelStepHeightValue", "", 190, 93);
  LabelUnitStepHeight = AddLabel("LabelUnitStepHeight", "", 254, 93);
  AddLabel("LabelNumberOfSteps", "Number of steps", 90, 115);
  LabelStepsValue = AddLabel("LabelStepsValue", "", 190, 115);

  // Each radio pair is exclusive only through ShowValues, which sets the two states from a single
  // field.
  RadioUpwards = AddRadio("RadioUpwards", "Upwards", 300, 8, Method(this, &TfrmPropertiesStair::RadioUpwardsClick));
  // The word beside a radio picks it, as the radio itself does.
  AddLabel("LabelUpwards", "Upwards", 324, 10)->OnClick = Method(this, &TfrmPropertiesStair::RadioUpwardsClick);
  RadioDownwards =
      AddRadio("RadioDownwards", "Downwards", 300, 32, Method(this, &TfrmPropertiesStair::RadioDownwardsClick));
  AddLabel("LabelDownwards", "Downwards", 324, 34)->OnClick =
      Method(this, &TfrmPropertiesStair::RadioDownwardsClick);
  RadioBeginEnd = AddRadio("RadioBeginEnd", "Begin-End direction", 300, 66,
                           Method(this, &TfrmPropertiesStair::RadioBeginEndClick));
  AddLabel("LabelNormal", "Normal", 324, 68)->OnClick = Method(this, &TfrmPropertiesStair::RadioBeginEndClick);
  RadioEndBegin = AddRadio("RadioEndBegin", "End-Begin direction", 300, 90,
                           Method(this, &TfrmPropertiesStair::RadioEndBeginClick));
  AddLabel("LabelReversed", "Reversed", 324, 92)->OnClick = Method(this, &TfrmPropertiesStair::RadioEndBeginClick);
}

// A new controller clears stair_, so a stair of the previous plan is never followed.
void TfrmPropertiesStair::SetController(DecorationModeController* controller) {
  controller_ = controller;
  stair_ = nullptr;
}

uStair2D* TfrmPropertiesStair::EditedStair() const {
  // The panel may outlive its stair (deleted, thrown away while built or
  // carried, a new document): the pointer is only followed while the plan
  // or the pointer still holds that stair.
  return controller_ && controller_->HoldsStair(stair_) ? stair_ : nullptr;
}

// With no controller the factor is 1.0, so values show in centimetres.
double TfrmPropertiesStair::Unit() const { return controller_ ? controller_->UnitFactor() : 1.0; }

void TfrmPropertiesStair::ShowSelection(uStair2D* stair) {
  // With no stair given, the hit index is used only when it falls within the set.
  if (!stair && controller_) {
    uSetStair2D& set = controller_->Stairs();
    const int hit = set.GetHitIndex();
    if (hit >= 0 && hit < set.GetCount()) stair = set.GetItem(hit);
  }
  // When there is no stair, the fields, stair_ and the shown values all stay as they were.
  if (!stair) return;
  stair_ = stair;
  width_ = stair->GetWidthCm();
  depth_ = stair->GetStepDepthCm();
  height_ = stair->GetHeightCm();
  upwards_ = stair->IsUpwards();
  beginToEnd_ = stair->IsBeginToEnd();
  ShowValues();
  ShowTexture();
}

void TfrmPropertiesStair::ShowValues() {
  const double unit = Unit();
  EditWidth->SetText(PanelNumber(width_, unit));
  EditDepth->SetText(PanelNumber(depth_, unit));
  EditHeight->SetText(PanelNumber(height_, unit));
  const uStair2D* stair = EditedStair();
  // Step height and step count are worked out by the stair, so they are read from it and left
  // blank when it is gone. The edits show the panel's fields instead.
  LabelStepHeightValue->SetCaption(stair ? PanelNumber(stair->GetStepHeightCm(), unit) : String());
  LabelStepsValue->SetCaption(stair ? std::to_string(stair->GetSteps()) : String());
  RadioUpwards->SetState(upwards_ ? BSSelected : BSNormal);
  RadioDownwards->SetState(upwards_ ? BSNormal : BSSelected);
  RadioBeginEnd->SetState(beginToEnd_ ? BSSelected : BSNormal);
  RadioEndBegin->SetState(beginToEnd_ ? BSNormal : BSSelected);
  const String name = controller_ ? controller_->UnitName() : String();
  for (TLabel* l : {LabelUnitWidth, LabelUnitDepth, LabelUnitHeight, LabelUnitStepHeight}) l->SetCaption(name);
}

void TfrmPropertiesStair::ShowTexture() {
  std::unique_ptr<TBitmap> thumb;
  const uStair2D* stair = EditedStair();
  // controller_ is non-null here because EditedStair returns a stair only with a controller.
  if (stair && !stair->GetTexturePath().empty())
    thumb = controller_->Thumbnail(stair->GetTexturePath(), ImageTexture->Width(), ImageTexture->Height());
  // An empty bitmap replaces the preview when there is no stair, no path or no thumbnail, so an
  // old picture is not left showing.
  if (!thumb) thumb = std::make_unique<TBitmap>();
  ImageTexture->Picture()->Assign(thumb.get());
}

void TfrmPropertiesStair::ApplyValues() {
  uStair2D* stair = EditedStair();
  if (!stair) return;
  stair->SetWidthCm(Hundredths(width_));
  stair->SetStepDepthCm(Hundredths(depth_));
  stair->SetHeightCm(Hundredths(height_));
  // The direction is read from the radio states, not from upwards_ and beginToEnd_. This is why
  // the radio handlers call ShowValues before ApplyValues.
  stair->SetUpwards(RadioUpwards->GetState() == BSSelected);
  stair->SetBeginToEnd(RadioBeginEnd->GetState() == BSSelected);
  // The step lines are rebuilt after all three lengths and both directions are set, so they follow
  // the new shape.
  stair->BuildStepLines();
  if (controller_) controller_->Redraw();
}

void TfrmPropertiesStair::TakeLength(TEdit* edit, float& value) {
  const auto cm = PanelCentimetres(edit->Text(), Unit());
  if (!cm) return;  // not a number: nothing changes, the text stays for correcting
  // A length of 0 or below, or one DiffersFromShown treats as equal to the stored value, is not
  // taken. The stair is still applied and the edit is rewritten. For example, typing 0 brings back
  // the old number.
  if (*cm > 0 && DiffersFromShown(*cm, value, Unit())) value = static_cast<float>(*cm);
  ApplyValues();
  ShowValues();
}

void TfrmPropertiesStair::EditWidthExit(TObject*) { TakeLength(EditWidth, width_); }
void TfrmPropertiesStair::EditDepthExit(TObject*) { TakeLength(EditDepth, depth_); }
void TfrmPropertiesStair::EditHeightExit(TObject*) { TakeLength(EditHeight, height_); }

void TfrmPropertiesStair::RadioUpwardsClick(TObject*) {
  // ShowValues comes first because ApplyValues reads the radio states it sets. The same order
  // holds in the other three radio handlers.
  upwards_ = true;
  ShowValues();
  ApplyValues();
}

void TfrmPropertiesStair::RadioDownwardsClick(TObject*) {
  upwards_ = false;
  ShowValues();
  ApplyValues();
}

void TfrmPropertiesStair::RadioBeginEndClick(TObject*) {
  beginToEnd_ = true;
  ShowValues();
  ApplyValues();
}

void TfrmPropertiesStair::RadioEndBeginClick(TObject*) {
  beginToEnd_ = false;
  ShowValues();
  ApplyValues();
}

void TfrmPropertiesStair::ImageTextureClick(TObject*) {
  // The library takes the panel's place; without one the panel stays.
  if (!OpenTextureLibrary || !controller_) return;
  Hide();
  // The library opens on the floor texture thumbnails under the program folder, at the panel's own
  // position.
  OpenTextureLibrary(controller_->ProgramFolderPath() + "data/Floors/thumbs", Left(), Top());
}

// A 220 by 120 form that stays on top and shows two transparent, auto-sized labels.
// AfterConstruction runs after the labels are added.
TfrmKindStair::TfrmKindStair(TComponent* AOwner)
    : TSkinnedFormRyn2(AOwner, "frmKindStair", "Kind of Stair", Bounds(0, 0, 220, 120), 0) {
  SetFormStyle(fsStayOnTop);
  for (const auto& [name, text, top] : {std::tuple{"LabelLinear", "Linear stairs", 16},
                                        std::tuple{"LabelSpiral", "Spiral stairs", 44}}) {
    auto* l = Make<TLabel>(this, Client(), name, 16, top, 0, 0);
    l->SetAutoSize(true);
    l->SetCaption(text);
    l->SetTransparent(true);
  }
  AfterConstruction();
}
