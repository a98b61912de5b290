// The "Caps" page of the wizard; its own controls come later.
#pragma once

#include "WizardPageStub.h"

namespace ryn::stitcher {
class StitchingProject;
}

class TdlgCapsSelection : public TWizardPageStub {
 public:
  explicit TdlgCapsSelection(TComponent* AOwner) : TWizardPageStub(AOwner, "dlgCapsSelection", "Caps") {}

  // Nothing to choose yet: the caller keeps project, unchanged.
  bool Execute(ryn::stitcher::StitchingProject*) { return false; }
};

extern TdlgCapsSelection* dlgCapsSelection;
