/*
 * Builds the two target paths from the folder the texture window shows and a typed name, then
 * reads the user's JPEG and writes it twice: as a texture with power-of-two sides and as a
 * fixed-size thumbnail. SanitizeTextureName comes before CustomTextureFiles, which refuses a name
 * that still holds '/'. ImportCustomTexture then writes to the paths CustomTextureFiles returns.
 */
#include "picture/TextureImport.h"

#include <vector>

#include "model/Helpers.h"
#include "picture/PictureFiles.h"

namespace ryn::roomsmith {

namespace {

// Catches control bytes, DEL, both separators and the characters reserved in file names. Bytes of
// 0x80 and above, as in UTF-8 names, pass unchanged because the char is compared as unsigned.
bool Reserved(unsigned char c) {
  return c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
         c == '>' || c == '|';
}

// File names of most file systems stop at 255 bytes; ".jpg" follows.
constexpr std::size_t kMaxNameBytes = 200;

}  // namespace

std::optional<std::string> SanitizeTextureName(std::string_view typed) {
  std::string name;
  // For example, " ..a/b. " becomes " ..a_b. " here, and the trimming below leaves "a_b".
  for (const char c : typed) name += Reserved(static_cast<unsigned char>(c)) ? '_' : c;
  const auto edge = [](char c) { return c == ' ' || c == '.' || c == '\t'; };
  while (!name.empty() && edge(name.front())) name.erase(name.begin());
  while (!name.empty() && edge(name.back())) name.pop_back();
  if (name.size() > kMaxNameBytes) name.resize(kMaxNameBytes);
  if (name.empty()) return std::nullopt;
  return name;
}

std::optional<CustomTexturePaths> CustomTextureFiles(std::string_view programFolder, std::string_view sourceFolder,
                                                     std::string_view name) {
  std::string folder(programFolder);
  // An empty program folder gives nothing, since folder.back() below needs at least one character.
  if (folder.empty()) return std::nullopt;
  if (folder.back() != '/') folder += '/';
  const std::string relative = RelativeToExeFolder(sourceFolder, folder);
  constexpr std::string_view kData = "data/";
  // The path that RelativeToExeFolder returns must begin with "data/" and have something after it.
  if (relative.size() <= kData.size() || relative.compare(0, kData.size(), kData) != 0) return std::nullopt;
  const std::size_t end = relative.find('/', kData.size());
  // For "data/Wood/floors", end is 9, so the length is 9 - 5 = 4 and the library is "Wood". With
  // no further '/', npos as the length takes the rest of the string.
  const std::string library = relative.substr(kData.size(), end == std::string::npos ? end : end - kData.size());
  // A library of "." or ".." would climb out of the data folder, and a '/' in the name would reach
  // outside the Custom folder.
  if (library.empty() || library == "." || library == ".." || name.empty() || name.find('/') != name.npos)
    return std::nullopt;
  const std::string category = folder + "data/" + library;
  const std::string file = std::string(name) + ".jpg";
  return CustomTexturePaths{category + "/Textures/Custom/" + file, category + "/thumbs/Custom/" + file};
}

ImportResult ImportCustomTexture(const std::string& jpegFile, const CustomTexturePaths& target,
                                 imagefiles::WriteFailure* why, imagefiles::PictureFault* unreadable) {
  RgbPicture picture;
  if (!ReadJpegFile(jpegFile, picture, unreadable)) return ImportResult::Unreadable;
  const int width = RoundToPowerOfTwo(picture.width), height = RoundToPowerOfTwo(picture.height);
  // The buffer is sized from the rounded sides at 3 bytes per pixel before ResampleImage fills it
  // from the whole decoded picture.
  std::vector<std::uint8_t> texture(static_cast<std::size_t>(width) * height * 3);
  ResampleImage(picture.pixels.data(), picture.width, picture.height, texture.data(), width, height);
  // A folder that could not be made shows in the write's own reason.
  CreatePathFolders(target.texture);
  if (!WriteJpegFile(target.texture, texture.data(), width, height, 0.1f, why)) return ImportResult::NotWritten;
  std::vector<std::uint8_t> thumbnail(static_cast<std::size_t>(kThumbnailWidth) * kThumbnailHeight * 3);
  ResampleImage(picture.pixels.data(), picture.width, picture.height, thumbnail.data(), kThumbnailWidth,
                kThumbnailHeight);
  CreatePathFolders(target.thumbnail);
  // If the thumbnail fails, the texture written above stays in place and the result is still
  // NotWritten.
  if (!WriteJpegFile(target.thumbnail, thumbnail.data(), kThumbnailWidth, kThumbnailHeight, 0.15f, why))
    return ImportResult::NotWritten;
  return ImportResult::Imported;
}

}  // namespace ryn::roomsmith
