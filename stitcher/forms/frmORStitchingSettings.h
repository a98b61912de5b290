// The "Settings" page of the wizard; its own controls come later.
#pragma once

#include "WizardPageStub.h"

class StitchingProject;

class TfrmORStitchingSettings : public TWizardPageStub {
 public:
  explicit TfrmORStitchingSettings(TComponent* AOwner) : TWizardPageStub(AOwner, "frmORStitchingSettings", "Settings") {}

  // Nothing to choose yet: the caller keeps project, unchanged.
  bool Execute(StitchingProject*) { return false; }
};

extern TfrmORStitchingSettings* frmORStitchingSettings;
