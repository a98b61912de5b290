// The "Control Points" page of the wizard; its own controls come later.
#pragma once

#include "WizardPageStub.h"

namespace ryn::stitcher {
class StitchingProject;
}

class TfrmPointsSelectionProgress : public TWizardPageStub {
 public:
  explicit TfrmPointsSelectionProgress(TComponent* AOwner) : TWizardPageStub(AOwner, "frmPointsSelectionProgress", "Control Points") {}

  // Nothing to choose yet: the caller keeps project, unchanged.
  bool Execute(ryn::stitcher::StitchingProject*) { return false; }
};

extern TfrmPointsSelectionProgress* frmPointsSelectionProgress;
