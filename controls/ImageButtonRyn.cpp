#include "controls/ImageButtonRyn.h"

namespace {

// Which quarter of the strip a state shows: selected looks pressed.
int PartOf(TButtonStateRyn state) {
  switch (state) {
    case BSHighlight: return 1;
    case BSPressed:
    case BSSelected: return 2;
    case BSDisabled: return 3;
    default: return 0;
  }
}

}  // namespace

TImageButtonRyn::TImageButtonRyn(TComponent* AOwner) : TImage(AOwner), strip_(std::make_unique<TBitmap>()) {
  Picture()->Bitmap()->SetPixelFormat(pf24bit);
}

TImageButtonRyn::~TImageButtonRyn() = default;

void TImageButtonRyn::SetState(TButtonStateRyn value) {
  state_ = value;
  if (value == BSDisabled) {
    // The hand shows over the button whatever its state, and a disabled
    // control hears no enter.
    SetCursor(crHandPoint);
    if (Enabled()) SetEnabled(false);
  } else if (!Enabled()) {
    SetEnabled(true);
  }
  UpdateImage();
}

void TImageButtonRyn::SetStateImage(TBitmap* value) {
  TBitmap* picture = Picture()->Bitmap();
  if (!value) {
    strip_->Assign(nullptr);
    picture->SetSize(0, 0);
    return;
  }
  strip_->Assign(value);
  strip_->SetPixelFormat(pf24bit);
  picture->SetSize(strip_->Width() / 4, strip_->Height());
  UpdateImage();
}

void TImageButtonRyn::UpdateImage() {
  TBitmap* picture = Picture()->Bitmap();
  const int w = picture->Width();
  const int h = picture->Height();
  const int k = PartOf(state_);
  picture->Canvas()->CopyRect(Rect(0, 0, w, h), strip_->Canvas(), Rect(k * w, 0, (k + 1) * w, h));
  Invalidate();
}

void TImageButtonRyn::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (IgnoresMouse()) return;
  TImage::MouseDown(Button, Shift, X, Y);
  SetState(BSPressed);
}

void TImageButtonRyn::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // The click handler ran already and may have selected or disabled the button.
  if (IgnoresMouse()) return;
  TImage::MouseUp(Button, Shift, X, Y);
  SetState(state_ == BSPressed ? BSHighlight : BSNormal);
}

void TImageButtonRyn::MouseEnter() {
  SetCursor(crHandPoint);
  if (IgnoresMouse()) return;
  SetState(state_ == BSNormal ? BSHighlight : BSPressed);
}

void TImageButtonRyn::MouseLeave() {
  if (IgnoresMouse()) return;
  SetState(BSNormal);
}

void TImageButtonRyn::PointerGone() {
  if (!IgnoresMouse()) SetState(BSNormal);
}
