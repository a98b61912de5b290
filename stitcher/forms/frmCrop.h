// The "Crop" page of the wizard; its own controls come later.
#pragma once

#include "WizardPageStub.h"
#include "core/stitching/RgbBuffer.h"

namespace ryn::stitcher {
class StitchingProject;
}

class TfrmCrop : public TWizardPageStub {
 public:
  explicit TfrmCrop(TComponent* AOwner) : TWizardPageStub(AOwner, "frmCrop", "Crop") {}

  // Takes over project and opens the page.
  void Execute(ryn::stitcher::StitchingProject* project) { OpenPage(project); }
  // The same with the stitched panorama, which the page takes over (angles
  // in degrees).
  void Execute(ryn::stitcher::StitchingProject* project, ryn::stitcher::RgbBuffer result, double hfov, double vfov,
               double pitch, bool /*fromSave*/, bool /*keepCrop*/) {
    result_ = std::move(result);
    resultAngles_[0] = hfov;
    resultAngles_[1] = vfov;
    resultAngles_[2] = pitch;
    OpenPage(project);
  }
  const ryn::stitcher::RgbBuffer& Result() const { return result_; }

 private:
  ryn::stitcher::RgbBuffer result_;
  double resultAngles_[3] = {};
};

extern TfrmCrop* frmCrop;
