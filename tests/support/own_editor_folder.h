// The folders an editor started inside a test or benchmark process keeps to
// itself: its settings and its single-instance socket, so that a user's own
// editor and settings stay out of it and it stays out of theirs.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace rtest {

// A fresh folder named after prefix in the temporary folder, with the
// settings and the runtime folder in it, and the process's variables
// pointed at them and at the program's folder. Empty when none could be
// made; the caller removes it.
inline std::filesystem::path OwnEditorFolder(const std::string& prefix, const char* programFolder) {
  std::string folder = (std::filesystem::temp_directory_path() / (prefix + "_XXXXXX")).string();
  if (!mkdtemp(folder.data())) return {};
  const std::filesystem::path root(folder);
  std::error_code e;
  std::filesystem::create_directories(root / "settings", e);
  std::filesystem::create_directories(root / "run", e);
  ::chmod((root / "run").c_str(), 0700);
  ::setenv("RYN_SETTINGS_DIR", (root / "settings").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
  ::setenv("ROOMSMITH_PROGRAM_DIR", programFolder, 1);
  return root;
}

}  // namespace rtest
