/*
 * Builds the borderless splash and, when it is shown, takes the single-instance lock before
 * anything else. If the lock fails or is already held, a message appears and the process ends with
 * code 1 through ExitProcess. Otherwise the version label is filled from the main form's updater,
 * when there is one. The lock object stays alive for the whole process.
 */
#include "forms/frmSplashScreen.h"

#include <cstdio>
#include <cstdlib>

#include "app/InstanceLock.h"
#include "app/StringTable.h"
#include "forms/EditorLook.h"
#include "forms/frmMain.h"
#include "forms/frmMessage.h"

using namespace ryn::roomsmith;

TfrmSplashScreen* frmSplashScreen = nullptr;

// Flushes every C output stream, then ends at once without exit handlers or static destructors,
// because std::_Exit does not flush.
std::function<void(int)> TfrmSplashScreen::ExitProcess = [](int code) {
  std::fflush(nullptr);
  std::_Exit(code);
};

namespace {

// Held until the process ends; the system lets go of it then.
InstanceLock& TheInstanceLock() {
  // The lock is allocated on the heap and never deleted, so no static destructor runs on it at
  // exit.
  static auto* lock = new InstanceLock;
  return *lock;
}

constexpr const char* kVersion = "1.0";

}  // namespace

TfrmSplashScreen::TfrmSplashScreen(TComponent* AOwner) : TForm(AOwner) {
  SetName("frmSplashScreen");
  SetBorderStyle(bsNone);
  SetFormStyle(fsStayOnTop);
  SetPosition(poScreenCenter);
  SetBounds(0, 0, 400, 300);
  Splash = new TImage(this);
  Splash->SetName("Splash");
  Splash->SetParent(this);
  Splash->SetAlign(alClient);
  Splash->Picture()->Assign(SplashPicture(400, 300).get());
  auto* title = new TLabel(this);
  title->SetName("LabelTitle");
  title->SetParent(this);
  title->SetTransparent(true);
  title->Font()->SetName("Arial");
  title->Font()->SetHeight(-26);
  title->Font()->SetStyle(TFontStyles(fsBold));
  title->Font()->SetColor(look::kLabel);
  title->SetCaption("Kelvora Roomsmith");
  title->SetBounds(50, 214, 300, 32);
  LabelVersion = new TLabel(this);
  LabelVersion->SetName("LabelVersion");
  LabelVersion->SetParent(this);
  LabelVersion->SetAutoSize(false);
  LabelVersion->SetAlignment(taRightJustify);
  LabelVersion->SetTransparent(true);
  LabelVersion->Font()->SetName("Arial");
  LabelVersion->Font()->SetHeight(-12);
  LabelVersion->Font()->SetColor(look::kLabel);
  LabelVersion->SetBounds(150, 262, 230, 18);
  OnShow = [this](TObject* s) { FormShow(s); };
}

String TfrmSplashScreen::VersionText(int lastUpdateNumber) {
  // 64 bytes hold the fixed text, the version and any int, which is at most eleven characters.
  char text[64];
  if (lastUpdateNumber != 0)
    std::snprintf(text, sizeof text, "version %s update %d", kVersion, lastUpdateNumber);
  else
    std::snprintf(text, sizeof text, "version %s", kVersion);
  return text;
}

void TfrmSplashScreen::FormShow(TObject*) {
  switch (TheInstanceLock().Acquire(kInstanceName)) {
    case InstanceLockResult::Acquired: break;
    case InstanceLockResult::Failed:
      frmMessage->ShowMessage("Error", LoadResString(9011));
      ExitProcess(1);
      // Returning matters when ExitProcess is replaced and comes back, so that nothing after it
      // runs.
      return;
    case InstanceLockResult::AlreadyHeld:
      frmMessage->ShowMessage("Warning", LoadResString(9010));
      ExitProcess(1);
      return;
  }
  // Without a main form or an updater the number is 0, and the label shows the version alone.
  const int update =
      frmMain && frmMain->GetUpdater() ? frmMain->GetUpdater()->GetLastUpdateNumber(frmMain->UpdateDescription()) : 0;
  LabelVersion->SetCaption(VersionText(update));
  // Lets the splash paint before start-up goes on.
  Application->ProcessMessages();
}
