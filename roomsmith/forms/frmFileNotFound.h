// The notice of a texture or model file that is missing; the caller names it.
#pragma once

#include "forms/NoticeWindow.h"

class TfrmFileNotFound : public TNoticeWindow {
 public:
  explicit TfrmFileNotFound(TComponent* AOwner);

  // Shows the file's name under the fixed text, modally.
  int ShowFile(const String& fileName);

  TLabel* LabelFile = nullptr;
  TImageButtonRyn* BtnOk = nullptr;
};

extern TfrmFileNotFound* frmFileNotFound;
