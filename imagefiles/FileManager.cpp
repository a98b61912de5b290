#include "imagefiles/FileManager.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "files/OwnedFolders.h"
#include "settings/SettingsStore.h"

namespace ryn::imagefiles {

namespace {

// The base folder and folder name are set from the window thread, while the
// update checker may make its folder on another.
std::mutex folderMutex;
String baseFolder;
String folderName;

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }
  // Hands the descriptor on (to fdopendir, which closes it itself).
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

bool IsNumberName(const String& name) {
  if (name.empty()) return false;
  for (const char c : name)
    if (c < '0' || c > '9') return false;
  return true;
}

bool IsRealFolder(const String& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const String& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

// mkdir -p for the folders above the per-user folder; those it makes are
// for this user alone.
bool MakeFolders(const String& path) {
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos != path.size() && path[pos] != '/') continue;
    const String part = path.substr(0, pos);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

// The per-user folder must be a real folder (not a link someone planted in a
// shared temporary folder), owned by this user and closed to everyone else,
// or files written below it could be read or redirected by another user.
bool EnsurePrivateFolder(const String& folder) {
  String path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const size_t slash = path.rfind('/');
  if (slash != String::npos && slash > 0 && !MakeFolders(path.substr(0, slash))) return false;
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  FileDescriptor fd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) return false;
  struct stat st {};
  if (fstat(fd.get(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return false;
  if ((st.st_mode & 07777) != 0700 && fchmod(fd.get(), 0700) != 0) return false;
  return true;
}

// Deletes what the open folder holds; `fd` is consumed. Entries are opened
// relative to their folder and never through a link, so a link swapped in
// while we work cannot lead the deletion elsewhere.
int DeleteContents(int fd) {
  DIR* dir = fdopendir(fd);
  if (!dir) {
    close(fd);
    return -1;
  }
  int result = 1;
  while (const dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    bool isFolder = entry->d_type == DT_DIR;
    if (entry->d_type == DT_UNKNOWN) {
      struct stat st {};
      isFolder = fstatat(dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    }
    if (isFolder) {
      const int sub = openat(dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub < 0 || DeleteContents(sub) == -1 || unlinkat(dirfd(dir), name, AT_REMOVEDIR) != 0) {
        result = -1;
        break;
      }
    } else if (unlinkat(dirfd(dir), name, 0) != 0) {
      result = -1;
      break;
    }
  }
  closedir(dir);
  return result;
}

void CreateMarker(const String& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) close(fd);
}

}  // namespace

String SystemTempPath() {
  String path = "/tmp";
  if (const char* dir = std::getenv("TMPDIR"); dir && *dir) path = dir;
  if (path.back() != '/') path += '/';
  return path;
}

void FileManager::SetBaseFolder(const String& folder) {
  std::lock_guard lock(folderMutex);
  baseFolder = folder;
}

void FileManager::SetFolderName(const String& name) {
  std::lock_guard lock(folderMutex);
  folderName = name;
}

String FileManager::GetBaseFolder() {
  std::lock_guard lock(folderMutex);
  return baseFolder;
}

String FileManager::GetFolderName() {
  std::lock_guard lock(folderMutex);
  return folderName;
}

String FileManager::CommonFolder() {
  String base = GetBaseFolder();
  String name = GetFolderName();
  if (base.empty()) base = SystemTempPath();
  if (base.back() != '/') base += '/';
  if (name.empty()) name = kDefaultFolderName;
  return base + name + "-" + std::to_string(geteuid()) + "/";
}

String FileManager::CreateTempFolder() {
  // The per-user folder goes when another process that used it ends and
  // leaves it empty: made again, it holds the folder we are making.
  for (int round = 0; round < 3; ++round) {
    const String common = CommonFolder();
    if (!EnsurePrivateFolder(common)) return String();
    bool commonGone = false;
    for (int n = 0; n < INT_MAX && !commonGone; ++n) {
      const String candidate = common + std::to_string(n);
      const String marker = candidate + ".del";
      if (!Exists(candidate)) {
        // The number is ours once its lock is: a process that holds it is
        // making this folder right now, or uses it.
        const int lock = ryn::files::LockFolder(candidate);
        if (lock < 0 && errno == EWOULDBLOCK) continue;
        if (lock < 0 && !IsRealFolder(common.substr(0, common.size() - 1))) {
          commonGone = true;
          continue;
        }
        // Where no lock can be had at all the folder is still made, as it
        // was before folders had owners; only a later start cannot tell it
        // is abandoned.
        if (mkdir(candidate.c_str(), 0700) == 0) {
          unlink(marker.c_str());
          ryn::files::KeepUntilTheEnd(candidate, lock, common.substr(0, common.size() - 1));
          return candidate;
        }
        const int error = errno;
        if (lock >= 0) close(lock);
        // Made meanwhile by a process that takes no lock (an older build).
        if (error == EEXIST) continue;
        if (error != ENOENT) return String();
        commonGone = true;
        continue;
      }
      if (IsRealFolder(candidate) && Exists(marker)) {
        const int lock = ryn::files::LockFolder(candidate);
        if (lock < 0) continue;
        if (DeleteFolderTree(candidate) != -1 && rmdir(candidate.c_str()) == 0) unlink(marker.c_str());
        ryn::files::UnlockFolder(candidate, lock);
      }
    }
    if (!commonGone) break;
  }
  return String();
}

void FileManager::DeleteTempFolder(const String& path) {
  String folder = path;
  if (!folder.empty() && folder.back() == '/') folder.pop_back();
  if (folder.empty() || !IsRealFolder(folder)) return;
  const size_t slash = folder.rfind('/');
  const String name = slash == String::npos ? folder : folder.substr(slash + 1);
  // Only numbered working folders are ever removed, whatever a caller passes.
  if (!IsNumberName(name)) return;
  if (DeleteFolderTree(folder) == -1 || rmdir(folder.c_str()) != 0) {
    const String parent = slash == String::npos ? String() : folder.substr(0, slash + 1);
    CreateMarker(parent + name + ".del");
  }
  // Marked or gone, the folder is no longer ours: whoever cleans up next may
  // take it.
  ryn::files::UnlockFolder(folder, ryn::files::ForgetAtTheEnd(folder));
}

void FileManager::RemoveAbandonedFolders() {
  String common = CommonFolder();
  common.pop_back();
  struct stat st {};
  if (lstat(common.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return;
  std::set<String> numbers;
  if (DIR* dir = opendir(common.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      String name = entry->d_name;
      for (const char* suffix : {".lock", ".del"}) {
        const size_t length = std::strlen(suffix);
        if (name.size() > length && name.compare(name.size() - length, length, suffix) == 0) {
          name.resize(name.size() - length);
          break;
        }
      }
      if (IsNumberName(name)) numbers.insert(name);
    }
    closedir(dir);
  }
  FileManager manager;
  for (const String& number : numbers) {
    const String folder = common + "/" + number;
    // Held: a running process uses the folder.
    const int lock = ryn::files::LockFolder(folder);
    if (lock < 0) continue;
    if (!Exists(folder) || (IsRealFolder(folder) && manager.DeleteFolderTree(folder) != -1 && rmdir(folder.c_str()) == 0))
      unlink((folder + ".del").c_str());
    ryn::files::UnlockFolder(folder, lock);
  }
  // Left empty, the per-user folder goes too; one still in use stays.
  rmdir(common.c_str());
}

int FileManager::DeleteFolderTree(const String& path) {
  String folder = path;
  // Every trailing '/' goes: with one left, opening would follow a link.
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // Emptying the whole filesystem is never what a caller of this means.
  if (folder == "/") return -1;
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    struct stat st {};
    // A link is not a folder to empty; nothing there or a plain file is.
    if (lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return -1;
    return error == ENOENT || error == ENOTDIR ? 1 : -1;
  }
  return DeleteContents(fd);
}

void FileManager::WriteRegistryString(const String& keyPath, const String& valueName, const String& value) {
  if (!ryn::settings::CreateKey(keyPath)) return;
  if (!ryn::settings::WriteValue(keyPath, valueName, value))
    throw Exception("Cannot store the setting \"" + valueName + "\"");
}

String FileManager::ReadRegistryString(const String& keyPath, const String& valueName,
                                       const String& defaultValue) {
  ryn::settings::CreateKey(keyPath);
  String text;
  if (ryn::settings::ReadValue(keyPath, valueName, &text) != ryn::settings::ReadStatus::Found) text.clear();
  if (!text.empty()) return text;
  WriteRegistryString(keyPath, valueName, defaultValue);
  return defaultValue;
}

}  // namespace ryn::imagefiles
