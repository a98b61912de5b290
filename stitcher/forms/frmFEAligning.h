// The "Aligning" page of the wizard; its own controls come later.
#pragma once

#include "WizardPageStub.h"

namespace ryn::stitcher {
class StitchingProject;
}

class TfrmFEAligning : public TWizardPageStub {
 public:
  explicit TfrmFEAligning(TComponent* AOwner) : TWizardPageStub(AOwner, "frmFEAligning", "Aligning") {}

  // Takes over project and opens the page.
  void Execute(ryn::stitcher::StitchingProject* project) { OpenPage(project); }
};

extern TfrmFEAligning* frmFEAligning;
