/*
 * Adapts the fisheye source window to three shots: projects for which IsRaynox holds keep their
 * own picture folder setting and skip the mode choice, and the invert-order button reverses the
 * project's shot order together with the outer views.
 */
#include "frmThreeFEMain.h"

#include "core/project/FEStitchingProject.h"
#include "frmStitchingModeSelection.h"

using namespace ryn::stitcher;

TfrmThreeFEMain* frmThreeFEMain = nullptr;

TfrmThreeFEMain::TfrmThreeFEMain(TComponent* AOwner)
    : TFisheyeSourceForm(AOwner, {"frmThreeFEMain", 3, "Load", "Load/Change selected image", "Rotate", "Reset", true, true},
                         50512, 19) {
  ButtonInvertOrder->OnClick = Method(this, &TfrmThreeFEMain::ButtonInvertOrderClick);
}

String TfrmThreeFEMain::FolderSetting() const {
  auto* project = dynamic_cast<ThreeFEStitchingProject*>(Project());
  // Picks the settings key under which the picture dialog remembers its folder.
  return project && project->IsRaynox() ? "FER3InitialDir" : "FE3InitialDir";
}

int TfrmThreeFEMain::ChooseMode() {
  auto* project = dynamic_cast<ThreeFEStitchingProject*>(Project());
  // The converter lens is only ever stitched by hand.
  if (project && project->IsRaynox()) return 1;
  return frmStitchingModeSelection->Execute(Project());
}

void TfrmThreeFEMain::ButtonInvertOrderClick(TObject*) {
  auto* project = dynamic_cast<ThreeFEStitchingProject*>(Project());
  if (!project) return;
  project->InvertOrder();
  // Only the outer views change places; the middle view keeps shot 1 in either order.
  View(0).SwapWith(View(2));
  // The same picture stays current, wherever it now shows.
  const int shot = CurrentShot() == 0 ? 2 : CurrentShot() == 2 ? 0 : CurrentShot();
  for (int i = 0; i < 3; ++i) View(i).Redraw();
  SetCurrentShot(shot);
}
