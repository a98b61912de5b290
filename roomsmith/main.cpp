// The floor plan editor's entry: every window once, then the message loop.
#include <exception>
#include <memory>

#include "forms/frmAskForSaveChanges.h"
#include "forms/frmMain.h"
#include "forms/frmMessage.h"
#include "forms/SketchController.h"
#include "forms/frmSplashScreen.h"
#include "vcl/Forms.h"

int main(int argc, char** argv) {
  try {
    Application->Initialize(argc, argv);
    Application->SetTitle("Kelvora Roomsmith");
    Application->CreateForm(frmMain);
    frmMain->SetSketchController(std::make_unique<ryn::roomsmith::SketchModeController>(frmMain));
    Application->CreateForm(frmMessage);
    Application->CreateForm(frmSplashScreen);
    // The splash shows at once: showing it is the single-instance guard.
    frmSplashScreen->Show();
    Application->CreateForm(frmAskForSaveChanges);
    if (argc > 1) frmMain->SetCommandLineDocument(argv[1]);
    frmMain->ListenForCloseRequest();
    Application->Run();
  } catch (const std::exception& e) {
    Application->ShowException(e);
  }
  return 0;
}
