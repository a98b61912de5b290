// A program folder for the editor whose data folder lacks one furniture
// model: links to everything of the generated one (real) but that model's
// description, so a case can meet a missing file without copying the folder.
#pragma once

#include <filesystem>
#include <string>

inline void LinkProgramFolderWithout(const std::filesystem::path& real, const std::filesystem::path& program,
                                     const std::string& missingModel) {
  namespace fs = std::filesystem;
  fs::create_directories(program / "data" / "3D" / "fur");
  for (const fs::directory_entry& e : fs::directory_iterator(real))
    if (e.path().filename() != "data") fs::create_symlink(e.path(), program / e.path().filename());
  for (const fs::directory_entry& e : fs::directory_iterator(real / "data"))
    if (e.path().filename() != "3D") fs::create_symlink(e.path(), program / "data" / e.path().filename());
  for (const fs::directory_entry& e : fs::directory_iterator(real / "data" / "3D"))
    if (e.path().filename() != "fur") fs::create_symlink(e.path(), program / "data" / "3D" / e.path().filename());
  const fs::path models = real / "data" / "3D" / "fur";
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(models)) {
    const fs::path relative = fs::relative(e.path(), models);
    if (e.is_directory())
      fs::create_directories(program / "data" / "3D" / "fur" / relative);
    else if (relative.string() != missingModel)
      fs::create_symlink(e.path(), program / "data" / "3D" / "fur" / relative);
  }
}
