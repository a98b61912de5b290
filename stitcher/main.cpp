// The stitcher: the splash while the windows are made, then the optics
// selection window and the message loop.
#include <exception>

#include "files/OwnedFolders.h"
#include "forms/StitcherStart.h"
#include "imagefiles/FileManager.h"
#include "updater/DownloadFolder.h"
#include "vcl/Forms.h"

int main(int argc, char** argv) {
  // Before the toolkit registers its own exit handlers, so that ours runs
  // after them: a lost display ends the process from inside the toolkit.
  ryn::files::RemoveOwnFoldersWhenTheProcessEnds();
  // The copies of a run that was killed or crashed take gigabytes.
  ryn::imagefiles::FileManager::RemoveAbandonedFolders();
  ryn::updater::RemoveAbandonedDownloadFolders();
  try {
    Application->Initialize(argc, argv);
    CreateStitcherWindows();
  } catch (...) {
    // The windows are not all there to go on with: said as every escaped
    // exception is (in the program's box once that exists), then the end.
    Application->HandleException(nullptr);
    return 1;
  }
  // The message loop shows what escapes a handler and goes on.
  Application->Run();
  return 0;
}
