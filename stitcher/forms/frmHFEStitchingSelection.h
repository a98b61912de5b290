// The "Fisheye Shots" page of the wizard; its own controls come later.
#pragma once

#include "WizardPageStub.h"

class TfrmHFEStitchingSelection : public TWizardPageStub {
 public:
  explicit TfrmHFEStitchingSelection(TComponent* AOwner) : TWizardPageStub(AOwner, "frmHFEStitchingSelection", "Fisheye Shots") {}

  // Opens the page at the wizard position.
  void Execute() { OpenPage(nullptr); }
};

extern TfrmHFEStitchingSelection* frmHFEStitchingSelection;
