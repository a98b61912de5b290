/*
 * Shows a modal choice between automatic and manual stitching for a project. Each button records
 * its choice and ends the modal loop. Execute then saves settings for kind 2 projects, sets the
 * project's manual mode and returns the choice.
 */
#include "frmStitchingModeSelection.h"

#include "core/project/StitchingProject.h"
#include "frmHelp.h"

using namespace ryn::stitcher;

TfrmStitchingModeSelection* frmStitchingModeSelection = nullptr;

TfrmStitchingModeSelection::TfrmStitchingModeSelection(TComponent* AOwner)
    : TSkinnedFormRyn(AOwner, "frmStitchingModeSelection", "  Kelvora Stitcher", Bounds(0, 0, 510, 300), 0) {
  SetPosition(poMainFormCenter);
  BuildChoices();
}

void TfrmStitchingModeSelection::BuildChoices() {
  ImagePicture = Make<TImage>(this, Client(), "ImagePicture", 12, 12, 200, 200);
  ImagePicture->SetCenter(true);
  ImagePicture->Picture()->Assign(skins::picture("illustration/mode-selection").get());

  // Member pointers let one loop build both button and label pairs and fill their fields.
  const struct {
    TImageButtonRyn* TfrmStitchingModeSelection::*button;
    TLabel* TfrmStitchingModeSelection::*label;
    const char* name;
    const char* picture;
    const char* caption;
    void (TfrmStitchingModeSelection::*click)(TObject*);
    int top;
  } rows[] = {
      {&TfrmStitchingModeSelection::ButtonAutomatic, &TfrmStitchingModeSelection::LabelAutomatic, "Automatic",
       "button/automatic", "Automatic Stitching", &TfrmStitchingModeSelection::ButtonAutomaticClick, 30},
      {&TfrmStitchingModeSelection::ButtonManual, &TfrmStitchingModeSelection::LabelManual, "Manual",
       "button/manual", "Manual Stitching", &TfrmStitchingModeSelection::ButtonManualClick, 120},
  };
  for (const auto& r : rows) {
    auto* button = Make<TImageButtonRyn>(this, Client(), String("Button") + r.name, 236, r.top, 64, 64);
    button->SetAutoSize(true);
    button->SetStateImage(skins::picture(r.picture).get());
    button->OnClick = Method(this, r.click);
    this->*r.button = button;
    // The label sits 22 px below the button top, beside the 64 px button, so the Manual caption at
    // top 120 starts at 142.
    auto* label = MakeFixedLabel(this, Client(), String("Label") + r.name, 310, r.top + 22, 180, 20);
    label->SetTransparent(true);
    label->SetCaption(r.caption);
    label->Font()->SetName("Arial");
    label->Font()->SetHeight(-13);
    label->Font()->SetStyle(fsBold);
    label->Font()->SetColor(clWhite);
    this->*r.label = label;
  }

  // Placed 40 px in from the client's right and bottom edges.
  ButtonHelp = Make<TImageButtonRyn>(this, Client(), "ButtonHelp", Client()->Width() - 40, Client()->Height() - 40,
                                     32, 32);
  ButtonHelp->SetAutoSize(true);
  ButtonHelp->SetStateImage(skins::picture("button/help").get());
  ButtonHelp->SetHint("Show help");
  ButtonHelp->OnClick = Method(this, &TfrmStitchingModeSelection::ButtonHelpClick);
}

int TfrmStitchingModeSelection::Execute(StitchingProject* project) {
  project_ = project;
  // Closing the window without a button leaves choiceNone, which skips SaveSettings and turns
  // manual mode off.
  choice_ = choiceNone;
  ShowModal();
  // Only a one-row project's lens settings depend on the choice made here.
  if (project && project->GetKind() == 2 && choice_ != choiceNone) project->SaveSettings();
  if (project) project->SetManualMode(choice_ == choiceManual);
  project_ = nullptr;
  return choice_;
}

void TfrmStitchingModeSelection::Choose(int choice) {
  choice_ = choice;
  // Setting the modal result ends ShowModal in Execute.
  SetModalResult(mrOk);
}

void TfrmStitchingModeSelection::ButtonAutomaticClick(TObject*) { Choose(choiceAutomatic); }
void TfrmStitchingModeSelection::ButtonManualClick(TObject*) { Choose(choiceManual); }
void TfrmStitchingModeSelection::ButtonHelpClick(TObject*) {
  if (frmHelp) frmHelp->ShowTopic(21, 0);
}
