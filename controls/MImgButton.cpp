/*
 * A TImage button with one separate bitmap per state: SetState picks the bitmap and copies it,
 * stretched, over the picture. The picture's size comes from imgNormal, so the others should match
 * it. Mouse handlers call the inherited handler first, then move the state; selected or disabled
 * buttons keep theirs, and released_ remembers a held button across leaving and re-entering.
 */
#include "controls/MImgButton.h"

TMImgButton::TMImgButton(TComponent* AOwner)
    : TImage(AOwner),
      normal_(std::make_unique<TBitmap>()),
      highlight_(std::make_unique<TBitmap>()),
      pressed_(std::make_unique<TBitmap>()),
      disabled_(std::make_unique<TBitmap>()) {}

TMImgButton::~TMImgButton() = default;

void TMImgButton::SetState(TEstados value) {
  estado_ = value;
  SetEnabled(value != SDisabled);
  UpdatePicture();
}

void TMImgButton::SetimgNormal(TBitmap* value) {
  normal_->Assign(value);
  // Assigning normal first gives the picture its size; every later state copy is stretched to that
  // size.
  Picture()->Assign(normal_.get());
  UpdatePicture();
}

void TMImgButton::SetimgHighlight(TBitmap* value) {
  highlight_->Assign(value);
  UpdatePicture();
}

void TMImgButton::SetimgPressed(TBitmap* value) {
  pressed_->Assign(value);
  UpdatePicture();
}

void TMImgButton::SetimgDissabled(TBitmap* value) {
  disabled_->Assign(value);
  UpdatePicture();
}

void TMImgButton::UpdatePicture() {
  TBitmap* source = normal_.get();
  switch (estado_) {
    case SHighlight: source = highlight_.get(); break;
    case SPressed:
    case SSelected: source = pressed_.get(); break;
    case SDisabled: source = disabled_.get(); break;
    default: break;
  }
  TBitmap* picture = Picture()->Bitmap();
  if (picture->PixelFormat() == pf8bit) picture->SetPixelFormat(pf24bit);
  picture->Canvas()->CopyRect(Rect(0, 0, picture->Width(), picture->Height()), source->Canvas(),
                              Rect(0, 0, source->Width(), source->Height()));
  Invalidate();
}

void TMImgButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TImage::MouseDown(Button, Shift, X, Y);
  // A selected button ignores the press entirely, released_ included.
  if (estado_ == SSelected) return;
  // Lets MouseEnter show pressed again when the pointer returns with the button still held.
  released_ = false;
  if (Enabled()) SetState(SPressed);
}

void TMImgButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TImage::MouseUp(Button, Shift, X, Y);
  released_ = true;
  // A release after leaving finds SNormal and stays normal; one over the button goes from pressed
  // to highlight.
  if (Follows()) SetState(estado_ == SPressed ? SHighlight : SNormal);
}

// The inherited handler is not called, which is why OnMouseMove never fires.
void TMImgButton::MouseMove(TShiftState, int, int) {}

void TMImgButton::MouseEnter() {
  TImage::MouseEnter();
  // The hand cursor is set even on a selected or disabled button.
  SetCursor(crHandPoint);
  if (Follows()) SetState(released_ ? SHighlight : SPressed);
}

void TMImgButton::MouseLeave() {
  TImage::MouseLeave();
  if (Follows()) SetState(SNormal);
}
