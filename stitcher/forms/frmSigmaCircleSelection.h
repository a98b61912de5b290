// The "Lens Circle" page of the wizard; its own controls come later.
#pragma once

#include "WizardPageStub.h"

namespace ryn::stitcher {
class SigmaORStitchingProject;
}

class TfrmSigmaCircleSelection : public TWizardPageStub {
 public:
  explicit TfrmSigmaCircleSelection(TComponent* AOwner) : TWizardPageStub(AOwner, "frmSigmaCircleSelection", "Lens Circle") {}

  void Execute(ryn::stitcher::SigmaORStitchingProject* project, bool /*manual*/);
};

extern TfrmSigmaCircleSelection* frmSigmaCircleSelection;
