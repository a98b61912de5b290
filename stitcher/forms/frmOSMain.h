// The "Single-shot" page of the wizard; its own controls come later.
#pragma once

#include "WizardPageStub.h"

namespace ryn::stitcher {
class StitchingProject;
}

class TfrmOSMain : public TWizardPageStub {
 public:
  explicit TfrmOSMain(TComponent* AOwner) : TWizardPageStub(AOwner, "frmOSMain", "Single-shot") {}

  // Takes over project and opens the page.
  void Execute(ryn::stitcher::StitchingProject* project) { OpenPage(project); }
};

extern TfrmOSMain* frmOSMain;
