/*
 * Holds the shots of a one-, two- or three-shot fisheye project together with the state they
 * share: the lens circle, field of view, quarter turn, mirrors and one orientation per shot. Shots
 * are stored unturned, and GetImageRGB turns and mirrors each one into a buffer sized by the
 * turned width and height. A change to a shot, the turn or the circle goes through
 * OnImagesChanged. The two- and three-shot projects extend it to drop their control points, and
 * dropping control points also drops the orientations, the field of view and the result.
 */
#include "core/project/FEStitchingProject.h"

#include <algorithm>

namespace ryn::stitcher {

// ---- FEStitchingProject ----

FEStitchingProject::FEStitchingProject(int shotCount)
    : StitchingProject(ProjectKindFE), shotCount_(std::clamp(shotCount, 1, kMaxShots)) {
  // The shot count is clamped to 1 to 3 above, so 0 gives a one-shot project and 5 a three-shot
  // one. Every loop over shots stops at that count.
  autoColorCorrection_ = true;
}

FEStitchingProject::~FEStitchingProject() = default;

String FEStitchingProject::GetSettingsPrefix() const { return SettingsPrefix(GetKind(), shotCount_, false); }

SourceImage* FEStitchingProject::Shot(int index) const {
  if (index < 0 || index >= shotCount_) return nullptr;
  return shots_[index].get();
}

String FEStitchingProject::GetImageName(int index) const {
  const SourceImage* shot = Shot(index);
  return shot ? shot->GetName() : String();
}

int FEStitchingProject::GetImageCount() const {
  int count = 0;
  for (int i = 0; i < shotCount_; ++i) count += shots_[i] != nullptr;
  return count;
}

// A refused shot leaves the slot and all derived state untouched. Only an accepted shot calls
// OnImagesChanged, which drops the circle, the field of view and the result.
int FEStitchingProject::SetImage(const String& displayName, const String& filePath, int index, PicturePixels pixels) {
  if (index < 0 || index >= shotCount_) return 2;
  auto shot = std::make_unique<SourceImage>(filePath, displayName);
  shot->TakePixels(std::move(pixels));
  if (!shot->Load()) return Unreadable(shot->LoadFailure());
  // The slot being replaced is not compared, so a single shot may be replaced by one of another
  // size.
  for (int i = 0; i < shotCount_; ++i) {
    if (i == index || !shots_[i]) continue;
    if (shots_[i]->GetWidth() != shot->GetWidth() || shots_[i]->GetHeight() != shot->GetHeight()) return 1;
  }
  shots_[index] = std::move(shot);
  OnImagesChanged();
  return 0;
}

unsigned char* FEStitchingProject::GetImageRGB(int index, unsigned char* buffer) {
  SourceImage* shot = Shot(index);
  if (!shot) return nullptr;
  // The pixels come back turned and mirrored, but the size check compares the stored, unturned
  // size. The copy then uses the turned size: a 1000 × 800 shot at an odd turn fills a buffer 800
  // wide and 1000 high.
  const unsigned char* turned = shot->GetRGB(turn_, mirrorHorizontal_, mirrorVertical_);
  // The buffer is sized by the project's size; a shot whose file changed
  // size since it was added must not be copied into it.
  if (!turned || shot->GetWidth() != GetSourceWidth() || shot->GetHeight() != GetSourceHeight()) return nullptr;
  return ApplyColorParameters(turned, GetWidth(), GetHeight(), shot->GetColorParameters(), buffer);
}

int FEStitchingProject::GetSourceWidth() const {
  for (int i = 0; i < shotCount_; ++i)
    if (shots_[i]) return shots_[i]->GetWidth();
  return 0;
}

int FEStitchingProject::GetSourceHeight() const {
  for (int i = 0; i < shotCount_; ++i)
    if (shots_[i]) return shots_[i]->GetHeight();
  return 0;
}

// An odd turn swaps width and height; turns 0 and 2 keep them.
int FEStitchingProject::GetWidth() const { return turn_ % 2 ? GetSourceHeight() : GetSourceWidth(); }
int FEStitchingProject::GetHeight() const { return turn_ % 2 ? GetSourceWidth() : GetSourceHeight(); }

void FEStitchingProject::SetForceLens(bool force, double lensValue) {
  // Setting the same values again does nothing, so orientations found with those values are kept.
  if (force == forceLens_ && lensValue == lensValue_) return;
  forceLens_ = force;
  lensValue_ = lensValue;
  ClearImageParameters();
}

void FEStitchingProject::SetFindRoll(bool find) {
  if (find == findRoll_) return;
  // ClearImageParameters is virtual; in the one-shot project it only forgets the result.
  ClearImageParameters();
  findRoll_ = find;
}

void FEStitchingProject::SetFindPitch(bool find) {
  if (find == findPitch_) return;
  ClearImageParameters();
  findPitch_ = find;
}

void FEStitchingProject::OnImagesChanged() {
  circleSet_ = false;
  ClearFisheyeFOV();
  ForgetResult();
}

bool FEStitchingProject::HasAllImageParameters() const {
  // Only the first shot-count flags are checked, because slots beyond the shot count are never
  // set.
  return std::all_of(orientationSet_.begin(), orientationSet_.begin() + shotCount_, [](bool set) { return set; });
}

void FEStitchingProject::SetImageParameters(int shot, double yaw, double pitch, double roll) {
  if (shot < 0 || shot >= shotCount_) return;
  orientations_[shot] = Orientation{yaw, pitch, roll};
  orientationSet_[shot] = true;
}

bool FEStitchingProject::GetImageParameters(int shot, Orientation* orientation) const {
  if (shot < 0 || shot >= shotCount_ || !orientationSet_[shot]) return false;
  if (orientation) *orientation = orientations_[shot];
  return true;
}

void FEStitchingProject::ClearImageParameters() {
  orientationSet_.fill(false);
  ForgetResult();
}

void FEStitchingProject::RotateQuarterTurn() {
  // Adding 3 modulo 4 steps the turn back by one: 0, 3, 2, 1, 0. The mirror flags are swapped
  // because, after a quarter turn, the horizontal and vertical axes have traded places.
  turn_ = (turn_ + 3) % 4;
  std::swap(mirrorHorizontal_, mirrorVertical_);
  OnImagesChanged();
}

bool FEStitchingProject::GetCircle(double* centerX, double* centerY, double* radius) const {
  if (!circleSet_) return false;
  if (centerX) *centerX = circleX_;
  if (centerY) *centerY = circleY_;
  if (radius) *radius = circleRadius_;
  return true;
}

void FEStitchingProject::SetCircle(double centerX, double centerY, double radius) {
  // OnImagesChanged clears circleSet_, so it must run before the new circle is stored. In the
  // other order the circle just set would be discarded.
  OnImagesChanged();
  circleX_ = centerX;
  circleY_ = centerY;
  circleRadius_ = radius;
  circleSet_ = true;
}

bool FEStitchingProject::GetFisheyeFOV(double* degrees) const {
  if (!fovSet_) return false;
  if (degrees) *degrees = fov_;
  return true;
}

void FEStitchingProject::SetFisheyeFOV(double degrees) {
  fov_ = degrees;
  fovSet_ = true;
}

void FEStitchingProject::ClearFisheyeFOV() {
  fovSet_ = false;
  ForgetResult();
}

void FEStitchingProject::SetColorParameter(int shot, int index, double value) {
  if (SourceImage* image = Shot(shot)) image->SetColorParameter(index, value);
  ForgetResult();
}

double FEStitchingProject::GetColorParameter(int shot, int index) const {
  const SourceImage* image = Shot(shot);
  return image ? image->GetColorParameter(index) : 0.5;
}

void FEStitchingProject::ResetColorParameters(int shot) {
  // Each call forgets the result, so ForgetResult runs once per colour parameter. The value 0.5 is
  // also what GetColorParameter reports when there is no shot.
  for (int i = 0; i < kColorParameterCount; ++i) SetColorParameter(shot, i, 0.5);
}

void FEStitchingProject::ReleasePixels() {
  for (const auto& shot : shots_)
    if (shot) shot->ReleasePixels();
}

// ---- OneFEStitchingProject ----

OneFEStitchingProject::OneFEStitchingProject(bool raynox) : FEStitchingProject(1), raynox_(raynox) {}

String OneFEStitchingProject::GetSettingsPrefix() const { return SettingsPrefix(GetKind(), 1, raynox_); }

// The shot index is ignored: any index, even one with no shot, reports true with yaw, pitch and
// roll 0.
bool OneFEStitchingProject::GetImageParameters(int, Orientation* orientation) const {
  if (orientation) *orientation = Orientation{0, 0, 0};
  return true;
}

// No orientation flags are touched, because one shot needs none; only the result is forgotten.
void OneFEStitchingProject::ClearImageParameters() { ForgetResult(); }

// ---- control points ----

template <int Pairs>
void FEControlPoints<Pairs>::Store(const std::array<const MatchPoint*, 2 * Pairs>& points,
                                   const std::array<int, 2 * Pairs>& counts) {
  set = true;
  for (int pair = 0; pair < Pairs; ++pair) {
    const MatchPoint* first = points[2 * pair];
    const MatchPoint* second = points[2 * pair + 1];
    // A null list gives the pair a count of 0, and a negative count is taken as 0. With counts 5
    // and 3, both lists keep 3 points; with 5 and -1, both are empty. The pair is marked set even
    // when every list ends up empty.
    int count = first && second ? std::max(counts[2 * pair], 0) : 0;
    // The second list's own count tells how far it may be read.
    count = std::min(count, std::max(counts[2 * pair + 1], 0));
    lists[2 * pair].assign(first, first + count);
    lists[2 * pair + 1].assign(second, second + count);
  }
}

template <int Pairs>
bool FEControlPoints<Pairs>::Copy(const std::array<MatchPointList*, 2 * Pairs>& out) const {
  if (!set) return false;
  for (int i = 0; i < 2 * Pairs; ++i)
    if (out[i]) *out[i] = lists[i];
  return true;
}

template <int Pairs>
void FEControlPoints<Pairs>::Clear() {
  set = false;
  // Swapping with an empty list frees the list's memory as well as its points.
  for (auto& list : lists) MatchPointList().swap(list);
}

// The template's members are defined only in this file, so only these two sizes, used by the two-
// and three-shot projects, are available.
template struct FEControlPoints<2>;
template struct FEControlPoints<3>;

// ---- TwoFEStitchingProject ----

TwoFEStitchingProject::TwoFEStitchingProject() : FEStitchingProject(2) {
  // These defaults are set before LoadSettings, so any value it loads replaces them.
  applyFineTuning_ = true;
  forceLens_ = false;
  lensValue_ = 185.0;
  findRoll_ = true;
  findPitch_ = true;
  LoadSettings();
}

void TwoFEStitchingProject::OnImagesChanged() {
  FEStitchingProject::OnImagesChanged();
  // Clearing the control points here also clears the orientations and the field of view, so a new
  // or turned shot starts the search from nothing.
  ClearControlPoints();
}

void TwoFEStitchingProject::SetControlPoints(const MatchPoint* points0, int count0, const MatchPoint* points1,
                                             int count1, const MatchPoint* points2, int count2,
                                             const MatchPoint* points3, int count3) {
  // Store does not clear anything itself; this call also drops the orientations, field of view and
  // result that the old points produced.
  ClearControlPoints();
  controlPoints_.Store({points0, points1, points2, points3}, {count0, count1, count2, count3});
}

bool TwoFEStitchingProject::GetControlPoints(MatchPointList* list0, MatchPointList* list1, MatchPointList* list2,
                                             MatchPointList* list3) const {
  return controlPoints_.Copy({list0, list1, list2, list3});
}

void TwoFEStitchingProject::ClearControlPoints() {
  controlPoints_.Clear();
  ClearImageParameters();
  ClearFisheyeFOV();
}

// ---- ThreeFEStitchingProject ----

ThreeFEStitchingProject::ThreeFEStitchingProject(bool raynox) : FEStitchingProject(3), raynox_(raynox) {
  applyFineTuning_ = true;
  forceLens_ = false;
  lensValue_ = 185.0;
  findRoll_ = true;
  findPitch_ = true;
  SetManualMode(raynox);
  LoadSettings();
}

String ThreeFEStitchingProject::GetSettingsPrefix() const { return SettingsPrefix(GetKind(), 3, raynox_); }

void ThreeFEStitchingProject::OnImagesChanged() {
  FEStitchingProject::OnImagesChanged();
  ClearControlPoints();
}

void ThreeFEStitchingProject::SetControlPoints(const MatchPoint* points0, int count0, const MatchPoint* points1,
                                               int count1, const MatchPoint* points2, int count2,
                                               const MatchPoint* points3, int count3, const MatchPoint* points4,
                                               int count4, const MatchPoint* points5, int count5) {
  ClearControlPoints();
  controlPoints_.Store({points0, points1, points2, points3, points4, points5},
                       {count0, count1, count2, count3, count4, count5});
}

bool ThreeFEStitchingProject::GetControlPoints(MatchPointList* list0, MatchPointList* list1, MatchPointList* list2,
                                               MatchPointList* list3, MatchPointList* list4,
                                               MatchPointList* list5) const {
  return controlPoints_.Copy({list0, list1, list2, list3, list4, list5});
}

void ThreeFEStitchingProject::ClearControlPoints() {
  controlPoints_.Clear();
  ClearImageParameters();
  ClearFisheyeFOV();
}

void ThreeFEStitchingProject::InvertOrder() {
  // Only the shot slots are exchanged; the circle and the turn stay, which works because all shots
  // share one size and one circle.
  SwapShots(0, 2);
  ClearControlPoints();
}

bool ThreeFEStitchingProject::GetLoopClosingYaw(double* yaw) const {
  // Reports false until the first SetLoopClosingYaw; the output may be null.
  if (!loopClosingYawSet_) return false;
  if (yaw) *yaw = loopClosingYaw_;
  return true;
}

void ThreeFEStitchingProject::SetLoopClosingYaw(double yaw) {
  loopClosingYaw_ = yaw;
  loopClosingYawSet_ = true;
}

}  // namespace ryn::stitcher
