// Where a stitching run that ran short of memory leaves the user: the resize
// window of the project's road, with the same files, and from its Ok the
// source window of that kind with the pictures loaded again at the size
// chosen there.
#pragma once

#include <functional>
#include <vector>

#include "vcl/SysUtils.h"

namespace ryn::stitcher {
class StitchingProject;
}

// The longer side the resize window recommends the nearest preset to: 2048
// for the converter lens, whose circles lose their rim below it, 1024 for
// every other kind.
inline constexpr int kResizeTarget = 1024;
inline constexpr int kConverterResizeTarget = 2048;

// How a project of some kind was started from its files, so that it can be
// started again: the resize window's target and whether the run searches
// the pictures' parameters by itself, a maker of an empty project of the
// same kind, and the source window that takes the loaded project.
struct TSourceRoad {
  int target = kResizeTarget;
  bool searched = false;
  std::function<ryn::stitcher::StitchingProject*()> create;
  std::function<void(ryn::stitcher::StitchingProject*)> open;
};

// Null members for a project of no kind the wizard starts.
TSourceRoad SourceRoadOf(const ryn::stitcher::StitchingProject& project);

// The files of the project's pictures in the order they load in again.
std::vector<String> ChosenFilesOf(const ryn::stitcher::StitchingProject& project);

// Deletes the project, whose memory the resize window then counts as free,
// and walks its road again from the resize window with its files. Cancel
// there, or a load that fails otherwise, leaves the user at the optics
// selection, as Cancel in the resize window always does.
void ChooseSmallerSize(ryn::stitcher::StitchingProject* project);
