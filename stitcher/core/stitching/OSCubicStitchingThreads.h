// The runs that need no matching: the single annular picture unwrapped
// into a strip, and six cube faces projected into a panorama.
#pragma once

#include "core/stitching/StitchingThread.h"

namespace ryn::stitcher {

class OSStitchingProject;
class CubicStitchingProject;

class OSStitchingThread : public StitchingThread {
 public:
  OSStitchingThread(OSStitchingProject* project, int steps);

  // Detects the ring on the picture and keeps it as the donut.
  void DetectCircle();
  void CreatePanorama();

  // Elevation of the strip's centre row for an optic type, degrees.
  static double OpticPitch(int opticType);

 protected:
  void RunStages() override;

 private:
  OSStitchingProject* project_;
};

class CubicStitchingThread : public StitchingThread {
 public:
  CubicStitchingThread(CubicStitchingProject* project, int steps);

  void CreatePanorama();

 protected:
  void RunStages() override;

 private:
  CubicStitchingProject* project_;
};

}  // namespace ryn::stitcher
