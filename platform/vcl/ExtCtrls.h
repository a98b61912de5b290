// Panels, images, shapes and timers.
#pragma once

#include <memory>

#include "vcl/Controls.h"
#include "vcl/StdCtrls.h"

struct TNativeTimer;

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

// A container that paints its colour, bevels and a centred caption. Aligned
// controls share its area inside the bevels and the border. A subclass that
// draws the panel itself overrides Paint and draws on Canvas.
class TPanel : public TWinControl {
 public:
  explicit TPanel(TComponent* AOwner);

  TBevelCut BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TBevelCut value);
  TBevelCut BevelInner() const { return bevelInner_; }
  void SetBevelInner(TBevelCut value);
  int BevelWidth() const { return bevelWidth_; }
  void SetBevelWidth(int value);
  int BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int value);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment value);
  // A transparent panel paints neither its colour nor its bevels: what lies
  // behind it shows, while it still holds controls and hears the mouse.
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);
  // Draws on the panel while it paints.
  TCanvas* Canvas() { return &canvas_; }

 protected:
  // Paints colour, bevels and caption.
  virtual void Paint();
  void PaintWidget(TPaintTarget& target) override;
  void AdjustClientRect(TRect& rect) override;

 private:
  TBevelCut bevelOuter_ = bvRaised;
  TBevelCut bevelInner_ = bvNone;
  int bevelWidth_ = 1;
  int borderWidth_ = 0;
  TAlignment alignment_ = taCenter;
  bool transparent_ = false;
  TCanvas canvas_;
};

// Shows a picture: at its top-left corner, centred, or stretched over the
// control (keeping its aspect when Proportional). With AutoSize the control
// takes the picture's size, except along the side its alignment stretches.
class TImage : public TGraphicControl {
 public:
  explicit TImage(TComponent* AOwner);
  ~TImage() override;

  TPicture* Picture() { return picture_.get(); }
  void SetPicture(TPicture* value) { picture_->Assign(value); }
  // The canvas of the picture's bitmap (drawing there shows here).
  TCanvas* Canvas() { return picture_->Bitmap()->Canvas(); }
  bool Stretch() const { return stretch_; }
  void SetStretch(bool value);
  bool Center() const { return center_; }
  void SetCenter(bool value);
  bool Proportional() const { return proportional_; }
  void SetProportional(bool value);
  // Passed on to the picture: its transparent colour is left out.
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);

  // Where the picture lands in the control.
  TRect DestRect() const;

 protected:
  void PaintWidget(TPaintTarget& target) override;
  bool CanAutoSize(int& NewWidth, int& NewHeight) override;

 private:
  void PictureChanged();
  std::unique_ptr<TPicture> picture_;
  bool stretch_ = false;
  bool center_ = false;
  bool proportional_ = false;
  bool transparent_ = false;
};

enum TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };

class TShape : public TGraphicControl {
 public:
  explicit TShape(TComponent* AOwner);

  TShapeType Shape() const { return shape_; }
  void SetShape(TShapeType value);
  TPen* Pen() { return &pen_; }
  TBrush* Brush() { return &brush_; }

 protected:
  void Paint() override;

 private:
  TShapeType shape_ = stRectangle;
  TPen pen_;
  TBrush brush_;
};

// Raises OnTimer every Interval milliseconds on the window thread while
// Enabled; changing either restarts the count.
class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;

  unsigned Interval() const { return interval_; }
  void SetInterval(unsigned value);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);

  TNotifyEvent OnTimer;

 private:
  void Update();
  unsigned interval_ = 1000;
  bool enabled_ = true;
  TNativeTimer* timer_ = nullptr;
};
