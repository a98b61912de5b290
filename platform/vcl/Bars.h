// Track bars, scroll bars and progress bars.
#pragma once

#include <memory>

#include "vcl/Controls.h"

struct TNativeTimer;

enum TTickStyle { tsNone, tsAuto };

// A horizontal slider between Min and Max. The thumb follows a drag; a press
// beside it moves PageSize toward the press; the arrow keys move LineSize and
// Page Up and Page Down PageSize (Left, Up and Page Up toward Min), Home and
// End to the ends. OnChange follows every
// change of Position, dragged, pressed or set. The mouse and key events arrive after
// the bar has moved, so an OnMouseUp or OnKeyUp handler reads the new
// Position.
class TTrackBar : public TWinControl {
 public:
  explicit TTrackBar(TComponent* AOwner);

  int Min() const { return min_; }
  void SetMin(int value);
  int Max() const { return max_; }
  void SetMax(int value);
  int Position() const { return position_; }
  // Clamped to Min..Max.
  void SetPosition(int value);
  // A tick every Frequency steps from Min (with tsAuto).
  int Frequency() const { return frequency_; }
  void SetFrequency(int value);
  int LineSize() const { return lineSize_; }
  void SetLineSize(int value);
  int PageSize() const { return pageSize_; }
  void SetPageSize(int value);
  TTickStyle TickStyle() const { return tickStyle_; }
  void SetTickStyle(TTickStyle value);

  // Where the thumb is drawn now, in client coordinates.
  TRect ThumbRect() const;

  TNotifyEvent OnChange;

  bool PaintsItself() const override { return false; }

 protected:
  virtual void Changed();
  void KeyDown(WORD& Key, TShiftState Shift) override;

 private:
  void ApplyRange();
  void SliderMoved(int value);

  int min_ = 0;
  int max_ = 10;
  int position_ = 0;
  int frequency_ = 1;
  int lineSize_ = 1;
  int pageSize_ = 2;
  TTickStyle tickStyle_ = tsAuto;
  bool applying_ = false;
};

enum TScrollBarKind { sbHorizontal, sbVertical };

// The parts of a scroll bar, with the codes window code tests for: the arrow
// at the left (top) and at the right (bottom) end, the thumb, and the two
// pieces of the track before and after the thumb. A bar without room for a
// thumb shows its whole track as sbpTrackLeftTop.
enum TScrollBarPart {
  sbpNowhere = 0,
  sbpArrowLeftTop = 1,
  sbpArrowRightBottom = 2,
  sbpThumb = 3,
  sbpTrackLeftTop = 6,
  sbpTrackRightBottom = 7
};

// A part is about to be drawn into R. The handler may draw it on Canvas and
// clear DefaultDraw to keep the bar from drawing it too.
using TScrollBarDrawPartEvent = std::function<void(TObject* Sender, TCanvas* Canvas, const TRect& R,
                                                   TScrollBarPart Part, bool Enabled, bool Focused, bool Pressed,
                                                   bool& DefaultDraw)>;

// A scroll bar drawn by this library in its Color, part by part, so that a
// window can draw any part itself (OwnerDraw with OnDrawPart).
//
// Position may be set anywhere in Min..Max. The mouse moves it within
// Min..Max - PageSize + 1 (Min..Max without a page): the arrows by
// SmallChange, a press on the track by LargeChange toward the press, both
// repeating while the button is held, and the thumb by dragging. OnChange
// follows every change of Position.
class TScrollBar : public TWinControl {
 public:
  explicit TScrollBar(TComponent* AOwner);
  ~TScrollBar() override;

  TScrollBarKind Kind() const { return kind_; }
  void SetKind(TScrollBarKind value);
  int Min() const { return min_; }
  void SetMin(int value);
  int Max() const { return max_; }
  void SetMax(int value);
  int Position() const { return position_; }
  void SetPosition(int value);
  void SetParams(int APosition, int AMin, int AMax);
  // The visible share of Min..Max; 0 gives a square thumb.
  int PageSize() const { return pageSize_; }
  void SetPageSize(int value);
  int SmallChange() const { return smallChange_; }
  void SetSmallChange(int value) { smallChange_ = value; }
  int LargeChange() const { return largeChange_; }
  void SetLargeChange(int value) { largeChange_ = value; }
  bool OwnerDraw() const { return ownerDraw_; }
  void SetOwnerDraw(bool value);

  // Where a part lies now (empty when the bar does not show it), and the part
  // at a point of the bar.
  TRect PartRect(TScrollBarPart Part) const;
  TScrollBarPart PartAt(int X, int Y) const;

  TNotifyEvent OnChange;
  TScrollBarDrawPartEvent OnDrawPart;

 protected:
  void PaintWidget(TPaintTarget& target) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void Click() override {}
  virtual void Change();

 private:
  struct Layout;
  Layout Measure() const;
  int UserMax() const;
  void Step();
  void StopRepeating();
  void DrawDefault(TCanvas* canvas, const TRect& r, TScrollBarPart part, bool pressed);

  TScrollBarKind kind_ = sbHorizontal;
  int min_ = 0;
  int max_ = 100;
  int position_ = 0;
  int pageSize_ = 0;
  int smallChange_ = 1;
  int largeChange_ = 1;
  bool ownerDraw_ = false;
  TScrollBarPart pressedPart_ = sbpNowhere;
  TPoint mouse_;
  int grabOffset_ = 0;
  TNativeTimer* repeat_ = nullptr;
  TCanvas canvas_;
};

// A bar filled from the left in BarColor over Color as Position goes from Min
// to Max, with its Caption centred on it. With ShowPercent the caption is the
// share of the range reached, "n%", whole percent cut toward zero.
class TProgressBar : public TWinControl {
 public:
  explicit TProgressBar(TComponent* AOwner);

  int Min() const { return min_; }
  void SetMin(int value);
  int Max() const { return max_; }
  void SetMax(int value);
  int Position() const { return position_; }
  // Clamped to Min..Max.
  void SetPosition(int value);
  TColor BarColor() const { return barColor_; }
  void SetBarColor(TColor value);
  bool ShowPercent() const { return showPercent_; }
  void SetShowPercent(bool value);
  // 0 to 100: how much of Min..Max Position has reached.
  int Percent() const;
  // Where the bar's filled part lies, in client coordinates.
  TRect FilledRect() const;

 protected:
  void PaintWidget(TPaintTarget& target) override;

 private:
  void Changed();
  int min_ = 0;
  int max_ = 100;
  int position_ = 0;
  TColor barColor_ = clHighlight;
  bool showPercent_ = false;
};
