// The panorama viewer library's functions as one table of function pointers.
// The windows that show a viewer call through the table in force, so a test
// can put a recording stand-in in place and read back which calls a preview
// made, in which order and with which arguments.
#pragma once

#include <cmath>

#include "viewer/panoRyn.h"

struct PanoViewerLibrary {
  decltype(&new_ImmersivePanoramaViewer) newViewer;
  decltype(&delete_ImmersivePanoramaViewer) deleteViewer;
  decltype(&::setFrameRate) frameRate;
  decltype(&::setMaxDegreesPerFrameInDragH) dragH;
  decltype(&::setMaxDegreesPerFrameInDragV) dragV;
  decltype(&::setDegreesPerFrameInPlayH) playH;
  decltype(&::setDegreesPerFrameInPlayV) playV;
  decltype(&EOnMouseDown) mouseDown;
  decltype(&EOnMouseUp) mouseUp;
  decltype(&EOnMouseMove) mouseMove;
  decltype(&EOnKeyDown) keyDown;
  decltype(&EOnKeyUp) keyUp;
  decltype(&::clearStatesForProcess) clearStates;
  decltype(&::setMaxWindowSize) maxWindowSize;
  decltype(&::setOriginalViewerSize) originalViewerSize;
  decltype(&::isD3DAvailable) fastDrawing;
};

// The library's own exports.
const PanoViewerLibrary& DefaultPanoViewerLibrary();
// The table the windows call now: the defaults unless a test replaced it.
const PanoViewerLibrary& CurrentPanoViewerLibrary();
// Puts table in force (it must outlive its use); null brings the defaults back.
void SetPanoViewerLibrary(const PanoViewerLibrary* table);

// The fields of view a preview hands the viewer, as horizontal fields of view
// of the 640 x 480 window the viewer's sizes refer to.
struct PreviewFovLimits {
  float start;
  float minimum;
  float maximum;
  float unit;
};

// The horizontal field of view of a 640 x 480 window whose vertical one is v
// (degrees in and out).
inline double PreviewHorizontalFov(double v) {
  constexpr double kDegree = 3.14159265358979323846 / 180.0;
  return 2.0 * std::atan(std::tan(v / 2.0 * kDegree) * 640.0 / 480.0) / kDegree;
}

// The view may zoom out until it shows the picture's height less a degree at
// each edge, at most 110 degrees. A picture lower than 7 degrees would make
// that largest view smaller than the smallest one, which the viewer refuses:
// the largest view is then the smallest, so the range is never empty.
inline PreviewFovLimits PreviewFovLimitsFor(double vfov) {
  const double minimum = PreviewHorizontalFov(5);
  double maximum = PreviewHorizontalFov(std::fmin(vfov - 2.0, 110.0));
  if (!(maximum >= minimum)) maximum = minimum;
  const double start = std::fmin(PreviewHorizontalFov(90), maximum);
  return {static_cast<float>(start), static_cast<float>(minimum), static_cast<float>(maximum),
          static_cast<float>(PreviewHorizontalFov(1))};
}
