// The "Circular Fisheyes" page of the wizard; its own controls come later.
#pragma once

#include "WizardPageStub.h"

class TfrmFEStitchingSelection : public TWizardPageStub {
 public:
  explicit TfrmFEStitchingSelection(TComponent* AOwner) : TWizardPageStub(AOwner, "frmFEStitchingSelection", "Circular Fisheyes") {}

  // Opens the page at the wizard position.
  void Execute() { OpenPage(nullptr); }
};

extern TfrmFEStitchingSelection* frmFEStitchingSelection;
