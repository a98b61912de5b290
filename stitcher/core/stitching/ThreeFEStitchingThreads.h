// The runs of three circular fisheye shots taken around the circle, with
// the plain equidistant lens or through the converter, whose run replaces
// the parameter search and the panorama.
#pragma once

#include <vector>

#include "core/project/SourceImage.h"
#include "core/stitching/StitchingThread.h"

namespace ryn::stitcher {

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

  // Blends `layers` layers, shot i mod the shot count at orientation o[i],
  // into a cleared result as wide as span + the lens field of view; gives
  // the weights and the columns [x0, x0 + turn) that map span degrees.
  std::vector<unsigned char> BlendTurn(const std::vector<Orientation>& o, int layers, double span, bool raynox, int* x0,
                                       int* turn);

  ThreeFEStitchingProject* project_;
};

class RaynoxThreeFEStitchingThread : public ThreeFEStitchingThread {
 public:
  RaynoxThreeFEStitchingThread(ThreeFEStitchingProject* project, int steps);

  void FindParameters() override;
  void CreatePanorama() override;
};

}  // namespace ryn::stitcher
