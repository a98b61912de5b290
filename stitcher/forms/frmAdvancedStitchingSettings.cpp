/*
 * Builds and runs a modal dialog that edits a stitching project's advanced options: a forced lens
 * value, the roll and pitch searches, fine tuning and automatic colour correction. LensFamilyOf
 * picks, by project kind, the allowed lens range, its unit, the default last lens and whether the
 * roll and fine-tuning rows appear. Execute applies that family to the layout, fills the controls
 * from the project, shows the form modally, and on Ok writes the boxes and lens_ back and saves
 * them. The lens edit is parsed by ApplyTypedLens on Enter, on leaving the edit and on Ok; lens_
 * keeps the last accepted value between those calls.
 */
#include "frmAdvancedStitchingSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/project/FEStitchingProject.h"
#include "core/project/MessageTexts.h"
#include "core/project/ORStitchingProject.h"
#include "core/project/Settings.h"
#include "core/project/StitchingProject.h"
#include "TypedNumbers.h"
#include "frmHelp.h"

using namespace ryn::stitcher;

TfrmAdvancedStitchingSettings* frmAdvancedStitchingSettings = nullptr;

namespace {

// Client width of the form, shared by the rows, the button panel and the right-hand layout of the
// labels.
constexpr int kWidth = 460;
// Height of one option row; UseLayout multiplies it by the number of rows shown.
constexpr int kRowHeight = 83;
constexpr int kButtonsHeight = 109;
// Placeholder shown in the disabled lens edit; ApplyTypedLens treats this exact text as nothing to
// apply.
constexpr const char* kNotForced = "-------";

// Makes an 18-pixel-high Arial label; bold labels are the white row titles, the others take the
// skin's label colour for notes, units and captions.
TLabel* AddLabel(TComponent* owner, TWinControl* parent, const String& name, const String& text, int left, int top,
                 int width, bool bold) {
  auto* label = MakeFixedLabel(owner, parent, name, left, top, width, 18);
  label->SetTransparent(true);
  label->SetCaption(text);
  label->Font()->SetName("Arial");
  label->Font()->SetHeight(-12);
  label->Font()->SetStyle(bold ? TFontStyles(fsBold) : TFontStyles(0));
  label->Font()->SetColor(bold ? clWhite : skins::colour::kLabel);
  return label;
}

}  // namespace

// Tests the project in order: the OR kind first, then three-, two- and one-fisheye. The fields
// follow LensFamily's order (name, millimetres, lower, upper, lastLensDefault, allOptions), so
// Standard OR means millimetres, 12 to 70, a default of 35 and all rows shown.
LensFamily LensFamilyOf(const StitchingProject& project) {
  if (project.GetKind() == ProjectKindOR) {
    // An OR-kind project that is not an ORStitchingProject, or has another subkind, falls through
    // to the SigmaOR family.
    const auto* row = dynamic_cast<const ORStitchingProject*>(&project);
    if (row && row->GetSubkind() == ORSubkindStandard) return {"StandardOR", true, 12, 70, 35, true};
    return {"SigmaOR", false, 130, 190, 170, true};
  }
  if (const auto* three = dynamic_cast<const ThreeFEStitchingProject*>(&project)) {
    if (three->IsRaynox()) return {"RaynoxThreeFE", false, 170, 185, 179, false};
    return {"ThreeFE", false, 160, 200, 185, false};
  }
  if (dynamic_cast<const TwoFEStitchingProject*>(&project)) return {"TwoFE", false, 180, 200, 185, false};
  // Any project matched by none of the casts above gets the OneFE family.
  return {"OneFE", false, 180, 200, 185, false};
}

String GeneralText(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

// Divides the whole count of hundredths from Hundredths back by 100, so the text never has more
// than two decimals; a count of 1750 gives "17.5".
String LensText(double value) { return GeneralText(Hundredths(value) / 100.0); }

// Out-of-range numbers are clamped, not refused: with the Standard OR range 12 to 70, typing 200
// gives 70. Only text that ReadTypedValue cannot read gives nothing.
std::optional<double> TypedLensValue(const String& text, double lower, double upper) {
  const std::optional<double> typed = ReadTypedValue(text);
  if (!typed) return std::nullopt;
  return std::clamp(*typed, lower, upper);
}

// The starting height makes room for all five rows; Execute's UseLayout shrinks it for families
// that hide two of them.
TfrmAdvancedStitchingSettings::TfrmAdvancedStitchingSettings(TComponent* AOwner)
    : TSkinnedFormRyn(AOwner, "frmAdvancedStitchingSettings", "  Kelvora Stitcher",
                      Bounds(0, 0, kWidth + 2 * skins::kSideWidth,
                             5 * kRowHeight + kButtonsHeight + skins::kHeaderHeight + skins::kBottomHeight),
                      0) {
  SetPosition(poMainFormCenter);
  Client()->SetColor(skins::colour::kPanel);
  BuildRows();
  BuildButtons();
}

// Table-driven: each entry carries a pointer to the checkbox member, so the shared loop stores
// each new box in its named field.
void TfrmAdvancedStitchingSettings::BuildRows() {
  const struct {
    const char* panel;
    const char* glyph;
    TCheckBox* TfrmAdvancedStitchingSettings::*box;
    const char* boxName;
    const char* labelName;
    const char* text;
    const char* note;
  } rows[] = {
      {"PanelForceLens", "picture/force-lens", &TfrmAdvancedStitchingSettings::CheckBoxForceLens, "CheckBoxForceLens",
       "LabelForceLens", "Force lens to be", nullptr},
      {"PanelFindRoll", "picture/find-roll", &TfrmAdvancedStitchingSettings::CheckBoxFindRoll, "CheckBoxFindRoll",
       "LabelFindRoll", "Find Roll values", nullptr},
      {"PanelFindPitch", "picture/find-pitch", &TfrmAdvancedStitchingSettings::CheckBoxFindPitch, "CheckBoxFindPitch",
       "LabelFindPitch", "Find Pitch values", "(Recommended for pictures taken without a tripod)"},
      {"PanelFineTunning", "picture/fine-tuning", &TfrmAdvancedStitchingSettings::CheckBoxApplyFineTunning,
       "CheckBoxApplyFineTunning", "LabelApplyFineTunning", "Apply fine tunning", nullptr},
      {"PanelAutoColorCorrection", "picture/color-correction",
       &TfrmAdvancedStitchingSettings::CheckBoxAutoColorCorrection, "CheckBoxAutoColorCorrection",
       "LabelAutoColorCorrection", "Apply automatic color correction", nullptr},
  };
  // Rows stack from the top; a hidden row is one of height 0.
  for (int i = 4; i >= 0; --i) {
    // Built from the last row to the first: a panel being aligned goes before the others of its
    // side, so row 0, made last, ends at the top.
    auto* row = Make<TPanel>(this, Client(), rows[i].panel, 0, 0, kWidth, kRowHeight);
    row->SetAlign(alTop);
    row->SetBevelOuter(bvNone);
    row->SetColor(skins::colour::kPanel);
    // rows_ keeps the panels by index, so the rows that UseLayout hides can be picked out after
    // the loop.
    rows_[i] = row;
    auto* picture = Make<TImage>(this, row, "", 16, 16, 48, 48);
    picture->SetCenter(true);
    picture->Picture()->Assign(skins::picture(rows[i].glyph).get());
    auto* box = Make<TCheckBox>(this, row, rows[i].boxName, 76, 14, 20, 20);
    // Stores the box through the member pointer from the table row, e.g. CheckBoxFindRoll for row
    // 1.
    this->*rows[i].box = box;
    auto* label = AddLabel(this, row, rows[i].labelName, rows[i].text, 100, 15, kWidth - 110, true);
    label->SetCursor(crHandPoint);
    // Only the force-lens row has the edit, the unit labels and the last-lens line; its title is
    // narrowed to 120 so that the edit at 224 is not covered.
    if (i == 0) {
      label->OnClick = Method(this, &TfrmAdvancedStitchingSettings::LabelForceLensClick);
      // The box toggles itself before mouse-up, so this handler only refreshes the edit, whereas
      // the label's click handler toggles the box first.
      box->OnMouseUp = Method(this, &TfrmAdvancedStitchingSettings::CheckBoxForceLensMouseUp);
      label->SetWidth(120);
      EditLensDegrees = Make<TEdit>(this, row, "EditLensDegrees", 224, 12, 64, 22);
      EditLensDegrees->SetMaxLength(6);
      EditLensDegrees->OnExit = Method(this, &TfrmAdvancedStitchingSettings::EditLensDegreesExit);
      EditLensDegrees->OnKeyDown = Method(this, &TfrmAdvancedStitchingSettings::EditLensDegreesKeyDown);
      LabelMM = AddLabel(this, row, "LabelMM", "mm", 296, 15, 40, false);
      // LabelMM and LabelDegrees lie at the same place; Execute shows the one matching the
      // family's unit.
      LabelDegrees = AddLabel(this, row, "LabelDegrees", "degrees in diagonal axis", 296, 15, 160, false);
      LabelLastLens = AddLabel(this, row, "LabelLastLens", "", 100, 44, kWidth - 110, false);
    } else {
      // The other rows share one handler, which finds the box to toggle by the label's parent
      // panel.
      label->OnClick = Method(this, &TfrmAdvancedStitchingSettings::RowLabelClick);
    }
    // Notes go on a second line at top 40, below the row title.
    if (rows[i].note) AddLabel(this, row, "", rows[i].note, 100, 40, kWidth - 110, false);
  }
  // Rows 1 and 3 are the find-roll and fine-tuning rows that UseLayout hides.
  PanelFindRoll = rows_[1];
  PanelFineTunning = rows_[3];
}

void TfrmAdvancedStitchingSettings::BuildButtons() {
  buttons_ = Make<TPanel>(this, Client(), "PanelButtons", 0, 0, kWidth, kButtonsHeight);
  buttons_->SetAlign(alBottom);
  buttons_->SetBevelOuter(bvNone);
  buttons_->SetColor(skins::colour::kPanel);
  const struct {
    TImageButtonRyn* TfrmAdvancedStitchingSettings::*button;
    const char* name;
    const char* picture;
    const char* caption;
    int left;
    void (TfrmAdvancedStitchingSettings::*click)(TObject*);
  } buttons[] = {
      {&TfrmAdvancedStitchingSettings::ButtonOK, "ButtonOK", "button/ok", "Ok", 150,
       &TfrmAdvancedStitchingSettings::ButtonOKClick},
      {&TfrmAdvancedStitchingSettings::ButtonCancel, "ButtonCancel", "button/cancel", "Cancel", 260,
       &TfrmAdvancedStitchingSettings::ButtonCancelClick},
  };
  for (const auto& b : buttons) {
    // Each caption label is 84 wide and starts 20 left of its 44-wide button, so both centres fall
    // at left + 22.
    auto* button = Make<TImageButtonRyn>(this, buttons_, b.name, b.left, 20, 44, 44);
    button->SetAutoSize(true);
    button->SetStateImage(skins::picture(b.picture).get());
    button->OnClick = Method(this, b.click);
    this->*b.button = button;
    AddLabel(this, buttons_, "", b.caption, b.left - 20, 68, 84, false)->SetAlignment(taCenter);
  }
  // The help button sits 44 pixels from the right edge, apart from the centred Ok and Cancel pair.
  ButtonHelp = Make<TImageButtonRyn>(this, buttons_, "ButtonHelp", kWidth - 44, 28, 32, 32);
  ButtonHelp->SetAutoSize(true);
  ButtonHelp->SetStateImage(skins::picture("button/help").get());
  ButtonHelp->SetHint("Show help");
  ButtonHelp->OnClick = Method(this, &TfrmAdvancedStitchingSettings::ButtonHelpClick);
}

// A hidden row also gets height 0 so the alTop stacking closes the gap; with three rows the client
// height is 3 × 83 + 109 = 358 instead of 524 with five.
void TfrmAdvancedStitchingSettings::UseLayout(bool allOptions) {
  PanelFindRoll->SetHeight(allOptions ? kRowHeight : 0);
  PanelFineTunning->SetHeight(allOptions ? kRowHeight : 0);
  PanelFindRoll->SetVisible(allOptions);
  PanelFineTunning->SetVisible(allOptions);
  const int client = (allOptions ? 5 : 3) * kRowHeight + kButtonsHeight;
  SetHeight(client + skins::kHeaderHeight + skins::kBottomHeight);
}

bool TfrmAdvancedStitchingSettings::Execute(StitchingProject* project) {
  // A null project returns false without showing the form.
  if (!project) return false;
  const LensFamily family = LensFamilyOf(*project);
  lower_ = family.lower;
  upper_ = family.upper;
  millimetres_ = family.millimetres;
  LabelMM->SetVisible(millimetres_);
  LabelDegrees->SetVisible(!millimetres_);
  UseLayout(family.allOptions);

  double lastLens = family.lastLensDefault;
  // The last lens is stored as whole hundredths under the family's name plus "LastLensUsed".
  const String stored = ReadSettingString(kStitcherSettingsKey, family.name + "LastLensUsed", "");
  char* end = nullptr;
  // end stays null for an empty text, which the empty check on the next line guards before end is
  // compared.
  const long long hundredths = stored.empty() ? 0 : std::strtoll(stored.c_str(), &end, 10);
  // The text is used only when strtoll consumed all of it: "1850" gives 18.5, while "18.5" stops
  // at the dot and keeps the family default.
  if (!stored.empty() && end == stored.c_str() + stored.size()) lastLens = hundredths / 100.0;
  // Appended, not "(" + text: GCC 12 at -O3 reports a false overlap there
  // (-Wrestrict, GCC bug 105651).
  String lastLensCaption = "(";
  // The message id depends on the unit; the lens text is passed with the "$LENS$" marker.
  lastLensCaption += LoadMessageText(millimetres_ ? 50572 : 50573, "$LENS$", LensText(lastLens));
  lastLensCaption += ')';
  LabelLastLens->SetCaption(lastLensCaption);

  // lens_ is read before ShowForceState, which puts it in the edit when the lens is forced.
  lens_ = project->GetLensValue();
  CheckBoxForceLens->SetChecked(project->GetForceLens());
  ShowForceState();
  CheckBoxFindRoll->SetChecked(project->GetFindRoll());
  CheckBoxFindPitch->SetChecked(project->GetFindPitch());
  CheckBoxApplyFineTunning->SetChecked(project->GetApplyFineTuning());
  CheckBoxAutoColorCorrection->SetChecked(project->GetAutoColorCorrection());

  // Cleared before the modal loop, so closing the window any way other than Ok counts as a cancel;
  // only ButtonOKClick sets it.
  ok_ = false;
  ShowModal();
  if (!ok_) return false;
  // lens_ is passed even when forcing is off; it is the last value accepted or the one read from
  // the project.
  project->SetForceLens(CheckBoxForceLens->Checked(), lens_);
  project->SetFindRoll(CheckBoxFindRoll->Checked());
  project->SetFindPitch(CheckBoxFindPitch->Checked());
  project->SetApplyFineTuning(CheckBoxApplyFineTunning->Checked());
  project->SetAutoColorCorrection(CheckBoxAutoColorCorrection->Checked());
  project->SaveSettings();
  return true;
}

void TfrmAdvancedStitchingSettings::ShowForceState() {
  const bool forced = CheckBoxForceLens->Checked();
  // The placeholder is longer than anything that may be typed.
  EditLensDegrees->SetMaxLength(forced ? 6 : 0);
  EditLensDegrees->SetText(forced ? LensText(lens_) : String(kNotForced));
  EditLensDegrees->SetEnabled(forced);
}

bool TfrmAdvancedStitchingSettings::ApplyTypedLens(bool tell) {
  const String typed = EditLensDegrees->Text();
  // The placeholder counts as success and leaves lens_ as it is.
  if (typed == kNotForced) return true;
  const std::optional<double> value = TypedLensValue(typed, lower_, upper_);
  if (!value) {
    // Another lens in its place would send the run off with a lens nobody
    // chose: the text stays for the user to mend.
    if (tell) TellNotANumber(this, "lens", typed);
    return false;
  }
  // An accepted value is written back in normal form: typing 300 for the ThreeFE range 160 to 200
  // sets lens_ to 200 and the edit to "200".
  lens_ = *value;
  EditLensDegrees->SetText(LensText(lens_));
  return true;
}

// Leaving the edit is no answer yet: the focus also leaves it when a message
// or the window's own closing takes it, so only Enter and Ok speak up.
void TfrmAdvancedStitchingSettings::EditLensDegreesExit(TObject*) { ApplyTypedLens(false); }

void TfrmAdvancedStitchingSettings::EditLensDegreesKeyDown(TObject*, WORD& Key, TShiftState) {
  // Only Enter is acted on; every other key reaches the edit unchanged.
  if (Key == VK_RETURN) ApplyTypedLens(true);
}

void TfrmAdvancedStitchingSettings::LabelForceLensClick(TObject*) {
  CheckBoxForceLens->SetChecked(!CheckBoxForceLens->Checked());
  ShowForceState();
}

void TfrmAdvancedStitchingSettings::CheckBoxForceLensMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
  ShowForceState();
}

// Each row holds one box, so the box whose parent is the clicked label's row is the one toggled;
// the force-lens row is left out because it has its own handler.
void TfrmAdvancedStitchingSettings::RowLabelClick(TObject* Sender) {
  TCheckBox* boxes[] = {CheckBoxFindRoll, CheckBoxFindPitch, CheckBoxApplyFineTunning, CheckBoxAutoColorCorrection};
  // A Sender that is not a component leaves label null, and no box is toggled.
  auto* label = dynamic_cast<TComponent*>(Sender);
  for (TCheckBox* box : boxes) {
    if (label && box->Parent() == dynamic_cast<TControl*>(label)->Parent()) box->SetChecked(!box->Checked());
  }
}

void TfrmAdvancedStitchingSettings::ButtonOKClick(TObject*) {
  // With forcing on and text that is not a number, Ok does nothing but tell the user, and the form
  // stays open for the text to be mended.
  if (CheckBoxForceLens->Checked() && !ApplyTypedLens(true)) return;
  ok_ = true;
  SetModalResult(mrOk);
}

void TfrmAdvancedStitchingSettings::ButtonCancelClick(TObject*) {
  ok_ = false;
  SetModalResult(mrCancel);
}

void TfrmAdvancedStitchingSettings::ButtonHelpClick(TObject*) { frmHelp->ShowTopic(22, 0); }
