/*
 * Builds the fixed notice for a file that could not be read, with one Continue button answering
 * mrOk.
 */
#include "forms/frmOpenFileError.h"

TfrmOpenFileError* frmOpenFileError = nullptr;

TfrmOpenFileError::TfrmOpenFileError(TComponent* AOwner) : TNoticeWindow(AOwner, "frmOpenFileError", "Error loading file!", 400, 230) {
  LabelText = AddText("LabelText",
                      "There was an error reading file. Perhaps it's not a valid Roomsmith saved file or it is corrupt. Program will cancel load action and will continue without losing any data.",
                      12, 120);
  BtnContinue = AddAnswer("BtnContinue", "Continue", 145, 144, mrOk);
  AfterConstruction();
}
