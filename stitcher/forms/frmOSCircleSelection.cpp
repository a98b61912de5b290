#include "frmOSCircleSelection.h"
#include "core/project/OSStitchingProject.h"

using namespace ryn::stitcher;

TfrmOSCircleSelection* frmOSCircleSelection = nullptr;

void TfrmOSCircleSelection::Execute(OSStitchingProject* project) { OpenPage(project); }
