// The "Manual Adjust" page of the wizard; its own controls come later.
#pragma once

#include "WizardPageStub.h"

class StitchingProject;

class TdlgManualAdjust : public TWizardPageStub {
 public:
  explicit TdlgManualAdjust(TComponent* AOwner) : TWizardPageStub(AOwner, "dlgManualAdjust", "Manual Adjust") {}

  // Nothing to choose yet: the caller keeps project, unchanged.
  bool Execute(StitchingProject*) { return false; }
};

extern TdlgManualAdjust* dlgManualAdjust;
