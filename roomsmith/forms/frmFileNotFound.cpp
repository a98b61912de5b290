#include "forms/frmFileNotFound.h"

#include <memory>

#include "app/MissingFiles.h"
#include "app/ProgramFolder.h"
#include "decoration/TextureCache.h"
#include "files/InputFile.h"
#include "scene/ModelFiles.h"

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
  // A file met by work that goes on while the notice names another one is
  // named once that one has been read.
  if (!AwaitModalTurn()) return mrCancel;
  Frame()->SetCaptionRyn(caption);
  SetCaption(caption);
  LabelText->SetCaption(text);
  LabelFile->SetCaption(fileName);
  return ShowModal();
}

namespace ryn::roomsmith {

void InstallFileNotices(TfrmFileNotFound* notice) {
  auto memory = std::make_shared<MissingFileMemory>(ProgramFolder() + "data");
  SetDefaultTextureNotice(
      [notice, memory](const std::string& colour, const std::string& alpha, TextureProblem problem) {
        const std::string names = alpha.empty() ? colour : colour + "  " + alpha;
        if (!memory->FirstTime("texture\n" + names + "\n" + std::to_string(static_cast<int>(problem)))) return;
        if (problem == TextureProblem::Missing) {
          notice->ShowFile(names);
        } else {
          notice->ShowUnreadableFile(names, TextureProblemText(problem));
        }
      });
  SetDefaultModelNotice([notice, memory](const std::string& fileName, ModelProblem problem) {
    if (!memory->FirstTime("model\n" + fileName + "\n" + std::to_string(static_cast<int>(problem)))) return;
    if (problem == ModelProblem::NoPermission) {
      notice->ShowUnreadableFile(fileName);
    } else {
      notice->ShowFile(fileName);
    }
  });
}

}  // namespace ryn::roomsmith
