// The stitcher: the splash while the windows are made, then the optics
// selection window and the message loop.
#include <exception>

#include "forms/StitcherStart.h"
#include "vcl/Forms.h"

int main(int argc, char** argv) {
  try {
    Application->Initialize(argc, argv);
    CreateStitcherWindows();
    Application->Run();
  } catch (const std::exception& e) {
    Application->ShowException(e);
    return 1;
  }
  return 0;
}
