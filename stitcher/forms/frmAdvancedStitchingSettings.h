// The "Advanced Settings" page of the wizard; its own controls come later.
#pragma once

#include "WizardPageStub.h"

class StitchingProject;

class TfrmAdvancedStitchingSettings : public TWizardPageStub {
 public:
  explicit TfrmAdvancedStitchingSettings(TComponent* AOwner) : TWizardPageStub(AOwner, "frmAdvancedStitchingSettings", "Advanced Settings") {}

  // Nothing to choose yet: the caller keeps project, unchanged.
  bool Execute(StitchingProject*) { return false; }
};

extern TfrmAdvancedStitchingSettings* frmAdvancedStitchingSettings;
