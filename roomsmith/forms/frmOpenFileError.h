// The notice shown when the open error: a file that is no sound floor plan document was refused.
#pragma once

#include "forms/NoticeWindow.h"

class TfrmOpenFileError : public TNoticeWindow {
 public:
  explicit TfrmOpenFileError(TComponent* AOwner);

  TImageButtonRyn* BtnContinue = nullptr;
};

extern TfrmOpenFileError* frmOpenFileError;
