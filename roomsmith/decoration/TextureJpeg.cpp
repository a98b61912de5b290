// Texture pictures come through the editor's one JPEG reader, whose errors
// return: a broken file is a notice in the editor, never the end of it.
#include <sys/stat.h>

#include <utility>

#include "decoration/TextureCache.h"

#include "picture/PictureFiles.h"

namespace ryn::roomsmith {

namespace {

// Texture files are pictures of a few megabytes at most; anything far
// larger is not one of ours and is not read.
constexpr long kMaxTextureFileBytes = 64L << 20;

}  // namespace

std::optional<uTexture> ReadJpegTexture(const std::string& path, TextureProblem* why) {
  auto fail = [&](TextureProblem p) -> std::optional<uTexture> {
    if (why) *why = p;
    return std::nullopt;
  };
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return fail(TextureProblem::Missing);
  // Folders, devices and pipes are no pictures (a pipe would block the editor).
  if (!S_ISREG(st.st_mode) || st.st_size > kMaxTextureFileBytes) return fail(TextureProblem::Unreadable);
  RgbPicture picture;
  if (!ReadJpegFile(path, picture)) return fail(TextureProblem::Unreadable);
  return uTexture(picture.width, picture.height, 3, std::move(picture.pixels));
}

}  // namespace ryn::roomsmith
