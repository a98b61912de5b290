/*
 * Carries a 32-bit word from one process to another of the same user over a Unix socket and
 * returns a one-byte answer. The sender checks the class name and the folder, connects, checks the
 * peer's user, writes four little-endian bytes and blocks in poll until the answer or the
 * deadline. The receiver keeps its server, lock and handler in a State shared with the open
 * connections: listenAt takes an exclusive flock on "<path>.lock" before it replaces a stale
 * socket and starts a QLocalServer. Each connection then goes through serve, which checks the
 * peer, waits for four bytes, asks the handler and writes back 1 or 0.
 */
#include "closerequest/CloseRequest.h"

#include <QByteArray>
#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A peer that connects and then says nothing is dropped after this long.
constexpr int kQuietPeerMs = 2000;

void setError(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
}

std::string folderPath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // Only an absolute runtime folder is used; without one, user id 1000 gets "/tmp/kelvora-1000".
  if (runtime != nullptr && runtime[0] == '/') return std::string(runtime) + "/kelvora";
  return "/tmp/kelvora-" + std::to_string(geteuid());
}

// The folder must be a real folder of ours that nobody else may enter:
// anyone who could would be able to put a socket of theirs in our place.
std::string checkedFolder(bool create, std::string* error) {
  const std::string dir = folderPath();
  // EEXIST is accepted because the checks below decide whether a folder that is already there may
  // be used.
  if (create && mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    setError(error, "cannot create " + dir + ": " + std::strerror(errno));
    return {};
  }
  struct stat st {};
  // lstat rather than stat, so a symlink in the folder's place is seen as a link and refused by
  // the S_ISDIR check.
  if (lstat(dir.c_str(), &st) != 0) {
    setError(error, dir + ": " + std::strerror(errno));
    return {};
  }
  if (!S_ISDIR(st.st_mode)) {
    setError(error, dir + " is not a folder");
    return {};
  }
  if (st.st_uid != geteuid()) {
    setError(error, dir + " belongs to another user");
    return {};
  }
  // 077 are the group and other permission bits: mode 0755 leaves 055 and is refused, while 0700
  // leaves 0 and passes.
  if ((st.st_mode & 077) != 0) {
    setError(error, dir + " is open to other users");
    return {};
  }
  return dir;
}

bool peerIsSameUser(int fd) {
  ucred cred {};
  socklen_t len = sizeof cred;
  // A failing call or a short answer counts as a different user, so the caller refuses the peer.
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return false;
  return cred.uid == geteuid();
}

// The word travels in little-endian byte order.
void encodeWord(std::uint32_t word, unsigned char out[4]) {
  // Word 0x11223344 goes out as bytes 44 33 22 11, which decodeWord puts back together.
  for (int k = 0; k < 4; ++k) out[k] = static_cast<unsigned char>(word >> (8 * k));
}

std::uint32_t decodeWord(const unsigned char in[4]) {
  return static_cast<std::uint32_t>(in[0]) | static_cast<std::uint32_t>(in[1]) << 8 |
         static_cast<std::uint32_t>(in[2]) << 16 | static_cast<std::uint32_t>(in[3]) << 24;
}

// Closes the socket on every return path of sendWordToSocket; copying is deleted so that one
// descriptor is never closed twice.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::string closeRequestFolder(std::string* error) { return checkedFolder(true, error); }

bool isValidWindowClass(const std::string& windowClass) {
  if (windowClass.empty() || windowClass.size() > 64) return false;
  for (char c : windowClass) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

SendResult sendCloseRequestWord(const std::string& windowClass, std::uint32_t word, int timeoutMs) {
  if (!isValidWindowClass(windowClass)) return SendResult::Failed;
  struct stat st {};
  // When the folder does not exist, nobody can be listening, so this is NoReceiver rather than
  // Failed, and nothing gets created.
  if (lstat(folderPath().c_str(), &st) != 0) return SendResult::NoReceiver;
  const std::string dir = checkedFolder(false, nullptr);
  if (dir.empty()) return SendResult::Failed;
  return sendWordToSocket(dir + "/" + windowClass, word, timeoutMs);
}

SendResult sendWordToSocket(const std::string& path, std::uint32_t word, int timeoutMs) {
  sockaddr_un addr {};
  addr.sun_family = AF_UNIX;
  // sun_path needs room for the terminating NUL as well, which the memcpy below copies along with
  // the path.
  if (path.empty() || path.size() >= sizeof addr.sun_path) return SendResult::Failed;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);

  const Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) return SendResult::Failed;
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    // ENOENT means there is no socket file, and ECONNREFUSED means a socket file that nobody
    // listens on.
    return errno == ENOENT || errno == ECONNREFUSED ? SendResult::NoReceiver : SendResult::Failed;
  }
  // Never hand our word to a stranger's program.
  if (!peerIsSameUser(fd.get())) return SendResult::Failed;

  unsigned char bytes[4];
  encodeWord(word, bytes);
  std::size_t sent = 0;
  while (sent < sizeof bytes) {
    // MSG_NOSIGNAL turns a peer that has gone away into an error return instead of SIGPIPE; the
    // loop carries on after partial sends.
    const ssize_t n = ::send(fd.get(), bytes + sent, sizeof bytes - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return SendResult::Failed;
    sent += static_cast<std::size_t>(n);
  }

  // The deadline is fixed once the word is sent, so retries after EINTR do not stretch the wait; a
  // negative timeoutMs fails at once.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left < 0) return SendResult::Failed;
    pollfd p {fd.get(), POLLIN, 0};
    const int r = ::poll(&p, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    // A return of zero is the timeout.
    if (r <= 0) return SendResult::Failed;
    unsigned char answer = 0;
    const ssize_t n = ::recv(fd.get(), &answer, 1, 0);
    if (n < 0 && errno == EINTR) continue;
    // Zero bytes means the peer closed without answering.
    if (n != 1) return SendResult::Failed;
    // Any byte other than 1 counts as not handled.
    return answer == 1 ? SendResult::Handled : SendResult::NotHandled;
  }
}

struct CloseRequestReceiver::State {
  Handler handler;
  QLocalServer* server = nullptr;
  int lockFd = -1;
  std::string path;
  std::string error;
  int inHandler = 0;

  // Calling this again does nothing, since server and lockFd are reset; the socket file is
  // unlinked only when a server was running.
  void stop() {
    if (server != nullptr) {
      server->close();
      // A handler may be destroying us from inside a socket's signal; the
      // sockets are the server's children and must outlive that signal.
      if (inHandler > 0) {
        // deleteLater postpones the deletion until control is back in the event loop, after the
        // signal that is running has returned.
        server->deleteLater();
      } else {
        delete server;
      }
      server = nullptr;
      ::unlink(path.c_str());
    }
    // The lock file stays: removing it could let two programs lock two files
    // of one name.
    if (lockFd >= 0) {
      ::close(lockFd);
      lockFd = -1;
    }
  }
};

namespace {

void serve(const std::weak_ptr<CloseRequestReceiver::State>& weak, QLocalSocket* socket);

}  // namespace

CloseRequestReceiver::CloseRequestReceiver(Handler handler) : state_(std::make_shared<State>()) {
  state_->handler = std::move(handler);
}

// Connections still open hold only a weak reference, so once this State is gone their handler call
// is skipped and they answer 0.
CloseRequestReceiver::~CloseRequestReceiver() { state_->stop(); }

bool CloseRequestReceiver::isListening() const { return state_->server != nullptr; }
const std::string& CloseRequestReceiver::errorString() const { return state_->error; }
const std::string& CloseRequestReceiver::path() const { return state_->path; }

bool CloseRequestReceiver::listen(const std::string& windowClass) {
  if (!isValidWindowClass(windowClass)) {
    state_->error = "not a window class name: \"" + windowClass + "\"";
    return false;
  }
  const std::string dir = checkedFolder(true, &state_->error);
  if (dir.empty()) return false;
  return listenAt(dir + "/" + windowClass);
}

bool CloseRequestReceiver::listenAt(const std::string& path) {
  State& s = *state_;
  // Stopping first means a second listen releases the previous socket and lock before it takes new
  // ones.
  s.stop();
  s.error.clear();
  s.path = path;

  // The lock says who owns the name; a socket file left by a program that
  // died is then safe to replace.
  const std::string lockPath = path + ".lock";
  // O_NOFOLLOW refuses a symlink standing in the lock file's place.
  s.lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (s.lockFd < 0) {
    s.error = "cannot open " + lockPath + ": " + std::strerror(errno);
    return false;
  }
  // LOCK_NB makes a second program fail at once instead of waiting. The lock lasts while lockFd is
  // open, and a process that dies releases it.
  if (::flock(s.lockFd, LOCK_EX | LOCK_NB) != 0) {
    s.error = errno == EWOULDBLOCK ? "another program already listens at " + path
                                   : "cannot lock " + lockPath + ": " + std::strerror(errno);
    s.stop();
    return false;
  }
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    // Holding the lock means the old owner is gone, so an existing socket is removed; any other
    // kind of file is left where it is and refused.
    if (!S_ISSOCK(st.st_mode) || ::unlink(path.c_str()) != 0) {
      s.error = path + " is in the way";
      s.stop();
      return false;
    }
  }

  auto* server = new QLocalServer;
  // UserAccessOption limits access to the socket file to this user.
  server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server->listen(QString::fromStdString(path))) {
    s.error = "cannot listen at " + path + ": " + server->errorString().toStdString();
    // The server is not stored in s.server yet, so it is deleted here; stop then closes the lock.
    delete server;
    s.stop();
    return false;
  }
  s.server = server;
  std::weak_ptr<State> weak = state_;
  // The weak reference keeps the server's lambda from holding State alive. The loop drains every
  // pending connection, because one signal may stand for several.
  QObject::connect(server, &QLocalServer::newConnection, server, [weak, server] {
    while (QLocalSocket* socket = server->nextPendingConnection()) serve(weak, socket);
  });
  return true;
}

namespace {

void serve(const std::weak_ptr<CloseRequestReceiver::State>& weak, QLocalSocket* socket) {
  // Deleting the socket on disconnect frees it however the exchange ends.
  QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
  if (!peerIsSameUser(static_cast<int>(socket->socketDescriptor()))) {
    socket->abort();
    socket->deleteLater();
    return;
  }
  // The timer is the socket's child and dies with it.
  auto* quiet = new QTimer(socket);
  quiet->setSingleShot(true);
  QObject::connect(quiet, &QTimer::timeout, socket, [socket] {
    socket->abort();
    socket->deleteLater();
  });
  quiet->start(kQuietPeerMs);

  // Shared by every readyRead call, because the four bytes may arrive in pieces, for example one
  // and then three.
  auto received = std::make_shared<QByteArray>();
  QObject::connect(socket, &QLocalSocket::readyRead, socket, [weak, socket, received, quiet] {
    if (received->size() >= 4) {
      socket->readAll();  // anything after the word means nothing
      return;
    }
    // Reads only the missing count, so with three bytes held it takes one and leaves the rest for
    // the branch above.
    received->append(socket->read(4 - received->size()));
    if (received->size() < 4) return;
    // Stopped so that it cannot abort the socket while the answer is still going out.
    quiet->stop();
    const std::uint32_t word = decodeWord(reinterpret_cast<const unsigned char*>(received->constData()));
    bool handled = false;
    // With the receiver gone or no handler set, the word is answered as not handled.
    if (auto state = weak.lock(); state && state->handler) {
      // The count tells stop that a socket's signal is on the stack, so it defers deleting the
      // server.
      ++state->inHandler;
      handled = state->handler(word);
      --state->inHandler;
    }
    const char answer = handled ? 1 : 0;
    socket->write(&answer, 1);
    socket->flush();
    // The socket finishes writing pending data before it closes; the disconnect then triggers the
    // deleteLater connected above.
    socket->disconnectFromServer();
  });
}

}  // namespace
