#include "frmSigmaCircleSelection.h"
#include "core/ORStitchingProject.h"

TfrmSigmaCircleSelection* frmSigmaCircleSelection = nullptr;

void TfrmSigmaCircleSelection::Execute(SigmaORStitchingProject* project, bool) { OpenPage(project); }
