// The "Field of View" page of the wizard; its own controls come later.
#pragma once

#include "WizardPageStub.h"

namespace ryn::stitcher {
class StitchingProject;
}

class TfrmOneFEFOVSelection : public TWizardPageStub {
 public:
  explicit TfrmOneFEFOVSelection(TComponent* AOwner) : TWizardPageStub(AOwner, "frmOneFEFOVSelection", "Field of View") {}

  // Takes over project and opens the page.
  void Execute(ryn::stitcher::StitchingProject* project) { OpenPage(project); }
};

extern TfrmOneFEFOVSelection* frmOneFEFOVSelection;
