// Where the checker puts the descriptions it downloads: a fresh folder that
// only the current user may enter, removed with everything in it at the end.
#pragma once

#include <functional>
#include <string>

namespace ryn::updater {

struct DownloadFolders {
  // A new folder's path, or empty text when none can be made.
  std::function<std::string()> create;
  std::function<void(const std::string& path)> remove;
};

// The per-user folder the download folders lie in: "kelvora-updates-<uid>"
// in $TMPDIR, else /tmp.
inline constexpr const char* kDownloadFolderName = "kelvora-updates";

// Numbered folders (mode 0700) in this user's folder "kelvora-updates-<uid>"
// of $TMPDIR, else /tmp, each beside the lock file its process holds while it
// runs (files/OwnedFolders.h), so that a process that ends without removing
// its folder (killed, crashed) leaves it to RemoveAbandonedDownloadFolders.
// A program may hand in its own working folders instead.
DownloadFolders PrivateDownloadFolders();

// Removes the download folders and lock files that processes that no longer
// run left; those of running ones stay. For the start of a program.
void RemoveAbandonedDownloadFolders();

}  // namespace ryn::updater
