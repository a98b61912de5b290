// The OpenGL driver notice that names the driver in use: its vendor,
// renderer and version, and a warning when the pictures are drawn without
// the graphics card's help. Made at start like every window; nothing shows it.
#pragma once

#include "forms/NoticeWindow.h"
#include "vcl/Browser.h"
#include "vcl/ExtCtrls.h"
#include "vcl/OpenGLControl.h"
#include "views/GLContext.h"

class TfrmNeedOpenGL : public TNoticeWindow {
 public:
  explicit TfrmNeedOpenGL(TComponent* AOwner);

  // Fills the labels from what a driver says of itself.
  void ShowDriver(const ryn::roomsmith::GLDriverInfo& info);

  TPanel* PanelGL = nullptr;
  TOpenGLControl* ViewGL = nullptr;
  TLabel* LabelVendor = nullptr;
  TLabel* LabelRenderer = nullptr;
  TLabel* LabelVersion = nullptr;
  TLabel* InfoGL1 = nullptr;
  TLabel* InfoGL2 = nullptr;
  TLabel* InfoGL3 = nullptr;
  TLabel* LabelNoAcceleration = nullptr;
  TLabel* LabelInstall = nullptr;
  TLinkLabel* LinkDrivers = nullptr;
  TImageButtonRyn* BtnOk = nullptr;
};

extern TfrmNeedOpenGL* frmNeedOpenGL;
