// The four-picture image button that came before TImageButtonRyn: one whole
// bitmap per state instead of a strip.
#pragma once

#include <memory>

#include "vcl/ExtCtrls.h"

enum TEstados : unsigned char { SNormal = 0, SHighlight = 1, SPressed = 2, SSelected = 3, SDisabled = 4 };

// Each mouse step raises the event of the same name first, then moves the
// state; a selected button keeps its state. OnMouseMove is never raised.
class TMImgButton : public TImage {
 public:
  explicit TMImgButton(TComponent* AOwner);
  ~TMImgButton() override;

  TEstados GetState() const { return estado_; }
  // SDisabled disables the control, every other state enables it.
  void SetState(TEstados value);
  TEstados Estado() const { return estado_; }
  void SetEstado(TEstados value) { SetState(value); }

  // The pictures are the button's own copies. Setting imgNormal also makes it
  // the control's picture, so the control takes its size.
  TBitmap* imgNormal() const { return normal_.get(); }
  void SetimgNormal(TBitmap* value);
  TBitmap* imgHighlight() const { return highlight_.get(); }
  void SetimgHighlight(TBitmap* value);
  TBitmap* imgPressed() const { return pressed_.get(); }
  void SetimgPressed(TBitmap* value);
  TBitmap* imgDissabled() const { return disabled_.get(); }
  void SetimgDissabled(TBitmap* value);

 protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseEnter() override;
  void MouseLeave() override;

 private:
  // Copies the state's whole bitmap, scaled, onto the whole picture.
  void UpdatePicture();
  bool Follows() const { return estado_ != SSelected && Enabled(); }

  TEstados estado_ = SNormal;
  std::unique_ptr<TBitmap> normal_;
  std::unique_ptr<TBitmap> highlight_;
  std::unique_ptr<TBitmap> pressed_;
  std::unique_ptr<TBitmap> disabled_;
  bool released_ = true;
};
