// The editor's program folder: where its data, samples, projects and update
// files live. It is the executable's folder unless ROOMSMITH_PROGRAM_DIR
// names another one (tests point it at a folder of their own).
#pragma once

#include <string>

namespace ryn::roomsmith {

inline constexpr const char* kProgramFolderVariable = "ROOMSMITH_PROGRAM_DIR";

// With a trailing '/'.
std::string ProgramFolder();

}  // namespace ryn::roomsmith
