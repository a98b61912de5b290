#include "updater/DownloadFolder.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>

#include "files/OwnedFolders.h"

namespace ryn::updater {

namespace {

constexpr const char kPrefix[] = "kelvora-update-";
constexpr size_t kRandomLength = 6;

std::string TemporaryFolder() {
  const char* temp = std::getenv("TMPDIR");
  std::string folder = temp != nullptr && *temp == '/' ? temp : "/tmp";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// "kelvora-update-" and six characters, as mkstemps makes them.
bool IsDownloadFolderName(const std::string& name) {
  const size_t prefix = sizeof kPrefix - 1;
  if (name.size() != prefix + kRandomLength || name.compare(0, prefix, kPrefix) != 0) return false;
  for (size_t i = prefix; i < name.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

std::string MakeOwnedFolder() {
  const std::string base = TemporaryFolder() + "/" + kPrefix;
  for (int attempt = 0; attempt < 16; ++attempt) {
    // The lock file comes first, under a name no one could guess; the folder
    // beside it is made only once its lock is held.
    std::string lockPath = base + "XXXXXX.lock";
    const int made = mkstemps(lockPath.data(), 5);
    if (made < 0) return std::string();
    close(made);
    const std::string folder = lockPath.substr(0, lockPath.size() - 5);
    const int lock = files::LockFolder(folder);
    // Taken for a leftover by a program starting meanwhile: another name.
    // Where no lock can be had at all the folder goes without one.
    if (lock < 0 && errno == EWOULDBLOCK) continue;
    if (mkdir(folder.c_str(), 0700) == 0) {
      files::KeepUntilTheEnd(folder, lock);
      return folder;
    }
    if (lock >= 0) {
      files::UnlockFolder(folder, lock);
    } else {
      unlink(lockPath.c_str());
    }
  }
  return std::string();
}

}  // namespace

DownloadFolders PrivateDownloadFolders() {
  DownloadFolders folders;
  folders.create = MakeOwnedFolder;
  folders.remove = [](const std::string& path) {
    if (path.empty()) return;
    files::RemoveFolderTree(path);
    files::UnlockFolder(path, files::ForgetAtTheEnd(path));
  };
  return folders;
}

void RemoveAbandonedDownloadFolders() {
  const std::string base = TemporaryFolder();
  std::set<std::string> names;
  if (DIR* dir = opendir(base.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name.size() > 5 && name.compare(name.size() - 5, 5, ".lock") == 0) name.resize(name.size() - 5);
      if (IsDownloadFolderName(name)) names.insert(name);
    }
    closedir(dir);
  }
  for (const std::string& name : names) {
    const std::string folder = base + "/" + name;
    // Only a real folder of this user is ever removed here; another user's
    // name in a shared temporary folder is not ours to touch.
    struct stat st {};
    const bool present = lstat(folder.c_str(), &st) == 0;
    if (present && (!S_ISDIR(st.st_mode) || st.st_uid != geteuid())) continue;
    const int lock = files::LockFolder(folder);
    if (lock < 0) continue;
    if (present) files::RemoveFolderTree(folder);
    files::UnlockFolder(folder, lock);
  }
}

}  // namespace ryn::updater
