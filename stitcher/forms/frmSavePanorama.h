// The "Save Panorama" page of the wizard; its own controls come later.
#pragma once

#include "WizardPageStub.h"

namespace ryn::stitcher {
class StitchingProject;
}

class TfrmSavePanorama : public TWizardPageStub {
 public:
  explicit TfrmSavePanorama(TComponent* AOwner) : TWizardPageStub(AOwner, "frmSavePanorama", "Save Panorama") {}

  // Takes over project and opens the page.
  void Execute(ryn::stitcher::StitchingProject* project) { OpenPage(project); }
};

extern TfrmSavePanorama* frmSavePanorama;
