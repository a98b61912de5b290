// What the two manual aligning windows share: the composed view of the
// aligning chain with its scroll bars, selection, dragging, rotating and
// keys, the lens value, the colour sliders, the merged preview, zoom, and
// the ways out (Continue, Back, Cancel, the close question). Each window
// adds its own thumbnails, lens range and project calls.
#pragma once

#include <memory>
#include <vector>

#include "FormLook.h"
#include "controls/KeyPanel.h"
#include "controls/TrackBarMouse.h"
#include "vcl/Bars.h"
#include "vcl/ComCtrls.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"
#include "views/AligningChain.h"

namespace ryn::stitcher {
class StitchingProject;
}

// The lens value as the edit shows it: cut to tenths, not rounded.
double LensTenths(double value);
// The roll change of a drag from `from` to `to` around `centre`, degrees;
// counter-clockwise on screen is positive and a step never wraps past 180.
double RollDragDegrees(double centreX, double centreY, int fromX, int fromY, int toX, int toY);

class TAligningForm : public TSkinnedFormRyn {
 public:
  TAligningForm(TComponent* AOwner, const String& name, bool lockButton);
  ~TAligningForm() override;

  ryn::stitcher::StitchingProject* Project() const { return project_; }
  ryn::stitcher::AligningChain& Chain() { return chain_; }
  ryn::stitcher::AligningImage* Selection() const { return selection_; }
  bool AligningMode() const { return aligningMode_; }
  bool MergeShown() const { return mergeShown_; }
  int MaximumZoom() const { return maximumZoom_; }
  int MinimumZoom() const { return minimumZoom_; }
  TPoint ScrollPosition() const { return {scrollX_, scrollY_}; }
  double LowestLens() const { return lowest_; }
  double HighestLens() const { return highest_; }
  // The chain's lens in the unit the edit works in (a focal length in
  // millimetre mode), not cut to the tenths the edit shows.
  double LensValue() const;

  void SetZoom(int height);
  void RedrawView(bool merge);
  void SelectImage(ryn::stitcher::AligningImage* record);

  void PanelAligningMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void PanelAligningMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void PanelAligningMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void PanelAligningKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  void PanelAligningResize(TObject* Sender);
  void PanelBottomResize(TObject* Sender);
  void ScrollBarHChange(TObject* Sender);
  void ScrollBarHDrawPart(TObject* Sender, TCanvas* Canvas, const TRect& R, TScrollBarPart Part, bool Enabled,
                          bool Focused, bool Pressed, bool& DefaultDraw);
  void ButtonZoomInClick(TObject* Sender);
  void ButtonZoomOutClick(TObject* Sender);
  void EditHFOVExit(TObject* Sender);
  void EditHFOVKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  void UpDownHFOVChanging(TObject* Sender, bool& AllowChange);
  void UpDownHFOVClick(TObject* Sender, TUDBtnType Button);
  void TrackBarMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void TrackBarKeyUp(TObject* Sender, WORD& Key, TShiftState Shift);
  void ButtonResetClick(TObject* Sender);
  void ButtonAlignClick(TObject* Sender);
  void ButtonAdjustColorsClick(TObject* Sender);
  void ButtonShowMergeClick(TObject* Sender);
  void ButtonUnlockClick(TObject* Sender);
  void ButtonResetAligningClick(TObject* Sender);
  void ButtonBackClick(TObject* Sender);
  void ButtonCancelClick(TObject* Sender);
  void ButtonNextClick(TObject* Sender);
  void ButtonHelpClick(TObject* Sender);
  void TimerTimer(TObject* Sender);
  void FormCloseQuery(TObject* Sender, bool& CanClose);

  TPanel* PanelTop = nullptr;
  TPanel* PanelThumbnails = nullptr;
  TPanel* PanelClient = nullptr;
  TKeyPanel* PanelAligning = nullptr;
  TImage* ImageAligning = nullptr;
  TScrollBar* ScrollBarH = nullptr;
  TScrollBar* ScrollBarV = nullptr;
  TPanel* PanelBottom = nullptr;
  TPanel* PanelAligningSettings = nullptr;
  TPanel* PanelColor = nullptr;
  TImageButtonRyn* ButtonBack = nullptr;
  TImageButtonRyn* ButtonCancel = nullptr;
  TImageButtonRyn* ButtonNext = nullptr;
  TImageButtonRyn* ButtonAlign = nullptr;
  TImageButtonRyn* ButtonAdjustColors = nullptr;
  TImageButtonRyn* ButtonReset = nullptr;
  TImageButtonRyn* ButtonResetAligning = nullptr;
  TImageButtonRyn* ButtonShowMerge = nullptr;
  TLabel* LabelShowMerge = nullptr;
  TImageButtonRyn* ButtonUnlock = nullptr;
  TLabel* LabelUnlock = nullptr;
  TImageButtonRyn* ButtonZoomIn = nullptr;
  TImageButtonRyn* ButtonZoomOut = nullptr;
  TLabel* LabelZoomIn = nullptr;
  TLabel* LabelZoomOut = nullptr;
  TEdit* EditHFOV = nullptr;
  TUpDown* UpDownHFOV = nullptr;
  TLabel* LabelHFOV = nullptr;
  TTrackBarMouse* TrackBars[7] = {};  // Brightness, Contrast, Saturation, Gamma, Red, Green, Blue
  TImageButtonRyn* ButtonHelp = nullptr;
  TTimer* Timer = nullptr;

 protected:
  // Takes project over and opens the window on its chain.
  void Open(ryn::stitcher::StitchingProject* project);
  // Ends the chain and frees the view; the project is not touched.
  virtual void ReleaseAligning();
  // --- what each window does otherwise ---
  virtual void SetLensRange() = 0;
  virtual double ProjectLensValue() const = 0;
  // The lens value typed or stepped to, as the chain's angle in degrees, and
  // back.
  virtual double LensAngleOf(double value) const { return value; }
  virtual double LensValueOf(double angle) const { return angle; }
  virtual void BuildThumbnails() = 0;
  virtual void MarkThumbnail(ryn::stitcher::AligningImage* record) = 0;
  virtual bool MoveSelection(const RynOrientation& o) = 0;
  virtual void ResetAligning() = 0;
  // Writes the chain back into the project; false when the run should not start.
  virtual void WriteBack() = 0;
  virtual void AfterFailedRun() {}
  virtual void GoBack() = 0;
  virtual int HelpTopic() const = 0;

  void SetLensValue(double value);
  // Takes the lens edit's value; false, with the edit left as typed, when it
  // holds no number, which the user is told when `tell`.
  bool ApplyTypedLens(bool tell);
  void DelayedRedraw();
  void HandOver();

  ryn::stitcher::AligningChain chain_;
  ryn::stitcher::StitchingProject* project_ = nullptr;
  ryn::stitcher::AligningImage* selection_ = nullptr;
  double lowest_ = 0, highest_ = 0;
  bool millimetres_ = false;

 private:
  void BuildBottom(bool lockButton);
  void BuildColorPanel();
  void BuildAligningSettings(bool lockButton);
  int SliderParameter(TObject* sender) const;
  void ShowLock(bool locked);

  bool mouseDown_ = false;
  bool cursorInside_ = false;
  bool rotateZone_ = false;
  TPoint last_{0, 0};
  int maximumZoom_ = 0, minimumZoom_ = 0;
  int scrollX_ = 0, scrollY_ = 0;
  int dibWidth_ = 0, dibHeight_ = 0;
  std::vector<unsigned char> view_;
  bool aligningMode_ = true;
  bool mergeShown_ = false;
};

// The screen cursor number of the rotation cursor.
inline constexpr int kRotationCursor = 5;
