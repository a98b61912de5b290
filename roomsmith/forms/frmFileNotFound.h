// The notice of a texture or model file that is missing (or may not be read);
// the caller names it.
#pragma once

#include "forms/NoticeWindow.h"

class TfrmFileNotFound : public TNoticeWindow {
 public:
  explicit TfrmFileNotFound(TComponent* AOwner);

  // Shows the file's name under the fixed text, modally.
  int ShowFile(const String& fileName);
  // The same for a file that is there but cannot be read, with the reason
  // ("permission denied", "the file is cut off", ...).
  int ShowUnreadableFile(const String& fileName, const String& reason = "permission denied");

  TLabel* LabelFile = nullptr;
  TImageButtonRyn* BtnOk = nullptr;

 protected:
  std::vector<TLabel*> GrowingTexts() const override { return {LabelText, LabelFile}; }

 private:
  int ShowNotice(const String& caption, const String& text, const String& fileName);
};

extern TfrmFileNotFound* frmFileNotFound;

namespace ryn::roomsmith {
// Makes the notice the one the model and picture readers use by default,
// naming each file once until the program's data folder changes.
void InstallFileNotices(TfrmFileNotFound* notice);
}  // namespace ryn::roomsmith
