// The panel the interactive views sit on when they need the keyboard: the
// thumbnail strips, the preview, circle, control-point and aligning views and
// the editor's work area.
#pragma once

#include "vcl/ExtCtrls.h"

// Asks for the arrow keys: once focused (its owners give it the focus), every
// key, the arrows included, reaches OnKeyDown, OnKeyPress and OnKeyUp instead
// of moving the focus to another control; Tab still moves it.
class TKeyPanel : public TPanel {
 public:
  explicit TKeyPanel(TComponent* AOwner);
};
