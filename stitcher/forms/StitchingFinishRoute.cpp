/*
 * Turns a finished run into a TStitchingFinishRoute in two steps. StitchingFinishFactsOf copies
 * what the project knows into a plain TStitchingFinishFacts through dynamic casts.
 * RouteStitchingFinish and RouteRunWithoutPanorama then decide from those facts alone. Facts a
 * project's type does not supply keep their defaults of zero and false.
 */
#include "StitchingFinishRoute.h"

#include "core/project/FEStitchingProject.h"
#include "core/project/ORStitchingProject.h"
#include "core/stitching/StitchingThread.h"

using namespace ryn::stitcher;

TStitchingFinishFacts StitchingFinishFactsOf(const StitchingProject* project, int steps) {
  TStitchingFinishFacts f;
  // Read before the null check, so a null project still carries stepsCreate; its kind of 0 then
  // routes to Cancel.
  f.stepsCreate = (steps & StitchStepCreate) != 0;
  if (!project) return f;
  f.kind = project->GetKind();
  if (auto* row = dynamic_cast<const ORStitchingProject*>(project)) {
    f.subkind = row->GetSubkind();
    f.hasAllMatches = row->HasAllMatches();
    f.hasAllImageParameters = row->HasAllImageParameters();
    // Only Sigma projects set hasEnoughMatches; other one-row projects leave it false.
    if (auto* sigma = dynamic_cast<const SigmaORStitchingProject*>(project)) f.hasEnoughMatches = sigma->HasEnoughMatches();
  }
  if (auto* fe = dynamic_cast<const FEStitchingProject*>(project)) f.shots = fe->GetShotCount();
  if (auto* two = dynamic_cast<const TwoFEStitchingProject*>(project)) f.hasControlPoints = two->HasControlPoints();
  if (auto* three = dynamic_cast<const ThreeFEStitchingProject*>(project)) f.hasControlPoints = three->HasControlPoints();
  return f;
}

TStitchingFinishRoute RouteStitchingFinish(bool cancelled, const TStitchingFinishFacts& f) {
  using R = TStitchingFinishRoute;
  if (cancelled) return R::Cancel;
  switch (f.kind) {
    case 1:  // annular
    case 4:  // cube faces
      return R::Crop;
    case 2:
      // Example: subkind 1 without enough matches or image parameters but with all matches gives
      // AskPointsElseRestart; without all matches it gives AskPointsElseCancel.
      if (f.subkind == 1) {
        if (f.hasEnoughMatches || f.hasAllImageParameters) return R::Crop;
        return f.hasAllMatches ? R::AskPointsElseRestart : R::AskPointsElseCancel;
      }
      if (f.subkind == 2) return f.hasAllMatches ? R::Crop : R::AskPointsElseCancel;
      return R::Cancel;
    case 3:
      // One shot: a run whose steps held StitchStepCreate goes to Crop, any other to FieldOfView.
      if (f.shots == 1) return f.stepsCreate ? R::Crop : R::FieldOfView;
      if (f.shots == 2 || f.shots == 3) return f.hasControlPoints ? R::Crop : R::AskPointsElseCancel;
      // A shot count outside 1 to 3 ends the run.
      return R::Cancel;
    default:
      return R::Cancel;
  }
}

TStitchingFinishRoute RouteRunWithoutPanorama(bool hasErrorText, const TStitchingFinishFacts& f) {
  using R = TStitchingFinishRoute;
  // An error text wins over every kind.
  if (hasErrorText) return R::ReportError;
  // Example: kind 3 with one shot gives ReportNoParameters; kind 2 or two shots gives
  // AskPointsElseCancel.
  const bool placesPoints = f.kind == 2 || (f.kind == 3 && (f.shots == 2 || f.shots == 3));
  return placesPoints ? R::AskPointsElseCancel : R::ReportNoParameters;
}
