// The "Two Fisheyes" page of the wizard; its own controls come later.
#pragma once

#include "WizardPageStub.h"

namespace ryn::stitcher {
class StitchingProject;
}

class TfrmTwoFEMain : public TWizardPageStub {
 public:
  explicit TfrmTwoFEMain(TComponent* AOwner) : TWizardPageStub(AOwner, "frmTwoFEMain", "Two Fisheyes") {}

  // Takes over project and opens the page.
  void Execute(ryn::stitcher::StitchingProject* project) { OpenPage(project); }
};

extern TfrmTwoFEMain* frmTwoFEMain;
