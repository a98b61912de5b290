// The "Converter Lens" page of the wizard; its own controls come later.
#pragma once

#include "WizardPageStub.h"

class TfrmRaynoxFEStitchingSelection : public TWizardPageStub {
 public:
  explicit TfrmRaynoxFEStitchingSelection(TComponent* AOwner) : TWizardPageStub(AOwner, "frmRaynoxFEStitchingSelection", "Converter Lens") {}

  // Opens the page at the wizard position.
  void Execute() { OpenPage(nullptr); }
};

extern TfrmRaynoxFEStitchingSelection* frmRaynoxFEStitchingSelection;
