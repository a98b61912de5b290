/*
 * Shows a picture modally in the panorama viewer library, drawing into PanelInner. The constructor
 * resets the library's state and sets up the panels. Execute makes a viewer over the caller's
 * pixels, sets its speeds, connects the panel's mouse and keys to it and shows the window. Each
 * input handler forwards its event to the library through Guarded. FormClose disconnects the
 * input, deletes the viewer and resets the library again, so each preview starts from the same
 * state.
 */
#include "frmPreview.h"

#include "PanoViewerTable.h"

TfrmPreview* frmPreview = nullptr;

namespace {

// The viewer is outside code: whatever it throws while it follows the input
// must not end the preview.
template <class F>
void Guarded(F call) {
  // Runs the call at once and drops any exception it throws, so a failure while following one
  // event does not leave the event handler.
  try {
    call();
  } catch (...) {
  }
}

}  // namespace

TfrmPreview::TfrmPreview(TComponent* AOwner)
    : TSkinnedFormRyn(AOwner, "frmPreview", "  Kelvora Stitcher", Bounds(0, 0, 412, 341), sfResizeable) {
  Frame()->SetMinWidthRyn(312);
  Frame()->SetMinHeightRyn(241);
  SetPosition(poMainFormCenter);
  OnClose = Method(this, &TfrmPreview::FormClose);
  // The library's state is cleared and its largest window set to the screen before any other call
  // to it is made.
  ResetViewerProcess();
  CurrentPanoViewerLibrary().originalViewerSize(640, 480);
  BuildPanels();
  if (!CurrentPanoViewerLibrary().fastDrawing(PanelInner->Handle())) {
    // Without fast drawing the viewer keeps the size it was made with, so the
    // picture stays in the middle of a larger window instead of growing.
    PanelOuter->SetAlign(alNone);
    PanelInner->SetAlign(alNone);
    // No longer aligned, the outer panel is given the back panel's bounds and anchored on all four
    // sides, so it still follows the window. On each resize PanelOuterResize centres the inner
    // panel: an outer width of 500 and an inner width of 400 put the inner panel's left at 50.
    PanelOuter->SetBounds(0, 0, PanelBack->Width(), PanelBack->Height());
    PanelOuter->SetAnchors(akLeft | akTop | akRight | akBottom);
    PanelOuter->OnResize = Method(this, &TfrmPreview::PanelOuterResize);
  }
}

void TfrmPreview::BuildPanels() {
  PanelBack = Place(new TPanel(this), Client(), alClient);
  PanelBack->SetName("PanelBack");
  PanelBack->SetBevelOuter(bvNone);
  PanelBack->SetColor(static_cast<TColor>(8414790));
  PanelOuter = Place(new TKeyPanel(this), PanelBack, alClient);
  PanelOuter->SetName("PanelOuter");
  PanelOuter->SetBevelOuter(bvNone);
  PanelOuter->SetColor(clBlack);
  PanelInner = Place(new TKeyPanel(this), PanelOuter, 0, 0, PanelOuter->Width(), PanelOuter->Height());
  PanelInner->SetName("PanelInner");
  PanelInner->SetBevelOuter(bvNone);
  PanelInner->SetParentColor(true);
  PanelInner->SetCaption("");
  PanelInner->SetAlign(alClient);
  PanelInner->SetCursor(crSizeAll);
}

void TfrmPreview::ResetViewerProcess() {
  CurrentPanoViewerLibrary().clearStates();
  CurrentPanoViewerLibrary().maxWindowSize(Screen->Width(), Screen->Height());
}

void TfrmPreview::PanelOuterResize(TObject*) {
  PanelInner->SetLeft((PanelOuter->Width() - PanelInner->Width()) / 2);
  PanelInner->SetTop((PanelOuter->Height() - PanelInner->Height()) / 2);
}

bool TfrmPreview::Execute(const unsigned char* rgb, int width, int height, float hfov, float vfov, float pitch,
                          bool partial) {
  const PreviewFovLimits limits = PreviewFovLimitsFor(vfov);
  const PanoViewerLibrary& lib = CurrentPanoViewerLibrary();
  Screen->SetCursor(crHourGlass);
  // The start, minimum and maximum view limits and their unit come from PreviewFovLimitsFor(vfov).
  // The viewer draws into PanelInner's window handle and is given viewerBlock_.
  viewer_ = lib.newViewer(0, 0, height, width, partial ? 1 : 0, hfov, vfov, pitch, limits.start, limits.minimum,
                          limits.maximum, limits.unit, rgb, 1, PanelInner->Handle(), viewerBlock_);
  if (!viewer_) {
    // The hourglass is taken back on this failure path as well, and the window is never shown.
    Screen->SetCursor(crDefault);
    return false;
  }
  lib.frameRate(viewer_, 40);
  lib.dragH(viewer_, 6.0f);
  lib.dragV(viewer_, 6.0f);
  lib.playH(viewer_, 0.2f);
  lib.playV(viewer_, 0.2f);
  // Input is connected only once a viewer exists. FormClose disconnects it before deleting the
  // viewer, so no event reaches a deleted viewer.
  HookInput(true);
  Screen->SetCursor(crDefault);
  ShowModal();
  return true;
}

void TfrmPreview::HookInput(bool hook) {
  if (hook) {
    PanelInner->OnMouseDown = Method(this, &TfrmPreview::PanelMouseDown);
    PanelInner->OnMouseMove = Method(this, &TfrmPreview::PanelMouseMove);
    PanelInner->OnMouseUp = Method(this, &TfrmPreview::PanelMouseUp);
    PanelInner->OnKeyDown = Method(this, &TfrmPreview::PanelKeyDown);
    PanelInner->OnKeyUp = Method(this, &TfrmPreview::PanelKeyUp);
  } else {
    PanelInner->OnMouseDown = nullptr;
    PanelInner->OnMouseMove = nullptr;
    PanelInner->OnMouseUp = nullptr;
    PanelInner->OnKeyDown = nullptr;
    PanelInner->OnKeyUp = nullptr;
  }
}

// Every way out of the window ends here, the frame's close button included,
// so the viewer never outlives its preview.
void TfrmPreview::FormClose(TObject*, TCloseAction&) {
  HookInput(false);
  if (viewer_) {
    CurrentPanoViewerLibrary().deleteViewer(viewer_);
    viewer_ = nullptr;
  }
  ResetViewerProcess();
}

void TfrmPreview::PanelMouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
  // Any button takes the focus, so later keys reach this panel; only the left button is passed on,
  // as button 1.
  PanelInner->SetFocus();
  if (Button != mbLeft) return;
  Guarded([&] { CurrentPanoViewerLibrary().mouseDown(viewer_, 1, X, Y); });
}

void TfrmPreview::PanelMouseMove(TObject*, TShiftState, int X, int Y) {
  Guarded([&] { CurrentPanoViewerLibrary().mouseMove(viewer_, X, Y); });
}

void TfrmPreview::PanelMouseUp(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
  if (Button != mbLeft) return;
  Guarded([&] { CurrentPanoViewerLibrary().mouseUp(viewer_, 1, X, Y); });
}

void TfrmPreview::PanelKeyDown(TObject*, WORD& Key, TShiftState) {
  Guarded([&] { CurrentPanoViewerLibrary().keyDown(viewer_, Key); });
}

void TfrmPreview::PanelKeyUp(TObject*, WORD& Key, TShiftState) {
  Guarded([&] { CurrentPanoViewerLibrary().keyUp(viewer_, Key); });
}
