/*
 * Window frame variant in which a caption drag draws an outline box that follows the mouse and
 * moves the owner form only on release. The caption panel fills the header, and the label sits at
 * its own left and top margins. When the caption panel's cursor is not the default one, the mouse
 * is in the top edge band, so the caption handlers shift the coordinates into header space and
 * pass them to the edge handlers. pressed_ and box_ are shared by press, move and release; a box_
 * whose Left is kNoBox means no box is recorded.
 */
#include "controls/FormRyn2.h"

#include "controls/FrameGeometry.h"

TFormRyn2::TFormRyn2(TComponent* AOwner) : TWindowFrameRyn(AOwner) {
  panelHeaderInner_->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    PanelHeaderInnerMouseUp(s, b, sh, x, y);
  };
  // The label shares the release handler, so releasing over the label also ends the drag.
  labelCaption_->OnMouseUp = panelHeaderInner_->OnMouseUp;
  labelCaption_->SetLeft(0);
  labelCaption_->SetTop(0);
  SetCaptionMarginRyn(4);
  SetCaptionTopMarginRyn(4);
}

void TFormRyn2::SetCaptionMarginRyn(int m) {
  captionMargin_ = m;
  labelCaption_->SetLeft(m);
  panelHeaderInner_->SetLeft(0);
  panelHeaderInner_->SetWidth(Width());
}

void TFormRyn2::SetCaptionTopMarginRyn(int t) {
  captionTopMargin_ = t;
  labelCaption_->SetTop(t);
  panelHeaderInner_->SetTop(0);
  panelHeaderInner_->SetHeight(panelHeader_->Height());
}

// Reapplies both stored margins so the panel follows the current Width and header height.
void TFormRyn2::LayoutCaption() {
  SetCaptionMarginRyn(captionMargin_);
  SetCaptionTopMarginRyn(captionTopMargin_);
}

// --- caption bar: a box follows the mouse, the window moves on release ------

// The caption panel's cursor tells whether the mouse is in the caption bar's
// outer band, which is the top edge of the window.
void TFormRyn2::PanelHeaderInnerMouseDown(TObject*, TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (panelHeaderInner_->Cursor() != crDefault) {
    // Adds the panel's offset to turn panel-local coordinates into header coordinates.
    PanelMouseDown(panelHeaderInner_, Button, Shift, X + panelHeaderInner_->Left(), Y + panelHeaderInner_->Top());
    return;
  }
  // A maximized window is not moved by its caption.
  if (windowState_ == wsMaximized || !ownerForm_ || MaximizedByWindowManager()) return;
  pressed_ = true;
  pressX_ = X;
  pressY_ = Y;
  NoteMonitorsAtPress();
  // The box starts on the form's current screen rectangle.
  const TRect next(ownerForm_->Left(), ownerForm_->Top(), ownerForm_->Left() + Width(), ownerForm_->Top() + Height());
  // A box left over from a press that never saw its release goes first.
  frameryn::DrawVirtualBox(box_, next);
  box_ = next;
}

void TFormRyn2::PanelHeaderInnerMouseMove(TObject* Sender, TShiftState Shift, int X, int Y) {
  if (panelHeaderInner_->Cursor() != crDefault) {
    PanelMouseMove(panelHeaderInner_, Shift, X + panelHeaderInner_->Left(), Y + panelHeaderInner_->Top());
    return;
  }
  if (!pressed_) {
    // Without a press, moving only updates the cursor for the position.
    setCursor(static_cast<TControl*>(Sender), X, Y);
    return;
  }
  if (!ownerForm_) return;
  // Same arithmetic as the live drag: the form's origin plus the mouse travel since the press.
  const TPoint p = KeptCaptionPlace(ownerForm_->Left() + X - pressX_, ownerForm_->Top() + Y - pressY_);
  const TRect next(p.X, p.Y, p.X + Width(), p.Y + Height());
  frameryn::DrawVirtualBox(box_, next);
  box_ = next;
}

void TFormRyn2::PanelHeaderInnerMouseUp(TObject*, TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (panelHeaderInner_->Cursor() != crDefault) {
    PanelMouseUp(panelHeaderInner_, Button, Shift, X + panelHeaderInner_->Left(), Y + panelHeaderInner_->Top());
    return;
  }
  if (!pressed_) return;
  pressed_ = false;
  // Copied first because box_ is reset below.
  const TRect box = box_;
  frameryn::DrawVirtualBox(box_, TRect(frameryn::kNoBox, 0, 0, 0));
  box_.Left = frameryn::kNoBox;
  // A release with no box recorded leaves the form where it is.
  if (ownerForm_ && box.Left != frameryn::kNoBox) {
    const TRect r = KeptOnMonitorsOfNow(Bounds(box.Left, box.Top, ownerForm_->Width(), ownerForm_->Height()));
    ownerForm_->SetLeft(r.Left);
    ownerForm_->SetTop(r.Top);
    // SetBounds only when the monitor check changed the size; otherwise the form is only moved.
    if (r.Width() != ownerForm_->Width() || r.Height() != ownerForm_->Height())
      ownerForm_->SetBounds(r.Left, r.Top, r.Width(), r.Height());
  }
}

// --- edges ---------------------------------------------------------------------

void TFormRyn2::PanelMouseMove(TControl* control, TShiftState, int X, int Y) {
  if (EdgesLocked()) {
    // Locked edges show the default cursor.
    control->SetCursor(crDefault);
    return;
  }
  // Any held button drags an edge here.
  FollowEdge(control, X, Y);
}

void TFormRyn2::PanelMouseUp(TControl* control, TMouseButton, TShiftState, int, int) {
  if (EdgesLocked()) {
    // Ends any press, so later moves are not taken as a drag.
    pressed_ = false;
    return;
  }
  DropEdge(control);
}
