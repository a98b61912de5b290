// The notice shown when the canvas would leave its size limits at the scale asked for.
#pragma once

#include "forms/NoticeWindow.h"

class TfrmCanvasSizeError : public TNoticeWindow {
 public:
  explicit TfrmCanvasSizeError(TComponent* AOwner);

  TImageButtonRyn* BtnOk = nullptr;
};

extern TfrmCanvasSizeError* frmCanvasSizeError;
