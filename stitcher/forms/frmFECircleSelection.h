// The "Lens Circle" page of the wizard; its own controls come later.
#pragma once

#include "WizardPageStub.h"

namespace ryn::stitcher {
class FEStitchingProject;
}

class TfrmFECircleSelection : public TWizardPageStub {
 public:
  explicit TfrmFECircleSelection(TComponent* AOwner) : TWizardPageStub(AOwner, "frmFECircleSelection", "Lens Circle") {}

  void Execute(ryn::stitcher::FEStitchingProject* project);
};

extern TfrmFECircleSelection* frmFECircleSelection;
