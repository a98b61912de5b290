// What the fisheye-row and annular roads share: the program's start up to
// the optics selection window, pictures cut from the moon panorama written
// as real files, screenshots named for the review sheet, and the saved
// panorama read back and held against the scene it was cut from.
#pragma once

#include <functional>
#include <memory>

#include "stitcher/forms/stitcher_fixture.h"
#include "support/synthetic_shots.h"

class TSmartImage_SIRyn;

namespace roads {

class Road : public stitchertest::StitcherWindows {
 protected:
  explicit Road(int number) : number_(number) {}
  void SetUp() override;

  // Shows the optics selection window as the program's start does, answers
  // the welcome tip and leaves the window waiting for a choice of optics.
  void StartAtOpticsSelection();

  // "road<N>_<window name>", or with "-<what>" after it for a second look.
  String ShotName(TControl* window, const String& what = "") const;
  void Shot(TControl* window, const String& what = "");

  // The next modal window of that name gets a screenshot, then script.
  void ShotModal(const String& formName, std::function<void(TForm*)> script);

  // The run's progress window: screenshot once the run reports a stage.
  void ExpectRun();

  // Saves the panorama shown by the save window under path (its dialog
  // answered by the script) and goes back to the crop window.
  void SavePanorama(const String& path);

  int Number() const { return number_; }

 private:
  int number_;
};

// Writes the picture as a JPEG of quality 92 or as a 24-bit BMP.
void WriteJpeg(const String& path, const rtest::Image& picture);
void WriteBmp(const String& path, const rtest::Image& picture);

// The smart JPEG or BMP, by the extension; null when it cannot be read.
std::unique_ptr<TSmartImage_SIRyn> LoadSaved(const String& path);

// How far a saved panorama lies from the scene: the mean grey difference of
// its lit pixels against the panorama at the directions its trailer gives
// them, with the longitudes turned by `turn` degrees and the latitudes
// raised by `lift` degrees.
double DifferenceFromScene(TSmartImage_SIRyn& saved, const rtest::Image& scene, double turn, double lift = 0);

// The turn (whole degrees) at which a saved full or partial panorama lies
// closest to the scene, and that difference.
struct BestTurn {
  double turn = 0;
  double difference = 1e9;
};
BestTurn FindTurn(TSmartImage_SIRyn& saved, const rtest::Image& scene);

// Yaw b - a brought into (-180, 180].
double YawStep(double a, double b);

}  // namespace roads
