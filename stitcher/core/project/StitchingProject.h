// The project: everything the wizard collects about the panorama being made.
// This base holds what every optics kind shares (kind, crop, caps, the result
// file, the lens settings); each kind adds its pictures and derived results.
//
// Every setter that changes something a later step depends on first forgets
// what was derived from the old value, down to the stitched result:
// ForgetResult (ClearResult and ClearCrop) ends every such cascade, so no
// window ever shows or saves a result that no longer fits the project.
#pragma once

#include <cstdint>
#include <memory>

#include "core/project/SourceImage.h"
#include "vcl/SysUtils.h"

namespace ryn::imagefiles {
class FileManager;
}

namespace ryn::stitcher {

// The kind code every project holds.
enum StitchingProjectKind : int {
  ProjectKindOS = 1,     // one annular picture through a panoramic mirror or lens optic
  ProjectKindOR = 2,     // several pictures in one row
  ProjectKindFE = 3,     // one to three circular fisheye shots
  ProjectKindCubic = 4,  // six ready-made cube faces
};

// Subkinds of one-row projects.
enum ORSubkind : int {
  ORSubkindSigma = 1,     // a circular, semi-circular or full-frame fisheye used in a row
  ORSubkindStandard = 2,  // an ordinary rectilinear lens
};

class StitchingProject {
 public:
  explicit StitchingProject(int kind);
  // Removes the project's working folder with every result file in it.
  virtual ~StitchingProject();
  StitchingProject(const StitchingProject&) = delete;
  StitchingProject& operator=(const StitchingProject&) = delete;

  // The pictures, as each kind keeps them.
  virtual int GetImageCount() const = 0;
  // Loads a picture file into place `index`: 0 loaded, 1 refused because its
  // size differs from the pictures already loaded, 2 the file cannot be read
  // or the index is not accepted. `displayName` is what the user chose,
  // `filePath` the file actually read (perhaps a resized copy). `pixels`,
  // when given, are what that file holds: the picture takes them instead of
  // reading it, and reads the file only once it has let them go.
  virtual int SetImage(const String& displayName, const String& filePath, int index, PicturePixels pixels = {}) = 0;
  // Why the last SetImage that answered 2 could not read its file, in words
  // for the user; empty when the index was refused.
  const String& ImageLoadFailure() const { return imageLoadFailure_; }
  // The panorama closes a full 360° loop.
  virtual bool IsFull360() const = 0;
  // Picture `index` turned, mirrored and colour-corrected, GetWidth() ×
  // GetHeight() pixels of 3 bytes, into `buffer` or, when that is null, into
  // a new array the caller frees with delete[]; null when no such picture.
  virtual unsigned char* GetImageRGB(int index, unsigned char* buffer) = 0;
  // Picture size after the project's quarter turns.
  virtual int GetWidth() const = 0;
  virtual int GetHeight() const = 0;
  // Size of the first picture as read from its file; 0 when none.
  virtual int GetSourceWidth() const = 0;
  virtual int GetSourceHeight() const = 0;
  // The file the picture at index was chosen as; empty where there is none.
  // In index order these are the files that load the project again.
  virtual String GetImageName(int index) const;

  // These only store here; kinds whose later steps depend on them forget
  // their derived results first.
  virtual void SetForceLens(bool force, double lensValue);
  virtual void SetFindRoll(bool find);
  virtual void SetFindPitch(bool find);
  virtual void SetApplyFineTuning(bool apply);

  // The lens settings of the project's kind, under the stitcher's key with
  // the kind's prefix in front of every name. Empty or unreadable values
  // leave the current (built-in) values in force.
  virtual void LoadSettings();
  virtual void SaveSettings();

  int GetKind() const { return kind_; }

  // Crop as fractions 0 to 1 of the panorama's height (top, bottom) and width
  // (left, right). A full 360° panorama always keeps its whole width.
  void SetCrop(double top, double bottom, double left, double right);
  // The crop, or 0, 1, 0, 1 without one; every output may be null. Returns
  // whether a crop is set.
  bool GetCrop(double* top, double* bottom, double* left, double* right) const;
  bool HasCrop() const { return cropSet_; }
  void ClearCrop() { cropSet_ = false; }

  // Ceiling (zenith) and tripod (nadir) caps: a picture, its size in degrees
  // and its rotation. The getters touch nothing and return false without a
  // cap; the size and rotation outputs may be null.
  void SetCeilingCap(const String& file, double size, double rotation);
  bool GetCeilingCap(String& file, double* size, double* rotation) const;
  bool HasCeilingCap() const { return ceilingCap_.set; }
  void ClearCeilingCap() { ceilingCap_.set = false; }
  void SetTripodCap(const String& file, double size, double rotation);
  bool GetTripodCap(String& file, double* size, double* rotation) const;
  bool HasTripodCap() const { return tripodCap_.set; }
  void ClearTripodCap() { tripodCap_.set = false; }

  bool GetForceLens() const { return forceLens_; }
  double GetLensValue() const { return lensValue_; }
  bool GetFindRoll() const { return findRoll_; }
  bool GetFindPitch() const { return findPitch_; }
  bool GetApplyFineTuning() const { return applyFineTuning_; }
  bool GetAutoColorCorrection() const { return autoColorCorrection_; }
  void SetAutoColorCorrection(bool on) { autoColorCorrection_ = on; }

  // The user chose manual stitching (control points or manual aligning).
  void SetManualMode(bool manual) { manualMode_ = manual; }
  bool IsManualMode() const { return manualMode_; }

  // Keeps a new stitched result: both caps go, and the pixels, size and
  // angles are written to a new numbered file in the working folder. The
  // caller keeps its buffer.
  void StoreResult(const unsigned char* buffer, int width, int height, double hfov, double vfov, double pitch);
  // The kept result, into a new array the caller frees with delete[]; false
  // when there is none or its file cannot be read.
  bool LoadResult(unsigned char*& buffer, int& width, int& height, double& hfov, double& vfov, double& pitch);
  // Deletes the result file and forgets it, then clears both caps.
  void ClearResult();

  // Writes a result file and returns its path. An empty path means a new
  // numbered file in the project's working folder, which is made when the
  // project has none. Empty text when no working folder can be made: then
  // nothing is written. The caller's buffer is only read.
  String WriteResultFile(const unsigned char* buffer, int width, int height, double angle1, double angle2,
                         double angle3, const String& path);
  // Reads a result file into a new array (delete[] by the caller), deleting
  // the file afterwards when asked. False, with the outputs untouched, when
  // the file cannot be opened or is not a whole result file.
  bool ReadResultFile(const String& path, unsigned char*& buffer, int& width, int& height, double& angle1,
                      double& angle2, double& angle3, bool deleteFile);

  // The prefix of the lens setting names of a kind: "SigmaOR", "StandardOR",
  // "OneFE", "RaynoxOneFE", "TwoFE", "ThreeFE", "RaynoxThreeFE"; empty text
  // for kinds without lens settings. `subkind` is the one-row subkind or the
  // fisheye shot count.
  static String SettingsPrefix(int kind, int subkind, bool raynox);

 protected:
  // This project's prefix; the kinds with subkinds or a converter lens give
  // theirs through SettingsPrefix.
  virtual String GetSettingsPrefix() const;

  // A setting text that is a whole decimal integer, sign allowed; false for
  // anything else.
  static bool ParseSettingInteger(const String& text, std::int64_t* value);
  // value × 100 cut toward zero, as decimal text: how lens values are stored.
  static String HundredthsText(double value);

  // SetImage's answer for a file that could not be read: 2, its reason kept.
  int Unreadable(const String& reason) {
    imageLoadFailure_ = reason;
    return 2;
  }

  // The bottom of every invalidation cascade.
  void ForgetResult() {
    ClearResult();
    ClearCrop();
  }

  // The lens settings; each kind's constructor sets its defaults here.
  bool autoColorCorrection_ = false;
  bool applyFineTuning_ = false;
  bool forceLens_ = false;
  double lensValue_ = 0.0;
  bool findRoll_ = false;
  bool findPitch_ = false;

 private:
  struct Cap {
    bool set = false;
    String file;
    double size = 0.0;
    double rotation = 0.0;
  };

  std::unique_ptr<imagefiles::FileManager> fileManager_;
  String imageLoadFailure_;
  String workingFolder_;
  String resultFile_;
  int resultFileCounter_ = 0;
  int kind_;
  bool cropSet_ = false;
  double cropLeft_ = 0.0, cropRight_ = 1.0;
  double cropTop_ = 0.0, cropBottom_ = 1.0;
  Cap ceilingCap_;
  Cap tripodCap_;
  bool manualMode_ = false;
};

// Destroys a project of any kind with its working folder; null is ignored.
void DeleteStitchingProject(StitchingProject* project);

}  // namespace ryn::stitcher
