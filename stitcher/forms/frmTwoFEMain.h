// The source window of a two-shot fisheye project: two views side by side.
#pragma once

#include "FisheyeSourceForm.h"

class TfrmTwoFEMain : public TFisheyeSourceForm {
 public:
  explicit TfrmTwoFEMain(TComponent* AOwner);

 protected:
  String FolderSetting() const override { return "FE2InitialDir"; }
  int ChooseMode() override;
};

extern TfrmTwoFEMain* frmTwoFEMain;
