/*
 * Implements the FTP transport on one libcurl easy handle. Connect checks the host and port, makes
 * the handle and logs in; ChangeDirectory and Download build URLs from base_ and the steps in
 * folder_, and every server step runs through Perform. Abort only sets aborted_, which Perform
 * checks first and Progress reports to libcurl; since it is never cleared, every later step fails.
 */
#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <mutex>
#include <vector>

#include "updater/FtpTransport.h"

namespace ryn::updater {

namespace {

// The host comes from the settings and is put into a URL: only a host name,
// an IPv4 address or a bracketed IPv6 address may stand there, never text
// that would add a user, a path or another scheme.
bool IsPlainHost(const std::string& host) {
  // 253 characters is the longest host name DNS allows; an empty host fails here, before front()
  // is read.
  if (host.empty() || host.size() > 253) return false;
  if (host.front() == '[') {
    // At least one character between the brackets, so "[::1]" passes, while "[::1%eth0]" fails on
    // '%'.
    if (host.size() < 3 || host.back() != ']') return false;
    for (size_t i = 1; i + 1 < host.size(); ++i) {
      const char c = host[i];
      if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
    }
    return true;
  }
  for (const char c : host)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') return false;
  // Letters, digits, '.' and '-' only, so "user@host" or "host/path" fail; a leading '-' or '.' is
  // refused too.
  return host.front() != '-' && host.front() != '.';
}

class CurlFtpTransport final : public FtpTransport {
 public:
  explicit CurlFtpTransport(const FtpLimits& limits) : limits_(limits) {
    static std::once_flag once;
    // curl_global_init runs once per process, whichever transport is made first.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  }
  ~CurlFtpTransport() override { Disconnect(); }

  void Connect(const FtpLogin& login) override {
    // Frees any earlier handle; the checks below then throw before a new handle exists.
    Disconnect();
    if (!IsPlainHost(login.host)) throw TransportError("The FTP server name is not a host name");
    if (login.port < 1 || login.port > 65535) throw TransportError("The FTP port is out of range");
    curl_ = curl_easy_init();
    if (curl_ == nullptr) throw TransportError("No FTP session could be made");
    base_ = "ftp://" + login.host + ":" + std::to_string(login.port) + "/";
    folder_.clear();
    // Login data go in options, not the URL, so their characters need no escaping; libcurl copies
    // string options.
    curl_easy_setopt(curl_, CURLOPT_USERNAME, login.user.c_str());
    curl_easy_setopt(curl_, CURLOPT_PASSWORD, login.password.c_str());
    // Descriptions at the user's login folder.
    Perform(FolderUrl(), nullptr);
  }

  void ChangeDirectory(const std::string& path) override {
    std::vector<std::string> folder = folder_;
    size_t start = 0;
    // Walks a copy of the folder steps: "b/../c/" from {"a"} gives {"a","c"}; empty and "." steps
    // are skipped, and ".." at the login folder stays there.
    while (start <= path.size()) {
      const size_t end = std::min(path.find('/', start), path.size());
      const std::string step = path.substr(start, end - start);
      if (step == "..") {
        if (!folder.empty()) folder.pop_back();
      } else if (!step.empty() && step != ".") {
        folder.push_back(step);
      }
      start = end + 1;
    }
    // The server has to know the folder now, as with a real change of folder.
    std::swap(folder, folder_);
    try {
      Perform(FolderUrl(), nullptr);
    } catch (...) {
      // On failure folder_ is put back, so a failed change leaves the current folder as it was.
      std::swap(folder, folder_);
      throw;
    }
  }

  void Download(const std::string& name, const std::string& localPath) override {
    if (name.empty() || name.find('/') != std::string::npos) throw TransportError("Not a file name");
    Target target;
    // A fresh file only the user may read; a symbolic link is never followed.
    target.fd = open(localPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (target.fd < 0) throw TransportError("The download cannot be stored");
    target.limit = limits_.maxDownloadBytes;
    bool ok = false;
    try {
      Perform(FolderUrl() + Escaped(name), &target);
      // A failed close can lose written data, so it counts as a failed download.
      ok = close(target.fd) == 0;
      target.fd = -1;
    } catch (...) {
      close(target.fd);
      unlink(localPath.c_str());
      throw;
    }
    if (!ok) {
      unlink(localPath.c_str());
      throw TransportError("The download cannot be stored");
    }
  }

  void Disconnect() noexcept override {
    if (curl_ != nullptr) curl_easy_cleanup(curl_);
    curl_ = nullptr;
  }

  void Abort() noexcept override { aborted_.store(true); }

 private:
  struct Target {
    int fd = -1;
    std::int64_t written = 0;
    std::int64_t limit = 0;
    bool failed = false;
  };

  // Returning less than size*count makes libcurl end the transfer with a write error. The limit is
  // checked before any byte is written: with the 262144-byte limit and 262000 written, a 200-byte
  // chunk is refused whole.
  static size_t Write(char* data, size_t size, size_t count, void* user) {
    auto* target = static_cast<Target*>(user);
    const size_t bytes = size * count;
    if (target->written + static_cast<std::int64_t>(bytes) > target->limit) return 0;
    size_t done = 0;
    while (done < bytes) {
      const ssize_t n = write(target->fd, data + done, bytes - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        return 0;
      }
      done += static_cast<size_t>(n);
    }
    target->written += static_cast<std::int64_t>(bytes);
    return bytes;
  }

  // Takes every byte when there is no target, so a folder step never fails for lack of a writer.
  static size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

  static int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A nonzero return makes libcurl abort the running transfer.
    return static_cast<CurlFtpTransport*>(user)->aborted_.load() ? 1 : 0;
  }

  std::string Escaped(const std::string& step) {
    // Percent-encodes everything except letters, digits and "-._~", so a step stays one URL
    // segment; the result is copied before curl_free.
    char* escaped = curl_easy_escape(curl_, step.c_str(), static_cast<int>(step.size()));
    if (escaped == nullptr) throw TransportError("Out of memory");
    std::string out(escaped);
    curl_free(escaped);
    return out;
  }

  std::string FolderUrl() {
    std::string url = base_;
    for (const std::string& step : folder_) url += Escaped(step) + "/";
    return url;
  }

  void Perform(const std::string& url, Target* target) {
    if (aborted_.load()) throw TransportError("Aborted");
    if (curl_ == nullptr) throw TransportError("Not connected");
    // Every option is set on each call because connection, folder steps and downloads share the
    // handle and differ in NOBODY and the write callback.
    CURL* c = curl_;
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    // Only ftp is allowed, so the URL cannot turn into another scheme.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, limits_.connectTimeoutSeconds);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, limits_.stepTimeoutSeconds);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, limits_.lowSpeedBytes);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, limits_.lowSpeedSeconds);
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, limits_.connectTimeoutSeconds);
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits_.maxDownloadBytes));
    // Passive transfers to the address of the control connection only, and
    // encrypted ones whenever the server offers them (with its peer checked).
    curl_easy_setopt(c, CURLOPT_FTP_SKIP_PASV_IP, 1L);
    curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
    curl_easy_setopt(c, CURLOPT_TRANSFERTEXT, 0L);
    // The transfer callback only runs with progress on, and it is how Abort reaches a running
    // transfer.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &CurlFtpTransport::Progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, this);
    // With no target no body is requested, so a folder URL only needs the login and the folder to
    // be reached.
    curl_easy_setopt(c, CURLOPT_NOBODY, target == nullptr ? 1L : 0L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, target ? &CurlFtpTransport::Write : &CurlFtpTransport::Discard);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, target);
    const CURLcode result = curl_easy_perform(c);
    if (result != CURLE_OK) throw TransportError(curl_easy_strerror(result));
  }

  FtpLimits limits_;
  CURL* curl_ = nullptr;
  std::string base_;
  std::vector<std::string> folder_;
  std::atomic<bool> aborted_{false};
};

}  // namespace

std::unique_ptr<FtpTransport> CreateCurlFtpTransport(const FtpLimits& limits) {
  return std::make_unique<CurlFtpTransport>(limits);
}

}  // namespace ryn::updater
