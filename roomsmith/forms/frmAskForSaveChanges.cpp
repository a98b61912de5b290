/*
 * Builds a dialog asking whether to save before an operation discards changes. It has a framed
 * small window with the question and three answers: Save, Don't Save and Cancel, returning mrYes,
 * mrNo and mrCancel. AskWithoutCancel puts in another question and disables Cancel, recording the
 * usual question, Cancel state and label colour in usual_. AskAsBefore puts them back and clears
 * that record. While Cancel is disabled, the close query refuses a close whose result is mrCancel.
 * The question label is fitted each time the form is shown.
 */
#include "forms/frmAskForSaveChanges.h"

#include "forms/EditorLook.h"
#include "forms/SmallWindow.h"

using namespace ryn::roomsmith;

TfrmAskForSaveChanges* frmAskForSaveChanges = nullptr;

TfrmAskForSaveChanges::TfrmAskForSaveChanges(TComponent* AOwner) : TForm(AOwner) {
  SetName("frmAskForSaveChanges");
  SetBounds(0, 0, 420, 230);
  frmAskForSaveChangesFormRyn = FrameSmallWindow(this, "frmAskForSaveChangesFormRyn", "Warning, changes will be lost!");
  LabelQuestion = AddText(this, frmAskForSaveChangesFormRyn, "LabelQuestion",
                          "You have selected an operation that will discard changes not saved. You can save file "
                          "before continue, proceed without saving, or cancel the action.",
                          Bounds(24, 48, 372, 64));
  BtnSave = AddAnswer(this, frmAskForSaveChangesFormRyn, "BtnSave", int(EditorPicture::Save), 60, 122, "Save",
                      "Save changes", mrYes, &LabelSave);
  BtnNoSave = AddAnswer(this, frmAskForSaveChangesFormRyn, "BtnNoSave", int(EditorPicture::Continue), 180, 122,
                        "Don't Save", "Continue without saving", mrNo, &LabelNoSave);
  BtnCancel = AddAnswer(this, frmAskForSaveChangesFormRyn, "BtnCancel", int(EditorPicture::Cancel), 300, 122, "Cancel",
                        "Cancel action", mrCancel, &LabelCancel);
  // The question is the updater's longer one when it asks the program to
  // close; sized before the window is centred on the screen.
  textFit_ = std::make_unique<TextFit>(this, std::vector<TLabel*>{LabelQuestion});
  // The handler captures this, so it relies on textFit_ living as long as the form.
  OnShow = [this](TObject*) { textFit_->Apply(); };
  OnCloseQuery = [this](TObject* s, bool& can) { FormCloseQuery(s, can); };
}

TfrmAskForSaveChanges::~TfrmAskForSaveChanges() = default;

void TfrmAskForSaveChanges::AskWithoutCancel(const String& question) {
  // Only the first call since AskAsBefore records the usual look. A second AskWithoutCancel in a
  // row keeps the original, not the disabled state.
  if (!usual_)
    usual_ = std::make_unique<Usual>(Usual{LabelQuestion->Caption(), BtnCancel->GetState(), LabelCancel->Font()->Color()});
  BtnCancel->SetState(BSDisabled);
  LabelCancel->Font()->SetColor(look::kDisabledLabel);
  LabelQuestion->SetCaption(question);
}

void TfrmAskForSaveChanges::AskAsBefore() {
  // Without an earlier AskWithoutCancel there is nothing recorded to put back.
  if (!usual_) return;
  LabelQuestion->SetCaption(usual_->question);
  BtnCancel->SetState(usual_->cancelState);
  LabelCancel->Font()->SetColor(usual_->cancelColour);
  // Clearing the record lets the next AskWithoutCancel record the usual look afresh.
  usual_.reset();
}

void TfrmAskForSaveChanges::FormCloseQuery(TObject*, bool& CanClose) {
  // The close box answers Cancel, which this question does not offer.
  if (ModalResult() == mrCancel && !BtnCancel->Enabled()) CanClose = false;
}
