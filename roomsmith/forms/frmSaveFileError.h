// The notice shown when the save error: a file could not be written.
#pragma once

#include "forms/NoticeWindow.h"

class TfrmSaveFileError : public TNoticeWindow {
 public:
  explicit TfrmSaveFileError(TComponent* AOwner);

  TImageButtonRyn* BtnContinue = nullptr;
};

extern TfrmSaveFileError* frmSaveFileError;
