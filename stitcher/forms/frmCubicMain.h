// The "Cubic Faces" page of the wizard; its own controls come later.
#pragma once

#include "WizardPageStub.h"

namespace ryn::stitcher {
class StitchingProject;
}

class TfrmCubicMain : public TWizardPageStub {
 public:
  explicit TfrmCubicMain(TComponent* AOwner) : TWizardPageStub(AOwner, "frmCubicMain", "Cubic Faces") {}

  // Takes over project and opens the page.
  void Execute(ryn::stitcher::StitchingProject* project) { OpenPage(project); }
};

extern TfrmCubicMain* frmCubicMain;
