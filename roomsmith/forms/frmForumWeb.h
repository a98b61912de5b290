// The OpenGL driver notice of every start, with the link to the support forum.
#pragma once

#include "forms/NoticeWindow.h"
#include "vcl/Browser.h"

class TfrmForumWeb : public TNoticeWindow {
 public:
  explicit TfrmForumWeb(TComponent* AOwner);

  // The notice of every start; where OpenGL cannot draw (`failure` says
  // why), it says so and what still works.
  int ShowForDriver(const String& failure);

  TLinkLabel* LinkForum = nullptr;
  TImageButtonRyn* BtnOk = nullptr;
};

extern TfrmForumWeb* frmForumWeb;

// Lets the main window show the notice when the splash goes, saying so
// where its work area's OpenGL cannot draw.
class TfrmMain;
void InstallDriverNotice(TfrmMain* main, TfrmForumWeb* notice);
