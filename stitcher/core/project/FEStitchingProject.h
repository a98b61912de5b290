// Fisheye projects: one, two or three circular fisheye shots taken from one
// point with one lens. The shots share one lens circle (in pixels of the
// turned shots), one fisheye field of view, one turn and one pair of
// mirrors, and all have one size. Two or three shots close a full loop.
//
// The two- and three-shot projects keep the user's control points, one pair
// of lists per overlap (point k of one list matches point k of the other),
// and the orientation of every shot. The one- and three-shot projects may use
// the converter-lens model.
#pragma once

#include <array>
#include <memory>
#include <utility>

#include "core/project/SourceImage.h"
#include "core/project/StitchingProject.h"

namespace ryn::stitcher {

class FEStitchingProject : public StitchingProject {
 public:
  static constexpr int kMaxShots = 3;

  explicit FEStitchingProject(int shotCount);
  ~FEStitchingProject() override;

  int GetImageCount() const override;
  String GetImageName(int index) const override;
  // Index 0 to shot count − 1; the shot there is replaced. A shot whose size
  // differs from another shot held is refused with 1: every later step puts
  // all shots into buffers of one size.
  int SetImage(const String& displayName, const String& filePath, int index, PicturePixels pixels = {}) override;
  bool IsFull360() const override { return shotCount_ != 1; }
  unsigned char* GetImageRGB(int index, unsigned char* buffer) override;
  int GetWidth() const override;
  int GetHeight() const override;
  int GetSourceWidth() const override;
  int GetSourceHeight() const override;
  void SetForceLens(bool force, double lensValue) override;
  void SetFindRoll(bool find) override;
  void SetFindPitch(bool find) override;

  // A shot, the turn or the circle changed: the circle, the field of view,
  // the result and the crop go (and with two or three shots the control
  // points and orientations).
  virtual void OnImagesChanged();
  virtual bool HasAllImageParameters() const;
  virtual void SetImageParameters(int shot, double yaw, double pitch, double roll);
  // False when the shot has no orientation; the output may be null.
  virtual bool GetImageParameters(int shot, Orientation* orientation) const;
  virtual void ClearImageParameters();

  int GetShotCount() const { return shotCount_; }
  bool HasImage(int index) const { return Shot(index) != nullptr; }
  // One quarter turn counter-clockwise.
  void RotateQuarterTurn();
  // Every output may be null.
  bool GetCircle(double* centerX, double* centerY, double* radius) const;
  void SetCircle(double centerX, double centerY, double radius);
  bool HasCircle() const { return circleSet_; }
  bool GetFisheyeFOV(double* degrees) const;
  // Only records the user's choice; nothing derived depends on it yet.
  void SetFisheyeFOV(double degrees);
  void ClearFisheyeFOV();
  // Colours of a shot held; a change forgets the result and the crop.
  void SetColorParameter(int shot, int index, double value);
  double GetColorParameter(int shot, int index) const;
  void ResetColorParameters(int shot);
  // Drops every shot's pixels; they are read again when next asked for.
  void ReleasePixels();

 protected:
  String GetSettingsPrefix() const override;
  // The shot in slot index; null for an empty slot or one outside the shots.
  SourceImage* Shot(int index) const;
  void SwapShots(int a, int b) { std::swap(shots_[a], shots_[b]); }

 private:
  int shotCount_;
  bool circleSet_ = false;
  double circleX_ = 0.0, circleY_ = 0.0, circleRadius_ = 0.0;
  bool fovSet_ = false;
  double fov_ = 0.0;
  int turn_ = 0;
  bool mirrorHorizontal_ = false;
  bool mirrorVertical_ = false;
  std::array<std::unique_ptr<SourceImage>, kMaxShots> shots_;
  std::array<bool, kMaxShots> orientationSet_{};
  std::array<Orientation, kMaxShots> orientations_{};
};

class OneFEStitchingProject : public FEStitchingProject {
 public:
  explicit OneFEStitchingProject(bool raynox);

  // One shot is never turned against anything: its orientation is always
  // known and zero.
  bool HasAllImageParameters() const override { return true; }
  void SetImageParameters(int, double, double, double) override {}
  bool GetImageParameters(int shot, Orientation* orientation) const override;
  void ClearImageParameters() override;

  bool IsRaynox() const { return raynox_; }

 protected:
  String GetSettingsPrefix() const override;

 private:
  bool raynox_;
};

// Control points of the overlaps of a fisheye row: lists 2k and 2k + 1 are
// the pair of overlap k.
template <int Pairs>
struct FEControlPoints {
  bool set = false;
  std::array<MatchPointList, 2 * Pairs> lists;

  // Both lists of a pair take the pair's first count; a second list shorter
  // than that is read only as far as it goes, and the pair is cut to match.
  void Store(const std::array<const MatchPoint*, 2 * Pairs>& points, const std::array<int, 2 * Pairs>& counts);
  bool Copy(const std::array<MatchPointList*, 2 * Pairs>& out) const;
  void Clear();
};

class TwoFEStitchingProject : public FEStitchingProject {
 public:
  TwoFEStitchingProject();

  void OnImagesChanged() override;

  // Lists 0 and 1 are one overlap and take count 0; lists 2 and 3 the other
  // and take count 2. Earlier points, orientations, the field of view and
  // the result are forgotten first.
  void SetControlPoints(const MatchPoint* points0, int count0, const MatchPoint* points1, int count1,
                        const MatchPoint* points2, int count2, const MatchPoint* points3, int count3);
  // False when none are set; copies every list whose record is given.
  bool GetControlPoints(MatchPointList* list0, MatchPointList* list1, MatchPointList* list2,
                        MatchPointList* list3) const;
  bool HasControlPoints() const { return controlPoints_.set; }
  void ClearControlPoints();

 private:
  FEControlPoints<2> controlPoints_;
};

class ThreeFEStitchingProject : public FEStitchingProject {
 public:
  // A converter-lens project starts in manual mode: there is no automatic
  // stitching for it.
  explicit ThreeFEStitchingProject(bool raynox);

  void OnImagesChanged() override;

  // Three pairs: lists 0 and 1 take count 0, 2 and 3 count 2, 4 and 5 count 4.
  void SetControlPoints(const MatchPoint* points0, int count0, const MatchPoint* points1, int count1,
                        const MatchPoint* points2, int count2, const MatchPoint* points3, int count3,
                        const MatchPoint* points4, int count4, const MatchPoint* points5, int count5);
  bool GetControlPoints(MatchPointList* list0, MatchPointList* list1, MatchPointList* list2,
                        MatchPointList* list3, MatchPointList* list4, MatchPointList* list5) const;
  bool HasControlPoints() const { return controlPoints_.set; }
  void ClearControlPoints();
  // Exchanges the first and the third shot; the control points go.
  void InvertOrder();

  bool IsRaynox() const { return raynox_; }
  bool GetLoopClosingYaw(double* yaw) const;
  void SetLoopClosingYaw(double yaw);

 protected:
  String GetSettingsPrefix() const override;

 private:
  FEControlPoints<3> controlPoints_;
  bool raynox_;
  bool loopClosingYawSet_ = false;
  double loopClosingYaw_ = 0.0;
};

}  // namespace ryn::stitcher
