// The "Stitching" page of the wizard; its own controls come later.
#pragma once

#include "WizardPageStub.h"

namespace ryn::stitcher {
class StitchingProject;
}

class TfrmStitchingProgress : public TWizardPageStub {
 public:
  explicit TfrmStitchingProgress(TComponent* AOwner) : TWizardPageStub(AOwner, "frmStitchingProgress", "Stitching") {}

  // The run starts here once the window is built; until then no run
  // leads on, and the caller keeps project.
  bool Execute(ryn::stitcher::StitchingProject*, bool /*showCancel*/, bool /*createPanorama*/) { return false; }
};

extern TfrmStitchingProgress* frmStitchingProgress;
