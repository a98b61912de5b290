#include "updater/UpdaterChecker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

#include "updater/LastUpdateInfo.h"
#include "updater/RegistryHelpers.h"
#include "updater/StringTokenizer.h"

namespace ryn::updater {

namespace {

// Ends the check quietly; every failure of a step is turned into one.
struct CheckEnded {};

int ParsePort(const std::string& text) {
  size_t end = 0;
  int port = 0;
  try {
    port = std::stoi(text, &end);
  } catch (const std::exception&) {
    throw CheckEnded{};
  }
  if (end != text.size()) throw CheckEnded{};
  return port;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

}  // namespace

UpdaterChecker::UpdaterChecker(FtpTransport* transport, std::string programFolder, std::string defaultServer)
    : transport_(transport), programFolder_(std::move(programFolder)), defaultServer_(std::move(defaultServer)) {}

UpdaterChecker::~UpdaterChecker() {
  Stop();
  Wait();
}

void UpdaterChecker::Prepare(const UpdateDescription& description, const std::string& downloadFolder) {
  if (state_.load() != kNotStarted) return;
  description_ = description;
  downloadFolder_ = downloadFolder;
}

bool UpdaterChecker::Start() {
  int expected = kNotStarted;
  // Running from before the thread exists, so that a Stop right after Start
  // reaches the check and the destructor always joins a started thread.
  if (!state_.compare_exchange_strong(expected, kRunning)) return false;
  try {
    thread_ = std::thread([this] { Execute(); });
  } catch (const std::system_error&) {
    state_.store(kFinished);
    return false;
  }
  return true;
}

void UpdaterChecker::Stop() {
  if (state_.load() != kRunning) return;
  abort_.store(true);
  transport_->Abort();
}

void UpdaterChecker::Wait() {
  if (thread_.joinable()) thread_.join();
}

void UpdaterChecker::TestAbort() const {
  if (abort_.load()) throw CheckEnded{};
}

void UpdaterChecker::Execute() {
  bool connected = false;
  try {
    const std::string key = FtpKey(description_);
    FtpLogin login;
    login.host = GetRegistryString(key, "server", defaultServer_);
    login.port = ParsePort(GetRegistryString(key, "port", "21"));
    login.user = GetRegistryString(key, "username", "anonymous");
    login.password = GetRegistryString(key, "password", "");
    TestAbort();
    transport_->Connect(login);
    connected = true;
    TestAbort();
    CheckOne(std::string("./updates/") + kUpdaterProductName + "/" + description_.updaterVersion, kUpdaterCode);
    transport_->ChangeDirectory("../../..");
    CheckOne("./updates/" + description_.productName + "/" + description_.version, description_.productCode);
  } catch (...) {
    // Connection, login, folder, transfer, reading, settings or an abort:
    // the check just ends, and leaves no marker for what it did not finish.
  }
  if (connected) transport_->Disconnect();
  state_.store(kFinished);
}

void UpdaterChecker::CheckOne(const std::string& serverFolder, const std::string& code) {
  transport_->ChangeDirectory(serverFolder);
  TestAbort();
  const std::string name = DescriptionFileName(code);
  const std::string downloaded = downloadFolder_ + "/" + name;
  transport_->Download(name, downloaded);
  TestAbort();
  LastUpdateInfo remote;
  if (!remote.Read(downloaded)) throw CheckEnded{};
  // No local description yet: nothing was installed through the updater.
  int localNumber = 0;
  const std::string local = programFolder_ + "/" + name;
  if (Exists(local)) {
    LastUpdateInfo installed;
    if (!installed.Read(local)) throw CheckEnded{};
    localNumber = installed.current;
  }
  if (remote.CountNewer(localNumber) <= 0) return;
  TestAbort();
  const int fd = open((programFolder_ + "/" + MarkerFileName(code)).c_str(),
                      O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd >= 0) close(fd);  // a marker that cannot be made is left out
}

}  // namespace ryn::updater
