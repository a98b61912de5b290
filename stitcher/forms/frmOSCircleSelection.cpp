#include "frmOSCircleSelection.h"
#include "core/OSStitchingProject.h"

TfrmOSCircleSelection* frmOSCircleSelection = nullptr;

void TfrmOSCircleSelection::Execute(OSStitchingProject* project) { OpenPage(project); }
