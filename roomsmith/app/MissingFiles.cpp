/*
 * Decides whether a missing data file is worth naming to the user again. FirstTime fingerprints
 * the data folder tree on each call, and when the fingerprint differs from the last one it forgets
 * every key told so far.
 */
#include "app/MissingFiles.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace ryn::roomsmith {

namespace {

// FNV-1a over the bytes given.
void Mix(std::uint64_t& h, const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
}

}  // namespace

std::uint64_t FolderStamp(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // A missing folder stamps as 0, which is also where stamp_ starts, so a folder absent from the
  // start clears nothing.
  if (!fs::is_directory(folder, ec)) return 0;
  std::uint64_t h = 14695981039346656037ull;
  // Only read when a file is found missing, which is rare: a walk of the
  // tree costs nothing the user feels then.
  for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    const std::string path = it->path().string();
    Mix(h, path.data(), path.size());
    // lstat describes a link itself, not its target; an entry that lstat cannot read adds only its
    // path.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
      const std::int64_t values[] = {static_cast<std::int64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
                                     static_cast<std::int64_t>(st.st_mtim.tv_nsec),
                                     static_cast<std::int64_t>(st.st_mode)};
      Mix(h, values, sizeof values);
    }
  }
  // Keeps 0 for a missing folder only.
  return h == 0 ? 1 : h;
}

MissingFileMemory::MissingFileMemory(std::string dataFolder) : folder_(std::move(dataFolder)) {}

bool MissingFileMemory::FirstTime(const std::string& key) {
  const std::uint64_t stamp = FolderStamp(folder_);
  if (stamp != stamp_) {
    told_.clear();
    stamp_ = stamp;
  }
  return told_.insert(key).second;
}

}  // namespace ryn::roomsmith
