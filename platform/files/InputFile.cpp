/*
 * Opens only regular files, so a pipe or device name can neither block the open nor feed an
 * endless read. Open opens without blocking, refuses whatever fstat shows is not a regular file,
 * and then switches the descriptor back to blocking reads. InputFile owns the descriptor until it
 * is released, moved or destroyed. OpenInputStream and ReadWholeFile build on Open, and errno
 * values are mapped to the small OpenFailure set.
 */
#include "files/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace ryn::files {

namespace {

OpenFailure FailureFromErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return OpenFailure::Missing;
    case EACCES:
    case EPERM:
      return OpenFailure::NoPermission;
    case ENXIO:
    case ENODEV:
    case EISDIR:
      return OpenFailure::NotRegular;
    default:
      return OpenFailure::Unreadable;
  }
}

}  // namespace

// Unreadable, and any value outside the enumeration, falls through to the last text.
const char* OpenFailureText(OpenFailure failure) {
  switch (failure) {
    case OpenFailure::None:
      return "no error";
    case OpenFailure::Missing:
      return "no such file";
    case OpenFailure::NoPermission:
      return "permission denied";
    case OpenFailure::NotRegular:
      return "not a regular file";
    case OpenFailure::TooLarge:
      return "the file is too large";
    case OpenFailure::Unreadable:
      break;
  }
  return "the file cannot be read";
}

InputFile InputFile::Open(const std::string& path) {
  InputFile file;
  // An empty path counts as missing without asking the system.
  if (path.empty()) {
    file.failure_ = OpenFailure::Missing;
    return file;
  }
  // O_NONBLOCK makes opening a named pipe return at once instead of waiting
  // for a writer; the file is then seen for what it is and refused. A regular
  // file goes back to blocking reads, which is what every reader expects.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    file.failure_ = FailureFromErrno(errno);
    return file;
  }
  struct stat info {};
  // fstat on the open descriptor checks the very file that will be read, not whatever the name
  // points to later.
  if (::fstat(fd, &info) != 0) {
    file.failure_ = OpenFailure::Unreadable;
    ::close(fd);
    return file;
  }
  if (!S_ISREG(info.st_mode)) {
    file.failure_ = OpenFailure::NotRegular;
    ::close(fd);
    return file;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  // A negative flags value means F_GETFL itself failed.
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    file.failure_ = OpenFailure::Unreadable;
    ::close(fd);
    return file;
  }
  file.fd_ = fd;
  file.failure_ = OpenFailure::None;
  // A zero or negative st_size becomes 0; the value is only the size at opening.
  file.size_ = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
  return file;
}

// The moved-from object gives up its descriptor but keeps its failure and size.
InputFile::InputFile(InputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), failure_(other.failure_), size_(other.size_) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    failure_ = other.failure_;
    size_ = other.size_;
  }
  return *this;
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

// Afterwards IsOpen is false while Failure still reports None.
int InputFile::Release() { return std::exchange(fd_, -1); }

std::FILE* InputFile::ReleaseAsStream() {
  if (fd_ < 0) return nullptr;
  // On success the stream owns the descriptor and fclose will close it.
  std::FILE* stream = ::fdopen(fd_, "rb");
  if (stream == nullptr) {
    ::close(fd_);
    failure_ = OpenFailure::Unreadable;
  }
  // The descriptor is given up either way: closed above on failure, or owned by the stream.
  fd_ = -1;
  return stream;
}

std::FILE* OpenInputStream(const std::string& path, OpenFailure* why) {
  InputFile file = InputFile::Open(path);
  std::FILE* stream = file.ReleaseAsStream();
  if (why != nullptr) *why = stream != nullptr ? OpenFailure::None : file.Failure();
  return stream;
}

OpenFailure ReadWholeFile(const std::string& path, std::uint64_t maxBytes, std::string& bytes) {
  InputFile file = InputFile::Open(path);
  if (!file.IsOpen()) return file.Failure();
  // The size at opening lets an oversized file be refused before anything is read.
  if (file.Size() > maxBytes) return OpenFailure::TooLarge;
  std::string out;
  out.reserve(static_cast<std::size_t>(file.Size()));
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(file.Fd(), chunk, sizeof chunk);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      // Read errors come back only as NoPermission or Unreadable.
      return FailureFromErrno(errno) == OpenFailure::NoPermission ? OpenFailure::NoPermission
                                                                   : OpenFailure::Unreadable;
    }
    // A file that grows while it is read is still held to the bound.
    if (out.size() + static_cast<std::size_t>(n) > maxBytes) return OpenFailure::TooLarge;
    out.append(chunk, static_cast<std::size_t>(n));
  }
  // bytes is assigned only on success and stays untouched after any failure.
  bytes = std::move(out);
  return OpenFailure::None;
}

}  // namespace ryn::files
