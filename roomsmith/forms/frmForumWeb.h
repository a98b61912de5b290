// The OpenGL driver notice of every start, with the link to the support forum.
#pragma once

#include "forms/NoticeWindow.h"
#include "vcl/Browser.h"

class TfrmForumWeb : public TNoticeWindow {
 public:
  explicit TfrmForumWeb(TComponent* AOwner);

  TLinkLabel* LinkForum = nullptr;
  TImageButtonRyn* BtnOk = nullptr;
};

extern TfrmForumWeb* frmForumWeb;
