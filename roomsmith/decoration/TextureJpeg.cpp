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

// The picture files' reasons as the texture notice's problems.
constexpr struct {
  imagefiles::PictureFault fault;
  TextureProblem problem;
} kProblems[] = {
    {imagefiles::PictureFault::Missing, TextureProblem::Missing},
    {imagefiles::PictureFault::NoPermission, TextureProblem::NoPermission},
    {imagefiles::PictureFault::NotRegular, TextureProblem::NotRegular},
    {imagefiles::PictureFault::Unreadable, TextureProblem::Unreadable},
    {imagefiles::PictureFault::NotPicture, TextureProblem::NotPicture},
    {imagefiles::PictureFault::Unsupported, TextureProblem::Unsupported},
    {imagefiles::PictureFault::TooLarge, TextureProblem::TooLarge},
    {imagefiles::PictureFault::CutOff, TextureProblem::CutOff},
};

TextureProblem ProblemOf(imagefiles::PictureFault fault) {
  for (const auto& p : kProblems) {
    if (p.fault == fault) return p.problem;
  }
  return TextureProblem::Unreadable;
}

}  // namespace

const char* TextureProblemText(TextureProblem problem) {
  if (problem == TextureProblem::SizeMismatch) return "its alpha picture has another size";
  for (const auto& p : kProblems) {
    if (p.problem == problem) return imagefiles::PictureFaultText(p.fault);
  }
  return imagefiles::PictureFaultText(imagefiles::PictureFault::Unreadable);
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
