// The "Lens Circle" page of the wizard; its own controls come later.
#pragma once

#include "WizardPageStub.h"

class SigmaORStitchingProject;

class TfrmSigmaCircleSelection : public TWizardPageStub {
 public:
  explicit TfrmSigmaCircleSelection(TComponent* AOwner) : TWizardPageStub(AOwner, "frmSigmaCircleSelection", "Lens Circle") {}

  void Execute(SigmaORStitchingProject* project, bool /*manual*/);
};

extern TfrmSigmaCircleSelection* frmSigmaCircleSelection;
