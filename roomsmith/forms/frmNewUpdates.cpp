/*
 * Builds the update notice with one text label and three answers; Ask sets the text and shows
 * either OK and Cancel, or Close alone.
 */
#include "forms/frmNewUpdates.h"

TfrmNewUpdates* frmNewUpdates = nullptr;

TfrmNewUpdates::TfrmNewUpdates(TComponent* AOwner)
    : TNoticeWindow(AOwner, "frmNewUpdates", "New updates available", 400, 170) {
  LabelText = AddText("LabelText", "", 12, 60);
  BtnOk = AddAnswer("BtnOk", "OK", 90, 84, mrOk);
  BtnCancel = AddAnswer("BtnCancel", "Cancel", 200, 84, mrCancel);
  BtnClose = AddAnswer("BtnClose", "Close", 145, 84, mrCancel);
  BtnClose->SetVisible(false);
  AfterConstruction();
}

// Returns mrCancel without showing anything when another modal window keeps the turn; Close also
// answers mrCancel.
int TfrmNewUpdates::Ask(const String& text, bool question) {
  if (!AwaitModalTurn()) return mrCancel;
  LabelText->SetCaption(text);
  BtnOk->SetVisible(question);
  BtnCancel->SetVisible(question);
  BtnClose->SetVisible(!question);
  return ShowModal();
}
