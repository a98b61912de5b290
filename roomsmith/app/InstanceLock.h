// One editor per user: the first instance holds an exclusive lock on a file
// in the user's private socket folder (the one the close request uses). The
// system drops the lock when the process ends, however it ends, so a crashed
// editor never blocks the next start.
#pragma once

#include <string>

namespace ryn::roomsmith {

enum class InstanceLockResult {
  Acquired,      // this process is the only editor
  AlreadyHeld,   // another editor of this user runs
  Failed,        // the lock file could not be made or locked
};

class InstanceLock {
 public:
  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Locks "<name>.lock" in the folder; an empty folder means the user's
  // private socket folder.
  InstanceLockResult Acquire(const std::string& name, const std::string& folder = {});
  void Release();
  bool Held() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace ryn::roomsmith
