/*
 * Keeps up to six square cube faces of one shared size, each owned in its own slot, plus the focal
 * length that sets their field of view. Faces enter through SetImage, which checks the new face's
 * size against every other face held. The project's width and height come from the first face
 * held, and GetImageRGB copies a face into a buffer of that size. The focal length is kept between
 * runs as whole hundredths of a millimetre.
 */
#include "core/project/CubicStitchingProject.h"

#include <cstdint>
#include <utility>

#include "core/project/ORStitchingProject.h"
#include "core/project/Settings.h"

namespace ryn::stitcher {

namespace {

constexpr const char* kCubicLastLensUsed = "CubicLastLensUsed";

}  // namespace

// Settings load here, so a new project starts with the last saved focal length rather than 18 mm.
CubicStitchingProject::CubicStitchingProject() : StitchingProject(ProjectKindCubic) { LoadSettings(); }

CubicStitchingProject::~CubicStitchingProject() = default;

SourceImage* CubicStitchingProject::Face(int face) const {
  if (face < 0 || face >= kFaceCount) return nullptr;
  return faces_[face].get();
}

String CubicStitchingProject::GetImageName(int index) const {
  const SourceImage* face = index >= 0 && index < kFaceCount ? Face(index) : nullptr;
  return face ? face->GetName() : String();
}

int CubicStitchingProject::GetImageCount() const {
  int count = 0;
  for (const auto& face : faces_) count += face != nullptr;
  return count;
}

int CubicStitchingProject::SetImage(const String& displayName, const String& filePath, int face, PicturePixels pixels) {
  if (face < 0 || face >= kFaceCount) return 2;
  auto image = std::make_unique<SourceImage>(filePath, displayName);
  image->TakePixels(std::move(pixels));
  if (!image->Load()) return Unreadable(image->LoadFailure());
  const int size = image->GetWidth();
  if (image->GetHeight() != size) return 1;
  // The slot being replaced is skipped, so a lone face may be replaced by one of another size.
  // With a 1024-pixel face in slot 0 alone, a 2048-pixel picture is taken in slot 0 but refused
  // with 1 in slot 1.
  for (int i = 0; i < kFaceCount; ++i) {
    if (i == face || !faces_[i]) continue;
    if (faces_[i]->GetWidth() != size || faces_[i]->GetHeight() != size) return 1;
  }
  faces_[face] = std::move(image);
  return 0;
}

unsigned char* CubicStitchingProject::GetImageRGB(int face, unsigned char* buffer) {
  SourceImage* image = Face(face);
  if (!image) return nullptr;
  const unsigned char* pixels = image->GetOriginalRGB();
  // The buffer is sized by the project's size; a face whose file changed
  // size since it was added must not be copied into it.
  if (!pixels || image->GetWidth() != GetWidth() || image->GetHeight() != GetHeight()) return nullptr;
  return ApplyColorParameters(pixels, GetWidth(), GetHeight(), image->GetColorParameters(), buffer);
}

int CubicStitchingProject::GetSourceWidth() const {
  for (const auto& face : faces_)
    if (face) return face->GetWidth();
  return 0;
}

int CubicStitchingProject::GetSourceHeight() const {
  for (const auto& face : faces_)
    if (face) return face->GetHeight();
  return 0;
}

void CubicStitchingProject::LoadSettings() {
  const String text = ReadSettingString(kStitcherSettingsKey, kCubicLastLensUsed, "");
  std::int64_t hundredths = 0;
  // The value is stored in hundredths, so "1850" gives 18.5 mm. An empty or unparsable value keeps
  // the current focal length.
  if (!text.empty() && ParseSettingInteger(text, &hundredths)) focalLength_ = static_cast<double>(hundredths) * 0.01;
}

void CubicStitchingProject::SaveSettings() {
  WriteSettingString(kStitcherSettingsKey, kCubicLastLensUsed, HundredthsText(focalLength_));
}

void CubicStitchingProject::SetColorParameter(int face, int index, double value) {
  if (SourceImage* image = Face(face)) image->SetColorParameter(index, value);
  ForgetResult();
}

double CubicStitchingProject::GetColorParameter(int face, int index) const {
  const SourceImage* image = Face(face);
  // An empty or out-of-range face reports 0.5, the value that means no colour correction.
  return image ? image->GetColorParameter(index) : 0.5;
}

double CubicStitchingProject::FocalLengthToHFOV(double millimetres) const {
  // This uses the face size, so with no face held the width and height passed are 0.
  return FilmFocalLengthToHFOV(GetWidth(), GetHeight(), millimetres);
}

void CubicStitchingProject::ReleasePixels() {
  for (const auto& face : faces_)
    if (face) face->ReleasePixels();
}

}  // namespace ryn::stitcher
