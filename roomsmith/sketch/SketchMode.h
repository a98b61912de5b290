// Sketch mode: owns the sketch and its canvas, takes the work area's mouse
// while the mode is active and turns presses, drags and releases into edits
// by the tool chosen in the sketch toolbar.
//
// An operation runs from a press (or a first click) to the release that
// completes it: a quick click that hardly moves waits for a second click
// (click-move-click), a drag completes on release. The right button cancels.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "model/DocumentValues.h"
#include "model/RoomDetection.h"
#include "model/Sketch.h"
#include "model/SketchRules.h"
#include "sketch/SketchCanvas.h"
#include "vcl/ExtCtrls.h"

namespace ryn::roomsmith {

// The tools of the sketch toolbar, by their index in its table.
enum SketchTool : int {
  toolSelect = 0, toolMove = 1, toolZoomIn = 2, toolZoomOut = 3, toolDelete = 4, toolZoomReset = 5,
  toolMoveAll = 6, toolPolywall = 7, toolWallScale = 8, toolExtrude = 9, toolDivide = 10, toolBisect = 11
};
inline constexpr int kSketchToolCount = 12;
TCursor SketchToolCursor(int tool);

enum SketchPhase : int { phaseIdle = 0, phaseBusy = 1, phaseDone = 2, phasePolywall = 3 };

class uSketchMode {
 public:
  explicit uSketchMode(TWinControl* workArea);
  ~uSketchMode();
  uSketchMode(const uSketchMode&) = delete;
  uSketchMode& operator=(const uSketchMode&) = delete;

  void AttachControl(TWinControl* workArea);
  // Takes the work area's mouse and resize and paints it; false without one.
  bool Activate();
  void Deactivate();
  bool Active() const { return active_; }
  void Redraw();
  void Clear();

  void OnResize(TObject* Sender);
  void OnMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void OnMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void OnMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void OnHorizontalScroll(float value);
  void OnVerticalScroll(float value);
  void OnAutoScrollTimer(TObject* Sender);
  void OnHoldTimer(TObject* Sender);

  void ZoomIn();
  void ZoomOut();
  void ZoomReset();
  void ToggleLengths();
  void SetShowGrid(bool on);
  void Cancel();

  // Rooms of the sketch as the decoration model reads them.
  void DetectRooms();
  void FreeRooms();
  const DetectedRooms& Rooms() const { return rooms_; }

  // The sketch block's parts that sketch mode keeps.
  uSetObj& Model() { return *model_; }
  const uSetObj& Model() const { return *model_; }
  // Swaps in a sketch that was read whole (the document reader's).
  void ReplaceModel(uSetObj&& sketch) {
    AbandonOperation();
    *model_ = std::move(sketch);
  }
  uDrawing& Canvas() { return *canvas_; }
  const uDrawing& Canvas() const { return *canvas_; }
  SketchScroll& Scroll() { return scroll_; }
  float CanvasWidth() const { return canvas_->CanvasWidth(); }
  float CanvasHeight() const { return canvas_->CanvasHeight(); }

  // The toolbar's state: the tool in use and whether "Snap to grid" is selected.
  int Tool = toolPolywall;
  bool SnapButton = true;

  // The main window's work-area sliders: each moves its slider without
  // telling anyone and answers the value it took (clamped to 0..1).
  std::function<float(float)> SetHorizontalSliderQuiet;
  std::function<float(float)> SetVerticalSliderQuiet;
  // The wall-scale tool asks the real length of a wall shown as `shown`
  // (the scale dialog, modal) and answers the accepted length, 0 for none.
  std::function<double(double shown)> AskWallLength;
  // The canvas would leave 1500..20000 cm: the canvas size error, modal.
  std::function<void()> ShowCanvasSizeError;
  // The wall-scale tool multiplied the drawing scale by `factor`: what the
  // decoration placed on the plan has to move with the rooms.
  std::function<void(float factor)> OnScaleChanged;
  // Where the pointer is, in work-area pixels (the edge scrolling reads it).
  std::function<TPoint()> PointerPosition;

  // State of the operation, for the toolbar and the tests.
  int Phase() const { return phase_; }
  PressState Press() const { return pressState_; }
  PointF CurrentPosition() const { return current_; }
  TTimer* AutoScrollTimer() const { return autoScroll_; }
  TTimer* HoldTimer() const { return hold_; }
  TWinControl* WorkArea() const { return workArea_; }

 private:
  int AreaWidth() const { return workArea_ ? workArea_->ClientWidth() : 0; }
  int AreaHeight() const { return workArea_ ? workArea_->ClientHeight() : 0; }
  void SetSlidersWithCallback();
  float SetSliderQuiet(bool horizontal, float value);
  void StartAutoScroll();
  void StopAutoScroll();
  void ClearPositions();
  // Drops the point and wall an operation holds: they point into the model
  // and must not outlive a deletion, a new or read sketch, or the operation.
  void ForgetPicks();
  // Ends a pending operation as the right button does, so no pick survives
  // a tool change or leaving the mode.
  void AbandonOperation();
  void FollowPointer(TObject* Sender, TShiftState Shift, int X, int Y);

  void PressAction();
  void DragFeedback();
  void ReleaseAction();
  void ScaleDialog();

  TWinControl* workArea_ = nullptr;
  std::unique_ptr<uDrawing> canvas_;
  std::unique_ptr<uSetObj> model_;
  SketchScroll scroll_;
  // The fractions last chosen by other means than a resize, and what the
  // last resize left: a resize and its way back give the chosen one again.
  SketchScroll scrollHome_;
  std::optional<SketchScroll> afterResize_;
  PointF current_{-1, -1}, press_{-1, -1};
  int phase_ = phaseIdle;
  PressState pressState_ = PressState::None;
  uPoint* pickedPoint_ = nullptr;
  uWall* pickedWall_ = nullptr;
  // The tool the pending operation was started with.
  int operationTool_ = toolPolywall;
  PointF rememberedA_{}, rememberedB_{};
  EdgeRoom room_;
  TTimer* autoScroll_ = nullptr;  // owned by holder_
  TTimer* hold_ = nullptr;
  std::unique_ptr<TComponent> holder_;
  bool active_ = false;
  std::optional<TPoint> lastScreen_;
  DetectedRooms rooms_;
};

}  // namespace ryn::roomsmith
