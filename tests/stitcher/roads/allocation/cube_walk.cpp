// Six cube faces: chosen one by one, stitched, the crop window's Continue, a
// JPEG and the six faces again.
#include <gtest/gtest.h>

#include "frmCrop.h"
#include "frmCubicMain.h"
#include "frmSavePanorama.h"
#include "frmStitchingSelection.h"
#include "support/Harness.h"
#include "support/synthetic_shots.h"
#include "vcl/Dialogs.h"
#include "vcl/StdCtrls.h"
#include "walk.h"

using namespace vcltest;

namespace walk {

namespace cube_road {

enum Step { kLoad, kRun, kCropNext, kJpeg, kFaces };
const char* const kFaceNames[6] = {"front", "right", "back", "left", "top", "bottom"};

class Cube : public Road {
 public:
  const char* Name() const override { return "cube"; }
  std::vector<std::string> Steps() const override {
    return {"load", "run", "crop window's Continue", "JPEG save", "cube faces' save"};
  }
  int CropStep() const override { return kCropNext; }
  bool RunStep(int step) const override { return step == kRun; }
  int Walks() const override { return 12; }
  int Shards() const override { return 2; }
  unsigned Seed() const override { return 20261218; }

  // Faces of 160 pixels through a 90-degree lens: four round the horizon,
  // then the zenith and the nadir.
  void WriteShots(const std::string& folder) const override {
    const double yaw[6] = {0, 90, 180, 270, 0, 0};
    const double pitch[6] = {0, 0, 0, 0, 90, -90};
    for (int f = 0; f < 6; ++f)
      ASSERT_TRUE(rtest::SaveJpeg(Face(folder, f), rtest::RectilinearShot(rtest::MoonPanorama(), 160, 160, 90, yaw[f],
                                                                          pitch[f], 0), 92));
  }

  // One dialog per face, each asking for it by name.
  bool Open(TOpenDialog& d, const std::string& shots) override {
    for (int f = 0; f < 6; ++f) {
      if (d.Title() != String("Select ") + kFaceNames[f] + " image") continue;
      d.Files()->Add(Face(shots, f));
      d.SetFileName(Face(shots, f));
      return true;
    }
    return false;
  }

  int Next() override {
    if (frmSavePanorama->Visible()) return savedJpeg_ ? kFaces : kJpeg;
    if (frmCrop->Visible()) return kCropNext;
    if (frmCubicMain->Visible()) return kRun;
    if (frmStitchingSelection->Visible()) return kLoad;
    return -1;
  }

  void Take(int step) override {
    switch (step) {
      case kLoad: Click(frmStitchingSelection->ButtonCubic); break;
      case kRun:
        // The faces' lens as a user types it: 18 mm on the 36 mm film.
        frmCubicMain->EditLens->SetText("");
        Type(frmCubicMain->EditLens, "18");
        Key(frmCubicMain->EditLens, VK_RETURN);
        Click(frmCubicMain->ButtonNext);
        break;
      case kCropNext: Click(frmCrop->ButtonNext); break;
      case kJpeg: savedJpeg_ = SaveInFormat(TfrmSavePanorama::sfJPEG); break;
      case kFaces: savedFaces_ = SaveInFormat(TfrmSavePanorama::sfCubeFaces); break;
    }
  }

  bool Finished() const override { return savedJpeg_ && savedFaces_; }

  String SaveFile(int step) const override {
    if (step == kJpeg) return SaveFolder() + "/cube.jpg";
    if (step == kFaces) return SaveFolder() + "/faces.bmp";
    return String();
  }

 private:
  static String Face(const std::string& folder, int f) { return folder + "/face_" + kFaceNames[f] + ".jpg"; }

  bool savedJpeg_ = false, savedFaces_ = false;
};

}  // namespace cube_road

Road& CubeRoad() {
  static cube_road::Cube road;
  return road;
}

}  // namespace walk
