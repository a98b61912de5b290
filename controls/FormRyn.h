// The stitcher's window frame: a panel that draws the whole frame of a
// borderless window (caption bar with title and its own close, minimize and
// maximize buttons, twelve pictures around the edges), moves the window by its
// caption, resizes it by its edges and maximizes it to the desktop work area.
//
// The frame acts on the form that owns it. It lies over the form's whole
// client area; the window's own controls lie on panels placed over it.
#pragma once

#include "controls/WindowFrameRyn.h"

// The caption panel sits inside the header at the caption margin, with the
// label centred in it; the window follows a caption drag at once; an edge
// drag needs the left button held.
class TFormRyn : public TWindowFrameRyn {
 public:
  explicit TFormRyn(TComponent* AOwner);

  // Places the caption panel m pixels inside the header and centres the label in it.
  int GetCaptionMarginRyn() const { return captionMargin_; }
  void SetCaptionMarginRyn(int m);

  void PanelHeaderInnerMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void PanelHeaderInnerMouseMove(TObject* Sender, TShiftState Shift, int X, int Y) override;
  void PanelMouseMove(TControl* control, TShiftState Shift, int X, int Y) override;
  void PanelMouseUp(TControl* control, TMouseButton Button, TShiftState Shift, int X, int Y) override;

 protected:
  void LayoutCaption() override { SetCaptionMarginRyn(captionMargin_); }

 private:
  int captionMargin_ = 4;
};
