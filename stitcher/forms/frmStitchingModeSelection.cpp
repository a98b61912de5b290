#include "frmStitchingModeSelection.h"
#include "core/project/StitchingProject.h"

using namespace ryn::stitcher;

TfrmStitchingModeSelection* frmStitchingModeSelection = nullptr;

int TfrmStitchingModeSelection::Execute(StitchingProject* project) {
  project->SetManualMode(false);
  return 0;
}
