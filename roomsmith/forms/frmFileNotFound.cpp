#include "forms/frmFileNotFound.h"

TfrmFileNotFound* frmFileNotFound = nullptr;

namespace {

const char* const kMissingCaption = "File not found";
const char* const kMissingText = "The following texture/model is missing. Program will try to continue.";

}  // namespace

TfrmFileNotFound::TfrmFileNotFound(TComponent* AOwner)
    : TNoticeWindow(AOwner, "frmFileNotFound", kMissingCaption, 420, 200) {
  LabelText = AddText("LabelText", kMissingText, 12, 36);
  LabelFile = AddText("LabelFile", "", 52, 54);
  BtnOk = AddAnswer("BtnOk", "OK", 155, 114, mrOk);
  AfterConstruction();
}

int TfrmFileNotFound::ShowFile(const String& fileName) { return ShowNotice(kMissingCaption, kMissingText, fileName); }

// A file that is there but may not be read is not called missing: the user
// has its permissions to mend, not a file to find.
int TfrmFileNotFound::ShowUnreadableFile(const String& fileName) {
  return ShowNotice("Permission denied",
                    "The following texture/model cannot be read: permission denied. Program will try to continue.",
                    fileName);
}

int TfrmFileNotFound::ShowNotice(const String& caption, const String& text, const String& fileName) {
  Frame()->SetCaptionRyn(caption);
  SetCaption(caption);
  LabelText->SetCaption(text);
  LabelFile->SetCaption(fileName);
  return ShowModal();
}
