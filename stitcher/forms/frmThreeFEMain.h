// The "Three Fisheyes" page of the wizard; its own controls come later.
#pragma once

#include "WizardPageStub.h"

namespace ryn::stitcher {
class StitchingProject;
}

class TfrmThreeFEMain : public TWizardPageStub {
 public:
  explicit TfrmThreeFEMain(TComponent* AOwner) : TWizardPageStub(AOwner, "frmThreeFEMain", "Three Fisheyes") {}

  // Takes over project and opens the page.
  void Execute(ryn::stitcher::StitchingProject* project) { OpenPage(project); }
};

extern TfrmThreeFEMain* frmThreeFEMain;
