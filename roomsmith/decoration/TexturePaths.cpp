/*
 * Pure string work on '/'-separated paths of the data folder: naming library folders, turning
 * thumbnail paths into texture paths, and converting data paths between the
 * program-folder-relative form that documents store and full paths. Components are found by
 * splitting on '/', Climbs refuses ".." wherever a path could leave its root, and "thumbs" is
 * matched in any letter case. Each failure comes back as an empty optional instead of a guessed
 * path.
 */
#include "decoration/TexturePaths.h"

#include <vector>

#include "text/Ascii.h"

namespace ryn::roomsmith {

namespace {

// Sizes are compared first, then each character after lowering it.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (text::ToLower(a[i]) != text::ToLower(b[i])) return false;
  return true;
}

std::string_view TrimTrailingSlashes(std::string_view s) {
  while (s.size() > 1 && s.back() == '/') s.remove_suffix(1);
  return s;
}

// True when some component of the '/'-separated path is "..".
bool Climbs(std::string_view path) {
  std::size_t start = 0;
  // Using `<=` lets the last component be checked, including an empty one; "a/../b" is true and
  // "a..b" is false.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (path.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

std::string_view DataLibraryName(DataLibrary library) {
  switch (library) {
    case DataLibrary::Floors: return "Floors";
    case DataLibrary::Walls: return "Walls";
    case DataLibrary::Doors: return "Doors";
    case DataLibrary::Windows: return "Windows";
    case DataLibrary::Furnitures: return "Furnitures";
    case DataLibrary::Lightmaps: return "Lightmaps";
  }
  return "";
}

std::string DataLibraryFolder(std::string_view programFolder, DataLibrary library) {
  std::string out(programFolder);
  out += "data/";
  out += DataLibraryName(library);
  return out;
}

std::string LibraryThumbsFolder(std::string_view programFolder, DataLibrary library) {
  return DataLibraryFolder(programFolder, library) + "/thumbs";
}

std::optional<std::string> ThumbnailToTexturePath(std::string_view thumbPath) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= thumbPath.size()) {
    std::size_t end = thumbPath.find('/', start);
    if (end == std::string_view::npos) end = thumbPath.size();
    parts.push_back(thumbPath.substr(start, end - start));
    start = end + 1;
  }
  // Starts as "no pick". The first "thumbs" is taken at once, and a later "thumbs" two below
  // "data" replaces it: in x/thumbs/data/Floors/thumbs/a.png the pick is the second one, giving
  // x/thumbs/data/Floors/Textures/a.png.
  std::size_t pick = parts.size();
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (!EqualNoCase(parts[i], "thumbs")) continue;
    if (pick == parts.size()) pick = i;
    if (i >= 2 && EqualNoCase(parts[i - 2], "data")) {
      pick = i;
      break;
    }
  }
  // The file itself is never the tree.
  if (pick + 1 >= parts.size()) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += '/';
    out += i == pick ? std::string_view("Textures") : parts[i];
  }
  return out;
}

bool IsPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\\') == std::string_view::npos;
}

std::optional<std::string> ThumbToTexturePath(std::string_view libraryRoot, std::string_view thumbPath) {
  const std::string_view root = TrimTrailingSlashes(libraryRoot);
  // Needs at least one character after the root and its '/'. The prefix has to match exactly,
  // while "thumbs" below matches in any case.
  if (root.empty() || thumbPath.size() <= root.size() + 1 || thumbPath.substr(0, root.size()) != root ||
      thumbPath[root.size()] != '/')
    return std::nullopt;
  // Keeps its leading '/', so it can be appended straight after "Textures".
  const std::string_view below = thumbPath.substr(root.size());
  if (Climbs(below)) return std::nullopt;
  const std::size_t slash = root.rfind('/');
  // Root lib/Floors/thumbs with thumbnail lib/Floors/thumbs/wood/a.png gives parent "lib/Floors/"
  // and the result lib/Floors/Textures/wood/a.png.
  const std::string_view parent = slash == std::string_view::npos ? std::string_view() : root.substr(0, slash + 1);
  const std::string_view last = slash == std::string_view::npos ? root : root.substr(slash + 1);
  // A root that is not itself a thumbnail tree has no texture tree beside it.
  if (!EqualNoCase(last, "thumbs")) return std::nullopt;
  std::string out(parent);
  out += "Textures";
  out += below;
  return out;
}

std::optional<std::string> StoredDataPath(std::string_view fullPath, std::string_view programFolder) {
  if (programFolder.empty() || programFolder.back() != '/') return std::nullopt;
  // Needs something after the program folder, so `rest` below is never empty.
  if (fullPath.size() <= programFolder.size() || fullPath.substr(0, programFolder.size()) != programFolder)
    return std::nullopt;
  std::string_view rest = fullPath.substr(programFolder.size());
  // A second '/' right after the folder would make the stored path absolute.
  if (rest.front() == '/' || Climbs(rest)) return std::nullopt;
  return std::string(rest);
}

std::optional<std::string> ResolveStoredDataPath(std::string_view storedPath, std::string_view programFolder) {
  // Documents written on Windows separate with '\\'.
  std::string path(storedPath);
  for (char& c : path)
    if (c == '\\') c = '/';
  if (path.empty() || path.front() == '/' || Climbs(path)) return std::nullopt;
  // Paths like "C:x" are refused even after the separators are changed.
  if (path.size() >= 2 && path[1] == ':') return std::nullopt;  // a drive letter
  std::string out(programFolder);
  // Adds the separator when the program folder lacks one; an empty folder leaves the path
  // relative.
  if (!out.empty() && out.back() != '/') out += '/';
  out += path;
  return out;
}

std::optional<std::string> ResolveDocumentPath(std::string_view storedPath, std::string_view programFolder) {
  // An empty stored path gives an empty path rather than nothing.
  if (storedPath.empty()) return std::string();
  std::string path(storedPath);
  for (char& c : path)
    if (c == '\\') c = '/';
  // Only paths inside the data folder count; "dataX/a" and "Data/a" are refused.
  if (path.compare(0, 5, "data/") != 0) return std::nullopt;
  return ResolveStoredDataPath(path, programFolder);
}

std::optional<std::string> FurnitureEntryFolder(std::string_view programFolder, std::string_view libraryName) {
  if (libraryName.empty()) return std::nullopt;
  std::size_t start = 0;
  // Each component must be plain, so "a//b", a trailing '/' or ".." refuses the whole name.
  while (start <= libraryName.size()) {
    std::size_t end = libraryName.find('/', start);
    if (end == std::string_view::npos) end = libraryName.size();
    if (!IsPlainName(libraryName.substr(start, end - start))) return std::nullopt;
    start = end + 1;
  }
  std::string out(programFolder);
  if (!out.empty() && out.back() != '/') out += '/';
  // The result is "<folder>/data/Furnitures/<name>/", ending in '/'.
  out = DataLibraryFolder(out, DataLibrary::Furnitures);
  out += '/';
  out += libraryName;
  out += '/';
  return out;
}

}  // namespace ryn::roomsmith
