// The floor plan editor's entry: every window once, then the message loop.
#include <exception>

#include "forms/RoomsmithStart.h"
#include "forms/frmMain.h"
#include "vcl/Forms.h"

int main(int argc, char** argv) {
  try {
    Application->Initialize(argc, argv);
    Application->SetTitle("Kelvora Roomsmith");
    CreateRoomsmithWindows();
    if (argc > 1) frmMain->SetCommandLineDocument(argv[1]);
    frmMain->ListenForCloseRequest();
    Application->Run();
  } catch (const std::exception& e) {
    Application->ShowException(e);
    return 1;
  }
  return 0;
}
