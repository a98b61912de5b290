// Messages between programs of one user: a program's main window listens on a
// local socket named after its window class, and another program (the
// updater) sends it a 32-bit data word there, such as the request to close.
//
// The sockets live in a folder only the user may enter: "kelvora" under
// $XDG_RUNTIME_DIR, or "/tmp/kelvora-<uid>" without it. Both sides also check
// the other's credentials, so a word only ever passes between two processes
// of the same user.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The word the updater sends to ask a program to close.
inline constexpr std::uint32_t kCloseRequestWord = 0x4B4C5643u;

// The folder of this user's sockets, created when missing. Empty, with a
// reason in `error`, when it cannot be made or is not safe (another owner,
// open to others, not a plain folder).
std::string closeRequestFolder(std::string* error = nullptr);

// A window class name is a plain identifier (letters, digits, underscores),
// so that it can only name a socket inside the folder.
bool isValidWindowClass(const std::string& windowClass);

enum class SendResult {
  Handled,     // the window took the word
  NotHandled,  // the window is there and passed the word on
  NoReceiver,  // no window of that class is listening
  Failed,      // unsafe folder, a stranger's socket, a bad class name or a broken exchange
};

// Delivers `word` to the window of `windowClass` and waits up to `timeoutMs`
// for its answer. Blocking; needs no event loop.
SendResult sendCloseRequestWord(const std::string& windowClass, std::uint32_t word, int timeoutMs = 5000);
// The same to an explicit socket path.
SendResult sendWordToSocket(const std::string& path, std::uint32_t word, int timeoutMs = 5000);

// The receiving side, on the window thread: words arrive through the Qt event
// loop and go to the handler, which returns true when it took the word.
class CloseRequestReceiver {
 public:
  using Handler = std::function<bool(std::uint32_t word)>;

  explicit CloseRequestReceiver(Handler handler);
  ~CloseRequestReceiver();
  CloseRequestReceiver(const CloseRequestReceiver&) = delete;
  CloseRequestReceiver& operator=(const CloseRequestReceiver&) = delete;

  // Starts listening under the window class name. False, with a reason in
  // errorString(), when the folder is unsafe, the name is not valid or a
  // live program of this user already listens under it.
  bool listen(const std::string& windowClass);
  // Listens at an exact path; the folder is the caller's business.
  bool listenAt(const std::string& path);
  bool isListening() const;
  const std::string& errorString() const;
  const std::string& path() const;

  // Shared with the connections in progress, which may outlive the receiver.
  struct State;

 private:
  std::shared_ptr<State> state_;
};
