// The runs of one circular fisheye shot and of two shots taken back to back.
// A fisheye project has one image circle for all its shots, detected on the
// first shot when none is set; the first shot always keeps yaw, pitch and
// roll 0.
#pragma once

#include "core/project/SourceImage.h"
#include "core/stitching/StitchingThread.h"

namespace ryn::stitcher {

class FEStitchingProject;
class OneFEStitchingProject;
class TwoFEStitchingProject;

class OneFEStitchingThread : public StitchingThread {
 public:
  OneFEStitchingThread(OneFEStitchingProject* project, int steps);

  void DetectCircle();
  // Unwraps the shot and keeps the window of the lens's field of view.
  void CreatePanorama();

 protected:
  void RunStages() override;

 private:
  OneFEStitchingProject* project_;
};

class TwoFEStitchingThread : public StitchingThread {
 public:
  TwoFEStitchingThread(TwoFEStitchingProject* project, int steps);

  void DetectCircle();
  // Matches the two shots for 21 rolls of the second one and keeps the
  // parameters of the best-scoring roll, with its pairs as control points.
  void MatchAndSearch();
  void SearchFromControlPoints();
  // Unwraps both shots, corrects the seam when asked and feathers them
  // together over 3° in the middle of each overlap.
  void CreatePanorama();

 protected:
  void RunStages() override;

 private:
  TwoFEStitchingProject* project_;
};

// ---- what the runs of one, two and three shots share ----

// The top and bottom crop fractions of a full-turn fisheye panorama snap to
// the frame's edges when within a hundredth of them.
void SnapCropToPoles(double* top, double* bottom);

struct FisheyeCircle {
  double x = 0, y = 0, r = 0;
};
FisheyeCircle CircleOf(const FEStitchingProject* project);

// Known orientations of every shot and a usable field of view.
bool ParametersComplete(const FEStitchingProject* project);

// The matching unwraps place the circle's rim 90° from the axis; the pairs
// are matched in the middle half of such an unwrap, fitted into a box.
constexpr double kMatchFov = 180.0;
struct MatchCrop {
  int panoW, panoH;  // the unwrap, shrunk so that its middle half is the crop
  int cropW, cropH;
};
MatchCrop FitMatchCrop(int box, int panoW, int panoH);
// The crop (cropW x cropH x 4 bytes, delete[]) of an unwrap with alpha.
unsigned char* CutMatchCrop(const unsigned char* unwrap, const MatchCrop& crop);
// A crop pixel as degrees from the crop's centre, both axes scaled by its
// width.
MatchPoint CropPixelToDegrees(int x, int y, const MatchCrop& crop);

}  // namespace ryn::stitcher
