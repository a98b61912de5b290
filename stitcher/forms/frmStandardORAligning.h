// The "Aligning" page of the wizard; its own controls come later.
#pragma once

#include "WizardPageStub.h"

namespace ryn::stitcher {
class StitchingProject;
}

class TfrmStandardORAligning : public TWizardPageStub {
 public:
  explicit TfrmStandardORAligning(TComponent* AOwner) : TWizardPageStub(AOwner, "frmStandardORAligning", "Aligning") {}

  // Takes over project and opens the page.
  void Execute(ryn::stitcher::StitchingProject* project) { OpenPage(project); }
};

extern TfrmStandardORAligning* frmStandardORAligning;
