#include "frmSigmaCircleSelection.h"
#include "core/project/ORStitchingProject.h"

using namespace ryn::stitcher;

TfrmSigmaCircleSelection* frmSigmaCircleSelection = nullptr;

void TfrmSigmaCircleSelection::Execute(SigmaORStitchingProject* project, bool) { OpenPage(project); }
