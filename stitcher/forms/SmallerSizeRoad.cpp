/*
 * Rebuilds a project after memory ran short. SourceRoadOf reads the project's concrete type into a
 * TSourceRoad: the resize target, whether the run searches parameters, a maker of an empty project
 * of that kind, and the window that opens it. ChosenFilesOf lists the project's picture names.
 * ChooseSmallerSize takes both, deletes the project, resizes and reloads the files through
 * ResizeAndLoad, and opens the result. The road and the names must be read before the deletion,
 * since both come from the project.
 */
#include "SmallerSizeRoad.h"

#include "core/project/CubicStitchingProject.h"
#include "core/project/FEStitchingProject.h"
#include "core/project/ORStitchingProject.h"
#include "core/project/OSStitchingProject.h"
#include "frmCubicMain.h"
#include "frmLoadingImages.h"
#include "frmORMain.h"
#include "frmOSCircleSelection.h"
#include "frmOneFEMain.h"
#include "frmStitchingSelection.h"
#include "frmThreeFEMain.h"
#include "frmTwoFEMain.h"
#include "vcl/Classes.h"

using namespace ryn::stitcher;

TSourceRoad SourceRoadOf(const StitchingProject& project) {
  TSourceRoad road;
  // The lambdas capture only plain values read here (fullFrame, converter, optic), never the
  // project, because ChooseSmallerSize deletes it before create or open runs.
  if (const auto* sigma = dynamic_cast<const SigmaORStitchingProject*>(&project)) {
    const bool fullFrame = sigma->IsFullFrame();
    road.searched = true;
    road.create = [fullFrame] { return new SigmaORStitchingProject(fullFrame); };
    road.open = [](StitchingProject* p) { frmORMain->Execute(p); };
  } else if (dynamic_cast<const StandardORStitchingProject*>(&project)) {
    road.searched = true;
    road.create = [] { return new StandardORStitchingProject(); };
    road.open = [](StitchingProject* p) { frmORMain->Execute(p); };
  } else if (const auto* one = dynamic_cast<const OneFEStitchingProject*>(&project)) {
    const bool converter = one->IsRaynox();
    // Example: a converter-lens one-shot project gets target 2048, any other gets 1024; searched
    // stays false either way.
    road.target = converter ? kConverterResizeTarget : kResizeTarget;
    road.create = [converter] { return new OneFEStitchingProject(converter); };
    road.open = [](StitchingProject* p) { frmOneFEMain->Execute(p); };
  } else if (dynamic_cast<const TwoFEStitchingProject*>(&project)) {
    road.searched = true;
    road.create = [] { return new TwoFEStitchingProject(); };
    road.open = [](StitchingProject* p) { frmTwoFEMain->Execute(p); };
  } else if (const auto* three = dynamic_cast<const ThreeFEStitchingProject*>(&project)) {
    const bool converter = three->IsRaynox();
    road.target = converter ? kConverterResizeTarget : kResizeTarget;
    // Converter-lens shots are always stitched from control points.
    road.searched = !converter;
    road.create = [converter] { return new ThreeFEStitchingProject(converter); };
    road.open = [](StitchingProject* p) { frmThreeFEMain->Execute(p); };
  } else if (dynamic_cast<const CubicStitchingProject*>(&project)) {
    road.create = [] { return new CubicStitchingProject(); };
    road.open = [](StitchingProject* p) { frmCubicMain->Execute(p); };
  } else if (const auto* annular = dynamic_cast<const OSStitchingProject*>(&project)) {
    const int optic = annular->GetOpticType();
    road.create = [optic] { return new OSStitchingProject(optic); };
    // open receives a base pointer, but the annular window takes an OSStitchingProject, hence the
    // cast.
    road.open = [](StitchingProject* p) { frmOSCircleSelection->Execute(static_cast<OSStitchingProject*>(p)); };
  }
  // For an unmatched kind, create and open stay empty; ChooseSmallerSize tests create before using
  // either.
  return road;
}

std::vector<String> ChosenFilesOf(const StitchingProject& project) {
  // Fisheye shots and cube faces keep their places; a row's pictures follow
  // each other. Either way the names run from index 0 without a gap.
  std::vector<String> files;
  // Stops at the first empty name, so a project without a name at index 0 yields no files.
  for (int i = 0;; ++i) {
    const String name = project.GetImageName(i);
    if (name.empty()) break;
    files.push_back(name);
  }
  return files;
}

void ChooseSmallerSize(StitchingProject* project) {
  if (!project) return;
  // Road and names are taken first: after DeleteStitchingProject only these copies remain usable.
  const TSourceRoad road = SourceRoadOf(*project);
  TStringList files;
  for (const String& file : ChosenFilesOf(*project)) files.Add(file);
  DeleteStitchingProject(project);
  StitchingProject* loaded =
      road.create && files.Count() > 0 ? ResizeAndLoad(files, road.target, road.searched, road.create) : nullptr;
  if (loaded) {
    road.open(loaded);
    return;
  }
  // Reached whenever nothing was loaded, so the user always lands at the optics selection.
  if (frmStitchingSelection) frmStitchingSelection->ShowOpticsSelection();
}
