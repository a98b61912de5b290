#include "frmFECircleSelection.h"
#include "core/project/FEStitchingProject.h"

using namespace ryn::stitcher;

TfrmFECircleSelection* frmFECircleSelection = nullptr;

void TfrmFECircleSelection::Execute(FEStitchingProject* project) { OpenPage(project); }
