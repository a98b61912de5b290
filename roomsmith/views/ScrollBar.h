// The editor's slider: a value from 0 to 1 shown by an indicator button on a
// track picture, both lying on a host panel that the form provides. The user
// drags the indicator, or holds the mouse on the track and the value pages
// towards that place every 100 ms.
#pragma once

#include <functional>
#include <memory>

#include "controls/ImageButtonRyn.h"
#include "vcl/ExtCtrls.h"

class uScrollBar {
 public:
  static constexpr float kPageStep = 0.15f;
  static constexpr unsigned kPageInterval = 100;

  // Takes over the indicator's mouse events, the track's mouse down and up
  // and the host's resize; the three controls stay the form's.
  uScrollBar(TPanel* host, TImage* track, TImageButtonRyn* indicator);
  // Gives the events back. Delete the slider before its controls.
  ~uScrollBar();
  uScrollBar(const uScrollBar&) = delete;
  uScrollBar& operator=(const uScrollBar&) = delete;

  void SetHorizontal(bool horizontal);
  bool Horizontal() const { return horizontal_; }

  float GetPosition() const { return value_; }
  // Clamps to [0, 1] and moves the indicator without calling OnChange.
  // A disabled slider keeps its value. Returns the value.
  float SetPositionQuiet(float v);
  // The same, then OnChange with the value.
  void SetPosition(float v);

  // A disabled slider ignores the mouse and every setter.
  void SetEnabled(bool enabled);
  bool Enabled() const { return enabled_; }

  // Owners set and clear it at any time; a mode switch rewires it.
  std::function<void(float value)> OnChange;

  // One step of paging towards the pressed place; the timer runs these.
  void PageStep();
  bool Paging() const;
  float PageTarget() const { return pageTarget_; }
  bool Dragging() const { return dragging_; }

 private:
  void HookEvents();
  void UnhookEvents();
  // Track length less indicator length, along the slider; 0 or less when
  // the indicator fills the track and there is nowhere to move.
  int Range() const;
  int IndicatorLength() const;
  int IndicatorStart() const;
  void PlaceIndicator();
  void Changed();
  void DragTo(int x, int y);

  void IndicatorMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void IndicatorMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void IndicatorMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void TrackMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void TrackMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void HostResize(TObject* Sender);

  TPanel* host_;
  TImage* track_;
  TImageButtonRyn* indicator_;
  std::unique_ptr<TTimer> timer_;
  bool enabled_ = true;
  bool horizontal_ = true;
  int origin_ = 0;
  float value_ = 0.5f;
  float pageTarget_ = 0.0f;
  int pageAt_ = 0;
  int pressX_ = 0;
  int pressY_ = 0;
  bool dragging_ = false;
};
