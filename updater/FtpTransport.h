// The FTP steps of an update check, behind an interface so that a check can
// run against a fake as well as against a real server.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace ryn::updater {

// Any failed step: connection, login, folder, transfer, or an abort.
class TransportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct FtpLogin {
  std::string host;
  int port = 21;
  std::string user;
  std::string password;
};

class FtpTransport {
 public:
  virtual ~FtpTransport() = default;

  // Connects and logs in; passive mode, binary transfers.
  virtual void Connect(const FtpLogin& login) = 0;
  // Relative to the current folder; "." and ".." as on the server.
  virtual void ChangeDirectory(const std::string& path) = 0;
  // Fetches a file of the current folder into `localPath`, replacing it.
  virtual void Download(const std::string& name, const std::string& localPath) = 0;
  virtual void Disconnect() noexcept = 0;

  // From any thread: the running step, and every later one, fails soon.
  virtual void Abort() noexcept = 0;
};

// Limits of the real transport. The descriptions are a few hundred bytes, so
// a larger file is refused rather than stored.
struct FtpLimits {
  long connectTimeoutSeconds = 15;
  // A transfer slower than this many bytes per second for lowSpeedSeconds ends.
  long lowSpeedBytes = 16;
  long lowSpeedSeconds = 30;
  // No single step (a login, a folder change, a download) lasts longer.
  long stepTimeoutSeconds = 120;
  std::int64_t maxDownloadBytes = 256 * 1024;
};

// The transport on libcurl.
std::unique_ptr<FtpTransport> CreateCurlFtpTransport(const FtpLimits& limits = {});

}  // namespace ryn::updater
