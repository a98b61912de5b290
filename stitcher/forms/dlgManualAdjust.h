// The "Manual Adjust" page of the wizard; its own controls come later.
#pragma once

#include "WizardPageStub.h"

namespace ryn::stitcher {
class StitchingProject;
}

class TdlgManualAdjust : public TWizardPageStub {
 public:
  explicit TdlgManualAdjust(TComponent* AOwner) : TWizardPageStub(AOwner, "dlgManualAdjust", "Manual Adjust") {}

  // Nothing to choose yet: the caller keeps project, unchanged.
  bool Execute(ryn::stitcher::StitchingProject*) { return false; }
};

extern TdlgManualAdjust* dlgManualAdjust;
