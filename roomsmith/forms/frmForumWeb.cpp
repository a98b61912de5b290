/*
 * Builds the OpenGL driver notice as a modal notice window: fixed text, a link label to the
 * support forum and one OK button. ShowForDriver shows it plainly or with a sentence about a
 * drawing failure, and InstallDriverNotice connects it to the main window's ShowDriverNotice
 * callback.
 */
#include "forms/frmForumWeb.h"

#include "forms/frmMain.h"
#include "vcl/Place.h"

TfrmForumWeb* frmForumWeb = nullptr;

namespace {
constexpr const char* kForumAddress = "https://forum.kelvora.example/roomsmith";
}

TfrmForumWeb::TfrmForumWeb(TComponent* AOwner)
    : TNoticeWindow(AOwner, "frmForumWeb", "IMPORTANT - Please, read this carefully", 440, 220) {
  LabelText = AddText("LabelText",
                      "This program uses OpenGL for visualization. If you experiment strange artifacts or speed "
                      "problems you may need to install the latest drivers for your video device. Please visit the "
                      "following link for support and additional information.",
                      12, 80);
  LinkForum = Make<TLinkLabel>(this, Client(), "LinkForum", 20, 100, Width() - 60, 18);
  LinkForum->SetCaption(kForumAddress);
  LinkForum->SetURL(kForumAddress);
  // Closing the notice is the same as cancelling it: nothing follows from it.
  BtnOk = AddAnswer("BtnOk", "OK", 165, 132, mrCancel);
  AfterConstruction();
}

// An empty failure shows only the fixed text; otherwise the reason is built into a sentence that
// also says sketch mode still works, and that sentence goes to ShowWithParagraph.
int TfrmForumWeb::ShowForDriver(const String& failure) {
  if (failure.empty()) return ShowModal();
  return ShowWithParagraph("OpenGL cannot draw here: " + failure +
                           ". Sketch mode works without it; decoration mode and the 3D view stay empty.");
}

void InstallDriverNotice(TfrmMain* main, TfrmForumWeb* notice) {
  // The lambda keeps the raw notice pointer and drops the modal result, so the notice must live as
  // long as the main window may call it.
  main->ShowDriverNotice = [notice](const String& failure) { notice->ShowForDriver(failure); };
}
