#include "updater/DownloadFolder.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace ryn::updater {

DownloadFolders PrivateDownloadFolders() {
  DownloadFolders folders;
  folders.create = [] {
    const char* temp = std::getenv("TMPDIR");
    std::string pattern = std::string(temp != nullptr && *temp == '/' ? temp : "/tmp");
    while (pattern.size() > 1 && pattern.back() == '/') pattern.pop_back();
    pattern += "/kelvora-update-XXXXXX";
    // mkdtemp makes the folder with mode 0700 under a name no one could guess.
    if (mkdtemp(pattern.data()) == nullptr) return std::string();
    return pattern;
  };
  folders.remove = [](const std::string& path) {
    // remove_all deletes symbolic links inside as links, never what they name.
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  };
  return folders;
}

}  // namespace ryn::updater
