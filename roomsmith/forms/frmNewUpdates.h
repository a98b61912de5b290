// The update question: the caller sets the text and which buttons answer.
#pragma once

#include "forms/NoticeWindow.h"

class TfrmNewUpdates : public TNoticeWindow {
 public:
  explicit TfrmNewUpdates(TComponent* AOwner);

  // With question, OK and Cancel; otherwise only Close. Answers the modal result.
  int Ask(const String& text, bool question);

  TImageButtonRyn* BtnOk = nullptr;
  TImageButtonRyn* BtnCancel = nullptr;
  TImageButtonRyn* BtnClose = nullptr;
};

extern TfrmNewUpdates* frmNewUpdates;
