#include "app/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "closerequest/CloseRequest.h"

namespace ryn::roomsmith {

InstanceLock::~InstanceLock() { Release(); }

InstanceLockResult InstanceLock::Acquire(const std::string& name, const std::string& folder) {
  Release();
  const std::string dir = folder.empty() ? closeRequestFolder() : folder;
  if (dir.empty()) return InstanceLockResult::Failed;
  path_ = dir + "/" + name + ".lock";
  // O_NOFOLLOW: the folder is private, but a link planted there must not
  // make us open someone else's file.
  const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return InstanceLockResult::Failed;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? InstanceLockResult::AlreadyHeld : InstanceLockResult::Failed;
  }
  fd_ = fd;
  return InstanceLockResult::Acquired;
}

void InstanceLock::Release() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

}  // namespace ryn::roomsmith
