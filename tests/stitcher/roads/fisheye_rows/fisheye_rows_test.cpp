// Rows of fisheye pictures driven through the program's windows, from the
// choice of optics to a saved panorama: a semi-circular (cropped) fisheye,
// whose circle leaves the frame at the top and the bottom, and a full-frame
// diagonal fisheye, whose circle passes through the corners. The pictures
// are cut out of the moon panorama with a known lens and known yaws, so the
// lens and the yaws the run finds are held against the truth.
#include <cmath>
#include <vector>

#include "core/project/ORStitchingProject.h"
#include "frmCrop.h"
#include "frmHelp.h"
#include "frmORMain.h"
#include "frmSavePanorama.h"
#include "frmSigmaCircleSelection.h"
#include "frmStitchingSelection.h"
#include "imagefiles/SmartImage.h"
#include "road_support.h"
#include "support/case_names.h"
#include "vcl/Bars.h"
#include "vcl/StdCtrls.h"
#include "views/CircleSelector.h"
#include "views/ORImageList.h"

using namespace vcltest;
using namespace stitchertest;
using namespace ryn::stitcher;

namespace {

// The shots of one row: every picture the same size and circle, turned by
// yaw steps about the vertical axis.
struct RowShots {
  int width, height;
  double centerX, centerY, radius;  // the lens circle, pixels
  double lensFov;                   // degrees across the circle
  std::vector<double> yaws;
};

// Writes the shots as p0.jpg, p1.jpg, ... and gives their paths in an
// order the picture dialog might hand them over in.
std::vector<String> WriteRow(const RowShots& row, const std::function<String(int)>& pathOf) {
  std::vector<String> paths;
  for (size_t i = 0; i < row.yaws.size(); ++i) {
    const String path = pathOf(static_cast<int>(i));
    roads::WriteJpeg(path, rtest::FisheyeShot(rtest::MoonPanorama(), row.width, row.height, row.centerX,
                                              row.centerY, row.radius, row.lensFov, row.yaws[i], 0, 0));
    paths.push_back(path);
  }
  std::swap(paths.front(), paths.back());
  return paths;
}

class FisheyeRowRoad : public roads::Road {
 protected:
  using Road::Road;

  // The picture dialog, the resize offer at full size and the loading, up
  // to the one-row source window.
  SigmaORStitchingProject* ChoosePictures(TImageButtonRyn* optics, const std::vector<String>& files) {
    MultiFileDialogs dialogs;
    dialogs.Choose(files);
    ShotModal("frmResize", [](TForm* form) {
      EXPECT_EQ(Find<TComboBox>(form, "ComboBoxResize")->ItemIndex(), 0) << "full size is recommended";
      Click(Find<TControl>(form, "ButtonOk"));
    });
    ExpectModal("frmLoadingImages", [this](TForm* form) {
      WaitUntil([&] { return Find<TProgressBar>(form, "ProgressBar")->Position() == 100; }, 20000);
      Shot(form);
    });
    Click(optics);
    EXPECT_TRUE(frmORMain->Visible());
    auto* project = dynamic_cast<SigmaORStitchingProject*>(frmORMain->Project());
    if (!project) return nullptr;
    EXPECT_EQ(project->GetImageCount(), static_cast<int>(files.size()));
    // Loaded in name order, whatever order the dialog gave.
    for (int i = 0; i < project->GetImageCount(); ++i)
      EXPECT_NE(project->GetImageName(i).find(rtest::Numbered("p", i, ".jpg")), String::npos) << project->GetImageName(i);
    // The user picks the first picture to see it large.
    Click(frmORMain->Strip()->Item(0)->Image());
    EXPECT_TRUE(frmORMain->Strip()->Item(0)->IsSelected());
    Shot(frmORMain);
    return project;
  }

  // Continue in the source window: full or partial, then automatic; the run
  // starts at once when there is no circle to confirm.
  void ContinueAutomatic(const char* extent, bool runs) {
    ShotModal("frmORStitchingSettings", [extent](TForm* form) { Click(Find<TControl>(form, extent)); });
    ShotModal("frmStitchingModeSelection", [](TForm* form) { Click(Find<TControl>(form, "ButtonAutomatic")); });
    if (runs) ExpectRun();
    Click(frmORMain->ButtonNext);
  }

  // What the run found against the truth: the lens within a degree, every
  // yaw step within half a degree, pitch and roll level.
  void ExpectFound(SigmaORStitchingProject* project, const RowShots& row, double expectedFov) {
    double fov = 0;
    ASSERT_TRUE(project->GetLensHFOV(&fov));
    EXPECT_NEAR(fov, expectedFov, 1.0);
    Orientation first{};
    ASSERT_TRUE(project->GetImageParameters(0, &first));
    std::printf("lens %.2f of %.2f; yaw, pitch, roll:", fov, expectedFov);
    for (int i = 0; i < project->GetImageCount(); ++i) {
      Orientation o{};
      project->GetImageParameters(i, &o);
      std::printf(" %.2f/%.2f/%.2f", o.yaw, o.pitch, o.roll);
    }
    double closing = 0;
    project->GetLoopClosingYaw(&closing);
    std::printf("; closing yaw %.2f\n", closing);
    for (int i = 1; i < project->GetImageCount(); ++i) {
      Orientation o{};
      ASSERT_TRUE(project->GetImageParameters(i, &o));
      const double step = roads::YawStep(first.yaw, o.yaw), truth = roads::YawStep(row.yaws[0], row.yaws[i]);
      EXPECT_NEAR(roads::YawStep(truth, step), 0, 0.5) << "picture " << i << " turned by " << step << " for " << truth;
      EXPECT_NEAR(o.pitch, 0, 0.5) << "picture " << i;
      EXPECT_NEAR(o.roll, 0, 0.5) << "picture " << i;
    }
  }

  // Continue in the crop window, save in that format under name and read
  // the file back: the crop's size and angles in the trailer, and the
  // scene's pixels where those angles say.
  void SaveAndReadBack(const String& name, int format) {
    const TCropRect crop = frmCrop->Crop();
    const double w = frmCrop->Result().Width(), h = frmCrop->Result().Height();
    const double hfov = frmCrop->ResultHFOV(), vfov = frmCrop->ResultVFOV(), pitch = frmCrop->ResultPitch();
    const int cropW = crop.right - crop.left + 1, cropH = crop.bottom - crop.top + 1;
    Click(frmCrop->ButtonNext);
    ASSERT_TRUE(frmSavePanorama->Visible());
    if (format != TfrmSavePanorama::sfJPEG) {
      frmSavePanorama->ComboBoxFormat->SetItemIndex(format);
      frmSavePanorama->ComboBoxFormatChange(frmSavePanorama->ComboBoxFormat);
    }
    Shot(frmSavePanorama);
    const String path = PathOf(name);
    SavePanorama(path);
    // Back in the crop window, which now offers a new start.
    EXPECT_TRUE(frmCrop->Visible());
    EXPECT_EQ(frmCrop->Crop(), crop);
    Shot(frmCrop, "after-save");

    auto saved = roads::LoadSaved(path);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->Width(), cropW);
    EXPECT_EQ(saved->Height(), cropH);
    ASSERT_TRUE(saved->HasSmartData());
    const double cropVfov = cropH * vfov / h;
    EXPECT_NEAR(saved->HorizontalFOV, cropW * hfov / w, 0.01);
    EXPECT_NEAR(saved->VerticalFOV, cropVfov, 0.01);
    EXPECT_NEAR(saved->Pitch, vfov / 2 + pitch - crop.top * vfov / h - cropVfov / 2, 0.01);
    const roads::BestTurn best = roads::FindTurn(*saved, rtest::MoonPanorama());
    std::printf("%s: %dx%d, hfov %.2f, vfov %.2f, pitch %.2f; scene difference %.1f at a turn of %.2f\n",
                name.c_str(), saved->Width(), saved->Height(), saved->HorizontalFOV, saved->VerticalFOV, saved->Pitch,
                best.difference, best.turn);
    EXPECT_LT(best.difference, 16.0) << "the saved panorama is not the scene its angles say";
  }
};

class SemiCircularRowRoad : public FisheyeRowRoad {
 protected:
  SemiCircularRowRoad() : FisheyeRowRoad(8) {}
};

class FullFrameRowRoad : public FisheyeRowRoad {
 protected:
  FullFrameRowRoad() : FisheyeRowRoad(9) {}
};

// A full turn of four shots through a 165-degree lens whose circle is cut
// off at the top and the bottom of the frame. On the way the user looks at
// the settings and the help, and at the caps and the preview of the result.
TEST_F(SemiCircularRowRoad, FullTurnFindsTheCircleTheLensAndTheYawsAndSavesAJpeg) {
  const RowShots row{640, 420, 320, 210, 300, 165, {0, 90, 180, 270}};
  const std::vector<String> files = WriteRow(row, [this](int i) { return PathOf("p" + IntToStr(i) + ".jpg"); });
  StartAtOpticsSelection();
  SigmaORStitchingProject* project = ChoosePictures(frmStitchingSelection->ButtonNoHemisphericalFisheye, files);
  ASSERT_NE(project, nullptr);
  EXPECT_FALSE(project->IsFullFrame());

  // The user looks at the settings and keeps them: the search is followed
  // by the fine tuning, the roll is searched and the pitch is not.
  ShotModal("frmAdvancedStitchingSettings", [](TForm* form) {
    EXPECT_TRUE(Find<TCheckBox>(form, "CheckBoxApplyFineTunning")->Checked());
    EXPECT_TRUE(Find<TCheckBox>(form, "CheckBoxFindRoll")->Checked());
    EXPECT_FALSE(Find<TCheckBox>(form, "CheckBoxFindPitch")->Checked());
    Click(Find<TControl>(form, "ButtonOK"));
  });
  Click(frmORMain->ButtonSettings);
  Click(frmORMain->ButtonHelp);
  ASSERT_TRUE(WaitUntil([] { return frmHelp->Visible(); }));
  Pump(200);
  Shot(frmHelp);
  frmHelp->Close();

  ContinueAutomatic("ButtonFull", false);
  ASSERT_TRUE(frmSigmaCircleSelection->Visible());
  ASSERT_EQ(frmSigmaCircleSelection->Project(), project);
  EXPECT_TRUE(project->IsFull360());
  // The circle as the user sees it is the lens's; the project keeps 98 % of it.
  const SelectorCircle shown = frmSigmaCircleSelection->Selector()->GetCircle();
  EXPECT_NEAR(shown.centerX, row.centerX, 4);
  EXPECT_NEAR(shown.centerY, row.centerY, 4);
  EXPECT_NEAR(shown.radius, row.radius, 0.015 * row.radius);
  double stored = 0;
  ASSERT_TRUE(project->GetCircle(nullptr, nullptr, &stored));
  // The selector shows it to the nearest of its view's pixels.
  EXPECT_NEAR(SigmaShownRadius(stored), shown.radius, 1.0);
  Shot(frmSigmaCircleSelection);

  ExpectRun();
  Click(frmSigmaCircleSelection->ButtonNext);
  ASSERT_TRUE(frmCrop->Visible()) << "the run delivered no panorama";
  ASSERT_EQ(frmCrop->Project(), project);
  Shot(frmCrop);
  // The lens is measured across the circle the project keeps: an
  // equidistant lens sees 98 % of its field within 98 % of its radius.
  ExpectFound(project, row, row.lensFov * stored / row.radius);
  EXPECT_EQ(frmCrop->ResultHFOV(), 360);

  ShotModal("dlgCapsSelection", [](TForm* form) { Click(Find<TControl>(form, "ButtonCancel")); });
  Click(frmCrop->ButtonCaps);
  ExpectModal("frmPreview", [this](TForm* form) {
    Pump(300);
    Shot(form);
    form->Close();
  });
  Click(frmCrop->ButtonPreview);
  SaveAndReadBack("semicircular.jpg", TfrmSavePanorama::sfJPEG);
}

// Three shots a quarter turn apart through a lens of 180 degrees across the
// diagonal: a partial panorama, with no circle to confirm on the way.
TEST_F(FullFrameRowRoad, PartialRowFindsTheLensAndTheYawsAndSavesABmp) {
  const RowShots row{600, 400, 300, 200, std::sqrt(600.0 * 600 + 400 * 400) / 2, 180, {0, 90, 180}};
  const std::vector<String> files = WriteRow(row, [this](int i) { return PathOf("p" + IntToStr(i) + ".jpg"); });
  StartAtOpticsSelection();
  SigmaORStitchingProject* project = ChoosePictures(frmStitchingSelection->ButtonRectangularFisheye, files);
  ASSERT_NE(project, nullptr);
  EXPECT_TRUE(project->IsFullFrame());

  ContinueAutomatic("ButtonPartial", true);
  EXPECT_FALSE(frmSigmaCircleSelection->Visible());
  ASSERT_TRUE(frmCrop->Visible()) << "the run delivered no panorama";
  ASSERT_EQ(frmCrop->Project(), project);
  EXPECT_FALSE(project->IsFull360());
  Shot(frmCrop);
  // The circle through the corners is the lens's own.
  ExpectFound(project, row, row.lensFov);

  SaveAndReadBack("fullframe.bmp", TfrmSavePanorama::sfBMP);
}

}  // namespace
