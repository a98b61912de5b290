// The "One Row" page of the wizard; its own controls come later.
#pragma once

#include "WizardPageStub.h"

namespace ryn::stitcher {
class StitchingProject;
}

class TfrmORMain : public TWizardPageStub {
 public:
  explicit TfrmORMain(TComponent* AOwner) : TWizardPageStub(AOwner, "frmORMain", "One Row") {}

  // Takes over project and opens the page.
  void Execute(ryn::stitcher::StitchingProject* project) { OpenPage(project); }
};

extern TfrmORMain* frmORMain;
