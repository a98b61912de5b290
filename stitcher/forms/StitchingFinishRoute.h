// Where the wizard goes when a stitching run ends: a plain decision over what
// the project and the run know, so that the progress window only acts on it.
#pragma once

namespace ryn::stitcher {
class StitchingProject;
}

enum class TStitchingFinishRoute {
  Cancel,               // close the progress window, nothing follows
  Crop,                 // hand the result to the crop window
  FieldOfView,          // a one-shot fisheye run without its panorama: choose the lens field
  AskPointsElseCancel,  // no parameters found: offer control points; No ends the run
  AskPointsElseRestart, // the same, but No runs again with the circles and the panorama
};

// What the decision reads of the project and the run.
struct TStitchingFinishFacts {
  int kind = 0;     // StitchingProject::GetKind
  int subkind = 0;  // one-row projects: 1 fisheye (Sigma), 2 ordinary lens
  int shots = 0;    // fisheye projects: 1, 2 or 3
  bool hasEnoughMatches = false;
  bool hasAllImageParameters = false;
  bool hasAllMatches = false;
  bool hasControlPoints = false;
  bool stepsCreate = false;  // the run's steps held StitchStepCreate
};

TStitchingFinishFacts StitchingFinishFactsOf(const ryn::stitcher::StitchingProject* project, int steps);
TStitchingFinishRoute RouteStitchingFinish(bool cancelled, const TStitchingFinishFacts& facts);
