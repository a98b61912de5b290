#include "frmStitchingModeSelection.h"
#include "core/StitchingProject.h"

TfrmStitchingModeSelection* frmStitchingModeSelection = nullptr;

int TfrmStitchingModeSelection::Execute(StitchingProject* project) {
  project->SetManualMode(false);
  return 0;
}
