// The "One Fisheye" page of the wizard; its own controls come later.
#pragma once

#include "WizardPageStub.h"

namespace ryn::stitcher {
class StitchingProject;
}

class TfrmOneFEMain : public TWizardPageStub {
 public:
  explicit TfrmOneFEMain(TComponent* AOwner) : TWizardPageStub(AOwner, "frmOneFEMain", "One Fisheye") {}

  // Takes over project and opens the page.
  void Execute(ryn::stitcher::StitchingProject* project) { OpenPage(project); }
};

extern TfrmOneFEMain* frmOneFEMain;
