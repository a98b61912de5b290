// The "Caps" page of the wizard; its own controls come later.
#pragma once

#include "WizardPageStub.h"

class StitchingProject;

class TdlgCapsSelection : public TWizardPageStub {
 public:
  explicit TdlgCapsSelection(TComponent* AOwner) : TWizardPageStub(AOwner, "dlgCapsSelection", "Caps") {}

  // Nothing to choose yet: the caller keeps project, unchanged.
  bool Execute(StitchingProject*) { return false; }
};

extern TdlgCapsSelection* dlgCapsSelection;
