// The "Crop" page of the wizard; its own controls come later.
#pragma once

#include "WizardPageStub.h"

namespace ryn::stitcher {
class StitchingProject;
}

class TfrmCrop : public TWizardPageStub {
 public:
  explicit TfrmCrop(TComponent* AOwner) : TWizardPageStub(AOwner, "frmCrop", "Crop") {}

  // Takes over project and opens the page.
  void Execute(ryn::stitcher::StitchingProject* project) { OpenPage(project); }
};

extern TfrmCrop* frmCrop;
