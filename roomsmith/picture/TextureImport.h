// Custom textures: a JPEG the user picks becomes a texture and its thumbnail
// in the "Custom" category of the library the texture window shows, at the
// places the library reads ("data/<library>/Textures/Custom/<name>.jpg" and
// "data/<library>/thumbs/Custom/<name>.jpg" below the program folder).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "imagefiles/PictureFault.h"
#include "imagefiles/WriteFailure.h"

namespace ryn::roomsmith {

inline constexpr int kThumbnailWidth = 106;
inline constexpr int kThumbnailHeight = 66;

// The name typed for the texture as a file name: separators, control and
// reserved characters become '_', surrounding blanks and dots go. Nothing
// when no name is left, so that nothing lands outside the category folder.
std::optional<std::string> SanitizeTextureName(std::string_view typed);

struct CustomTexturePaths {
  std::string texture;
  std::string thumbnail;
};

// The two files for `name` (already sanitised) in the library of
// `sourceFolder`, the folder the texture window shows, somewhere below
// "<programFolder>data/<library>/". Nothing when the folder does not lie
// below the data folder or names no plain library folder.
std::optional<CustomTexturePaths> CustomTextureFiles(std::string_view programFolder, std::string_view sourceFolder,
                                                     std::string_view name);

enum class ImportResult { Imported, Unreadable, NotWritten };

// Reads the JPEG, writes the texture resampled to power-of-two sides at
// quality 90 and the 106 x 66 thumbnail at quality 85, making the folders.
// NotWritten gives its reason in `why`, Unreadable in `unreadable`.
ImportResult ImportCustomTexture(const std::string& jpegFile, const CustomTexturePaths& target,
                                 imagefiles::WriteFailure* why = nullptr,
                                 imagefiles::PictureFault* unreadable = nullptr);

}  // namespace ryn::roomsmith
