// The row: eight shots loaded, stitched automatically, the crop window's
// Continue and a save in each format (JPEG, BMP, six cube faces, the layered
// document).
#include <algorithm>

#include "frmCrop.h"
#include "frmORMain.h"
#include "frmSavePanorama.h"
#include "frmStitchingSelection.h"
#include "support/Harness.h"
#include "support/synthetic_shots.h"
#include "vcl/Dialogs.h"
#include "vcl/StdCtrls.h"
#include "walk.h"

using namespace vcltest;

namespace walk {

namespace row_road {

constexpr int kFirstSave = 3;
const TfrmSavePanorama::TSaveFormat kFormats[] = {TfrmSavePanorama::sfJPEG, TfrmSavePanorama::sfBMP,
                                                   TfrmSavePanorama::sfCubeFaces, TfrmSavePanorama::sfPSD};
const char* const kFileNames[] = {"panorama.jpg", "panorama.bmp", "cube.bmp", "panorama.psd"};

class Row : public Road {
 public:
  const char* Name() const override { return "row"; }
  std::vector<std::string> Steps() const override {
    return {"load", "run", "crop window's Continue", "JPEG save", "BMP save", "cube faces' save",
            "layered document's save"};
  }
  int CropStep() const override { return 2; }
  bool RunStep(int step) const override { return step == 1; }
  // Each walk takes 10 to 20 seconds in the sanitizer build (two stitching
  // runs where the run's refusal sends the pictures to be loaded again):
  // four walks and the count make an entry of one to two minutes on two
  // cores.
  int Walks() const override { return 24; }
  int Shards() const override { return 6; }
  unsigned Seed() const override { return 20240611; }

  // Eight 240 x 180 shots round a full turn, 60-degree lens: small enough to
  // walk the road many times, large enough to stitch by themselves.
  void WriteShots(const std::string& folder) const override {
    for (int i = 0; i < 8; ++i)
      ASSERT_TRUE(rtest::SaveJpeg(Shot(folder, i), rtest::RectilinearShot(rtest::MoonPanorama(), 240, 180, 60,
                                                                          45.0 * i, 0, 0), 92));
  }

  bool Answer(TForm* form) override {
    const String name = form->Name();
    if (name == "frmAdvancedStitchingSettings") {
      // The lens the shots were taken with, forced: the run then searches
      // only the shots' aims, which halves its time.
      if (!Find<TCheckBox>(form, "CheckBoxForceLens")->Checked()) Click(Find<TControl>(form, "LabelForceLens"));
      auto* edit = Find<TEdit>(form, "EditLensDegrees");
      edit->SetText("31.18");
      Key(edit, VK_RETURN);
      Click(Find<TControl>(form, "ButtonOK"));
    } else if (name == "frmORStitchingSettings") {
      Click(Find<TControl>(form, "ButtonFull"));
    } else if (name == "frmStitchingModeSelection") {
      Click(Find<TControl>(form, "ButtonAutomatic"));
    } else {
      return false;
    }
    return true;
  }

  bool Open(TOpenDialog& d, const std::string& shots) override {
    for (int i = 0; i < 8; ++i) d.Files()->Add(Shot(shots, i));
    d.SetFileName(Shot(shots, 0));
    return true;
  }

  int Next() override {
    if (frmSavePanorama->Visible()) {
      int next = 0;
      while (next < 4 && saved_[next]) ++next;
      return kFirstSave + std::min(next, 3);
    }
    if (frmCrop->Visible()) return 2;
    if (frmORMain->Visible()) return 1;
    if (frmStitchingSelection->Visible()) return 0;
    return -1;
  }

  void Take(int step) override {
    switch (step) {
      case 0: Click(frmStitchingSelection->ButtonOneRow); break;
      case 1:
        Click(frmORMain->ButtonSettings);
        Click(frmORMain->ButtonNext);
        break;
      case 2: Click(frmCrop->ButtonNext); break;
      default:
        if (SaveInFormat(kFormats[step - kFirstSave])) saved_[step - kFirstSave] = true;
    }
  }

  bool Finished() const override { return std::all_of(std::begin(saved_), std::end(saved_), [](bool s) { return s; }); }

  String SaveFile(int step) const override {
    if (step < kFirstSave) return String();
    return SaveFolder() + "/" + kFileNames[step - kFirstSave];
  }

 private:
  static String Shot(const std::string& folder, int i) { return folder + "/shot" + std::to_string(i) + ".jpg"; }

  bool saved_[4] = {false, false, false, false};
};

}  // namespace row_road

Road& RowRoad() {
  static row_road::Row road;
  return road;
}

}  // namespace walk
