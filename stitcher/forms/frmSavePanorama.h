// The "Save Panorama" page of the wizard; its own controls come later.
#pragma once

#include "WizardPageStub.h"
#include "core/stitching/RgbBuffer.h"

namespace ryn::stitcher {
class StitchingProject;
}

class TfrmSavePanorama : public TWizardPageStub {
 public:
  explicit TfrmSavePanorama(TComponent* AOwner) : TWizardPageStub(AOwner, "frmSavePanorama", "Save Panorama") {}

  // Takes over project and opens the page.
  void Execute(ryn::stitcher::StitchingProject* project) { OpenPage(project); }
  // Takes over the project and the whole panorama (fullWidth x fullHeight,
  // angles in degrees) and keeps the inclusive crop rectangle left..right,
  // top..bottom of it for saving; the rest is kept for going back.
  void Execute(ryn::stitcher::StitchingProject* project, ryn::stitcher::RgbBuffer panorama, int fullWidth,
               int fullHeight, double hfov, double vfov, double pitch, int left, int top, int right, int bottom) {
    (void)fullWidth, (void)fullHeight, (void)hfov, (void)vfov, (void)pitch, (void)left, (void)top, (void)right,
        (void)bottom;
    panorama_ = std::move(panorama);
    OpenPage(project);
  }

 private:
  ryn::stitcher::RgbBuffer panorama_;
};

extern TfrmSavePanorama* frmSavePanorama;
