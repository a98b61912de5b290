// The program's picture, shown while the start creates the windows.
#pragma once

#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

class TfrmSplash : public TForm {
 public:
  explicit TfrmSplash(TComponent* AOwner);

  TImage* ImageSplash = nullptr;
  // "Update: <n>", shown by the main window when an update was installed.
  TLabel* LabelUpdate = nullptr;
};

extern TfrmSplash* frmSplash;
