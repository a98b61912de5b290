// The source window of an annular (mirror or panoramic optic) project: its
// one shot in a zoomable view with colour sliders. Continue starts the run.
#pragma once

#include "ShotViewsForm.h"

namespace ryn::stitcher {
class OSStitchingProject;
}

class TfrmOSMain : public TShotViewsForm {
 public:
  explicit TfrmOSMain(TComponent* AOwner);

  // Takes the loaded project over and shows its shot; returns at once.
  void Execute(ryn::stitcher::StitchingProject* project) { Open(project); }

  void ButtonNextClick(TObject* Sender) override;

 protected:
  ryn::stitcher::OSStitchingProject* OSProject() const;
  bool ShotLoaded(int shot) const override;
  double ColorParameter(int shot, int index) const override;
  void SetColorParameter(int shot, int index, double value) override;
  bool LoadShot(const String& file) override;
  String FolderSetting() const override { return "OSInitialDir"; }
  bool ResetZoomAfterLoad() const override { return false; }
  int HelpTopic() const override { return 14; }
};

extern TfrmOSMain* frmOSMain;
