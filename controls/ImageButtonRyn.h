// The push button of both programs: an image that shows one quarter of its
// state strip, chosen by the button's state.
#pragma once

#include <memory>

#include "vcl/ExtCtrls.h"
#include "vcl/Graphics.h"

enum TButtonStateRyn : unsigned char {
  BSNormal = 0,     // idle
  BSHighlight = 1,  // the mouse is over the button
  BSPressed = 2,    // a mouse button is held down on it
  BSSelected = 3,   // sticky "on" of a toggle or of the chosen member of a group
  BSDisabled = 4,   // the control is disabled
};

// The strip holds four pictures of equal width side by side: normal,
// highlight, pressed (also shown while selected) and disabled. The mouse moves
// the button between normal, highlight and pressed by itself; selected and
// disabled come only from SetState, and while the button is in either it
// leaves the mouse alone. A click is reported before the release is handled,
// so a click handler that selects or disables the button keeps that state.
class TImageButtonRyn : public TImage {
 public:
  explicit TImageButtonRyn(TComponent* AOwner);
  ~TImageButtonRyn() override;

  TButtonStateRyn GetState() const { return state_; }
  TButtonStateRyn State() const { return state_; }
  // BSDisabled disables the control, every other state enables it again; then
  // the picture follows the state.
  void SetState(TButtonStateRyn value);

  // The strip itself, never null and owned by the button: callers change it in
  // place (a key colour, say) or hand it to another button's SetStateImage.
  TBitmap* GetStateImage() const { return strip_.get(); }
  TBitmap* StateImage() const { return strip_.get(); }
  // Copies value into the strip (the caller keeps its bitmap) and gives the
  // picture a quarter of its width; null empties strip and picture.
  void SetStateImage(TBitmap* value);
  // Cuts the state's part out of the strip into the picture.
  void UpdateImage();

 protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  // Enter and leave are the button's own: they raise no OnMouseEnter or OnMouseLeave.
  void MouseEnter() override;
  void MouseLeave() override;
  // Hidden under the pointer (its window closed by its own click): shown
  // again, it must not look pointed at.
  void PointerGone() override;

 private:
  bool IgnoresMouse() const { return state_ == BSSelected || !Enabled(); }

  TButtonStateRyn state_ = BSNormal;
  std::unique_ptr<TBitmap> strip_;
};
