// Sends the updater's close request to a running program, for driving the
// programs by hand as the updater would: the word goes to the main window's
// socket of this user, and the answer is printed with the time it was sent.
//
//   send_close_request WINDOW_CLASS [TIMEOUT_MS]
//
// WINDOW_CLASS is TfrmMain (the editor) or TfrmStitchingSelection (the
// stitcher). Exit status 0 when the window took the word, 1 otherwise.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "closerequest/CloseRequest.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s WINDOW_CLASS [TIMEOUT_MS]\n", argv[0]);
    return 2;
  }
  const int timeout = argc > 2 ? std::atoi(argv[2]) : 5000;
  const auto sent = std::chrono::system_clock::now();
  const SendResult result = sendCloseRequestWord(argv[1], kCloseRequestWord, timeout);
  const char* names[] = {"handled", "not handled", "no receiver", "failed"};
  const double at = std::chrono::duration<double>(sent.time_since_epoch()).count();
  std::printf("sent %.3f: %s\n", at, names[static_cast<int>(result)]);
  return result == SendResult::Handled ? 0 : 1;
}
