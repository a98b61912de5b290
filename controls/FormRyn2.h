// The floor plan editor's window frame. It draws, resizes, maximizes and
// minimizes as the stitcher's frame does, with these differences: the caption
// sits at a left and a top margin inside a caption panel that covers the whole
// header; the caption bar's outer band doubles as the top resize edge; a
// caption drag moves a box on the desktop and the window only on release; and
// a window the frame has maximized cannot be resized or dragged.
#pragma once

#include "controls/WindowFrameRyn.h"

// While the caption is dragged, ResizeBox is the window's rectangle with
// right and bottom exclusive.
class TFormRyn2 : public TWindowFrameRyn {
 public:
  explicit TFormRyn2(TComponent* AOwner);

  // The caption's distance from the header's left edge; the caption panel
  // keeps the header's whole width.
  int GetCaptionMarginRyn() const { return captionMargin_; }
  void SetCaptionMarginRyn(int m);
  // The caption's distance from the header's top (it is not centred); the
  // caption panel keeps the header's whole height.
  int GetCaptionTopMarginRyn() const { return captionTopMargin_; }
  void SetCaptionTopMarginRyn(int t);

  void PanelHeaderInnerMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void PanelHeaderInnerMouseMove(TObject* Sender, TShiftState Shift, int X, int Y) override;
  void PanelHeaderInnerMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void PanelMouseMove(TControl* control, TShiftState Shift, int X, int Y) override;
  void PanelMouseUp(TControl* control, TMouseButton Button, TShiftState Shift, int X, int Y) override;

 protected:
  void LayoutCaption() override;
  bool EdgesLocked() const override { return TWindowFrameRyn::EdgesLocked() || windowState_ == wsMaximized; }

 private:
  int captionMargin_ = 4;
  int captionTopMargin_ = 4;
};
