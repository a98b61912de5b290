// The runs of three circular fisheye shots taken around the circle, with
// the plain equidistant lens or through the converter, whose run replaces
// the parameter search and the panorama.
#pragma once

#include "StitchingThread.h"

class ThreeFEStitchingProject;

class ThreeFEStitchingThread : public StitchingThread {
 public:
  ThreeFEStitchingThread(ThreeFEStitchingProject* project, int steps);

  void DetectCircle();
  // Matches each pair of neighbouring shots; the pairs become the control
  // points when every overlap has at least three.
  void FindMatches();
  virtual void FindParameters();
  virtual void CreatePanorama();

 protected:
  void RunStages() override;

  ThreeFEStitchingProject* project_;
};

class RaynoxThreeFEStitchingThread : public ThreeFEStitchingThread {
 public:
  RaynoxThreeFEStitchingThread(ThreeFEStitchingProject* project, int steps);

  void FindParameters() override;
  void CreatePanorama() override;
};
