#include "forms/frmFileNotFound.h"

#include "files/InputFile.h"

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

// A file that is there but cannot be read is not called missing: the user
// has its permissions to mend or another file to pick, not a file to find.
int TfrmFileNotFound::ShowUnreadableFile(const String& fileName, const String& reason) {
  const bool permission = reason == ryn::files::OpenFailureText(ryn::files::OpenFailure::NoPermission);
  return ShowNotice(permission ? "Permission denied" : "File cannot be read",
                    "The following texture/model cannot be read: " + reason + ". Program will try to continue.",
                    fileName);
}

int TfrmFileNotFound::ShowNotice(const String& caption, const String& text, const String& fileName) {
  Frame()->SetCaptionRyn(caption);
  SetCaption(caption);
  LabelText->SetCaption(text);
  LabelFile->SetCaption(fileName);
  return ShowModal();
}
