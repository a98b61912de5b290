// The roads of a row of ordinary pictures, from the optics selection to the
// saved files: a full turn stitched automatically, a partial row stitched
// from control points the script places where the features truly are, and
// manual aligning after an automatic run, stitched again.
#include <algorithm>
#include <cmath>

#include "core/project/ORStitchingProject.h"
#include "frmAdvancedStitchingSettings.h"
#include "frmCrop.h"
#include "frmORMain.h"
#include "frmHelpTip.h"
#include "frmPointsSelection.h"
#include "frmSavePanorama.h"
#include "frmStandardORAligning.h"
#include "views/ControlPoints.h"
#include "row_road.h"
#include "vcl/Bars.h"

using namespace vcltest;
using namespace stitchertest;
using namespace ryn::stitcher;
using namespace rowroads;

namespace {

double Wrapped(double degrees) { return std::remainder(degrees, 360.0); }

Orientation Found(ORStitchingProject* row, int picture) {
  Orientation o{};
  EXPECT_TRUE(row->GetImageParameters(picture, &o)) << "picture " << picture;
  return o;
}

// Every found yaw against the aim its shot was cut with, counted from the
// first picture's, as the search is free to turn the whole row about the
// vertical.
void ExpectYaws(ORStitchingProject* row, const std::vector<Aim>& aims) {
  const double yaw0 = Found(row, 0).yaw;
  for (std::size_t i = 0; i < aims.size(); ++i) {
    const Orientation o = Found(row, static_cast<int>(i));
    EXPECT_NEAR(Wrapped(o.yaw - yaw0 - (aims[i].yaw - aims[0].yaw)), 0, 0.5) << "picture " << i;
  }
}

// ...and their pitch and roll too.
void ExpectAims(ORStitchingProject* row, const std::vector<Aim>& aims) {
  ExpectYaws(row, aims);
  for (std::size_t i = 0; i < aims.size(); ++i) {
    const Orientation o = Found(row, static_cast<int>(i));
    EXPECT_NEAR(o.pitch, aims[i].pitch, 0.5) << "picture " << i;
    EXPECT_NEAR(o.roll, aims[i].roll, 0.5) << "picture " << i;
  }
}

double Lens(ORStitchingProject* row) {
  double hfov = 0;
  EXPECT_TRUE(row->GetLensHFOV(&hfov));
  return hfov;
}

// The saved picture is the crop the crop window showed, with the angles of
// that crop behind it.
void ExpectSavedCrop(const SavedPanorama& saved, const TCropRect& crop, const TCropAngles& angles) {
  ASSERT_TRUE(saved.readable);
  EXPECT_EQ(saved.width, crop.right - crop.left + 1);
  EXPECT_EQ(saved.height, crop.bottom - crop.top + 1);
  EXPECT_FLOAT_EQ(saved.data.HorizontalFOV, static_cast<float>(angles.hfov));
  EXPECT_FLOAT_EQ(saved.data.VerticalFOV, static_cast<float>(angles.vfov));
  EXPECT_FLOAT_EQ(saved.data.Pitch, static_cast<float>(angles.pitch));
}

class RowRoads : public RoadTest {
 protected:
  // Where a feature at panorama longitude and latitude (degrees) shows in a
  // side's view of the current step, when that side's picture was aimed
  // level at yaw: each view is its picture unwrapped as if aimed at yaw 0.
  static TPoint InView(int side, double yaw, double longitude, double latitude) {
    const PointsView& v = frmPointsSelection->View(side);
    const double column = (Wrapped(longitude - yaw) + 180) * v.panoWidth / 360 - v.x0;
    const double row = (90 - latitude) * v.panoHeight / 180 - v.y0;
    return {static_cast<int>(std::lround(column)), static_cast<int>(std::lround(row))};
  }

  // A click on point p of a side's view, scrolled into sight first as a
  // user would.
  static void ClickView(int side, TPoint p) {
    Click(side == 0 ? frmPointsSelection->ImageLeft : frmPointsSelection->ImageRight, PointsViewTarget(side, p.X, p.Y));
  }

  // The settings window from the one-row source window: the lens forced to
  // a focal length typed as a user types it, then Ok.
  void ForceLens(const String& millimetres) {
    ExpectModal("frmAdvancedStitchingSettings", [this, millimetres](TForm* form) {
      if (!Find<TCheckBox>(form, "CheckBoxForceLens")->Checked()) Click(Find<TControl>(form, "LabelForceLens"));
      auto* edit = Find<TEdit>(form, "EditLensDegrees");
      edit->SetText(millimetres);
      Key(edit, VK_RETURN);
      Shot(form, "frmAdvancedStitchingSettings_" + millimetres);
      Click(Find<TControl>(form, "ButtonOK"));
    });
    Click(frmORMain->ButtonSettings);
  }
};

// Eight level shots round a full turn, a 60 degree lens: the program finds
// the lens and every shot's aim by itself, and the panorama goes out as a
// JPEG with its angles and as a layered document.
TEST_F(RowRoads, FullRowOfEightStitchesAutomaticallyToJpegAndLayeredDocument) {
  SetRoad(5);
  std::vector<Aim> aims;
  for (int i = 0; i < 8; ++i) aims.push_back({45.0 * i, 0, 0});
  StartProgram();
  OpenRow(WriteShots("moon", 400, 300, 60, aims));
  ContinueRow(true, true);

  ASSERT_TRUE(frmCrop->Visible());
  Pump(30);
  Shot(frmCrop, "frmCrop");
  ORStitchingProject* row = RowProject();
  ASSERT_NE(row, nullptr);
  EXPECT_NEAR(Lens(row), 60, 1.0);
  ExpectAims(row, aims);
  EXPECT_DOUBLE_EQ(frmCrop->ResultHFOV(), 360);

  const TCropRect crop = frmCrop->Crop();
  const TCropAngles angles = AnglesTheSaveWrites();
  SaveFromCrop(TfrmSavePanorama::sfJPEG, PathOf("moon.jpg"));
  const SavedPanorama jpeg = ReadSavedPanorama(PathOf("moon.jpg"));
  ExpectSavedCrop(jpeg, crop, angles);
  EXPECT_FLOAT_EQ(jpeg.data.HorizontalFOV, 360);
  // Level shots: the band the crop keeps lies about the horizon.
  EXPECT_NEAR(jpeg.data.Pitch, 0, 1.0);
  double turn = 0;
  EXPECT_LT(DistanceToMoon(jpeg, &turn), 5.0) << "at the turn " << turn;

  // The same panorama as a layered document: a layer per picture and one
  // for the first picture again where the turn closes.
  TPoint composite{};
  SaveFromCrop(TfrmSavePanorama::sfPSD, PathOf("moon.psd"), &composite);
  const PsdFile psd = ReadPsd(PathOf("moon.psd"));
  ASSERT_TRUE(psd.readable);
  EXPECT_EQ(psd.layers.size(), aims.size() + 1);
  EXPECT_EQ(psd.width, composite.X);
  EXPECT_EQ(psd.height, composite.Y);
  // It spans the same full turn as the JPEG, at the same scale.
  EXPECT_NEAR(psd.width, jpeg.width, jpeg.width * 0.02);
  for (const TCropRect& layer : psd.layers) {
    EXPECT_LT(layer.left, layer.right);
    EXPECT_LT(layer.top, layer.bottom);
    EXPECT_LT(layer.left, psd.width);
    EXPECT_GT(layer.right, 0);
  }
  Shot(frmCrop, "frmCrop_after_save");
}

// Back from the crop window, a lens forced in the settings window is the
// lens of the next run: the search runs again with it alone. A forced lens
// the row can close its turn with gives the crop window that lens; one it
// cannot close with is never traded for the lens the first run detected:
// the user is told no parameters were found and offered control points.
TEST_F(RowRoads, ALensForcedAfterBackIsTheLensOfTheNextRun) {
  SetRoad(8);
  std::vector<Aim> aims;
  for (int i = 0; i < 8; ++i) aims.push_back({45.0 * i, 0, 0});
  StartProgram();
  OpenRow(WriteShots("moon", 400, 300, 60, aims));
  ContinueRow(true, true);
  ASSERT_TRUE(frmCrop->Visible());
  ORStitchingProject* row = RowProject();
  ASSERT_NE(row, nullptr);
  const double detected = Lens(row);
  EXPECT_NEAR(detected, 60, 1.0);

  // 31 mm on this film: 60.3 degrees, near enough to the shots' own lens
  // for the turn to close.
  Click(frmCrop->ButtonBack);
  ASSERT_TRUE(frmORMain->Visible());
  ForceLens("31");
  EXPECT_TRUE(row->GetForceLens());
  EXPECT_FALSE(row->HasAllImageParameters());
  ContinueRow(true, true);
  ASSERT_TRUE(frmCrop->Visible());
  EXPECT_EQ(RowProject(), row);
  auto* standard = dynamic_cast<StandardORStitchingProject*>(row);
  ASSERT_NE(standard, nullptr);
  EXPECT_DOUBLE_EQ(Lens(row), standard->FocalLengthToHFOV(31));
  EXPECT_NE(Lens(row), detected);
  Pump(30);
  Shot(frmCrop, "frmCrop_forced_31mm");

  // 50 mm: 39.6 degrees, a lens eight such shots cannot close a turn with.
  Click(frmCrop->ButtonBack);
  ASSERT_TRUE(frmORMain->Visible());
  ForceLens("50");
  ExpectModal("frmORStitchingSettings", [](TForm* form) { Click(Find<TControl>(form, "ButtonFull")); });
  ExpectModal("frmStitchingModeSelection", [](TForm* form) { Click(Find<TControl>(form, "ButtonAutomatic")); });
  ExpectRun();
  String said;
  AnswerMessageBox("ButtonNo", &said);
  Click(frmORMain->ButtonNext);
  EXPECT_NE(said.find("Sorry, no pictures parameters were detected."), String::npos) << said;
  EXPECT_FALSE(frmCrop->Visible());
  EXPECT_TRUE(frmORMain->Visible());
  EXPECT_FALSE(row->HasAllImageParameters());
  Shot(frmORMain, "frmORMain_after_forced_50mm");
}

// Four level shots of a partial row, 40 degrees apart: the user chooses
// manual stitching and clicks four pairs into every overlap where the same
// features show; the run finds the lens and the aims from those points, and
// the panorama goes out as a BMP with its angles.
TEST_F(RowRoads, PartialRowStitchesFromControlPointsAtTheTruePlaces) {
  SetRoad(6);
  const std::vector<Aim> aims = {{0, 0, 0}, {40, 0, 0}, {80, 0, 0}, {120, 0, 0}};
  StartProgram();
  OpenRow(WriteShots("moon", 400, 300, 60, aims));
  ContinueRow(false, false);
  ASSERT_TRUE(frmPointsSelection->Visible());
  ASSERT_EQ(frmPointsSelection->StepCount(), 3);

  for (int step = 0; step < 3; ++step) {
    SCOPED_TRACE("step " + std::to_string(step + 1));
    ASSERT_EQ(frmPointsSelection->Step(), step);
    ASSERT_FALSE(frmPointsSelection->View(1).Empty());
    // The pictures meet 20 degrees past the left one's aim; the features
    // lie on both sides of the seam, above and below the horizon.
    const double seam = aims[step].yaw + 20;
    for (double dx : {-6.0, 6.0})
      for (double lat : {12.0, -12.0}) {
        ClickView(0, InView(0, aims[step].yaw, seam + dx, lat));
        ClickView(1, InView(1, aims[step + 1].yaw, seam + dx, lat));
      }
    EXPECT_EQ(PairCount(), 4);
    if (step == 0) Shot(frmPointsSelection, "frmPointsSelection");
    if (step < 2) {
      ExpectModal("frmPointsSelectionProgress", [](TForm*) {});
    } else {
      ExpectRun();
    }
    Click(frmPointsSelection->ButtonNext);
  }

  ASSERT_TRUE(frmCrop->Visible());
  EXPECT_FALSE(frmPointsSelection->Visible());
  Pump(30);
  Shot(frmCrop, "frmCrop");
  ORStitchingProject* row = RowProject();
  ASSERT_NE(row, nullptr);
  EXPECT_NEAR(Lens(row), 60, 1.0);
  ExpectAims(row, aims);
  // A partial row keeps what the pictures cover: 180 degrees less the
  // ragged ends the crop cuts away.
  const TCropAngles angles = AnglesTheSaveWrites();
  EXPECT_LE(angles.hfov, 181);
  EXPECT_GT(angles.hfov, 150);

  const TCropRect crop = frmCrop->Crop();
  SaveFromCrop(TfrmSavePanorama::sfBMP, PathOf("moon.bmp"));
  const SavedPanorama bmp = ReadSavedPanorama(PathOf("moon.bmp"));
  ExpectSavedCrop(bmp, crop, angles);
  EXPECT_NEAR(bmp.data.Pitch, 0, 1.0);
  double turn = 0;
  EXPECT_LT(DistanceToMoon(bmp, &turn), 5.0) << "at the turn " << turn;
}

// After an automatic run of a full turn the user opens manual aligning,
// moves the fourth picture a degree to the right (the pictures after it
// follow, locked) and continues: the run builds the panorama again from the
// moved aims, without matching or searching anew.
TEST_F(RowRoads, ManualAligningAfterAnAutomaticRunStitchesAgain) {
  SetRoad(7);
  std::vector<Aim> aims;
  for (int i = 0; i < 8; ++i) aims.push_back({45.0 * i, 0, 0});
  StartProgram();
  OpenRow(WriteShots("moon", 400, 300, 60, aims));
  ContinueRow(true, true);
  ASSERT_TRUE(frmCrop->Visible());
  ORStitchingProject* row = RowProject();
  ASSERT_NE(row, nullptr);
  EXPECT_NEAR(Lens(row), 60, 1.0);
  ExpectAims(row, aims);
  std::vector<double> yawsBefore;
  for (int i = 0; i < 8; ++i) yawsBefore.push_back(Found(row, i).yaw);
  const double lensBefore = Lens(row);
  const int widthBefore = frmCrop->Result().Width();

  ExpectModal("frmHelpTip", [this](TForm* form) {
    Shot(form, "frmHelpTip_aligning");
    Click(Find<TControl>(form, "ButtonOK"));
  });
  Click(frmCrop->ButtonEdit);
  TfrmStandardORAligning* form = frmStandardORAligning;
  ASSERT_TRUE(WaitUntil([form] { return form->Visible(); }));
  EXPECT_FALSE(frmCrop->Visible());
  Pump(30);
  // Zoomed out so that the whole turn shows, then the fourth picture chosen
  // with a click on it and moved by two long steps of the arrow key.
  Click(form->ButtonZoomOut);
  Click(form->ButtonZoomOut);
  AligningImage* fourth = form->Chain().GetChainImage(3);
  const RynRect b = fourth->GetBounds();
  const TPoint scroll = form->ScrollPosition();
  Click(form->ImageAligning, {(b.left + b.right) / 2 - scroll.X, (b.top + b.bottom) / 2 - scroll.Y});
  ASSERT_EQ(form->Selection(), fourth);
  Key(form->PanelAligning, VK_RIGHT, ssShift);
  Key(form->PanelAligning, VK_RIGHT, ssShift);
  form->TimerTimer(nullptr);  // the merged redraw the user sees after a pause
  Shot(form, "frmStandardORAligning");

  ExpectRun();
  Click(form->ButtonNext);
  ASSERT_TRUE(frmCrop->Visible());
  EXPECT_FALSE(form->Visible());
  EXPECT_EQ(RowProject(), row);
  Pump(30);
  Shot(frmCrop, "frmCrop_stitched_again");

  // The gap before the fourth picture grew by the degree; the others kept
  // their distances; lens and matches are those of the first run.
  std::vector<double> yawsAfter;
  for (int i = 0; i < 8; ++i) yawsAfter.push_back(Found(row, i).yaw);
  for (int i = 1; i < 8; ++i) {
    const double gap = Wrapped(yawsAfter[i] - yawsAfter[i - 1]) - Wrapped(yawsBefore[i] - yawsBefore[i - 1]);
    EXPECT_NEAR(gap, i == 3 ? 1.0 : 0.0, 0.1) << "before picture " << i;
  }
  EXPECT_DOUBLE_EQ(Lens(row), lensBefore);
  EXPECT_TRUE(row->HasAllMatches());
  // The turn now closes a degree later, so the panorama is wider.
  EXPECT_GT(frmCrop->Result().Width(), widthBefore);
  EXPECT_DOUBLE_EQ(frmCrop->ResultHFOV(), 360);

  const TCropRect crop = frmCrop->Crop();
  const TCropAngles angles = AnglesTheSaveWrites();
  SaveFromCrop(TfrmSavePanorama::sfJPEG, PathOf("aligned.jpg"));
  ExpectSavedCrop(ReadSavedPanorama(PathOf("aligned.jpg")), crop, angles);
}

}  // namespace
