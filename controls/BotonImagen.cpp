/*
 * Draws the button's caption onto a copy of its own background picture and tracks a 0 to 3 state
 * from mouse events. Any change to the background, either offset or the caption text, and the end
 * of loading, reruns DrawCaption. DrawCaption copies the background into the shown picture,
 * shrinks the font until the text fits and writes the text centred plus the offsets. The state
 * only gates clicks and mouse changes.
 */
#include "controls/BotonImagen.h"

namespace {

// Halves rounded down, also below zero when the text is wider than the control.
int HalfDown(int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

}  // namespace

TBotonImagen::TBotonImagen(TComponent* AOwner) : TImage(AOwner), background_(std::make_unique<TPicture>()) {
  SetBounds(Left(), Top(), 92, 36);
  SetTransparent(false);
  Font()->SetName("Arial");
  Font()->SetHeight(-16);
  Font()->SetColor(15790320);  // light grey 240
  Font()->SetStyle(fsBold);
  // Any Assign into background_, including SetPicture, redraws through this handler.
  background_->OnChange = [this](TObject*) { DrawCaption(); };
}

// Detaches the handler, which captures this, before background_ is destroyed, so it cannot reach
// DrawCaption on an object being torn down.
TBotonImagen::~TBotonImagen() { background_->OnChange = nullptr; }

void TBotonImagen::SetEstado(int value) {
  if (value < 0 || value > 3) return;
  estado_ = value;
}

void TBotonImagen::SetDespX(int value) {
  despX_ = value;
  DrawCaption();
}

void TBotonImagen::SetDespY(int value) {
  despY_ = value;
  DrawCaption();
}

void TBotonImagen::Loaded() {
  TImage::Loaded();
  DrawCaption();
}

void TBotonImagen::TextChanged() {
  TImage::TextChanged();
  DrawCaption();
}

void TBotonImagen::DrawCaption() {
  TPicture* shown = TImage::Picture();
  // Starting from the background each time keeps earlier captions from piling up on the shown
  // picture.
  shown->Assign(background_.get());
  TBitmap* bitmap = shown->Bitmap();
  // Text cannot be drawn on palette pictures here.
  if (bitmap->PixelFormat() == pf8bit) bitmap->SetPixelFormat(pf24bit);
  TCanvas* c = bitmap->Canvas();
  c->Brush()->SetStyle(bsClear);
  c->Font()->Assign(Font());
  const String& text = Caption();
  // Stops at size 0 even if the text still does not fit.
  while (c->Font()->Size() > 0 && (c->TextWidth(text) >= Width() || c->TextHeight(text) >= Height()))
    c->Font()->SetSize(c->Font()->Size() - 1);
  // With Width 92 and text 80 wide, x is HalfDown(12) = 6 plus despX_. With text 96 wide, it is
  // HalfDown(-4) = -2, and a width of 97 gives -3.
  c->TextOut(HalfDown(Width() - c->TextWidth(text)) + despX_, HalfDown(Height() - c->TextHeight(text)) + despY_, text);
  Invalidate();
}

void TBotonImagen::Click() {
  if (estado_ == 1) return;
  TImage::Click();
}

void TBotonImagen::MouseEnter() {
  TImage::MouseEnter();
  // State 1 stays locked; any other state becomes 3.
  if (estado_ != 1 && estado_ != 3) estado_ = 3;
}

void TBotonImagen::MouseLeave() {
  TImage::MouseLeave();
  if (estado_ != 1) estado_ = 0;
}
