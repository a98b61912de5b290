// The "Lens Circle" page of the wizard; its own controls come later.
#pragma once

#include "WizardPageStub.h"

namespace ryn::stitcher {
class OSStitchingProject;
}

class TfrmOSCircleSelection : public TWizardPageStub {
 public:
  explicit TfrmOSCircleSelection(TComponent* AOwner) : TWizardPageStub(AOwner, "frmOSCircleSelection", "Lens Circle") {}

  void Execute(ryn::stitcher::OSStitchingProject* project);
};

extern TfrmOSCircleSelection* frmOSCircleSelection;
