// The "Preview" page of the wizard; its own controls come later.
#pragma once

#include "WizardPageStub.h"

namespace ryn::stitcher {
class StitchingProject;
}

class TfrmPreview : public TWizardPageStub {
 public:
  explicit TfrmPreview(TComponent* AOwner) : TWizardPageStub(AOwner, "frmPreview", "Preview") {}

  // Takes over project and opens the page.
  void Execute(ryn::stitcher::StitchingProject* project) { OpenPage(project); }
};

extern TfrmPreview* frmPreview;
