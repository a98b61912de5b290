// Which missing or unreadable data files the user has been told of. Every
// build of the 3D scene (entering 3D, the export dialog's preview, the export
// itself, entering 3D again) reads the models and pictures anew; a file the
// data folder lacks is named once, not at each of those builds, and named
// again only after the data folder has changed (a file put back, another one
// taken away), when the user may have mended or broken something.
#pragma once

#include <cstdint>
#include <set>
#include <string>

namespace ryn::roomsmith {

class MissingFileMemory {
 public:
  // dataFolder: the folder whose changes make the memory forget.
  explicit MissingFileMemory(std::string dataFolder);

  // True when the user is to be told of this file now: the first time, or
  // the first time since the data folder changed. key names the file and
  // what is wrong with it.
  bool FirstTime(const std::string& key);

 private:
  std::string folder_;
  std::uint64_t stamp_ = 0;
  std::set<std::string> told_;
};

// A fingerprint of a folder tree: the names, sizes and change times of
// everything below it; 0 for a folder that is not there.
std::uint64_t FolderStamp(const std::string& folder);

}  // namespace ryn::roomsmith
