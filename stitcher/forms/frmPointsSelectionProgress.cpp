/*
 * Builds the current step's control-point views behind a small modal progress window. Run shows
 * the window, FormShow starts a one-shot timer, and the timer handler asks the control points
 * window to build its views while the modal loop is running. Progress reports reach SetProgress
 * during the build. The window closes however the build ends, and Run rethrows any exception only
 * after ShowModal has returned.
 */
#include "frmPointsSelectionProgress.h"

#include <utility>

#include "frmPointsSelection.h"

TfrmPointsSelectionProgress* frmPointsSelectionProgress = nullptr;

TfrmPointsSelectionProgress::TfrmPointsSelectionProgress(TComponent* AOwner)
    : TSkinnedFormRyn(AOwner, "frmPointsSelectionProgress", "  Kelvora Stitcher", Bounds(0, 0, 361, 140), 0) {
  SetPosition(poScreenCenter);
  OnShow = Method(this, &TfrmPointsSelectionProgress::FormShow);

  Label = MakeFixedLabel(this, Client(), "Label", 10, 12, Client()->Width() - 20, 18);
  Label->SetAlignment(taCenter);
  Label->SetTransparent(true);
  Label->SetCaption("Creating images");
  Label->Font()->SetName("Arial");
  Label->Font()->SetHeight(-13);
  Label->Font()->SetStyle(fsBold);
  Label->Font()->SetColor(clWhite);
  ProgressBar = Make<TProgressBar>(this, Client(), "ProgressBar", 20, 44, Client()->Width() - 40, 22);
  ProgressBar->SetBarColor(static_cast<TColor>(4233727));
  ProgressBar->SetColor(RGB(40, 60, 78));
  ProgressBar->Font()->SetColor(clWhite);

  Timer = new TTimer(this);
  Timer->SetName("Timer");
  Timer->SetEnabled(false);
  Timer->SetInterval(10);
  Timer->OnTimer = Method(this, &TfrmPointsSelectionProgress::TimerTimer);
}

// Clears the failure of an earlier run before showing, so only this run's exception can come out
// of it.
void TfrmPointsSelectionProgress::Run() {
  failure_ = nullptr;
  SetProgress(0);
  ShowModal();
  Timer->SetEnabled(false);
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void TfrmPointsSelectionProgress::SetProgress(int percent) {
  ProgressBar->SetPosition(percent);
  ProgressBar->SetCaption(IntToStr(percent) + "%");
  // The build runs inside a timer handler, not the message loop, so pumping messages here is what
  // lets the bar and caption repaint between reports.
  Application->ProcessMessages();
}

void TfrmPointsSelectionProgress::FormShow(TObject*) { Timer->SetEnabled(true); }

// The window closes however the views' making ends: views that could not
// be made (memory ran out) are said by the window that asked for them, not
// over a bar that would never move again.
void TfrmPointsSelectionProgress::TimerTimer(TObject*) {
  // Stopped before building, because each SetProgress pumps messages and a live 10 ms timer could
  // otherwise start a second build inside the first.
  Timer->SetEnabled(false);
  try {
    if (frmPointsSelection) frmPointsSelection->BuildStepViews();
  } catch (...) {
    failure_ = std::current_exception();
  }
  SetModalResult(mrOk);
}
