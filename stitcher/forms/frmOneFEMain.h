// The source window of a one-shot fisheye project.
#pragma once

#include "FisheyeSourceForm.h"

class TfrmOneFEMain : public TFisheyeSourceForm {
 public:
  explicit TfrmOneFEMain(TComponent* AOwner);

 protected:
  String FolderSetting() const override { return "FE1InitialDir"; }
  bool ResetZoomAfterLoad() const override { return false; }
  int ChooseMode() override { return 1; }
};

extern TfrmOneFEMain* frmOneFEMain;
