// The other program in the close-request tests: sends one word and reports
// what became of it in its exit code (0 handled, 1 not handled, 2 no receiver,
// 3 failed, 9 a bad command line).
//   closerequest_peer class <windowClass> <word>
//   closerequest_peer path <socketPath> <word> [uid]
//   closerequest_peer raw <socketPath> <word> [uid]
// With a uid the peer first becomes that user (only root can). "raw" skips
// the sender's own checks, as a hostile program would.
#include "closerequest/CloseRequest.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

int sendRaw(const char* path, std::uint32_t word) {
  sockaddr_un addr {};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path, sizeof addr.sun_path - 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return 2;
  const unsigned char bytes[4] = {static_cast<unsigned char>(word), static_cast<unsigned char>(word >> 8),
                                  static_cast<unsigned char>(word >> 16), static_cast<unsigned char>(word >> 24)};
  if (send(fd, bytes, 4, MSG_NOSIGNAL) != 4) return 3;
  pollfd p {fd, POLLIN, 0};
  unsigned char answer = 0;
  if (poll(&p, 1, 3000) != 1 || recv(fd, &answer, 1, 0) != 1) return 3;
  return answer == 1 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 9;
  const std::string how = argv[1];
  const auto word = static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 0));
  if (argc > 4) {
    const auto uid = static_cast<uid_t>(std::strtoul(argv[4], nullptr, 10));
    if (setgid(uid) != 0 || setuid(uid) != 0) return 9;
  }
  if (how == "raw") return sendRaw(argv[2], word);
  SendResult r;
  if (how == "class") {
    r = sendCloseRequestWord(argv[2], word, 3000);
  } else if (how == "path") {
    r = sendWordToSocket(argv[2], word, 3000);
  } else {
    return 9;
  }
  switch (r) {
    case SendResult::Handled: return 0;
    case SendResult::NotHandled: return 1;
    case SendResult::NoReceiver: return 2;
    case SendResult::Failed: return 3;
  }
  return 3;
}
