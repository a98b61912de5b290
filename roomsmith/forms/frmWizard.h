// An empty framed window kept from the program's first design: made at
// start like every window, shown by nothing.
#pragma once

#include "forms/NoticeWindow.h"

class TfrmWizard : public TNoticeWindow {
 public:
  explicit TfrmWizard(TComponent* AOwner);
};

extern TfrmWizard* frmWizard;
