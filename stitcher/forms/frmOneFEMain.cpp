/*
 * Defines the window's global pointer and hands its name, captions and flags to the fisheye source
 * base.
 */
#include "frmOneFEMain.h"

using namespace ryn::stitcher;

TfrmOneFEMain* frmOneFEMain = nullptr;

TfrmOneFEMain::TfrmOneFEMain(TComponent* AOwner)
    : TFisheyeSourceForm(AOwner, {"frmOneFEMain", 1, "Change", "Change image", "Rotate image", "Reset adjust", false, false},
                         50510, 9) {}
