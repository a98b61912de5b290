// The "Lens Circle" page of the wizard; its own controls come later.
#pragma once

#include "WizardPageStub.h"

class OSStitchingProject;

class TfrmOSCircleSelection : public TWizardPageStub {
 public:
  explicit TfrmOSCircleSelection(TComponent* AOwner) : TWizardPageStub(AOwner, "frmOSCircleSelection", "Lens Circle") {}

  void Execute(OSStitchingProject* project);
};

extern TfrmOSCircleSelection* frmOSCircleSelection;
