/*
 * Implements the project base: lens settings go to and from the settings store as decimal text
 * under a name prefix chosen by kind, crop and caps are plain fields, and stitched results are
 * written to numbered files in a working folder made on the first write. The folder and its
 * FileManager are created by WriteResultFile and removed by the destructor, and StoreResult,
 * LoadResult and ClearResult all work through resultFile_. LoadSettings and SaveSettings build the
 * same names from the same prefix, so a saved value is what the next load finds.
 */
#include "core/project/StitchingProject.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "core/project/ResultFile.h"
#include "core/project/Settings.h"
#include "imagefiles/FileManager.h"

namespace ryn::stitcher {

using namespace ryn::imagefiles;

namespace {

// The registry-era names, kept as they are stored ("Tunning" included).
constexpr const char* kLastLensSelected = "LastLensSelected";
constexpr const char* kForceLens = "ForceLens";
constexpr const char* kFindRoll = "FindRoll";
constexpr const char* kFindPitch = "FindPitch";
constexpr const char* kApplyFineTuning = "ApplyFineTunning";
constexpr const char* kAutoColorCorrection = "AutoColorCorrection";

// The lens value × 100 cut toward zero. In 64 bits, so long focal lengths or
// fields of view cannot wrap around; out-of-range values stop at the limits.
int64_t LensHundredths(double lens) {
  // Example: 28.567 × 100 is about 2856.7, cut to 2856, which LoadSettings reads back as 28.56.
  const double scaled = std::trunc(lens * 100);
  if (std::isnan(scaled)) return 0;
  // 0x1p63 is 2^63, the first double past the int64_t maximum; casting it or anything larger would
  // overflow, so such values stop at the limits instead.
  if (scaled >= 0x1p63) return std::numeric_limits<int64_t>::max();
  if (scaled < -0x1p63) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(scaled);
}

}  // namespace

bool StitchingProject::ParseSettingInteger(const String& text, std::int64_t* value) {
  const char* first = text.data();
  const char* last = first + text.size();
  // from_chars takes no leading '+', so one is skipped here, but not before '-': "+42" gives 42,
  // while "+-3" keeps its '+' and fails. A lone "+" is left as it is and fails too.
  if (last - first > 1 && first[0] == '+' && first[1] != '-') ++first;
  const auto [end, error] = std::from_chars(first, last, *value);
  // end == last rejects trailing text such as "12x", first != last rejects empty text, and a
  // number outside int64_t fails with result_out_of_range.
  return error == std::errc() && end == last && first != last;
}

String StitchingProject::HundredthsText(double value) { return std::to_string(LensHundredths(value)); }

namespace {

void LoadFlag(const String& name, bool* flag) {
  const String text = ReadSettingString(kStitcherSettingsKey, name, "");
  // Any non-empty text other than "1" clears the flag ("0", "yes" or "true" alike); only empty
  // text keeps the current value.
  if (!text.empty()) *flag = text == "1";
}

}  // namespace

StitchingProject::StitchingProject(int kind) : kind_(kind) {}

String StitchingProject::GetImageName(int) const { return String(); }

StitchingProject::~StitchingProject() {
  // fileManager_ exists only after WriteResultFile has made a working folder, so a project that
  // never stored a result deletes nothing.
  if (fileManager_) fileManager_->DeleteTempFolder(workingFolder_);
}

void DeleteStitchingProject(StitchingProject* project) { delete project; }

void StitchingProject::SetForceLens(bool force, double lensValue) {
  forceLens_ = force;
  lensValue_ = lensValue;
}

void StitchingProject::SetFindRoll(bool find) { findRoll_ = find; }
void StitchingProject::SetFindPitch(bool find) { findPitch_ = find; }
void StitchingProject::SetApplyFineTuning(bool apply) { applyFineTuning_ = apply; }

String StitchingProject::SettingsPrefix(int kind, int subkind, bool raynox) {
  switch (kind) {
    case ProjectKindOR:
      // Example: (ProjectKindOR, ORSubkindSigma) gives "SigmaOR"; any other subkind, including the
      // 0 the base passes, gives plain "OR".
      return String(subkind == ORSubkindSigma ? "Sigma" : subkind == ORSubkindStandard ? "Standard" : "") + "OR";
    case ProjectKindFE:
      switch (subkind) {
        case 1: return String(raynox ? "Raynox" : "") + "OneFE";
        case 2: return "TwoFE";
        case 3: return String(raynox ? "Raynox" : "") + "ThreeFE";
        default: return "FE";
      }
    default: return String();
  }
}

String StitchingProject::GetSettingsPrefix() const { return SettingsPrefix(kind_, 0, false); }

void StitchingProject::LoadSettings() {
  const String prefix = GetSettingsPrefix();
  const String lens = ReadSettingString(kStitcherSettingsKey, prefix + kLastLensSelected, "");
  int64_t hundredths = 0;
  // Empty or unparsable text leaves lensValue_ as it was; "2850" gives 28.5.
  if (!lens.empty() && ParseSettingInteger(lens, &hundredths)) lensValue_ = static_cast<double>(hundredths) / 100;
  LoadFlag(prefix + kForceLens, &forceLens_);
  LoadFlag(prefix + kFindRoll, &findRoll_);
  LoadFlag(prefix + kFindPitch, &findPitch_);
  LoadFlag(prefix + kApplyFineTuning, &applyFineTuning_);
  LoadFlag(prefix + kAutoColorCorrection, &autoColorCorrection_);
}

void StitchingProject::SaveSettings() {
  const String prefix = GetSettingsPrefix();
  auto flag = [](bool on) { return String(on ? "1" : "0"); };
  WriteSettingString(kStitcherSettingsKey, prefix + kLastLensSelected, HundredthsText(lensValue_));
  WriteSettingString(kStitcherSettingsKey, prefix + kForceLens, flag(forceLens_));
  WriteSettingString(kStitcherSettingsKey, prefix + kFindRoll, flag(findRoll_));
  WriteSettingString(kStitcherSettingsKey, prefix + kFindPitch, flag(findPitch_));
  WriteSettingString(kStitcherSettingsKey, prefix + kApplyFineTuning, flag(applyFineTuning_));
  WriteSettingString(kStitcherSettingsKey, prefix + kAutoColorCorrection, flag(autoColorCorrection_));
}

void StitchingProject::SetCrop(double top, double bottom, double left, double right) {
  cropTop_ = top;
  cropBottom_ = bottom;
  // Whatever width was asked for, a full 360° panorama stores 0 and 1.
  if (IsFull360()) {
    left = 0.0;
    right = 1.0;
  }
  cropLeft_ = left;
  cropRight_ = right;
  cropSet_ = true;
}

bool StitchingProject::GetCrop(double* top, double* bottom, double* left, double* right) const {
  // IsFull360 is asked again here, so a crop set before the project became a full loop still reads
  // back with its whole width.
  const bool wholeWidth = !cropSet_ || IsFull360();
  if (top) *top = cropSet_ ? cropTop_ : 0.0;
  if (bottom) *bottom = cropSet_ ? cropBottom_ : 1.0;
  if (left) *left = wholeWidth ? 0.0 : cropLeft_;
  if (right) *right = wholeWidth ? 1.0 : cropRight_;
  return cropSet_;
}

void StitchingProject::SetCeilingCap(const String& file, double size, double rotation) {
  ceilingCap_ = Cap{true, file, size, rotation};
}

void StitchingProject::SetTripodCap(const String& file, double size, double rotation) {
  tripodCap_ = Cap{true, file, size, rotation};
}

namespace {

bool GetCap(const auto& cap, String& file, double* size, double* rotation) {
  if (!cap.set) return false;
  file = cap.file;
  if (size) *size = cap.size;
  if (rotation) *rotation = cap.rotation;
  return true;
}

}  // namespace

bool StitchingProject::GetCeilingCap(String& file, double* size, double* rotation) const {
  return GetCap(ceilingCap_, file, size, rotation);
}

bool StitchingProject::GetTripodCap(String& file, double* size, double* rotation) const {
  return GetCap(tripodCap_, file, size, rotation);
}

void StitchingProject::StoreResult(const unsigned char* buffer, int width, int height, double hfov, double vfov,
                                   double pitch) {
  // Both caps are cleared before the new result is written, even when writing it fails.
  ClearTripodCap();
  ClearCeilingCap();
  // The earlier result file stays until the working folder goes.
  resultFile_ = WriteResultFile(buffer, width, height, hfov, vfov, pitch, String());
}

bool StitchingProject::LoadResult(unsigned char*& buffer, int& width, int& height, double& hfov, double& vfov,
                                  double& pitch) {
  // With no stored result the outputs stay untouched.
  if (resultFile_.empty()) return false;
  return ReadResultFile(resultFile_, buffer, width, height, hfov, vfov, pitch, false);
}

void StitchingProject::ClearResult() {
  if (!resultFile_.empty()) {
    // The path is forgotten whatever remove returns.
    std::remove(resultFile_.c_str());
    resultFile_.clear();
  }
  ClearTripodCap();
  ClearCeilingCap();
}

String StitchingProject::WriteResultFile(const unsigned char* buffer, int width, int height, double angle1,
                                         double angle2, double angle3, const String& path) {
  String target = path;
  if (target.empty()) {
    if (workingFolder_.empty()) {
      // FileManager's base folder and folder name are set through its static setters just before
      // CreateTempFolder, which builds the folder from them.
      if (!fileManager_) fileManager_ = std::make_unique<FileManager>();
      FileManager::SetBaseFolder(SystemTempPath());
      FileManager::SetFolderName(FileManager::kDefaultFolderName);
      workingFolder_ = fileManager_->CreateTempFolder();
      // Numbering restarts with each new folder, so a project's files are named 0, 1, 2 and so on.
      resultFileCounter_ = 0;
    }
    // Without a working folder the name would land in the filesystem's root.
    if (workingFolder_.empty()) return String();
    // Example: the third file written without a path in a fresh folder gets the name 2.
    target = workingFolder_ + "/" + std::to_string(resultFileCounter_++);
  }
  // A file that cannot be written is not there afterwards, so reading this
  // path later reports false rather than a wrong picture.
  WriteTempResultFile(target, buffer, width, height, angle1, angle2, angle3);
  return target;
}

bool StitchingProject::ReadResultFile(const String& path, unsigned char*& buffer, int& width, int& height,
                                      double& angle1, double& angle2, double& angle3, bool deleteFile) {
  // The angles are stored as the caller's three doubles; StoreResult passes hfov, vfov and pitch
  // in that order.
  return ReadTempResultFile(path, buffer, width, height, angle1, angle2, angle3, deleteFile);
}

}  // namespace ryn::stitcher
