#include "files/OwnedFolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace ryn::files {

namespace {

// Everything the end of the process reads lives in fixed arrays: a signal
// handler may neither allocate nor take a lock. A slot is written while it is
// Busy and read only once it is Used, so a handler that interrupts a writer
// skips the slot rather than reading half a name. Only the thread that made a
// slot Busy closes its descriptors, and not once the end has begun: a
// handler on another thread may be using them.
enum SlotState : int { kFree = 0, kBusy = 1, kUsed = 2 };
constexpr int kFolderSlots = 16;
constexpr int kParentSlots = 8;
constexpr size_t kPathSize = 4096;
constexpr size_t kNameSize = NAME_MAX + 1;

struct KeptFolder {
  std::atomic<int> state{kFree};
  pid_t owner = 0;
  int folderFd = -1;  // the per-user folder the folder lies in
  int lockFd = -1;
  char name[kNameSize] = {};  // its number
  char path[kPathSize] = {};  // as it was handed out, to find the slot again
};

// A per-user folder, removed at the end when nothing is left in it.
struct KeptParent {
  std::atomic<int> state{kFree};
  pid_t owner = 0;
  int baseFd = -1;
  dev_t device = 0;
  ino_t inode = 0;
  char name[kNameSize] = {};
};

KeptFolder keptFolders[kFolderSlots];
KeptParent keptParents[kParentSlots];

// Set once the removal at the end has begun, by exit or by a signal: the
// other one then leaves the process to it.
std::atomic<bool> ending{false};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the signal handler reads these");

constexpr const char kLockSuffix[] = ".lock";
constexpr const char kMarkerSuffix[] = ".del";
constexpr size_t kRandomLength = 6;

// `out` = name + suffix; false when that does not fit. Safe in a signal handler.
bool Suffixed(const char* name, const char* suffix, char* out, size_t size) {
  const size_t length = std::strlen(name);
  const size_t extra = std::strlen(suffix);
  if (length + extra + 1 > size) return false;
  std::memcpy(out, name, length);
  std::memcpy(out + length, suffix, extra + 1);
  return true;
}

bool CopyText(char* out, size_t size, const std::string& text) {
  if (text.empty() || text.size() >= size) return false;
  std::memcpy(out, text.c_str(), text.size() + 1);
  return true;
}

bool IsNumberName(const std::string& name) {
  if (name.empty() || name.size() > 10) return false;
  for (const char c : name)
    if (c < '0' || c > '9') return false;
  return true;
}

// A folder this user may trust with its files: its own, and no one else may
// add, remove or rename anything in it.
bool IsPrivate(const struct stat& st) {
  return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~Descriptor() { Reset(); }
  int get() const { return fd_; }
  void Reset() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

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
// deletion does to a reading under way is not defined. Safe in a signal
// handler.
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

// Removes the folder `name` of the open folder `parentFd` with everything in
// it; true when it is gone. A link in its place is not removed. Safe in a
// signal handler.
bool RemoveTreeAt(int parentFd, const char* name) {
  const int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  const bool emptied = EmptyFolder(fd, 0);
  close(fd);
  return emptied && (unlinkat(parentFd, name, AT_REMOVEDIR) == 0 || errno == ENOENT);
}

// Leaves "<name>.del" beside a folder that could not be removed, for a later
// clean-up. Safe in a signal handler.
void MarkAt(int parentFd, const char* name) {
  char marker[kNameSize + sizeof kMarkerSuffix];
  if (!Suffixed(name, kMarkerSuffix, marker, sizeof marker)) return;
  const int fd = openat(parentFd, marker, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) close(fd);
}

void UnlinkAt(int parentFd, const char* name, const char* suffix) {
  char file[kNameSize + 8];
  if (Suffixed(name, suffix, file, sizeof file)) unlinkat(parentFd, file, 0);
}

// The per-user folder `name` of `baseFd` goes when it is still the folder
// kept and nothing is left in it. Safe in a signal handler.
void RemoveIfEmpty(int baseFd, const char* name, dev_t device, ino_t inode) {
  struct stat st {};
  if (fstatat(baseFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) || st.st_dev != device ||
      st.st_ino != inode)
    return;
  unlinkat(baseFd, name, AT_REMOVEDIR);
}

// Locks "<name>.lock" in the open folder `parentFd`, making it (0600) with
// `create`. The lock's descriptor; or -1 with errno EWOULDBLOCK when another
// process holds the lock or the name is not a plain file of this user, ENOENT
// when there is no such file (or the folder itself was removed), and another
// errno when no lock can be had here at all.
int LockAt(int parentFd, const std::string& name, bool create) {
  char lockName[kNameSize + sizeof kLockSuffix];
  if (!Suffixed(name.c_str(), kLockSuffix, lockName, sizeof lockName)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  // Another process may delete the file between our open and our lock (see
  // UnlockAt): a lock on a file no longer there holds nothing, so the name is
  // looked up again.
  for (int attempt = 0; attempt < 8; ++attempt) {
    // Read only: a lock needs no more, and a file held open for writing would
    // keep the temporary folder's disk from being remounted read-only.
    const int fd = openat(parentFd, lockName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
    if (fd < 0) {
      // A link or a folder in the lock file's place: not ours to take.
      if (errno == ELOOP || errno == EISDIR) errno = EWOULDBLOCK;
      return -1;
    }
    struct stat opened {};
    if (fstat(fd, &opened) != 0) {
      const int error = errno;
      close(fd);
      errno = error;
      return -1;
    }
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
    if (fstatat(parentFd, lockName, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(named, opened)) return fd;
    close(fd);
    if (!create) {
      errno = ENOENT;
      return -1;
    }
  }
  errno = EWOULDBLOCK;
  return -1;
}

// Deletes the lock file while still holding its lock, then closes it:
// whoever waited for that lock meanwhile finds its file gone and does not take
// the folder for free.
void UnlockAt(int parentFd, const char* name, int lockFd) {
  if (lockFd < 0) return;
  UnlinkAt(parentFd, name, kLockSuffix);
  close(lockFd);
}

// What the end of the process does; safe in a signal handler.
void RemoveKeptFolders() {
  const pid_t self = getpid();
  for (KeptFolder& kept : keptFolders) {
    if (kept.state.load() != kUsed || kept.owner != self) continue;
    if (!RemoveTreeAt(kept.folderFd, kept.name)) MarkAt(kept.folderFd, kept.name);
    // The lock file goes while its lock is still held (see UnlockAt).
    UnlinkAt(kept.folderFd, kept.name, kLockSuffix);
  }
  for (KeptParent& parent : keptParents)
    if (parent.state.load() == kUsed && parent.owner == self)
      RemoveIfEmpty(parent.baseFd, parent.name, parent.device, parent.inode);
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

// Closes descriptors of a slot this thread has made Busy, unless the end has
// begun: a handler that read the slot as Used before may still be at work.
void CloseUnlessEnding(int fd) {
  if (fd >= 0 && !ending.load()) close(fd);
}

bool FolderGone(KeptFolder& kept) {
  struct stat st {};
  return fstatat(kept.folderFd, kept.name, &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
}

bool ParentGone(KeptParent& kept) {
  struct stat st {};
  return fstatat(kept.baseFd, kept.name, &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_dev != kept.device ||
         st.st_ino != kept.inode;
}

void LetGo(KeptFolder& kept) {
  CloseUnlessEnding(kept.lockFd);
  CloseUnlessEnding(kept.folderFd);
  kept.lockFd = kept.folderFd = -1;
}

void LetGo(KeptParent& kept) {
  CloseUnlessEnding(kept.baseFd);
  kept.baseFd = -1;
}

// A slot to write into, made Busy: a free one, or one a parent process left
// in this forked one's copy of the table (never ours to act on, nor to
// close); failing those, one of ours whose folder someone else has removed
// meanwhile, which is let go of.
template <typename Slot, size_t N>
Slot* ClaimSlot(Slot (&slots)[N], pid_t self, bool (*gone)(Slot&)) {
  for (Slot& slot : slots) {
    int state = slot.state.load();
    if (state == kUsed && slot.owner == self) continue;
    if ((state == kFree || state == kUsed) && slot.state.compare_exchange_strong(state, kBusy)) return &slot;
  }
  for (Slot& slot : slots) {
    int state = kUsed;
    if (slot.owner == self && slot.state.load() == kUsed && gone(slot) &&
        slot.state.compare_exchange_strong(state, kBusy)) {
      LetGo(slot);
      return &slot;
    }
  }
  return nullptr;
}

// This user's folder in a base folder, opened once: the handle everything
// below it goes through.
struct UserFolder {
  Descriptor base;
  Descriptor folder;
  std::string name;  // in the base folder
  std::string path;
  struct stat st {};
};

std::string Trimmed(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string StandardName(const std::string& name) { return name + "-" + std::to_string(geteuid()); }

// "<standard>-" and six letters or digits, as a fresh per-user folder is named.
bool IsFreshName(const std::string& entry, const std::string& standard) {
  const size_t prefix = standard.size() + 1;
  if (entry.size() != prefix + kRandomLength || entry.compare(0, standard.size(), standard) != 0 ||
      entry[standard.size()] != '-')
    return false;
  for (size_t i = prefix; i < entry.size(); ++i) {
    const char c = entry[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  }
  return true;
}

std::string RandomLetters() {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char bytes[kRandomLength] = {};
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::uint64_t seed = static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(getpid()) << 32);
    for (unsigned char& b : bytes) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      b = static_cast<unsigned char>(seed >> 56);
    }
  }
  std::string letters;
  for (const unsigned char b : bytes) letters += kLetters[b % (sizeof kLetters - 1)];
  return letters;
}

// mkdir -p for the base folder and the folders above it; those it makes are
// for this user alone.
void MakeFolders(const std::string& path) {
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos != path.size() && path[pos] != '/') continue;
    mkdir(path.substr(0, pos).c_str(), 0700);
  }
}

Descriptor OpenBase(const std::string& path, bool make, FolderFault* fault) {
  Descriptor base(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (base.get() < 0 && errno == ENOENT && make) {
    MakeFolders(path);
    base = Descriptor(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  }
  if (base.get() < 0 && fault) *fault = {path, errno};
  return base;
}

enum class Opened { Private, Missing, Odd, Failed };

// Opens `entry` of the base folder as a per-user folder: a real folder, not
// a link, that is private (see IsPrivate). Odd is anything else that stands
// there; Failed, with errno, when the process cannot open it at all (no
// descriptor left, say).
Opened OpenPrivate(UserFolder& user, const std::string& entry) {
  Descriptor fd(openat(user.base.get(), entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT) return Opened::Missing;
    // A link, a file, or another user's folder closed to us.
    if (errno == ELOOP || errno == ENOTDIR || errno == EACCES || errno == EPERM) return Opened::Odd;
    return Opened::Failed;
  }
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) return Opened::Failed;
  if (!IsPrivate(st)) return Opened::Odd;
  user.folder = std::move(fd);
  user.name = entry;
  user.st = st;
  return Opened::Private;
}

// The fresh per-user folder this process made in each base folder, while the
// standard one would not do, so that it makes one at most.
struct FreshFolder {
  std::string name;
  dev_t device = 0;
  ino_t inode = 0;
};
std::mutex freshMutex;
std::map<std::string, FreshFolder>& FreshFolders() {
  static auto* folders = new std::map<std::string, FreshFolder>();
  return *folders;
}

// This user's folder "<name>-<uid>" of `base`, made when missing; when what
// stands there will not do, a fresh private folder beside it, which is left
// to a later clean-up.
bool OpenUserFolder(const std::string& base, const std::string& name, UserFolder& user, FolderFault* fault) {
  const std::string basePath = Trimmed(base);
  user.base = OpenBase(basePath, true, fault);
  if (user.base.get() < 0) return false;
  const auto at = [&basePath](const std::string& entry) { return basePath == "/" ? "/" + entry : basePath + "/" + entry; };
  const auto failed = [&](int error) {
    if (fault) *fault = {basePath, error};
    return false;
  };
  const std::string standard = StandardName(name);
  bool odd = false;
  // Another process's clean-up may remove it, empty, between making and opening.
  for (int attempt = 0; attempt < 4 && !odd; ++attempt) {
    if (mkdirat(user.base.get(), standard.c_str(), 0700) != 0 && errno != EEXIST) return failed(errno);
    switch (OpenPrivate(user, standard)) {
      case Opened::Private:
        // One left open to others by hand but never writable by them is closed again.
        if ((user.st.st_mode & 07777) != 0700) fchmod(user.folder.get(), 0700);
        user.path = at(standard);
        return true;
      case Opened::Missing:
        break;
      case Opened::Odd:
        odd = true;
        break;
      case Opened::Failed:
        return failed(errno);
    }
  }
  if (!odd) return failed(ENOENT);
  std::lock_guard lock(freshMutex);
  const std::string key = basePath + '\n' + standard;
  if (const auto found = FreshFolders().find(key); found != FreshFolders().end()) {
    if (OpenPrivate(user, found->second.name) == Opened::Private && user.st.st_dev == found->second.device &&
        user.st.st_ino == found->second.inode) {
      user.path = at(user.name);
      return true;
    }
    user.folder.Reset();
  }
  for (int attempt = 0; attempt < 32; ++attempt) {
    const std::string fresh = standard + "-" + RandomLetters();
    if (mkdirat(user.base.get(), fresh.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      return failed(errno);
    }
    switch (OpenPrivate(user, fresh)) {
      case Opened::Private:
        FreshFolders()[key] = {fresh, user.st.st_dev, user.st.st_ino};
        user.path = at(fresh);
        return true;
      case Opened::Failed: {
        const int error = errno;
        unlinkat(user.base.get(), fresh.c_str(), AT_REMOVEDIR);
        return failed(error);
      }
      default:
        // Exchanged for something else the moment it was made: another name.
        break;
    }
  }
  return failed(EEXIST);
}

// The per-user folder goes at the end when left empty.
void KeepParent(const UserFolder& user, pid_t self) {
  for (KeptParent& kept : keptParents)
    if (kept.state.load() == kUsed && kept.owner == self && kept.device == user.st.st_dev &&
        kept.inode == user.st.st_ino)
      return;
  KeptParent* slot = ClaimSlot(keptParents, self, ParentGone);
  if (!slot) return;
  const int baseFd = fcntl(user.base.get(), F_DUPFD_CLOEXEC, 0);
  if (baseFd < 0 || !CopyText(slot->name, sizeof slot->name, user.name)) {
    if (baseFd >= 0) close(baseFd);
    slot->baseFd = -1;
    slot->state.store(kFree);
    return;
  }
  slot->owner = self;
  slot->baseFd = baseFd;
  slot->device = user.st.st_dev;
  slot->inode = user.st.st_ino;
  slot->state.store(kUsed);
}

enum class Made { Yes, Taken, FolderGone, Failed };

// Makes the numbered folder `number`, locked and kept for the end, in the
// open per-user folder.
Made MakeNumbered(const UserFolder& user, const std::string& number, std::string& path, FolderFault* fault) {
  const auto fail = [&](int error) {
    if (fault) *fault = {user.path, error};
    return Made::Failed;
  };
  // The number is ours once its lock is: a process that holds it is making
  // this folder right now, or uses it.
  const int lock = LockAt(user.folder.get(), number, true);
  if (lock < 0) {
    if (errno == EWOULDBLOCK) return Made::Taken;
    if (errno == ENOENT) return Made::FolderGone;
    return fail(errno);
  }
  const pid_t self = getpid();
  const std::string made = user.path + "/" + number;
  KeptFolder* slot = ClaimSlot(keptFolders, self, FolderGone);
  const int folderFd = slot ? fcntl(user.folder.get(), F_DUPFD_CLOEXEC, 0) : -1;
  const int error = slot ? errno : EMFILE;
  if (folderFd < 0 || !CopyText(slot->name, sizeof slot->name, number) ||
      !CopyText(slot->path, sizeof slot->path, made)) {
    // Without a way to remove it at the end no folder is made: a folder
    // this process could not account for would outlive it.
    if (folderFd >= 0) close(folderFd);
    if (slot) {
      slot->folderFd = slot->lockFd = -1;
      slot->state.store(kFree);
    }
    UnlockAt(user.folder.get(), number.c_str(), lock);
    return fail(folderFd < 0 ? error : ENAMETOOLONG);
  }
  slot->owner = self;
  slot->folderFd = folderFd;
  slot->lockFd = lock;
  if (mkdirat(user.folder.get(), number.c_str(), 0700) == 0) {
    UnlinkAt(user.folder.get(), number.c_str(), kMarkerSuffix);
    slot->state.store(kUsed);
    path = made;
    return Made::Yes;
  }
  const int mkdirError = errno;
  slot->folderFd = slot->lockFd = -1;
  slot->state.store(kFree);
  close(folderFd);
  UnlockAt(user.folder.get(), number.c_str(), lock);
  // Made meanwhile by a process that takes no lock (an older build).
  if (mkdirError == EEXIST) return Made::Taken;
  if (mkdirError == ENOENT) return Made::FolderGone;
  return fail(mkdirError);
}

bool Exists(int parentFd, const std::string& name, struct stat* st = nullptr) {
  struct stat own {};
  return fstatat(parentFd, name.c_str(), st ? st : &own, AT_SYMLINK_NOFOLLOW) == 0;
}

// The names in an open folder, read through a descriptor of their own.
std::vector<std::string> EntriesOf(int folderFd) {
  std::vector<std::string> names;
  const int fd = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return names;
  DIR* dir = fdopendir(fd);
  if (!dir) {
    close(fd);
    return names;
  }
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  return names;
}

// What processes that no longer run left in an open per-user folder.
void CleanUserFolder(int folderFd, std::int64_t bootTime) {
  std::set<std::string> numbers;
  for (std::string name : EntriesOf(folderFd)) {
    for (const char* suffix : {kLockSuffix, kMarkerSuffix}) {
      const size_t length = std::strlen(suffix);
      if (name.size() > length && name.compare(name.size() - length, length, suffix) == 0) {
        name.resize(name.size() - length);
        break;
      }
    }
    if (IsNumberName(name)) numbers.insert(name);
  }
  for (const std::string& number : numbers) {
    struct stat folder {};
    const bool present = Exists(folderFd, number, &folder);
    const bool hasLock = Exists(folderFd, number + kLockSuffix);
    const bool marked = Exists(folderFd, number + kMarkerSuffix);
    int lock = -1;
    if (hasLock) {
      // Held: a running process uses the folder, or is making it.
      lock = LockAt(folderFd, number, false);
    } else if (marked || !present || folder.st_ctim.tv_sec < bootTime) {
      // Given up by its owner, a marker alone, or older than every process
      // that runs now.
      lock = LockAt(folderFd, number, true);
    }
    // Otherwise a folder without a lock: an older build, which takes none,
    // may still be using it.
    if (lock < 0) continue;
    const bool gone = !present || (S_ISDIR(folder.st_mode) && RemoveTreeAt(folderFd, number.c_str()));
    if (gone) UnlinkAt(folderFd, number.c_str(), kMarkerSuffix);
    UnlockAt(folderFd, number.c_str(), lock);
  }
}

std::mutex bootMutex;
std::function<std::int64_t()>& BootTimeReading() {
  static auto* reading = new std::function<std::int64_t()>();
  return *reading;
}

std::int64_t SystemBootTime() {
  std::ifstream stat("/proc/stat");
  std::string key;
  while (stat >> key) {
    if (key == "btime") {
      std::int64_t seconds = 0;
      if (stat >> seconds) return seconds;
      break;
    }
    stat.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  struct timespec now {}, up {};
  clock_gettime(CLOCK_REALTIME, &now);
  clock_gettime(CLOCK_BOOTTIME, &up);
  return static_cast<std::int64_t>(now.tv_sec) - static_cast<std::int64_t>(up.tv_sec);
}

// A kept folder of this process, taken out of the table (Busy); null when
// the folder is not one this process keeps.
KeptFolder* TakeKept(const std::string& path) {
  const pid_t self = getpid();
  for (KeptFolder& kept : keptFolders) {
    if (kept.state.load() != kUsed || kept.owner != self || path != kept.path) continue;
    int expected = kUsed;
    if (kept.state.compare_exchange_strong(expected, kBusy)) return &kept;
  }
  return nullptr;
}

}  // namespace

std::string MakeOwnedFolder(const std::string& base, const std::string& name, FolderFault* fault) {
  const pid_t self = getpid();
  // The per-user folder goes when another process that used it ends and
  // leaves it empty: opened again, it holds the folder we are making.
  for (int round = 0; round < 3; ++round) {
    UserFolder user;
    if (!OpenUserFolder(base, name, user, fault)) return std::string();
    KeepParent(user, self);
    bool folderGone = false;
    for (int n = 0; n < INT_MAX && !folderGone; ++n) {
      const std::string number = std::to_string(n);
      struct stat st {};
      if (fstatat(user.folder.get(), number.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        // A marked folder is cleaned up, but its number is not taken now.
        if (S_ISDIR(st.st_mode) && Exists(user.folder.get(), number + kMarkerSuffix)) {
          const int lock = LockAt(user.folder.get(), number, true);
          if (lock < 0) continue;
          if (RemoveTreeAt(user.folder.get(), number.c_str()))
            UnlinkAt(user.folder.get(), number.c_str(), kMarkerSuffix);
          UnlockAt(user.folder.get(), number.c_str(), lock);
        }
        continue;
      }
      if (errno != ENOENT) {
        if (fault) *fault = {user.path, errno};
        return std::string();
      }
      std::string path;
      switch (MakeNumbered(user, number, path, fault)) {
        case Made::Yes:
          return path;
        case Made::Taken:
          break;
        case Made::FolderGone:
          folderGone = true;
          break;
        case Made::Failed:
          return std::string();
      }
    }
    if (!folderGone) break;
  }
  if (fault && fault->error == 0) *fault = {Trimmed(base), ENOENT};
  return std::string();
}

void RemoveOwnedFolder(const std::string& path) {
  const std::string folder = Trimmed(path);
  const size_t slash = folder.rfind('/');
  if (slash == std::string::npos) return;
  const std::string number = folder.substr(slash + 1);
  // Only numbered folders are ever removed, whatever a caller passes.
  if (!IsNumberName(number)) return;
  if (KeptFolder* kept = TakeKept(folder)) {
    // Through the per-user folder it was made in, whatever its path leads to now.
    if (!RemoveTreeAt(kept->folderFd, kept->name)) MarkAt(kept->folderFd, kept->name);
    // Marked or gone, the folder is no longer ours: whoever cleans up next may take it.
    UnlinkAt(kept->folderFd, kept->name, kLockSuffix);
    LetGo(*kept);
    kept->state.store(kFree);
    return;
  }
  const std::string parent = slash == 0 ? "/" : folder.substr(0, slash);
  Descriptor user(open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (user.get() < 0 || fstat(user.get(), &st) != 0 || !IsPrivate(st)) return;
  if (!Exists(user.get(), number, &st) || !S_ISDIR(st.st_mode)) return;
  const int lock = LockAt(user.get(), number, true);
  if (lock < 0) return;
  if (!RemoveTreeAt(user.get(), number.c_str())) MarkAt(user.get(), number.c_str());
  UnlockAt(user.get(), number.c_str(), lock);
}

void RemoveAbandonedFolders(const std::string& base, const std::string& name) {
  UserFolder user;
  user.base = OpenBase(Trimmed(base), false, nullptr);
  if (user.base.get() < 0) return;
  const std::string standard = StandardName(name);
  std::vector<std::string> folders = {standard};
  for (const std::string& entry : EntriesOf(user.base.get()))
    if (IsFreshName(entry, standard)) folders.push_back(entry);
  const std::int64_t bootTime = BootTime();
  for (const std::string& entry : folders) {
    // Anything but a private folder of this user is left alone, whatever it
    // holds: not ours to judge.
    if (OpenPrivate(user, entry) != Opened::Private) continue;
    CleanUserFolder(user.folder.get(), bootTime);
    // Left empty, the per-user folder goes too; one still in use stays.
    RemoveIfEmpty(user.base.get(), entry.c_str(), user.st.st_dev, user.st.st_ino);
    user.folder.Reset();
  }
}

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

std::int64_t BootTime() {
  {
    std::lock_guard lock(bootMutex);
    if (BootTimeReading()) return BootTimeReading()();
  }
  return SystemBootTime();
}

void SetBootTimeReading(std::function<std::int64_t()> reading) {
  std::lock_guard lock(bootMutex);
  BootTimeReading() = std::move(reading);
}

}  // namespace ryn::files
