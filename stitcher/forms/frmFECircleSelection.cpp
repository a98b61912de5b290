#include "frmFECircleSelection.h"
#include "core/FEStitchingProject.h"

TfrmFECircleSelection* frmFECircleSelection = nullptr;

void TfrmFECircleSelection::Execute(FEStitchingProject* project) { OpenPage(project); }
