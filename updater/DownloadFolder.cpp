/*
 * Supplies the per-user download folders in the system temporary folder; making, locking and
 * removing them is left to files::OwnedFolders.
 */
#include "updater/DownloadFolder.h"

#include <cstdlib>

#include "files/OwnedFolders.h"

namespace ryn::updater {

namespace {

std::string TemporaryFolder() {
  const char* temp = std::getenv("TMPDIR");
  // TMPDIR counts only when absolute; unset, empty or relative values give "/tmp".
  return temp != nullptr && *temp == '/' ? temp : "/tmp";
}

}  // namespace

DownloadFolders PrivateDownloadFolders() {
  DownloadFolders folders;
  folders.create = [] { return files::MakeOwnedFolder(TemporaryFolder(), kDownloadFolderName); };
  folders.remove = [](const std::string& path) {
    if (!path.empty()) files::RemoveOwnedFolder(path);
  };
  return folders;
}

void RemoveAbandonedDownloadFolders() { files::RemoveAbandonedFolders(TemporaryFolder(), kDownloadFolderName); }

}  // namespace ryn::updater
