// The immersive preview: an equirectangular picture shown modally in the
// panorama viewer, which draws into the inner key panel and hears its mouse
// and keys through this window.
#pragma once

#include "FormLook.h"
#include "controls/KeyPanel.h"

class TfrmPreview : public TSkinnedFormRyn {
 public:
  explicit TfrmPreview(TComponent* AOwner);

  // Shows the width x height picture (3 bytes per pixel, blue first; it stays
  // the caller's) until the user closes the window. False, with nothing
  // shown, when the viewer cannot be made for it.
  bool Execute(const unsigned char* rgb, int width, int height, float hfov, float vfov, float pitch, bool partial);

  void FormClose(TObject* Sender, TCloseAction& Action);
  void PanelOuterResize(TObject* Sender);
  void PanelMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void PanelMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void PanelMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void PanelKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  void PanelKeyUp(TObject* Sender, WORD& Key, TShiftState Shift);

  // The live viewer, null while no preview runs.
  void* Viewer() const { return viewer_; }

  TPanel* PanelBack = nullptr;
  TKeyPanel* PanelOuter = nullptr;
  TKeyPanel* PanelInner = nullptr;

 private:
  void BuildPanels();
  void HookInput(bool hook);
  void ResetViewerProcess();

  void* viewer_ = nullptr;
  // Handed to the viewer, which may use it as it likes while it lives.
  unsigned char viewerBlock_[256] = {};
};

extern TfrmPreview* frmPreview;
