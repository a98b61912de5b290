// The "Control Points" page of the wizard; its own controls come later.
#pragma once

#include "WizardPageStub.h"

namespace ryn::stitcher {
class StitchingProject;
}

class TfrmPointsSelection : public TWizardPageStub {
 public:
  explicit TfrmPointsSelection(TComponent* AOwner) : TWizardPageStub(AOwner, "frmPointsSelection", "Control Points") {}

  void Execute(ryn::stitcher::StitchingProject* project, bool /*freshStart*/) { OpenPage(project); }
};

extern TfrmPointsSelection* frmPointsSelection;
