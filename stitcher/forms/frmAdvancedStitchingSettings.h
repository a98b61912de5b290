// The "Advanced Settings" page of the wizard; its own controls come later.
#pragma once

#include "WizardPageStub.h"

namespace ryn::stitcher {
class StitchingProject;
}

class TfrmAdvancedStitchingSettings : public TWizardPageStub {
 public:
  explicit TfrmAdvancedStitchingSettings(TComponent* AOwner) : TWizardPageStub(AOwner, "frmAdvancedStitchingSettings", "Advanced Settings") {}

  // Nothing to choose yet: the caller keeps project, unchanged.
  bool Execute(ryn::stitcher::StitchingProject*) { return false; }
};

extern TfrmAdvancedStitchingSettings* frmAdvancedStitchingSettings;
