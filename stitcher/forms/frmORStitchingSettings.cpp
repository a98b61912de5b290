/*
 * Builds and runs the choice between a full and a partial panorama. BuildButtons makes, from one
 * table, a picture button with a wrapped caption under it for each choice, plus a help button.
 * Execute accepts only a one-row project and holds it only while the modal loop runs, clearing it
 * afterwards. Either choice button goes through Choose, which writes the choice into the project
 * and ends the loop with mrOk, so Execute gives true only after one of them was clicked.
 */
#include "frmORStitchingSettings.h"

#include "core/project/ORStitchingProject.h"
#include "frmHelp.h"

using namespace ryn::stitcher;

TfrmORStitchingSettings* frmORStitchingSettings = nullptr;

TfrmORStitchingSettings::TfrmORStitchingSettings(TComponent* AOwner)
    : TSkinnedFormRyn(AOwner, "frmORStitchingSettings", "  Kelvora Stitcher", Bounds(0, 0, 420, 215), 0) {
  SetPosition(poScreenCenter);
  BuildButtons();
}

void TfrmORStitchingSettings::BuildButtons() {
  // Each row names the form field by member pointer, so one loop can create every button and store
  // it in its own field.
  const struct {
    TImageButtonRyn* TfrmORStitchingSettings::*button;
    const char* name;
    const char* picture;
    const char* caption;
    int left;
    void (TfrmORStitchingSettings::*click)(TObject*);
  } buttons[] = {
      {&TfrmORStitchingSettings::ButtonFull, "ButtonFull", "button/full-panorama", "Full panorama (360 degrees)", 40,
       &TfrmORStitchingSettings::ButtonFullClick},
      {&TfrmORStitchingSettings::ButtonPartial, "ButtonPartial", "button/partial-panorama",
       "Partial panorama (less than 360 degrees)", 220, &TfrmORStitchingSettings::ButtonPartialClick},
  };
  TPanel* c = Client();
  for (const auto& b : buttons) {
    // The 60-wide button starts 50 past its label's left edge, which centres it over the 160-wide
    // label: for left 40 both centres fall at 120.
    auto* button = Make<TImageButtonRyn>(this, c, b.name, b.left + 50, 30, 60, 60);
    button->SetAutoSize(true);
    button->SetStateImage(skins::picture(b.picture).get());
    button->SetHint(b.caption);
    button->OnClick = Method(this, b.click);
    this->*b.button = button;
    auto* label = MakeFixedLabel(this, c, "", b.left, 110, 160, 40);
    label->SetTransparent(true);
    label->SetWordWrap(true);
    label->SetAlignment(taCenter);
    label->SetCaption(b.caption);
    label->Font()->SetName("Arial");
    label->Font()->SetHeight(-13);
    label->Font()->SetColor(skins::colour::kLabel);
  }
  ButtonHelp = Make<TImageButtonRyn>(this, c, "ButtonHelp", c->Width() - 40, 4, 32, 32);
  ButtonHelp->SetAutoSize(true);
  ButtonHelp->SetStateImage(skins::picture("button/help").get());
  ButtonHelp->SetHint("Show help");
  ButtonHelp->OnClick = Method(this, &TfrmORStitchingSettings::ButtonHelpClick);
}

bool TfrmORStitchingSettings::Execute(StitchingProject* project) {
  if (!dynamic_cast<ORStitchingProject*>(project)) return false;
  project_ = project;
  // Closing by the frame ends the loop with a result other than mrOk, so false comes back and no
  // choice is written.
  const bool chosen = ShowModal() == mrOk;
  project_ = nullptr;
  return chosen;
}

void TfrmORStitchingSettings::Choose(bool full) {
  // The cast is checked again because Choose runs from a click; should the project not be a row,
  // the loop still ends with mrOk.
  if (auto* row = dynamic_cast<ORStitchingProject*>(project_)) row->SetFullPanorama(full);
  SetModalResult(mrOk);
}

void TfrmORStitchingSettings::ButtonFullClick(TObject*) { Choose(true); }
void TfrmORStitchingSettings::ButtonPartialClick(TObject*) { Choose(false); }
void TfrmORStitchingSettings::ButtonHelpClick(TObject*) { frmHelp->ShowTopic(12, 0); }
