#include "core/project/ORStitchingProject.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "large_pages.h"

namespace ryn::stitcher {

namespace {

constexpr double kPi = 3.141592653589793;

int PositiveModulo(int n, int count) { return ((n % count) + count) % count; }

// Half the film width that lies along the picture's width, in millimetres.
double HalfFilmWidth(int width, int height) {
  // Without pictures there is no orientation to go by: take the film's long
  // side as horizontal rather than dividing by zero.
  if (height < width || width <= 0 || height <= 0) return 18.0;
  return 36.0 * width / height * 0.5;
}

}  // namespace

double FilmFocalLengthToHFOV(int width, int height, double focalLength) {
  return 2 * std::atan(HalfFilmWidth(width, height) / focalLength) * 180 / kPi;
}

double FilmHFOVToFocalLength(int width, int height, double hfov) {
  return HalfFilmWidth(width, height) / std::tan(hfov * kPi / 180 / 2);
}

// ---- ORStitchingProject ----

ORStitchingProject::ORStitchingProject(int subkind) : StitchingProject(ProjectKindOR), subkind_(subkind) {}

ORStitchingProject::~ORStitchingProject() = default;

String ORStitchingProject::GetSettingsPrefix() const { return SettingsPrefix(GetKind(), subkind_, false); }

ORSourceImage* ORStitchingProject::Picture(int n) const {
  if (pictures_.empty()) return nullptr;
  return pictures_[PositiveModulo(n, GetImageCount())].get();
}

int ORStitchingProject::SetImage(const String& displayName, const String& filePath, int index, PicturePixels pixels) {
  auto picture = std::make_unique<ORSourceImage>(filePath, displayName);
  picture->TakePixels(std::move(pixels));
  if (!picture->Load()) return Unreadable(picture->LoadFailure());
  if (!pictures_.empty() &&
      (picture->GetWidth() != GetSourceWidth() || picture->GetHeight() != GetSourceHeight()))
    return 1;
  const int count = GetImageCount();
  const int at = index > count ? count : std::max(index, 0);
  pictures_.insert(pictures_.begin() + at, std::move(picture));
  OnImagesChanged();
  return 0;
}

const unsigned char* ORStitchingProject::ImagePixels(int index) {
  if (index < 0 || index >= GetImageCount()) return nullptr;
  ORSourceImage& picture = *pictures_[index];
  const unsigned char* pixels = picture.GetRGB(turn_, mirrorHorizontal_, mirrorVertical_);
  // The buffer is sized by the project's size; a picture whose file changed
  // size since it was added must not be copied into it.
  if (!pixels || picture.GetWidth() != GetSourceWidth() || picture.GetHeight() != GetSourceHeight())
    return nullptr;
  return pixels;
}

unsigned char* ORStitchingProject::GetImageRGB(int index, unsigned char* buffer) {
  const unsigned char* pixels = ImagePixels(index);
  if (!pixels) return nullptr;
  const std::size_t bytes = static_cast<std::size_t>(GetWidth()) * static_cast<std::size_t>(GetHeight()) * 3;
  if (!buffer) {
    buffer = new unsigned char[bytes];
    ryn::adviseLargePages(buffer, bytes);
  }
  std::memcpy(buffer, pixels, bytes);
  return buffer;
}

int ORStitchingProject::GetSourceWidth() const { return pictures_.empty() ? 0 : pictures_.front()->GetWidth(); }
int ORStitchingProject::GetSourceHeight() const { return pictures_.empty() ? 0 : pictures_.front()->GetHeight(); }
int ORStitchingProject::GetWidth() const { return turn_ % 2 ? GetSourceHeight() : GetSourceWidth(); }
int ORStitchingProject::GetHeight() const { return turn_ % 2 ? GetSourceWidth() : GetSourceHeight(); }

void ORStitchingProject::SetForceLens(bool force, double lensValue) {
  if (force == forceLens_ && lensValue == lensValue_) return;
  // An unforced lens value is never used: only a forced lens, or the end of
  // one, changes the lens a run matches with.
  const bool matchingLens = force || forceLens_;
  forceLens_ = force;
  lensValue_ = lensValue;
  ClearLoopClosingYaw();
  ClearImageParameters();
  OnSearchSettingChanged(matchingLens);
}

void ORStitchingProject::SetFindRoll(bool find) {
  if (find == findRoll_) return;
  ClearLoopClosingYaw();
  ClearImageParameters();
  findRoll_ = find;
  OnSearchSettingChanged(false);
}

void ORStitchingProject::SetFindPitch(bool find) {
  if (find == findPitch_) return;
  ClearLoopClosingYaw();
  ClearImageParameters();
  findPitch_ = find;
  OnSearchSettingChanged(false);
}

void ORStitchingProject::SetApplyFineTuning(bool apply) {
  if (apply == applyFineTuning_) return;
  ClearImageParameters();
  applyFineTuning_ = apply;
  OnSearchSettingChanged(false);
}

// A fisheye row matches in a window of its own and searches from its
// matches and settings alone: nothing more of the last search counts.
void ORStitchingProject::OnSearchSettingChanged(bool) {}

bool ORStitchingProject::GetMatchingLensHFOV(double* degrees) const {
  if (!matchingLensSet_) return false;
  if (degrees) *degrees = matchingLensHFOV_;
  return true;
}

void ORStitchingProject::OnImagesChanged() { ClearMatches(); }

void ORStitchingProject::RotateQuarterTurn() {
  turn_ = (turn_ + 3) % 4;
  std::swap(mirrorHorizontal_, mirrorVertical_);
  OnImagesChanged();
}

void ORStitchingProject::SetLensHFOV(double degrees) {
  ClearLensHFOV();
  lensHFOV_ = degrees;
  lensHFOVSet_ = true;
}

void ORStitchingProject::ForgetLensHFOV() {
  lensHFOVSet_ = false;
  ClearImageParameters();
}

void ORStitchingProject::ClearLensHFOV() { ForgetLensHFOV(); }

bool ORStitchingProject::HasAllMatches() const {
  const int count = GetImageCount();
  for (int i = 0; i + 1 < count; ++i)
    if (!pictures_[i]->HasRightMatches() || !pictures_[i + 1]->HasLeftMatches()) return false;
  if (full360_ && count > 0 && (!pictures_.back()->HasRightMatches() || !pictures_.front()->HasLeftMatches()))
    return false;
  return true;
}

void ORStitchingProject::SetMatches(int n, const MatchPoint* points, int count, const MatchPoint* nextPoints,
                                    int nextCount) {
  if (pictures_.empty()) return;
  Picture(n)->SetRightMatches(points, count);
  Picture(n + 1)->SetLeftMatches(nextPoints, nextCount);
  matchesPlacedByHand_ = false;
  // The run matches with the lens it has just detected or forced.
  matchingLensSet_ = lensHFOVSet_;
  matchingLensHFOV_ = lensHFOV_;
}

int ORStitchingProject::GetMatches(int n, MatchPointList* points, MatchPointList* nextPoints) const {
  if (pictures_.empty()) return 1;
  if (!Picture(n)->GetRightMatches(points)) return 1;
  if (!Picture(n + 1)->GetLeftMatches(nextPoints)) return 1;
  return 0;
}

void ORStitchingProject::ClearMatches() {
  for (const auto& picture : pictures_) {
    picture->ClearLeftMatches();
    picture->ClearRightMatches();
  }
  matchesPlacedByHand_ = false;
  matchingLensSet_ = false;
  ClearLensHFOV();
}

bool ORStitchingProject::HasAllImageParameters() const {
  return std::all_of(pictures_.begin(), pictures_.end(), [](const auto& p) { return p->HasParameters(); });
}

void ORStitchingProject::SetImageParameters(int n, double yaw, double pitch, double roll) {
  if (ORSourceImage* picture = Picture(n)) picture->SetParameters(yaw, pitch, roll);
}

bool ORStitchingProject::GetImageParameters(int n, Orientation* orientation) const {
  const ORSourceImage* picture = Picture(n);
  return picture && picture->GetParameters(orientation);
}

void ORStitchingProject::ClearImageParameters() {
  for (const auto& picture : pictures_) picture->ClearParameters();
  ForgetResult();
}

void ORStitchingProject::SetFullPanorama(bool full) {
  if (full == full360_) return;
  OnImagesChanged();
  full360_ = full;
}

String ORStitchingProject::GetImageName(int index) const {
  if (index < 0 || index >= GetImageCount()) return String();
  return pictures_[index]->GetName();
}

int ORStitchingProject::GetImageId(int index) const {
  if (index < 0 || index >= GetImageCount()) return 0;
  return pictures_[index]->GetId();
}

const unsigned char* ORStitchingProject::GetImageOriginalRGB(int index) {
  if (index < 0 || index >= GetImageCount()) return nullptr;
  return pictures_[index]->GetOriginalRGB();
}

void ORStitchingProject::ReorderImages(const std::vector<int>& ids) {
  for (std::size_t i = 0; i < ids.size() && i < pictures_.size(); ++i) {
    const auto found = std::find_if(pictures_.begin() + static_cast<std::ptrdiff_t>(i), pictures_.end(),
                                    [&](const auto& p) { return p->GetId() == ids[i]; });
    if (found == pictures_.end()) continue;
    // Taking the picture out and putting it in at i moves the ones between
    // one place on: a rotation of that stretch.
    std::rotate(pictures_.begin() + static_cast<std::ptrdiff_t>(i), found, found + 1);
  }
  OnImagesChanged();
}

void ORStitchingProject::RemoveImage(int id) {
  const auto found = std::find_if(pictures_.begin(), pictures_.end(), [&](const auto& p) { return p->GetId() == id; });
  if (found == pictures_.end()) return;
  pictures_.erase(found);
  OnImagesChanged();
}

void ORStitchingProject::ToggleFlipHorizontal() {
  mirrorHorizontal_ = !mirrorHorizontal_;
  OnImagesChanged();
}

bool ORStitchingProject::GetLensHFOV(double* degrees) const {
  if (!lensHFOVSet_) return false;
  if (degrees) *degrees = lensHFOV_;
  return true;
}

void ORStitchingProject::SetColorParameter(int n, int index, double value) {
  if (ORSourceImage* picture = Picture(n)) picture->SetColorParameter(index, value);
}

double ORStitchingProject::GetColorParameter(int n, int index) const {
  const ORSourceImage* picture = Picture(n);
  return picture ? picture->GetColorParameter(index) : 0.5;
}

void ORStitchingProject::ResetColorParameters(int n) {
  for (int i = 0; i < kColorParameterCount; ++i) SetColorParameter(n, i, 0.5);
}

bool ORStitchingProject::GetLoopClosingYaw(double* yaw) const {
  if (!loopClosingYawSet_) return false;
  if (yaw) *yaw = loopClosingYaw_;
  return true;
}

void ORStitchingProject::SetLoopClosingYaw(double yaw) {
  loopClosingYaw_ = yaw;
  loopClosingYawSet_ = true;
}

void ORStitchingProject::ReleasePixels() {
  for (const auto& picture : pictures_) picture->ReleasePixels();
}

// ---- SigmaORStitchingProject ----

SigmaORStitchingProject::SigmaORStitchingProject(bool fullFrame)
    : ORStitchingProject(ORSubkindSigma), fullFrame_(fullFrame) {
  autoColorCorrection_ = true;
  applyFineTuning_ = true;
  forceLens_ = false;
  lensValue_ = 170.0;
  findRoll_ = true;
  findPitch_ = false;
  LoadSettings();
}

void SigmaORStitchingProject::OnImagesChanged() {
  circleSet_ = false;
  ORStitchingProject::OnImagesChanged();
}

void SigmaORStitchingProject::ClearLensHFOV() {
  ClearLoopClosingYaw();
  ForgetLensHFOV();
}

bool SigmaORStitchingProject::GetCircle(double* centerX, double* centerY, double* radius) const {
  if (fullFrame_) {
    const int w = GetWidth(), h = GetHeight();
    if (centerX) *centerX = w / 2;
    if (centerY) *centerY = h / 2;
    const std::int64_t squares = static_cast<std::int64_t>(w) * w + static_cast<std::int64_t>(h) * h;
    if (radius) *radius = std::sqrt(static_cast<double>(squares)) * 0.5;
    return true;
  }
  if (!circleSet_) return false;
  if (centerX) *centerX = circleX_;
  if (centerY) *centerY = circleY_;
  if (radius) *radius = circleRadius_;
  return true;
}

void SigmaORStitchingProject::SetCircle(double centerX, double centerY, double radius) {
  circleSet_ = false;
  ClearMatches();
  circleX_ = centerX;
  circleY_ = centerY;
  circleRadius_ = radius;
  circleSet_ = true;
}

bool SigmaORStitchingProject::HasEnoughMatches() const {
  const int count = GetImageCount();
  const int overlaps = IsFull360() ? count : count - 1;
  for (int i = 0; i < overlaps; ++i)
    if (Picture(i)->GetRightMatchCount() < 3 || Picture(i + 1)->GetLeftMatchCount() < 3) return false;
  return true;
}

// ---- StandardORStitchingProject ----

StandardORStitchingProject::StandardORStitchingProject() : ORStitchingProject(ORSubkindStandard) {
  autoColorCorrection_ = true;
  applyFineTuning_ = true;
  forceLens_ = false;
  lensValue_ = 50.0;
  findRoll_ = true;
  findPitch_ = false;
  LoadSettings();
}

double StandardORStitchingProject::FocalLengthToHFOV(double focalLength) const {
  return FilmFocalLengthToHFOV(GetWidth(), GetHeight(), focalLength);
}

double StandardORStitchingProject::HFOVToFocalLength(double hfov) const {
  return FilmHFOVToFocalLength(GetWidth(), GetHeight(), hfov);
}

void StandardORStitchingProject::GetHFOVRange(double* narrow, double* wide) const {
  if (!narrow || !wide) return;
  *narrow = FocalLengthToHFOV(70);
  *wide = FocalLengthToHFOV(12);
}

// The run matches the pictures with the lens the project holds, and when
// the search's own lens leaves the turn open it takes that lens for the one
// measured on the pictures. So a setting changed after a run must leave no
// lens the old setting's search found, or the next run would start from
// other values than a new project with the new setting: the matches stay
// with the lens they were made with, unless it is the lens that changed.
void StandardORStitchingProject::OnSearchSettingChanged(bool matchingLens) {
  double lens = 0;
  if (!GetMatchingLensHFOV(&lens)) {
    // Control points come without a lens, and the search finds one from
    // them; without matches the next run finds its lens afresh.
    ClearLensHFOV();
  } else if (matchingLens) {
    ClearMatches();
  } else {
    SetLensHFOV(lens);
  }
}

}  // namespace ryn::stitcher
