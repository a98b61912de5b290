#include "imagefiles/FileManager.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "files/OwnedFolders.h"
#include "settings/SettingsStore.h"

namespace ryn::imagefiles {

namespace {

// The base folder and folder name are set from the window thread, while the
// update checker may make its folder on another.
std::mutex folderMutex;
String baseFolder;
String folderName;

bool IsNumberName(const String& name) {
  if (name.empty()) return false;
  for (const char c : name)
    if (c < '0' || c > '9') return false;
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

namespace {

// The folder the per-user folder lies in, and the name it is made from.
std::pair<String, String> BaseAndName() {
  String base = FileManager::GetBaseFolder();
  String name = FileManager::GetFolderName();
  if (base.empty()) base = SystemTempPath();
  if (base.back() != '/') base += '/';
  if (name.empty()) name = FileManager::kDefaultFolderName;
  return {base, name};
}

}  // namespace

String FileManager::CommonFolder() {
  const auto [base, name] = BaseAndName();
  return base + name + "-" + std::to_string(geteuid()) + "/";
}

String FileManager::CreateTempFolder() {
  const auto [base, name] = BaseAndName();
  ryn::files::FolderFault fault;
  const String folder = ryn::files::MakeOwnedFolder(base, name, &fault);
  refusingFolder_ = folder.empty() ? fault.folder : String();
  refusalError_ = folder.empty() ? fault.error : 0;
  return folder;
}

void FileManager::DeleteTempFolder(const String& path) {
  String folder = path;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const size_t slash = folder.rfind('/');
  // Only numbered working folders are ever removed, whatever a caller passes.
  if (slash == String::npos || !IsNumberName(folder.substr(slash + 1))) return;
  ryn::files::RemoveOwnedFolder(folder);
}

void FileManager::RemoveAbandonedFolders() {
  const auto [base, name] = BaseAndName();
  ryn::files::RemoveAbandonedFolders(base, name);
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
