// Paths of the editor's data folder as the texture libraries and documents
// use them. Everything here is text only: nothing touches the disk.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ryn::roomsmith {

// The texture a library thumbnail stands for: the thumbnail tree (the
// library root, e.g. ".../data/Floors/thumbs") mirrors the texture tree
// beside it (".../data/Floors/Textures"). Only the root's own "thumbs"
// component is swapped, so an install folder or a category that happens to
// contain the word keeps its name. Nothing when the thumbnail does not lie
// below the root.
std::optional<std::string> ThumbToTexturePath(std::string_view libraryRoot, std::string_view thumbPath);

// The form documents store a data path in: relative to the program folder
// (given with its trailing '/'). Nothing when the path lies outside it or
// climbs out of it with "..".
std::optional<std::string> StoredDataPath(std::string_view fullPath, std::string_view programFolder);

// A stored relative path made whole again. Stored paths come from documents
// anyone may have written, so absolute paths and paths climbing out of the
// program folder are refused (nothing).
std::optional<std::string> ResolveStoredDataPath(std::string_view storedPath, std::string_view programFolder);

// The libraries of the data folder, under their canonical folder names
// ("Floors", "Walls", "Doors", "Windows", "Furnitures", "Lightmaps"). Every
// path into the data folder is built from these, so that letter case is the
// same wherever a path is made, stored or compared.
enum class DataLibrary { Floors, Walls, Doors, Windows, Furnitures, Lightmaps };
std::string_view DataLibraryName(DataLibrary library);
// "<programFolder>data/<Library>" (the program folder with its trailing '/').
std::string DataLibraryFolder(std::string_view programFolder, DataLibrary library);
// The thumbnail tree of a texture library: "<programFolder>data/<Library>/thumbs".
std::string LibraryThumbsFolder(std::string_view programFolder, DataLibrary library);

// The texture a thumbnail stands for when only the thumbnail's path is known
// (a grid showing one category): the library's own "thumbs" component, the
// one right below "data/<Library>", becomes "Textures"; without such a
// component, the first component named "thumbs" (any case). A folder above
// the data folder that merely contains the word keeps its name. Nothing when
// no component is named "thumbs".
std::optional<std::string> ThumbnailToTexturePath(std::string_view thumbPath);

// True when a single component names a plain entry of a folder: not empty,
// no separator, not "." or "..".
bool IsPlainName(std::string_view name);

}  // namespace ryn::roomsmith
