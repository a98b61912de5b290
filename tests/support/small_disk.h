// A small file system of a test's own, mounted on a folder: a disk that
// fills up after a given number of bytes, or one that takes no writes at
// all. Mounting needs the right to mount (root, where the machine allows
// it); without it Mounted() is false and the test skips.
#pragma once

#include <sys/mount.h>
#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <utility>

namespace rtest {

class SmallDisk {
 public:
  // Mounts a memory file system of `bytes` (whole pages) on `folder`, made
  // when missing.
  SmallDisk(std::string folder, std::size_t bytes) : folder_(std::move(folder)) {
    ::mkdir(folder_.c_str(), 0755);
    const std::string size = "size=" + std::to_string(bytes) + ",mode=0777";
    mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, size.c_str()) == 0;
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  // Detached even while a file on it is open, so that the folder goes with the test's.
  ~SmallDisk() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }

  bool Mounted() const { return mounted_; }
  const std::string& path() const { return folder_; }
  std::string operator/(const std::string& name) const { return folder_ + "/" + name; }
  // From now on every write to the disk is refused, as on a disk mounted read-only.
  bool MakeReadOnly() {
    return mounted_ && ::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                               nullptr) == 0;
  }
  // And writes are taken again, as after the user remounted the disk.
  bool MakeWritable() {
    return mounted_ && ::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_NOSUID | MS_NODEV, nullptr) == 0;
  }

 private:
  std::string folder_;
  bool mounted_ = false;
};

}  // namespace rtest
