// What the roads of rows and cube faces share: the program started as a user
// starts it, shots cut from the moon panorama with a known lens and known
// orientations, the windows of the wizard clicked through in order, and the
// files the save window wrote read back.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CropGeometry.h"
#include "imagefiles/SmartTrailer.h"
#include "stitcher/forms/stitcher_fixture.h"
#include "support/synthetic_images.h"

namespace ryn::stitcher {
class ORStitchingProject;
}

namespace rowroads {

// Where a shot looked, degrees.
struct Aim {
  double yaw = 0, pitch = 0, roll = 0;
};

// A Photoshop document as a reader sees it: its size and its layers'
// rectangles (left, top, right, bottom; right and bottom excluded).
struct PsdFile {
  bool readable = false;
  int width = 0, height = 0, channels = 0, depth = 0, colourMode = 0;
  std::vector<TCropRect> layers;
};
// Walks the sections by their lengths; readable is false for anything that
// is not a whole 8-bit RGB document.
PsdFile ReadPsd(const std::string& path);

// A saved JPEG or BMP panorama: its size and the panorama data behind it.
struct SavedPanorama {
  bool readable = false;
  int width = 0, height = 0;
  ryn::imagefiles::SmartPanoramaData data;
  rtest::Image pixels;
};
SavedPanorama ReadSavedPanorama(const std::string& path);

// The angles a save of the crop window's current crop writes, from what the
// crop window holds.
TCropAngles AnglesTheSaveWrites();

// How far a saved panorama lies from the moon panorama its shots were cut
// from: the mean difference per byte, with the rows placed by the saved
// angles, at the turn about the vertical that fits best (returned in turn,
// degrees). A panorama put together wrongly, scaled or placed wrongly, or
// given wrong angles is far off.
double DistanceToMoon(const SavedPanorama& saved, double* turn = nullptr);

class RoadTest : public stitchertest::StitcherWindows {
 protected:
  void SetUp() override;

  // The road's name in its screenshots: "road5" gives "road5_frmCrop".
  void SetRoad(int number) { road_ = "road" + std::to_string(number); }
  void Shot(TControl* control, const std::string& window);

  // The optics selection window as the program shows it first, the update
  // check run against a server that is not there and the welcome answered.
  void StartProgram();

  // Ordinary shots of the moon panorama, one file per aim, written in the
  // test's folder under the names given.
  std::vector<String> WriteShots(const std::string& stem, int width, int height, double hfov,
                                 const std::vector<Aim>& aims);

  // Optics selection → picture dialog (the files in the order given) →
  // resize window at its recommendation → loading → the one-row source
  // window.
  void OpenRow(const std::vector<String>& files);

  // Continue in the one-row source window: full or partial, automatic or
  // manual. An automatic run runs to its end in the progress window; the
  // manual road opens the control points window on its first step.
  void ContinueRow(bool full, bool automatic);

  // The progress window of a run, pictured once the run reports.
  void ExpectRun();

  // Crop window → save window in the format given → the file chosen in the
  // save dialog; the save leads back to the crop window. size, when given,
  // receives the size of the picture the save window saved.
  void SaveFromCrop(int format, const String& path, TPoint* size = nullptr);

  // The project the crop window holds.
  static ryn::stitcher::ORStitchingProject* RowProject();

 private:
  std::string road_ = "road";
};

}  // namespace rowroads
