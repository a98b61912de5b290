// The circular fisheye roads of the stitcher, driven through its own windows
// as a user would: from the optics selection to a saved panorama. Each road
// is one function, so the window tests, the road benchmark and the roads'
// quality tool walk exactly the same way; the windows must have been made by
// the start sequence (FreshProgram makes them). The quality tool walks the
// automatic row of ordinary shots and the cube faces here too.
#pragma once

#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "CropGeometry.h"
#include "support/temp_folder.h"
#include "vcl/SysUtils.h"

class TForm;

namespace ryn::stitcher {
class StitchingProject;
}

namespace roads {

struct RoadPlan {
  // Names the screenshots "road<N>_<window>".
  int number = 0;
  bool screenshots = true;
  // The pictures chosen in the picture dialog, in the dialog's order.
  std::vector<String> shots;
  // The file the save dialog is answered with; its extension picks the format.
  String saveAs;
  // The preset taken in the resize window (0 is 100 %); -1 keeps the
  // recommended one.
  int resizePreset = -1;
  // Looks at the resize window once the preset is taken, before its Ok.
  std::function<void(TForm* resize)> onResize;
  // A road without the resize window (the annular picture): called just
  // before the click that starts the loading.
  std::function<void()> onLoad;
  // Hand-held shots: the source window's settings are opened and the pitch
  // of the shots is searched too.
  bool findPitch = false;
  // Screen pixels the crop's top edge is dragged down in the crop window.
  int cropTopDrag = 0;
  // One shot: the field of view typed into its window.
  double typedFov = 0;
  // Cube faces: the focal length typed into their source window (mm on 36 mm film).
  double typedFocalLength = 0;
  // Manual roads: places the pairs of one step of the control points window.
  std::function<void(int step)> placePoints;
  // Runs once the progress window shows, while the run works.
  std::function<void()> duringRun;
  // Saves after the first one, each from the crop window's Continue again:
  // the format's index in the save window's list and the file chosen.
  std::vector<std::pair<int, String>> thenSave;
};

struct RoadOutcome {
  bool saved = false;
  // Seconds from the Continue that starts the run until the crop window
  // shows, the save window shows, and the file is saved (with the crop
  // window back, as the save leaves the user there).
  double toCrop = 0, toSaveWindow = 0, toSaved = 0;
  // The process's peak resident memory from that Continue on (MiB); 0 when
  // the system cannot say.
  double peakMiB = 0;
  // What the crop window held when its Continue was pressed.
  int width = 0, height = 0;
  double hfov = 0, vfov = 0, pitch = 0;
  TCropRect crop;
  // The project, held by the crop window again after the save.
  ryn::stitcher::StitchingProject* project = nullptr;
  // Of the plan's further saves, how many ended back in the crop window, and
  // each one's peak resident memory (MiB) from its Continue.
  int thenSaved = 0;
  std::vector<double> thenPeakMiB;
};

// Hemispherical fisheye, automatic: two shots back to back.
RoadOutcome TwoFisheyeRoad(const RoadPlan& plan);
// Hemispherical fisheye, one shot: its lens is typed into the field-of-view window.
RoadOutcome OneFisheyeRoad(const RoadPlan& plan);
// Hemispherical fisheye, automatic: three shots round the circle.
RoadOutcome ThreeFisheyeRoad(const RoadPlan& plan);
// Three shots through the converter lens: control points placed by the plan.
RoadOutcome ConverterLensRoad(const RoadPlan& plan);
// Ordinary shots round a full turn, stitched automatically.
RoadOutcome FullRowRoad(const RoadPlan& plan);
// Six cube faces, chosen one by one in the order the dialogs ask for them
// (front, right, back, left, top, bottom).
RoadOutcome CubeFacesRoad(const RoadPlan& plan);
// One annular picture through the "0-360" optic, loaded at its own size.
RoadOutcome AnnularRoad(const RoadPlan& plan);

// A program of its own for one road: its own settings store and working
// folder (TMPDIR), every window made by the start sequence, and all of them
// deleted again when it goes, with the scripts a road that stopped early left
// unused, so that no road inherits another's state.
class FreshProgram {
 public:
  FreshProgram();
  ~FreshProgram();
  FreshProgram(const FreshProgram&) = delete;
  FreshProgram& operator=(const FreshProgram&) = delete;
  // A file in the program's working folder.
  std::string PathOf(const std::string& name) const { return work_ / name; }

 private:
  rtest::TempFolder work_;
  rtest::ScopedEnv settings_;
  rtest::ScopedEnv tmpdir_;
};

// The stitcher's start as a user sees it: the optics selection shown, the
// welcome tip answered. The update check is put off, so no road reaches for
// a server.
void ShowOpticsSelection(const RoadPlan& plan);

// Clicks at a point of the control points window's view of side (0 left, 1
// right), given in the view's own pixels; scrolls the side to show it.
void ClickPointsView(int side, int x, int y);

}  // namespace roads
