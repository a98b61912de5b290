#include "forms/frmFileNotFound.h"

TfrmFileNotFound* frmFileNotFound = nullptr;

TfrmFileNotFound::TfrmFileNotFound(TComponent* AOwner)
    : TNoticeWindow(AOwner, "frmFileNotFound", "File not found", 420, 200) {
  LabelText = AddText("LabelText", "The following texture/model is missing. Program will try to continue.", 12, 36);
  LabelFile = AddText("LabelFile", "", 52, 54);
  BtnOk = AddAnswer("BtnOk", "OK", 155, 114, mrOk);
  AfterConstruction();
}

int TfrmFileNotFound::ShowFile(const String& fileName) {
  LabelFile->SetCaption(fileName);
  return ShowModal();
}
