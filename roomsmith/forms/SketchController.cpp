#include "forms/SketchController.h"

#include "forms/frmMain.h"

namespace ryn::roomsmith {

SketchModeController::SketchModeController(TfrmMain* main)
    : main_(main), sketch_(std::make_unique<uSketchMode>(main->WorkingArea)),
      toolbar_(new TfrmToolbarSketch(main)), scale_(new TfrmSetScale(main)) {
  sketch_->SetHorizontalSliderQuiet = [this](float v) {
    return main_->HorizontalSlider ? main_->HorizontalSlider->SetPositionQuiet(v) : v;
  };
  sketch_->SetVerticalSliderQuiet = [this](float v) {
    return main_->VerticalSlider ? main_->VerticalSlider->SetPositionQuiet(v) : v;
  };
  toolbar_->SetSketchMode(sketch_.get());
  ConnectScaleDialog(*sketch_, *scale_);
  sketch_->OnScaleChanged = [this](float factor) {
    if (DecorationController* decoration = main_->Decoration()) decoration->ScaleContent(factor);
  };
  // Hidden by its own button, the toolbar comes back through the main
  // window's "Toolbar" button.
  toolbar_->OnToolbarHidden = [this] {
    toolbarHidden_ = true;
    main_->ImageButtonToolbarUnhide->SetState(BSSelected);
    main_->ImageButtonToolbarUnhide->OnClick = [this](TObject*) {
      toolbarHidden_ = false;
      main_->ImageButtonToolbarUnhide->SetState(BSDisabled);
      toolbar_->Show();
    };
  };
}

SketchModeController::~SketchModeController() {
  // The main window deletes the two windows after its controllers; the
  // sketch goes first, while the work area it paints on still stands.
  toolbar_->SetSketchMode(nullptr);
  sketch_.reset();
}

void SketchModeController::Activate() {
  sketch_->Activate();
  // Entering the mode shows the toolbar again: the main window gives its
  // "Toolbar" button a new action on every mode switch.
  toolbarHidden_ = false;
  toolbar_->Show();
}

void SketchModeController::Deactivate() {
  sketch_->Deactivate();
  toolbar_->Hide();
}

void SketchModeController::Clear() { sketch_->Clear(); }

void SketchModeController::Redraw() { sketch_->Redraw(); }

void SketchModeController::MoveContent(int dx, int dy) { sketch_->Model().OffsetAll(dx, dy); }

bool SketchModeController::TakeSketchBlock(uSetObj&& sketch, const CanvasValues& canvas, const SketchScroll& scroll) {
  sketch_->ReplaceModel(std::move(sketch));
  // The three switches of the canvas belong to the session, not the document.
  CanvasValues& values = sketch_->Canvas().Values();
  const bool lengths = values.showLengths, grid = values.showGrid, snap = values.snapToGrid;
  values = canvas;
  values.showLengths = lengths;
  values.showGrid = grid;
  values.snapToGrid = snap;
  sketch_->Scroll() = scroll;
  return true;
}

void SketchModeController::SketchBlockWritten() {
  sketch_->Canvas().Values().RememberStoredScroll(sketch_->Scroll());
}

void SketchModeController::SetCanvasSize(float width, float height) {
  sketch_->Canvas().Values().canvasWidth = width;
  sketch_->Canvas().Values().canvasHeight = height;
}

}  // namespace ryn::roomsmith
