// Texture pictures come through the editor's one JPEG reader, whose errors
// return: a broken file is a notice in the editor, never the end of it.

#include <utility>

#include "decoration/TextureCache.h"

#include "picture/PictureFiles.h"

namespace ryn::roomsmith {

namespace {

// Texture files are pictures of a few megabytes at most; anything far
// larger is not one of ours and is not read.
constexpr std::uint64_t kMaxTextureFileBytes = std::uint64_t{64} << 20;

}  // namespace

std::optional<uTexture> ReadJpegTexture(const std::string& path, TextureProblem* why) {
  auto fail = [&](TextureProblem p) -> std::optional<uTexture> {
    if (why) *why = p;
    return std::nullopt;
  };
  // Folders, devices and pipes are no pictures (a pipe would block the editor);
  // the reader refuses them without waiting.
  files::InputFile file = files::InputFile::Open(path);
  if (!file.IsOpen()) {
    switch (file.Failure()) {
      case files::OpenFailure::Missing: return fail(TextureProblem::Missing);
      case files::OpenFailure::NoPermission: return fail(TextureProblem::NoPermission);
      default: return fail(TextureProblem::Unreadable);
    }
  }
  if (file.Size() > kMaxTextureFileBytes) return fail(TextureProblem::Unreadable);
  RgbPicture picture;
  files::OpenFailure failure = files::OpenFailure::None;
  if (!ReadJpegFile(path, picture, &failure)) {
    return fail(failure == files::OpenFailure::NoPermission ? TextureProblem::NoPermission
                                                             : TextureProblem::Unreadable);
  }
  return uTexture(picture.width, picture.height, 3, std::move(picture.pixels));
}

}  // namespace ryn::roomsmith
