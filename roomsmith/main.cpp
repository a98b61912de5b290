// The floor plan editor's entry: every window once, then the message loop.
#include <exception>

#include "forms/RoomsmithStart.h"
#include "vcl/Forms.h"

int main(int argc, char** argv) {
  try {
    Application->Initialize(argc, argv);
    Application->SetTitle("Kelvora Roomsmith");
    CreateRoomsmithWindows(argc > 1 ? argv[1] : nullptr);
    Application->Run();
  } catch (const std::exception& e) {
    Application->ShowException(e);
    return 1;
  }
  return 0;
}
