/*
 * Holds the one picture of an annular project along with its ring, its two mirrors and its colour
 * parameters. SetImage puts a new picture in place only once it has been read. OnImageChanged
 * drops the ring, the crop and the result whenever the picture or the ring changes. GetImageRGB
 * passes the held pixels through the colour parameters into the caller's buffer.
 */
#include "core/project/OSStitchingProject.h"

#include <utility>

namespace ryn::stitcher {

OSStitchingProject::OSStitchingProject(int opticType) : StitchingProject(ProjectKindOS), opticType_(opticType) {
  // 0.5 is the value that leaves the picture uncorrected, and GetColorParameter also reports it
  // for an index out of range.
  colors_.fill(0.5);
}

OSStitchingProject::~OSStitchingProject() = default;

int OSStitchingProject::SetImage(const String& displayName, const String& filePath, int, PicturePixels pixels) {
  // Never two pictures in memory at once: the old one is read again from
  // its file should the new one fail.
  if (picture_) picture_->ReleasePixels();
  auto picture = std::make_unique<SourceImage>(filePath, displayName);
  picture->TakePixels(std::move(pixels));
  // On failure this returns before picture_ is replaced, so the old picture stays with its pixels
  // released and is read again from its file when next needed.
  if (!picture->Load()) return Unreadable(picture->LoadFailure());
  picture_ = std::move(picture);
  // OnImageChanged leaves the mirrors alone, so a new picture resets them here; SetDonut, which
  // also calls OnImageChanged, keeps them.
  OnImageChanged();
  mirrorHorizontal_ = false;
  mirrorVertical_ = false;
  return 0;
}

unsigned char* OSStitchingProject::GetImageRGB(int, unsigned char* buffer) {
  const unsigned char* pixels = GetPixels();
  if (!pixels) return nullptr;
  return ApplyColorParameters(pixels, GetWidth(), GetHeight(), colors_, buffer);
}

String OSStitchingProject::GetImageName(int index) const {
  return index == 0 && picture_ ? picture_->GetName() : String();
}

int OSStitchingProject::GetWidth() const { return picture_ ? picture_->GetWidth() : 0; }
int OSStitchingProject::GetHeight() const { return picture_ ? picture_->GetHeight() : 0; }

bool OSStitchingProject::Load() { return picture_ && picture_->Load(); }

const unsigned char* OSStitchingProject::GetPixels() { return picture_ ? picture_->GetOriginalRGB() : nullptr; }

void OSStitchingProject::ReleasePixels() {
  if (picture_) picture_->ReleasePixels();
}

void OSStitchingProject::OnImageChanged() {
  ringSet_ = false;
  ClearCrop();
  ClearResult();
}

bool OSStitchingProject::GetDonut(double* centerX, double* centerY, double* radius, double* angle) const {
  if (!ringSet_) return false;
  if (centerX) *centerX = ring_[0];
  if (centerY) *centerY = ring_[1];
  if (radius) *radius = ring_[2];
  if (angle) *angle = ring_[3];
  return true;
}

void OSStitchingProject::SetDonut(double centerX, double centerY, double radius, double angle) {
  // Runs first because it clears ringSet_, the crop and the result; the new ring is stored
  // afterwards.
  OnImageChanged();
  ring_[0] = centerX;
  ring_[1] = centerY;
  ring_[2] = radius;
  ring_[3] = angle;
  ringSet_ = true;
}

void OSStitchingProject::SetColorParameter(int index, double value) {
  if (index < 0 || index >= kColorParameterCount) return;
  // An index outside the range is ignored rather than stored.
  colors_[index] = ClampColorParameter(value);
}

double OSStitchingProject::GetColorParameter(int index) const {
  if (index < 0 || index >= kColorParameterCount) return 0.5;
  return colors_[index];
}

}  // namespace ryn::stitcher
