// The "Settings" page of the wizard; its own controls come later.
#pragma once

#include "WizardPageStub.h"

namespace ryn::stitcher {
class StitchingProject;
}

class TfrmORStitchingSettings : public TWizardPageStub {
 public:
  explicit TfrmORStitchingSettings(TComponent* AOwner) : TWizardPageStub(AOwner, "frmORStitchingSettings", "Settings") {}

  // Nothing to choose yet: the caller keeps project, unchanged.
  bool Execute(ryn::stitcher::StitchingProject*) { return false; }
};

extern TfrmORStitchingSettings* frmORStitchingSettings;
