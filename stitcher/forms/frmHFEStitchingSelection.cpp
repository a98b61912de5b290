/*
 * Offers one, two or three hemispherical fisheye shots as choices. Each click hands
 * StartFisheyeProject a settings key of its own, the shot count, the shared resize target, a flag,
 * a factory that makes the matching project, and a callback that passes the made project to the
 * matching main window. LedOn is true while any of the three main windows is visible.
 */
#include "frmHFEStitchingSelection.h"

#include "core/project/FEStitchingProject.h"
#include "SmallerSizeRoad.h"
#include "frmOneFEMain.h"
#include "frmThreeFEMain.h"
#include "frmTwoFEMain.h"

using namespace ryn::stitcher;

TfrmHFEStitchingSelection* frmHFEStitchingSelection = nullptr;

namespace {
// All three choices use this same target.
constexpr int kTarget = kResizeTarget;
}

TfrmHFEStitchingSelection::TfrmHFEStitchingSelection(TComponent* AOwner)
    : TFamilyForm(AOwner, "frmHFEStitchingSelection", 3) {
  ButtonOneHFE = AddChoice("ButtonOneHFE", "family/one-shot", "Stitch with only one Fisheye image", 0);
  ButtonOneHFE->OnClick = Method(this, &TfrmHFEStitchingSelection::ButtonOneHFEClick);
  ButtonTwoHFE = AddChoice("ButtonTwoHFE", "family/two-shots", "Stitch with two Fisheye images", 1);
  ButtonTwoHFE->OnClick = Method(this, &TfrmHFEStitchingSelection::ButtonTwoHFEClick);
  ButtonThreeHFE = AddChoice("ButtonThreeHFE", "family/three-shots", "Stitch with three Fisheye images", 2);
  ButtonThreeHFE->OnClick = Method(this, &TfrmHFEStitchingSelection::ButtonThreeHFEClick);
}

// A global that is still null counts as not shown.
bool TfrmHFEStitchingSelection::LedOn() const {
  return (frmOneFEMain && frmOneFEMain->Visible()) || (frmTwoFEMain && frmTwoFEMain->Visible()) ||
         (frmThreeFEMain && frmThreeFEMain->Visible());
}

// Unlike the two- and three-shot choices, this one passes false as the flag.
void TfrmHFEStitchingSelection::ButtonOneHFEClick(TObject*) {
  StartFisheyeProject(
      "FE1InitialDir", 1, kTarget, false, [] { return new OneFEStitchingProject(false); },
      [](StitchingProject* p) { frmOneFEMain->Execute(p); });
}

void TfrmHFEStitchingSelection::ButtonTwoHFEClick(TObject*) {
  StartFisheyeProject(
      "FE2InitialDir", 2, kTarget, true, [] { return new TwoFEStitchingProject(); },
      [](StitchingProject* p) { frmTwoFEMain->Execute(p); });
}

void TfrmHFEStitchingSelection::ButtonThreeHFEClick(TObject*) {
  StartFisheyeProject(
      "FE3InitialDir", 3, kTarget, true, [] { return new ThreeFEStitchingProject(false); },
      [](StitchingProject* p) { frmThreeFEMain->Execute(p); });
}
