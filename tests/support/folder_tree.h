// What lies below a folder, to tell that nothing there was deleted, created
// or changed; and whether a working folder's lock is held by a process.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>

namespace rtest {

// Every entry below `root` by its path from there: "folder", "file <text>" or
// "link <target>", without following links.
inline std::map<std::string, std::string> FolderTree(const std::string& root) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> tree;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    const std::string name = fs::relative(it->path(), root).string();
    if (it->is_symlink()) {
      tree[name] = "link " + fs::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      tree[name] = "folder";
    } else {
      std::ifstream file(it->path());
      tree[name] = "file " + std::string(std::istreambuf_iterator<char>(file), {});
    }
  }
  return tree;
}

// Whether some process holds the lock of "<folder>.lock" (this one too,
// through another descriptor): the folder is in use.
inline bool LockHeld(const std::string& folder) {
  const int fd = open((folder + ".lock").c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
  close(fd);
  return held;
}

}  // namespace rtest
