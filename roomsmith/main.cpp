// The floor plan editor's entry: every window once, then the message loop.
#include <exception>

#include "files/OwnedFolders.h"
#include "forms/RoomsmithStart.h"
#include "updater/DownloadFolder.h"
#include "vcl/Forms.h"

int main(int argc, char** argv) {
  // Before the toolkit registers its own exit handlers, so that ours runs
  // after them: a lost display ends the process from inside the toolkit.
  ryn::files::RemoveOwnFoldersWhenTheProcessEnds();
  ryn::updater::RemoveAbandonedDownloadFolders();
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
