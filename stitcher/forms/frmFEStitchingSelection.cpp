/*
 * Offers the two circular fisheye kinds as choices. Each click opens the matching follow-up window
 * and then closes this one. LedOn is true while either follow-up window is visible.
 */
#include "frmFEStitchingSelection.h"

#include "frmHFEStitchingSelection.h"
#include "frmRaynoxFEStitchingSelection.h"

using namespace ryn::stitcher;

TfrmFEStitchingSelection* frmFEStitchingSelection = nullptr;

TfrmFEStitchingSelection::TfrmFEStitchingSelection(TComponent* AOwner)
    : TFamilyForm(AOwner, "frmFEStitchingSelection", 2) {
  ButtonHemisphereFE = AddChoice("ButtonHemisphereFE", "family/nikon-converter", "Nikon fisheye converter", 0);
  ButtonHemisphereFE->OnClick = Method(this, &TfrmFEStitchingSelection::ButtonHemisphereFEClick);
  ButtonRaynoxFE = AddChoice("ButtonRaynoxFE", "family/raynox-converter", "Raynox fisheye converter", 1);
  ButtonRaynoxFE->OnClick = Method(this, &TfrmFEStitchingSelection::ButtonRaynoxFEClick);
}

// Each global is checked for null before Visible is called, so this is false before those windows
// exist.
bool TfrmFEStitchingSelection::LedOn() const {
  return (frmHFEStitchingSelection && frmHFEStitchingSelection->Visible()) ||
         (frmRaynoxFEStitchingSelection && frmRaynoxFEStitchingSelection->Visible());
}

// The follow-up window is started before this one closes.
void TfrmFEStitchingSelection::ButtonHemisphereFEClick(TObject*) {
  frmHFEStitchingSelection->Execute();
  Close();
}

void TfrmFEStitchingSelection::ButtonRaynoxFEClick(TObject*) {
  frmRaynoxFEStitchingSelection->Execute();
  Close();
}
