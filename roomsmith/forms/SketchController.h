// Sketch mode as the main window's mode switch drives it: the controller on
// the work area, with the sketch toolbar shown while the mode is on and the
// scale dialog the wall-scale tool asks.
#pragma once

#include <memory>

#include "forms/ModeControllers.h"
#include "forms/frmSetScale.h"
#include "forms/frmToolbarSketch.h"
#include "sketch/SketchMode.h"

class TfrmMain;

namespace ryn::roomsmith {

class SketchModeController : public SketchController {
 public:
  // The toolbar and the scale dialog are the main window's, like the sketch.
  explicit SketchModeController(TfrmMain* main);
  ~SketchModeController() override;

  void Activate() override;
  void Deactivate() override;
  void Clear() override;
  void Redraw() override;
  void ScrollHorizontal(float fraction) override { sketch_->OnHorizontalScroll(fraction); }
  void ScrollVertical(float fraction) override { sketch_->OnVerticalScroll(fraction); }
  void ShowToolbar() override;
  float CanvasWidth() const override { return sketch_->CanvasWidth(); }
  float CanvasHeight() const override { return sketch_->CanvasHeight(); }
  const uSetObj* Model() const override { return &sketch_->Model(); }
  float DrawingScale() const override { return sketch_->Canvas().Scale(); }
  void MoveContent(int dx, int dy) override;
  void SetCanvasSize(float width, float height) override;
  // Sketch mode keeps the document's sketch block.
  const CanvasValues* CanvasRecord() const override { return &sketch_->Canvas().Values(); }
  const SketchScroll* ScrollRecord() const override { return &const_cast<uSketchMode&>(*sketch_).Scroll(); }
  bool TakeSketchBlock(uSetObj&& sketch, const CanvasValues& canvas, const SketchScroll& scroll) override;
  void SketchBlockWritten() override;

  uSketchMode& Sketch() { return *sketch_; }
  TfrmToolbarSketch* Toolbar() const { return toolbar_; }
  TfrmSetScale* ScaleDialog() const { return scale_; }

 private:
  TfrmMain* main_;
  std::unique_ptr<uSketchMode> sketch_;
  TfrmToolbarSketch* toolbar_;
  TfrmSetScale* scale_;
};

}  // namespace ryn::roomsmith
