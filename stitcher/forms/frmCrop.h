// The "Crop" page of the wizard; its own controls come later.
#pragma once

#include <memory>

#include "WizardPageStub.h"

class StitchingProject;

class TfrmCrop : public TWizardPageStub {
 public:
  explicit TfrmCrop(TComponent* AOwner) : TWizardPageStub(AOwner, "frmCrop", "Crop") {}

  // Takes over project and opens the page.
  void Execute(StitchingProject* project) { OpenPage(project); }
  // The same with the stitched panorama, which the page takes over (rgb of
  // width x height, 3 bytes per pixel; angles in degrees).
  void Execute(StitchingProject* project, unsigned char* rgb, int width, int height, double hfov, double vfov,
               double pitch, bool /*fromSave*/, bool /*keepCrop*/) {
    result_.reset(rgb);
    resultWidth_ = width;
    resultHeight_ = height;
    resultAngles_[0] = hfov;
    resultAngles_[1] = vfov;
    resultAngles_[2] = pitch;
    OpenPage(project);
  }
  const unsigned char* ResultBuffer() const { return result_.get(); }
  int ResultWidth() const { return resultWidth_; }
  int ResultHeight() const { return resultHeight_; }

 private:
  std::unique_ptr<unsigned char[]> result_;
  int resultWidth_ = 0;
  int resultHeight_ = 0;
  double resultAngles_[3] = {};
};

extern TfrmCrop* frmCrop;
