/*
 * Builds the save-error notice through the notice window's helpers: a fixed message and one
 * Continue answer that closes it with mrOk.
 */
#include "forms/frmSaveFileError.h"

TfrmSaveFileError* frmSaveFileError = nullptr;

TfrmSaveFileError::TfrmSaveFileError(TComponent* AOwner) : TNoticeWindow(AOwner, "frmSaveFileError", "Error saving file!", 400, 230) {
  LabelText = AddText("LabelText",
                      "There was an error writing file. Perhaps the image is too big to save",
                      12, 120);
  BtnContinue = AddAnswer("BtnContinue", "Continue", 145, 144, mrOk);
  AfterConstruction();
}
