#include "imagefiles/AtomicFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <utility>

namespace ryn::imagefiles {

namespace {

std::atomic<unsigned> temporaryCounter{0};

// A name in the target's own folder, so the final rename never crosses file systems.
String TemporaryNameFor(const String& path, unsigned attempt) {
  const auto slash = path.find_last_of('/');
  const String folder = slash == String::npos ? String() : path.substr(0, slash + 1);
  const String name = slash == String::npos ? path : path.substr(slash + 1);
  const auto ticks = static_cast<unsigned long long>(
      std::chrono::steady_clock::now().time_since_epoch().count());
  char suffix[64];
  const int suffixLength = std::snprintf(suffix, sizeof suffix, ".%ld.%u.%llx.%u.tmp", static_cast<long>(getpid()),
                                         temporaryCounter.fetch_add(1), ticks & 0xFFFFFFull, attempt);
  // The suffix alone keeps the name unique, so the target's name is cut:
  // a target whose own name fits the file system's limit must not fail
  // for want of a temporary name that fits too.
  const std::size_t room = NAME_MAX - 1 - static_cast<std::size_t>(suffixLength);
  return folder + "." + name.substr(0, room) + suffix;
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(String path) : path_(std::move(path)) {}

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

bool AtomicFileWriter::Open() {
  Discard();
  if (path_.empty()) return false;
  for (unsigned attempt = 0; attempt < 64; ++attempt) {
    const String candidate = TemporaryNameFor(path_, attempt);
    // 0666 lets the user's umask decide, as for any newly created file.
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    // A replaced file keeps its permissions.
    struct stat existing {};
    if (::stat(path_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
      (void)::fchmod(fd, existing.st_mode & 07777);
    }
    stream_ = ::fdopen(fd, "wb");
    if (stream_ == nullptr) {
      ::close(fd);
      ::unlink(candidate.c_str());
      return false;
    }
    temporary_ = candidate;
    // Big writes of picture data go out in large blocks.
    std::setvbuf(stream_, nullptr, _IOFBF, 1 << 16);
    return true;
  }
  return false;
}

bool AtomicFileWriter::Commit() {
  if (stream_ == nullptr) return false;
  bool ok = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
  ok = ok && ::fsync(fileno(stream_)) == 0;
  ok = std::fclose(stream_) == 0 && ok;
  stream_ = nullptr;
  ok = ok && std::rename(temporary_.c_str(), path_.c_str()) == 0;
  if (!ok) ::unlink(temporary_.c_str());
  temporary_.clear();
  return ok;
}

void AtomicFileWriter::Discard() {
  if (stream_ != nullptr) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
  }
}

}  // namespace ryn::imagefiles
