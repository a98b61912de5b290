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

// Folders "kelvora-update-XXXXXX" (mode 0700) in $TMPDIR, else /tmp. A program
// may hand in its own working folders instead.
DownloadFolders PrivateDownloadFolders();

}  // namespace ryn::updater
