// What the one-, two- and three-fisheye source windows share beyond the
// shot views: the fisheye project's colours and shots, rotation, the
// settings window and the check that every shot is there before going on.
#pragma once

#include "ShotViewsForm.h"

namespace ryn::stitcher {
class FEStitchingProject;
}

class TFisheyeSourceForm : public TShotViewsForm {
 public:
  TFisheyeSourceForm(TComponent* AOwner, const ShotViewsLook& look, int missingMessage, int helpTopic);

  // Takes the loaded project over and shows its shots; returns at once.
  void Execute(ryn::stitcher::StitchingProject* project);

  void ButtonRotateClick(TObject* Sender);
  void ButtonSettingsClick(TObject* Sender);
  void ButtonNextClick(TObject* Sender) override;

 protected:
  ryn::stitcher::FEStitchingProject* FEProject() const;
  bool ShotLoaded(int shot) const override;
  double ColorParameter(int shot, int index) const override;
  void SetColorParameter(int shot, int index, double value) override;
  bool LoadShot(const String& file) override;
  int HelpTopic() const override { return helpTopic_; }
  // 1 manual, 2 automatic, 0 no choice: the window stays.
  virtual int ChooseMode() = 0;

 private:
  int missingMessage_;
  int helpTopic_;
};
