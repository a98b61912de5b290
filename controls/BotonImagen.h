// A caption button drawn on a background picture of its own.
#pragma once

#include <memory>

#include "vcl/ExtCtrls.h"

// The caption is drawn centred (moved by DespX and DespY) onto a copy of the
// background picture, in a font made smaller, point by point, until the text
// fits inside the control. Estado takes 0 to 3: 1 blocks the click and every
// change by the mouse, the mouse entering sets 3 and leaving sets 0; the state
// does not change what is shown.
class TBotonImagen : public TImage {
 public:
  explicit TBotonImagen(TComponent* AOwner);
  ~TBotonImagen() override;

  int Estado() const { return estado_; }
  // Values outside 0 to 3 are ignored.
  void SetEstado(int value);
  int DespX() const { return despX_; }
  void SetDespX(int value);
  int DespY() const { return despY_; }
  void SetDespY(int value);
  TColor ROColor() const { return roColor_; }
  void SetROColor(TColor value) { roColor_ = value; }
  // The button's own background picture; the shown picture is
  // TImage::Picture(), redrawn from it whenever either changes.
  TPicture* Picture() { return background_.get(); }
  void SetPicture(TPicture* value) { background_->Assign(value); }

  void Loaded() override;

 protected:
  void TextChanged() override;
  void Click() override;
  void MouseEnter() override;
  void MouseLeave() override;

 private:
  void DrawCaption();

  int estado_ = 0;
  int despX_ = 0;
  int despY_ = 0;
  TColor roColor_ = clWhite;
  std::unique_ptr<TPicture> background_;
};
