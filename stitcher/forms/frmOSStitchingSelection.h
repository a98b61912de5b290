// The "Single-shot Optics" page of the wizard; its own controls come later.
#pragma once

#include "WizardPageStub.h"

class TfrmOSStitchingSelection : public TWizardPageStub {
 public:
  explicit TfrmOSStitchingSelection(TComponent* AOwner) : TWizardPageStub(AOwner, "frmOSStitchingSelection", "Single-shot Optics") {}

  // Opens the page at the wizard position.
  void Execute() { OpenPage(nullptr); }
};

extern TfrmOSStitchingSelection* frmOSStitchingSelection;
