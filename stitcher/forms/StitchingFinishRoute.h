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
  ReportError,          // the run broke off: show its error text; nothing follows
  ReportNoParameters,   // no panorama and no window to place points in: say so; nothing follows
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
// Where a run goes that was routed to the crop window but built no panorama:
// never back to the window it started from in silence. A run that broke off
// says why; one that found no parameters offers control points where the
// project has overlaps to place them in, and says so where it has none.
TStitchingFinishRoute RouteRunWithoutPanorama(bool hasErrorText, const TStitchingFinishFacts& facts);
