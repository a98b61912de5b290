/*
 * Lets the user pick how many shots through the converter lens to stitch. It offers three choices:
 * one and three fisheyes, and a two-shot choice that is disabled and has no click handler. Each
 * enabled choice starts a fisheye project through StartFisheyeProject, with its own stored
 * initial-folder key, its shot count and the converter resize target. The project is then handed
 * to the matching main window. LedOn reports whether either of those main windows is visible.
 */
#include "frmRaynoxFEStitchingSelection.h"

#include "core/project/FEStitchingProject.h"
#include "SmallerSizeRoad.h"
#include "frmOneFEMain.h"
#include "frmThreeFEMain.h"

using namespace ryn::stitcher;

TfrmRaynoxFEStitchingSelection* frmRaynoxFEStitchingSelection = nullptr;

namespace {
// The size the resize step aims the converter lens's pictures at, used by both choices.
constexpr int kTarget = kConverterResizeTarget;
}

TfrmRaynoxFEStitchingSelection::TfrmRaynoxFEStitchingSelection(TComponent* AOwner)
    : TFamilyForm(AOwner, "frmRaynoxFEStitchingSelection", 3) {
  ButtonOneFE = AddChoice("ButtonOneFE", "family/one-shot", "Stitch with only one Fisheye image", 0);
  ButtonOneFE->OnClick = Method(this, &TfrmRaynoxFEStitchingSelection::ButtonOneFEClick);
  // Two shots are not offered through the converter lens.
  ButtonTwoHFE = AddChoice("ButtonTwoHFE", "family/two-shots", "Stitch with two Fisheye images", 1);
  ButtonTwoHFE->SetState(BSDisabled);
  ButtonThreeFE = AddChoice("ButtonThreeFE", "family/three-shots", "Stitch with three Fisheye images", 2);
  ButtonThreeFE->OnClick = Method(this, &TfrmRaynoxFEStitchingSelection::ButtonThreeFEClick);
}

bool TfrmRaynoxFEStitchingSelection::LedOn() const {
  return (frmOneFEMain && frmOneFEMain->Visible()) || (frmThreeFEMain && frmThreeFEMain->Visible());
}

void TfrmRaynoxFEStitchingSelection::ButtonOneFEClick(TObject*) {
  // Remembers its folder under FER1InitialDir, takes one picture, and makes a project with the
  // flag true before passing it to the one-fisheye window.
  StartFisheyeProject(
      "FER1InitialDir", 1, kTarget, false, [] { return new OneFEStitchingProject(true); },
      [](StitchingProject* p) { frmOneFEMain->Execute(p); });
}

void TfrmRaynoxFEStitchingSelection::ButtonThreeFEClick(TObject*) {
  StartFisheyeProject(
      "FER3InitialDir", 3, kTarget, false, [] { return new ThreeFEStitchingProject(true); },
      [](StitchingProject* p) { frmThreeFEMain->Execute(p); });
}
