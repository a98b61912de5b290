/*
 * Lays out the caption panel inside the header and moves the owner form live while the caption is
 * dragged, keeping its caption placement and monitor bounds. Edge events go to the base frame's
 * FollowEdge and DropEdge unless edges are locked.
 */
#include "controls/FormRyn.h"

TFormRyn::TFormRyn(TComponent* AOwner) : TWindowFrameRyn(AOwner) { SetCaptionMarginRyn(4); }

void TFormRyn::SetCaptionMarginRyn(int m) {
  captionMargin_ = m;
  panelHeaderInner_->SetTop(m);
  panelHeaderInner_->SetLeft(m);
  panelHeaderInner_->SetWidth(Width() - 2 * m);
  panelHeaderInner_->SetHeight(panelHeader_->Height() - m);
  labelCaption_->SetLeft(0);
  // With m 4, Width 300 and header height 30, the panel sits at (4, 4), 292 wide and 26 high. A
  // label 16 high gets top (26 - 16) / 2 - 2 = 3.
  labelCaption_->SetTop((panelHeaderInner_->Height() - labelCaption_->Height()) / 2 - m / 2);
}

// --- caption drag: the window follows the mouse directly --------------------

void TFormRyn::PanelHeaderInnerMouseDown(TObject*, TMouseButton, TShiftState, int X, int Y) {
  // Press point inside the caption panel; each move places the form so this point stays under the
  // mouse.
  pressX_ = X;
  pressY_ = Y;
  NoteMonitorsAtPress();
}

void TFormRyn::PanelHeaderInnerMouseMove(TObject*, TShiftState Shift, int X, int Y) {
  if (!ownerForm_ || !Shift.Contains(ssLeft) || MaximizedByWindowManager()) return;
  // Form at Left 100, press at X 20, mouse now at X 35: the new left is 115 before the placement
  // checks.
  const TPoint p = KeptCaptionPlace(ownerForm_->Left() + X - pressX_, ownerForm_->Top() + Y - pressY_);
  const TRect r = KeptOnMonitorsOfNow(Bounds(p.X, p.Y, ownerForm_->Width(), ownerForm_->Height()));
  ownerForm_->SetLeft(r.Left);
  ownerForm_->SetTop(r.Top);
}

// --- edges ---------------------------------------------------------------------

void TFormRyn::PanelMouseMove(TControl* control, TShiftState Shift, int X, int Y) {
  if (EdgesLocked()) return;
  // Only the left button drags an edge here.
  if (pressed_ && !Shift.Contains(ssLeft)) return;
  FollowEdge(control, X, Y);
}

void TFormRyn::PanelMouseUp(TControl* control, TMouseButton, TShiftState, int, int) {
  if (EdgesLocked()) return;
  DropEdge(control);
}
