/*
 * Finds the program folder: a non-empty environment value wins, then the running executable's
 * folder, then the current folder.
 */
#include "app/ProgramFolder.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace ryn::roomsmith {

std::string ProgramFolder() {
  std::string folder;
  if (const char* dir = std::getenv(kProgramFolderVariable); dir && *dir) {
    folder = dir;
  } else {
    std::string path(PATH_MAX, '\0');
    // readlink does not end the text with a NUL, so the length it returns is what trims the
    // buffer.
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    if (n > 0) {
      path.resize(static_cast<std::size_t>(n));
      folder = path.substr(0, path.rfind('/') + 1);
    } else {
      folder = "./";
    }
  }
  if (folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace ryn::roomsmith
