// The crop window: the stitched panorama in a zoomable, scrollable view with
// everything outside the crop darkened, the crop's edges dragged with the
// mouse, its angles and the run's lens read out, caps, the immersive preview,
// manual adjustment, and on to the save window.
#pragma once

#include "CropGeometry.h"
#include "FormLook.h"
#include "core/stitching/RgbBuffer.h"
#include "vcl/Bars.h"
#include "vcl/ExtCtrls.h"

#include <cstdint>
#include <functional>

namespace ryn::stitcher {
class StitchingProject;
class StitchingThread;
}

class TParkedPicture;

class TfrmCrop : public TSkinnedFormRyn {
 public:
  explicit TfrmCrop(TComponent* AOwner);
  ~TfrmCrop() override;

  // Shows result (the whole panorama, which the window takes over) with its
  // angles in degrees for project. renderInWindow runs the stitching inside
  // the window instead, its progress in the bottom panel, and shows the run's
  // panorama when it ends (no caller asks for it today). afterSave: the save
  // window hands the panorama back after a save or its Back.
  void Execute(ryn::stitcher::StitchingProject* project, ryn::stitcher::RgbBuffer result, double hfov, double vfov,
               double pitch, bool renderInWindow, bool afterSave);

  // Makes the thread of an in-window run; tests put in a scripted one.
  using TThreadFactory =
      std::function<ryn::stitcher::StitchingThread*(ryn::stitcher::StitchingProject* project, int steps)>;
  TThreadFactory ThreadFactory;
  // The steps of an in-window run: build the panorama, from the search on.
  static constexpr int kInWindowRunSteps = 6;
  bool Running() const { return run_ != nullptr; }
  void RunProgress(const String& text, int percent);
  void RunFinish(bool cancelled);
  void ButtonEdit2Click(TObject* Sender);

  // Scales the view: to fit the view area, or to the power of two nearest
  // the requested zoom.
  void Zoom(double requested, bool fit);
  // Move one edge of the crop, keeping it inside the picture and 16 pixels
  // from the opposite edge, and store the crop in the project.
  void SetCropLeft(int value);
  void SetCropRight(int value);
  void SetCropTop(int value);
  void SetCropBottom(int value);
  void Redraw();

  void ButtonZoomInClick(TObject* Sender);
  void ButtonZoomOutClick(TObject* Sender);
  void ButtonFitClick(TObject* Sender);
  void ScrollBarHChange(TObject* Sender);
  void ScrollBarHDrawPart(TObject* Sender, TCanvas* Canvas, const TRect& R, TScrollBarPart Part, bool Enabled,
                          bool Focused, bool Pressed, bool& DefaultDraw);
  void ShapeMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void ShapeMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void ShapeMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void PanelClientResize(TObject* Sender);
  void ButtonPreviewClick(TObject* Sender);
  void ButtonCapsClick(TObject* Sender);
  void ButtonEditClick(TObject* Sender);
  void ButtonBackClick(TObject* Sender);
  void ButtonNextClick(TObject* Sender);
  void ButtonCancelClick(TObject* Sender);
  void ButtonHelpClick(TObject* Sender);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void FormHide(TObject* Sender);

  // What the window holds, for the windows it hands over to and for tests.
  ryn::stitcher::StitchingProject* Project() const { return project_; }
  const ryn::stitcher::RgbBuffer& Result() const { return result_; }
  const ryn::stitcher::RgbBuffer& DisplayBuffer() const { return display_; }
  const ryn::stitcher::RgbBuffer& ShadeBuffer() const { return shade_; }
  const TCropRect& Crop() const { return crop_; }
  double ZoomFactor() const { return zoom_; }
  double ResultHFOV() const { return hfov_; }
  double ResultVFOV() const { return vfov_; }
  double ResultPitch() const { return pitch_; }
  bool AfterSave() const { return afterSave_; }
  bool Partial() const { return partial_; }
  // The crop's angles now.
  TCropAngles CropAngles() const;

  TPanel* PanelClient = nullptr;
  TPanel* PanelCrop = nullptr;
  TImage* Image = nullptr;
  TShape* Shape = nullptr;
  TPanel* PanelScrollBarHBack = nullptr;
  TPanel* PanelScrollBarVBack = nullptr;
  TScrollBar* ScrollBarH = nullptr;
  TScrollBar* ScrollBarV = nullptr;
  TPanel* PanelBottom = nullptr;
  TPanel* PanelFOV = nullptr;
  TLabel* LabelHFOV = nullptr;
  TLabel* LabelVFOV = nullptr;
  TLabel* LabelPITCH = nullptr;
  TLabel* LabelLens = nullptr;
  TLabel* LabelHFOVValue = nullptr;
  TLabel* LabelVFOVValue = nullptr;
  TLabel* LabelPITCHValue = nullptr;
  TLabel* LabelLensValue = nullptr;
  TPanel* PanelLeft = nullptr;
  TImageButtonRyn* ButtonPreview = nullptr;
  TImageButtonRyn* ButtonEdit = nullptr;
  TPanel* PanelLeft2 = nullptr;
  TImageButtonRyn* ButtonCaps = nullptr;
  TImageButtonRyn* ButtonZoomIn = nullptr;
  TImageButtonRyn* ButtonZoomOut = nullptr;
  TImageButtonRyn* ButtonFit = nullptr;
  TLabel* LabelZoomIn = nullptr;
  TLabel* LabelZoomOut = nullptr;
  TLabel* LabelFit = nullptr;
  TPanel* PanelRight = nullptr;
  TImageButtonRyn* ButtonBack = nullptr;
  TImageButtonRyn* ButtonCancel = nullptr;
  TLabel* LabelCancel = nullptr;
  TImageButtonRyn* ButtonNext = nullptr;
  TImageButtonRyn* ButtonHelp = nullptr;
  TPanel* PanelBottomProgress = nullptr;
  TLabel* LabelTask = nullptr;
  TProgressBar* ProgressBar = nullptr;
  TLabel* Label1 = nullptr;
  TImageButtonRyn* ButtonEdit2 = nullptr;

 private:
  enum TEdge { edgeNone, edgeTop, edgeBottom, edgeLeft, edgeRight };

  void BuildView();
  void BuildBottom();
  void BuildReadouts();
  void BuildProgress();
  // Starts the in-window run; false when no thread could be made.
  bool StartRun();
  TImageButtonRyn* MakeButton(TPanel* panel, const String& name, const char* picture, const String& hint,
                              const String& caption, int left, void (TfrmCrop::*click)(TObject*),
                              TLabel** label = nullptr);
  void SetButton(TImageButtonRyn* button, TLabel* label, bool enabled);
  void ShowLens();
  void ShowHorizontalReadout();
  void ShowVerticalReadouts();
  void StoreCrop();
  // Exchanges the display and shade bytes of the displayed columns [x0, x1)
  // and rows [y0, y1).
  void SwapBand(int x0, int x1, int y0, int y1);
  TEdge EdgeAt(int X, int Y) const;
  void StoreWizardBounds();
  void FreeBuffers();
  // Hands the project on: the window forgets it and closes.
  void LetGoAndClose();
  // Parks the three buffers before a modal window; says when one could not
  // be parked and stays in memory.
  void ParkBuffers(TParkedPicture parked[3]);
  // Brings them back; a view buffer that is lost is made again from the
  // result, a lost result from the project's stitched one.
  void RestoreBuffers(TParkedPicture parked[3]);
  // Whether a step of this window taking `needed` bytes more fits now;
  // where not, the step's memory message says so.
  bool StepFitsOrSay(int message, std::uint64_t needed);
  // What parking the three pictures gives back: nothing where the parked
  // files stay in memory.
  std::uint64_t ParkingGivesBack() const;
  // What Preview and Caps take beyond what parking gives back.
  std::uint64_t PreviewBytes() const;
  std::uint64_t CapsBytes() const;

  ryn::stitcher::StitchingProject* project_ = nullptr;
  bool afterSave_ = false;
  double hfov_ = 0, vfov_ = 0, pitch_ = 0;
  ryn::stitcher::RgbBuffer result_;
  int width_ = 0, height_ = 0;
  TCropRect crop_;
  bool partial_ = false;
  int offsetX_ = 10, offsetY_ = 10;
  double zoom_ = 1;
  ryn::stitcher::RgbBuffer display_;
  ryn::stitcher::RgbBuffer shade_;
  int displayWidth_ = 0, displayHeight_ = 0;
  TEdge drag_ = edgeNone;
  TPoint press_;
  ryn::stitcher::StitchingThread* run_ = nullptr;
};

extern TfrmCrop* frmCrop;
