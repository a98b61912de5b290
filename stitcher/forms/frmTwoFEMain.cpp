/*
 * Adapts the fisheye source window to two shots; its mode choice always asks the stitching mode
 * selection window.
 */
#include "frmTwoFEMain.h"

#include "frmStitchingModeSelection.h"

using namespace ryn::stitcher;

TfrmTwoFEMain* frmTwoFEMain = nullptr;

TfrmTwoFEMain::TfrmTwoFEMain(TComponent* AOwner)
    : TFisheyeSourceForm(AOwner, {"frmTwoFEMain", 2, "Load", "Load/Change selected image", "Rotate", "Reset adjust", true, false},
                         50511, 20) {}

int TfrmTwoFEMain::ChooseMode() { return frmStitchingModeSelection->Execute(Project()); }
