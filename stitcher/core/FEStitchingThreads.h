// The runs of one circular fisheye shot and of two shots taken back to back.
// A fisheye project has one image circle for all its shots, detected on the
// first shot when none is set; the first shot always keeps yaw, pitch and
// roll 0.
#pragma once

#include "StitchingThread.h"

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

// The top and bottom crop fractions of a full-turn fisheye panorama snap to
// the frame's edges when within a hundredth of them.
void SnapCropToPoles(double* top, double* bottom);
