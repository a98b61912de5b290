// The "Stitching Mode" page of the wizard; its own controls come later.
#pragma once

#include "WizardPageStub.h"

namespace ryn::stitcher {
class StitchingProject;
}

class TfrmStitchingModeSelection : public TWizardPageStub {
 public:
  explicit TfrmStitchingModeSelection(TComponent* AOwner) : TWizardPageStub(AOwner, "frmStitchingModeSelection", "Stitching Mode") {}

  // 1 Manual, 2 Automatic, 0 closed without a choice: closed, until the
  // choice is built.
  int Execute(ryn::stitcher::StitchingProject* project);
};

extern TfrmStitchingModeSelection* frmStitchingModeSelection;
