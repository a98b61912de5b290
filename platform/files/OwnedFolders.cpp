#include "files/OwnedFolders.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace ryn::files {

namespace {

// Everything the end of the process reads lives in fixed arrays: a signal
// handler may neither allocate nor take a lock. A slot is written while it is
// Busy and read only once it is Used, so a handler that interrupts a writer
// skips the slot rather than reading half a path.
enum SlotState : int { kFree = 0, kBusy = 1, kUsed = 2 };
constexpr int kFolderSlots = 16;
constexpr int kParentSlots = 4;
constexpr size_t kPathSize = 4096;

struct KeptFolder {
  std::atomic<int> state{kFree};
  pid_t owner = 0;
  int lockFd = -1;
  char path[kPathSize] = {};
};

struct KeptParent {
  std::atomic<int> state{kFree};
  pid_t owner = 0;
  char path[kPathSize] = {};
};

KeptFolder keptFolders[kFolderSlots];
KeptParent keptParents[kParentSlots];

// Set once the removal at the end has begun, by exit or by a signal: the
// other one then leaves the process to it.
std::atomic<bool> ending{false};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the signal handler reads these");

constexpr const char kLockSuffix[] = ".lock";

// `out` = path + ".lock"; false when that does not fit.
bool LockPathOf(const char* path, char* out, size_t size) {
  const size_t length = std::strlen(path);
  if (length + sizeof kLockSuffix > size) return false;
  std::memcpy(out, path, length);
  std::memcpy(out + length, kLockSuffix, sizeof kLockSuffix);
  return true;
}

bool CopyPath(char* out, const std::string& path) {
  if (path.empty() || path.size() >= kPathSize) return false;
  std::memcpy(out, path.c_str(), path.size() + 1);
  return true;
}

// The kernel's directory entry record, read through the system call itself:
// the C library's readdir allocates, which a signal handler must not.
struct DirectoryEntry {
  std::uint64_t inode;
  std::int64_t offset;
  unsigned short length;
  unsigned char type;
  char name[1];
};

constexpr int kDeepest = 16;

// Deletes what the open folder `fd` holds. Entries are reached relative to
// their folder and never through a link. A pass that deleted something reads
// the folder again from its start, until one finds it empty, since what a
// deletion does to a reading under way is not defined.
bool EmptyFolder(int fd, int depth) {
  if (depth > kDeepest) return false;
  alignas(8) char buffer[2048];
  for (int pass = 0; pass < 64; ++pass) {
    if (lseek(fd, 0, SEEK_SET) != 0) return false;
    bool found = false;
    for (;;) {
      const long read = syscall(SYS_getdents64, fd, buffer, sizeof buffer);
      if (read < 0) return false;
      if (read == 0) break;
      for (long at = 0; at < read;) {
        const auto* entry = reinterpret_cast<const DirectoryEntry*>(buffer + at);
        at += entry->length;
        const char* name = entry->name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        found = true;
        if (unlinkat(fd, name, 0) == 0 || errno == ENOENT) continue;
        if (errno != EISDIR && errno != EPERM) return false;
        const int sub = openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) return false;
        const bool emptied = EmptyFolder(sub, depth + 1);
        close(sub);
        if (!emptied || (unlinkat(fd, name, AT_REMOVEDIR) != 0 && errno != ENOENT)) return false;
      }
    }
    if (!found) return true;
  }
  return false;
}

bool RemoveTree(const char* path) {
  const int fd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  const bool emptied = EmptyFolder(fd, 0);
  close(fd);
  return emptied && (rmdir(path) == 0 || errno == ENOENT);
}

// What the end of the process does; safe in a signal handler.
void RemoveKeptFolders() {
  const pid_t self = getpid();
  char lockPath[kPathSize + sizeof kLockSuffix];
  for (KeptFolder& kept : keptFolders) {
    if (kept.state.load(std::memory_order_acquire) != kUsed || kept.owner != self) continue;
    RemoveTree(kept.path);
    // The lock file goes while its lock is still held (see UnlockFolder).
    if (LockPathOf(kept.path, lockPath, sizeof lockPath)) unlink(lockPath);
  }
  for (KeptParent& parent : keptParents)
    if (parent.state.load(std::memory_order_acquire) == kUsed && parent.owner == self) rmdir(parent.path);
}

void RemoveAtExit() {
  if (ending.exchange(true)) return;
  RemoveKeptFolders();
}

void RemoveOnSignal(int signal) {
  // A second signal, on another thread, while the first is at work: the
  // first ends the process when it is done.
  if (ending.exchange(true)) return;
  RemoveKeptFolders();
  // Then the process ends as the signal would have ended it, with its
  // status: the signal is blocked while this handler runs, so it is taken,
  // with its default action, as the handler returns.
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  sigaction(signal, &byDefault, nullptr);
  raise(signal);
}

// A slot to write into: a free one, or one a parent process left in this
// forked one's copy of the table (never ours to act on); failing those, one
// of ours whose folder someone else has removed meanwhile, which is let go of.
template <typename Slot, size_t N>
Slot* ClaimSlot(Slot (&slots)[N], pid_t self, bool (*gone)(Slot&)) {
  for (Slot& slot : slots) {
    int state = slot.state.load(std::memory_order_acquire);
    if (state == kUsed && slot.owner == self) continue;
    if ((state == kFree || state == kUsed) &&
        slot.state.compare_exchange_strong(state, kBusy, std::memory_order_acquire))
      return &slot;
  }
  for (Slot& slot : slots) {
    int state = kUsed;
    if (slot.owner == self && gone(slot) &&
        slot.state.compare_exchange_strong(state, kBusy, std::memory_order_acquire))
      return &slot;
  }
  return nullptr;
}

bool Missing(const char* path) {
  struct stat st {};
  return lstat(path, &st) != 0 && errno == ENOENT;
}

bool FolderGone(KeptFolder& kept) { return Missing(kept.path); }

bool ParentGone(KeptParent& kept) { return Missing(kept.path); }

void KeepParent(const std::string& parent, pid_t self) {
  for (KeptParent& kept : keptParents)
    if (kept.state.load(std::memory_order_acquire) == kUsed && kept.owner == self && parent == kept.path) return;
  KeptParent* slot = ClaimSlot(keptParents, self, ParentGone);
  if (!slot) return;
  slot->owner = self;
  slot->state.store(CopyPath(slot->path, parent) ? kUsed : kFree, std::memory_order_release);
}

}  // namespace

int LockFolder(const std::string& folder) {
  const std::string path = folder + kLockSuffix;
  // Another process may delete the file between our open and our lock (see
  // UnlockFolder): a lock on a file no longer there holds nothing, so the
  // name is looked up again.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      // A link or a folder in the lock file's place: not ours to take.
      if (errno == ELOOP || errno == EISDIR) errno = EWOULDBLOCK;
      return -1;
    }
    struct stat opened {};
    if (fstat(fd, &opened) != 0) {
      close(fd);
      return -1;
    }
    // One another user left in a shared temporary folder is not ours either.
    if (!S_ISREG(opened.st_mode) || opened.st_uid != geteuid()) {
      close(fd);
      errno = EWOULDBLOCK;
      return -1;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      close(fd);
      errno = error;
      return -1;
    }
    struct stat named {};
    if (lstat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) return fd;
    close(fd);
  }
  errno = EWOULDBLOCK;
  return -1;
}

void UnlockFolder(const std::string& folder, int lockFd) {
  if (lockFd < 0) return;
  unlink((folder + kLockSuffix).c_str());
  close(lockFd);
}

void KeepUntilTheEnd(const std::string& folder, int lockFd, const std::string& parent) {
  const pid_t self = getpid();
  if (!parent.empty()) KeepParent(parent, self);
  KeptFolder* slot = ClaimSlot(keptFolders, self, FolderGone);
  // More folders than slots: this one is left to the next start's clean-up,
  // as after a crash.
  if (!slot) return;
  if (slot->owner == self && slot->lockFd >= 0) {
    char lockPath[kPathSize + sizeof kLockSuffix];
    if (LockPathOf(slot->path, lockPath, sizeof lockPath)) unlink(lockPath);
    close(slot->lockFd);
  }
  slot->owner = self;
  const bool copied = CopyPath(slot->path, folder);
  slot->lockFd = copied ? lockFd : -1;
  slot->state.store(copied ? kUsed : kFree, std::memory_order_release);
}

int ForgetAtTheEnd(const std::string& folder) {
  const pid_t self = getpid();
  for (KeptFolder& kept : keptFolders) {
    if (kept.state.load(std::memory_order_acquire) != kUsed || kept.owner != self || folder != kept.path) continue;
    int expected = kUsed;
    if (!kept.state.compare_exchange_strong(expected, kBusy, std::memory_order_acquire)) continue;
    const int fd = kept.lockFd;
    kept.lockFd = -1;
    kept.state.store(kFree, std::memory_order_release);
    return fd;
  }
  return -1;
}

bool RemoveFolderTree(const std::string& folder) { return RemoveTree(folder.c_str()); }

void RemoveOwnFoldersWhenTheProcessEnds() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::atexit(RemoveAtExit);
    struct sigaction handler {};
    handler.sa_handler = RemoveOnSignal;
    sigemptyset(&handler.sa_mask);
    const int signals[] = {SIGTERM, SIGHUP, SIGINT};
    for (const int s : signals) sigaddset(&handler.sa_mask, s);
    handler.sa_flags = SA_RESTART;
    for (const int s : signals) {
      // A signal the process was started to ignore (nohup) stays ignored,
      // and one someone else handles stays theirs.
      struct sigaction current {};
      if (sigaction(s, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
      sigaction(s, &handler, nullptr);
    }
  });
}

}  // namespace ryn::files
