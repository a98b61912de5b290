// The source window of a three-shot fisheye project: three views in the
// quarters of the window and the tools in the fourth.
#pragma once

#include "FisheyeSourceForm.h"

class TfrmThreeFEMain : public TFisheyeSourceForm {
 public:
  explicit TfrmThreeFEMain(TComponent* AOwner);

  void ButtonInvertOrderClick(TObject* Sender);

 protected:
  String FolderSetting() const override;
  int ChooseMode() override;
};

extern TfrmThreeFEMain* frmThreeFEMain;
