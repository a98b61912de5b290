// A panel and an image whose painting window code takes over.
#pragma once

#include <functional>

#include "vcl/ExtCtrls.h"

// Refresher 0 paints as a plain panel. A number RegisterPaintRoutine gave
// paints with that routine instead, on Canvas; 1, a negative number and a
// number no routine is registered under paint nothing. While Refresher is not
// 0 the panel leaves its background alone.
class TUPanel : public TPanel {
 public:
  using TPaintRoutine = std::function<void(TUPanel* Panel)>;

  explicit TUPanel(TComponent* AOwner);

  int Refresher() const { return refresher_; }
  void SetRefresher(int value);

  // Routines are named by numbers above 1 rather than by their addresses, so
  // a stray Refresher value can never be called as code.
  static int RegisterPaintRoutine(TPaintRoutine routine);
  static void UnregisterPaintRoutine(int number);

 protected:
  void Paint() override;

 private:
  int refresher_ = 0;
};

// An image that leaves its background alone while Refresher is not 0 (it
// never fills it in this class library, so Refresher is only kept).
class TUImage : public TImage {
 public:
  explicit TUImage(TComponent* AOwner) : TImage(AOwner) {}

  int Refresher() const { return refresher_; }
  void SetRefresher(int value) { refresher_ = value; }

 private:
  int refresher_ = 0;
};
