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

TextureProblem ProblemOf(imagefiles::PictureFault fault) {
  using imagefiles::PictureFault;
  switch (fault) {
    case PictureFault::Missing:
      return TextureProblem::Missing;
    case PictureFault::NoPermission:
      return TextureProblem::NoPermission;
    case PictureFault::NotRegular:
      return TextureProblem::NotRegular;
    case PictureFault::NotPicture:
      return TextureProblem::NotPicture;
    case PictureFault::Unsupported:
      return TextureProblem::Unsupported;
    case PictureFault::TooLarge:
      return TextureProblem::TooLarge;
    case PictureFault::CutOff:
      return TextureProblem::CutOff;
    case PictureFault::None:
    case PictureFault::Unreadable:
      break;
  }
  return TextureProblem::Unreadable;
}

}  // namespace

const char* TextureProblemText(TextureProblem problem) {
  using imagefiles::PictureFault;
  switch (problem) {
    case TextureProblem::Missing:
      return imagefiles::PictureFaultText(PictureFault::Missing);
    case TextureProblem::Unreadable:
      return imagefiles::PictureFaultText(PictureFault::Unreadable);
    case TextureProblem::SizeMismatch:
      return "its alpha picture has another size";
    case TextureProblem::NoPermission:
      return imagefiles::PictureFaultText(PictureFault::NoPermission);
    case TextureProblem::NotRegular:
      return imagefiles::PictureFaultText(PictureFault::NotRegular);
    case TextureProblem::NotPicture:
      return imagefiles::PictureFaultText(PictureFault::NotPicture);
    case TextureProblem::Unsupported:
      return imagefiles::PictureFaultText(PictureFault::Unsupported);
    case TextureProblem::TooLarge:
      return imagefiles::PictureFaultText(PictureFault::TooLarge);
    case TextureProblem::CutOff:
      return imagefiles::PictureFaultText(PictureFault::CutOff);
  }
  return imagefiles::PictureFaultText(PictureFault::Unreadable);
}

std::optional<uTexture> ReadJpegTexture(const std::string& path, TextureProblem* why) {
  auto fail = [&](TextureProblem p) -> std::optional<uTexture> {
    if (why) *why = p;
    return std::nullopt;
  };
  // Folders, devices and pipes are no pictures (a pipe would block the editor);
  // the reader refuses them without waiting.
  files::InputFile file = files::InputFile::Open(path);
  if (!file.IsOpen()) return fail(ProblemOf(imagefiles::PictureFaultOf(file.Failure())));
  if (file.Size() > kMaxTextureFileBytes) return fail(TextureProblem::TooLarge);
  RgbPicture picture;
  imagefiles::PictureFault fault = imagefiles::PictureFault::Unreadable;
  if (!ReadJpegFile(path, picture, &fault)) return fail(ProblemOf(fault));
  return uTexture(picture.width, picture.height, 3, std::move(picture.pixels));
}

}  // namespace ryn::roomsmith
