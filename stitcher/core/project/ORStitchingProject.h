// One-row projects: pictures taken by turning the camera about its vertical
// axis, in panorama order, each overlapping its neighbours. The row closes a
// full 360° loop or covers part of one. Every picture of a row has the size
// of the first; one turn and one pair of mirrors apply to all of them.
//
// What the stitching run and the aligning windows find is kept here: the
// match points of every overlap (in the overlap's two pictures), the lens
// field of view, every picture's orientation and the loop-closing yaw.
//
// Operations taking a picture number n use n modulo the picture count, and
// do nothing (or report nothing) while the row is empty.
#pragma once

#include <memory>
#include <vector>

#include "core/project/SourceImage.h"
#include "core/project/StitchingProject.h"

namespace ryn::stitcher {

class ORStitchingProject : public StitchingProject {
 public:
  explicit ORStitchingProject(int subkind);
  ~ORStitchingProject() override;

  int GetImageCount() const override { return static_cast<int>(pictures_.size()); }
  // Appends when index is past the end, inserts at index otherwise (at the
  // front for a negative index). A picture of another size than the first
  // is refused with 1, one that cannot be read with 2; the row stays as it was.
  int SetImage(const String& displayName, const String& filePath, int index, PicturePixels pixels = {}) override;
  bool IsFull360() const override { return full360_; }
  unsigned char* GetImageRGB(int index, unsigned char* buffer) override;
  // The pixels GetImageRGB copies, read where the project holds them: valid
  // until ReleasePixels or a change of the picture or its turn. Null when
  // GetImageRGB would fail.
  const unsigned char* ImagePixels(int index);
  int GetWidth() const override;
  int GetHeight() const override;
  int GetSourceWidth() const override;
  int GetSourceHeight() const override;
  void SetForceLens(bool force, double lensValue) override;
  void SetFindRoll(bool find) override;
  void SetFindPitch(bool find) override;
  void SetApplyFineTuning(bool apply) override;

  // The pictures, their order, turn or mirror, or the loop changed: every
  // match and everything found from them is forgotten.
  virtual void OnImagesChanged();
  // One quarter turn counter-clockwise.
  virtual void RotateQuarterTurn();
  virtual void SetLensHFOV(double degrees);
  virtual void ClearLensHFOV();
  // Every overlap (and the closing one of a full loop) has both its lists.
  virtual bool HasAllMatches() const;
  // Overlap n: the points on picture n go to its right list, those on the
  // next picture (the first one after the last) to that one's left list.
  virtual void SetMatches(int n, const MatchPoint* points, int count, const MatchPoint* nextPoints, int nextCount);
  // Copies the lists of overlap n into the records given; 0 when both exist,
  // 1 as soon as one is missing (the second record is then left alone when
  // the first list was missing).
  virtual int GetMatches(int n, MatchPointList* points, MatchPointList* nextPoints) const;
  virtual void ClearMatches();
  // The matches are the control points the user placed, every overlap's;
  // a match set afterwards, or none, makes them the run's own again.
  void SetMatchesPlacedByHand() {
    matchesPlacedByHand_ = true;
    matchingLensSet_ = false;
  }
  bool MatchesPlacedByHand() const { return matchesPlacedByHand_; }
  virtual bool HasAllImageParameters() const;
  virtual void SetImageParameters(int n, double yaw, double pitch, double roll);
  virtual bool GetImageParameters(int n, Orientation* orientation) const;
  virtual void ClearImageParameters();

  int GetSubkind() const { return subkind_; }
  void SetFullPanorama(bool full);
  // Empty text, 0 or null for an index outside the row.
  String GetImageName(int index) const override;
  int GetImageId(int index) const;
  // The picture as read, owned by the picture.
  const unsigned char* GetImageOriginalRGB(int index);
  // Brings the pictures into the order of the ids; ids not found leave their
  // place as it is.
  void ReorderImages(const std::vector<int>& ids);
  // Removes the first picture with that id; nothing happens when none has it.
  void RemoveImage(int id);
  int GetRotation() const { return turn_; }
  bool GetFlipHorizontal() const { return mirrorHorizontal_; }
  bool GetFlipVertical() const { return mirrorVertical_; }
  void ToggleFlipHorizontal();
  bool GetLensHFOV(double* degrees) const;
  bool HasLensHFOV() const { return lensHFOVSet_; }
  // Colours change only the picture's look: the stitched result stays.
  void SetColorParameter(int n, int index, double value);
  double GetColorParameter(int n, int index) const;
  void ResetColorParameters(int n);
  bool GetLoopClosingYaw(double* yaw) const;
  void SetLoopClosingYaw(double yaw);
  void ClearLoopClosingYaw() { loopClosingYawSet_ = false; }
  // Drops every picture's pixels; they are read again when next asked for.
  void ReleasePixels();

 protected:
  String GetSettingsPrefix() const override;
  // Picture n modulo the count; null while the row is empty.
  ORSourceImage* Picture(int n) const;
  // Forgets the field of view, then every orientation and the result.
  void ForgetLensHFOV();
  // A setting the parameter search reads has changed, and the loop-closing
  // yaw (unless fine tuning), the orientations, the result and the crop are
  // gone. `matchingLens` tells whether it changed the lens a run matches the
  // pictures with (a forced lens, or none in place of one). The kinds whose
  // runs read more of what the last search left forget it here.
  virtual void OnSearchSettingChanged(bool matchingLens);
  // The lens field of view the project held when the run stored its
  // matches: false for control points and while there are no matches.
  bool GetMatchingLensHFOV(double* degrees) const;

 private:
  bool full360_ = false;
  std::vector<std::unique_ptr<ORSourceImage>> pictures_;
  int turn_ = 0;
  bool mirrorHorizontal_ = false;
  bool mirrorVertical_ = false;
  bool lensHFOVSet_ = false;
  double lensHFOV_ = 0.0;
  int subkind_;
  bool loopClosingYawSet_ = false;
  double loopClosingYaw_ = 0.0;
  bool matchesPlacedByHand_ = false;
  bool matchingLensSet_ = false;
  double matchingLensHFOV_ = 0.0;
};

// A circular, semi-circular or full-frame diagonal fisheye used in a row,
// described by its image circle in pixels of the turned pictures.
class SigmaORStitchingProject : public ORStitchingProject {
 public:
  explicit SigmaORStitchingProject(bool fullFrame);

  void OnImagesChanged() override;
  // The loop-closing yaw depends on the fisheye's field of view here.
  void ClearLensHFOV() override;

  bool IsFullFrame() const { return fullFrame_; }
  // A full-frame lens's circle passes through the picture corners and is
  // always known; any other needs one set. Every output may be null.
  bool GetCircle(double* centerX, double* centerY, double* radius) const;
  // Forgets the old circle and every match, then stores this one.
  void SetCircle(double centerX, double centerY, double radius);
  bool HasCircle() const { return fullFrame_ || circleSet_; }
  // Every overlap has at least 3 points on each side.
  bool HasEnoughMatches() const;

 private:
  bool circleSet_ = false;
  double circleX_ = 0.0, circleY_ = 0.0, circleRadius_ = 0.0;
  bool fullFrame_;
};

// An ordinary rectilinear lens, described by its horizontal field of view,
// which the user may give as a focal length on 36 mm film.
class StandardORStitchingProject : public ORStitchingProject {
 public:
  StandardORStitchingProject();

  // In degrees and millimetres, for the pictures as the project turns them.
  double FocalLengthToHFOV(double focalLength) const;
  double HFOVToFocalLength(double hfov) const;
  // The fields of view of a 70 mm and a 12 mm lens; nothing is written
  // unless both outputs are given.
  void GetHFOVRange(double* narrow, double* wide) const;

 protected:
  void OnSearchSettingChanged(bool matchingLens) override;
};

// The 36 mm film rule for a picture of that size: the film's long side lies
// along the picture's width when the picture is wider than high, along its
// height otherwise. Shared with the cube faces.
double FilmFocalLengthToHFOV(int width, int height, double focalLength);
double FilmHFOVToFocalLength(int width, int height, double hfov);

}  // namespace ryn::stitcher
