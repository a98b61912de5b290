// The control points window: steps per overlap, the click rules of the
// pairs, the checks before Continue, what is handed to the run, the marker
// colour, and a manual run from points placed where the features truly are.
#include <cmath>
#include <functional>

#include "core/project/FEStitchingProject.h"
#include "core/project/ORStitchingProject.h"
#include "core/project/Settings.h"
#include "frmCrop.h"
#include "frmPointsSelection.h"
#include "frmStitchingProgress.h"
#include "frmStitchingSelection.h"
#include "stitcher_fixture.h"
#include "core/project/MessageTexts.h"
#include "support/project_fixture.h"
#include "support/synthetic_shots.h"
#include "vcl/Bars.h"

using namespace vcltest;
using namespace stitchertest;
using namespace ryn::stitcher;

namespace {

class PointsWindowTest : public StitcherWindows {
 protected:
  // A row of ordinary pictures, each a gradient of its own.
  StandardORStitchingProject* Row(int pictures, bool full) {
    auto* project = new StandardORStitchingProject();
    for (int i = 0; i < pictures; ++i) {
      const String path = PathOf("row" + IntToStr(i) + ".bmp");
      WriteBmp(path, 160, 120);
      EXPECT_EQ(project->SetImage(path, path, i), 0);
    }
    project->SetFullPanorama(full);
    return project;
  }

  // Opens the window; the progress window renders the first step's views.
  void Open(StitchingProject* project, bool fresh = true) {
    ExpectModal("frmPointsSelectionProgress", [](TForm*) {});
    frmPointsSelection->Execute(project, fresh);
    ASSERT_TRUE(WaitUntil([] { return !frmPointsSelection->View(1).Empty(); }));
    Pump(50);
  }

  // Where view point (x, y) of a side lies in its image control, scrolling
  // the side so that the point is shown.
  TPoint Shown(int side, int x, int y) { return PointsViewTarget(side, x, y); }

  void ClickView(int side, int x, int y, TMouseButton button = mbLeft) {
    TImage* image = Find<TImage>(frmPointsSelection, side == 0 ? "ImageLeft" : "ImageRight");
    Click(image, Shown(side, x, y), button);
  }

  // n complete pairs at made-up places of the current step, far enough
  // apart that no click lands on an earlier label.
  void PlacePairs(int n) {
    for (int i = 0; i < n; ++i) {
      ClickView(0, 40 + 45 * i, 100 + 40 * i);
      ClickView(1, 30 + 45 * i, 100 + 40 * i);
    }
  }

  void NextStep() {
    ExpectModal("frmPointsSelectionProgress", [](TForm*) {});
    Click(frmPointsSelection->ButtonNext);
    Pump(20);
  }
};

TEST_F(PointsWindowTest, OneStepPerOverlapAndTheLoopClosesWithTheFirstPicture) {
  Open(Row(4, false));
  EXPECT_EQ(frmPointsSelection->StepCount(), 3);
  EXPECT_EQ(frmPointsSelection->LabelStep->Caption(), "Step 1 of 3");
  // The two sides of the seam face each other: the left view shows its
  // right end, the right view its start.
  EXPECT_EQ(frmPointsSelection->Offset(0).X + frmPointsSelection->View(0).width,
            frmPointsSelection->ImageLeft->Picture()->Width());
  EXPECT_EQ(frmPointsSelection->Offset(1).X, 0);
  Screenshot(frmPointsSelection, "first-step");

  Open(Row(4, true));
  EXPECT_EQ(frmPointsSelection->StepCount(), 4);
  EXPECT_EQ(frmPointsSelection->LabelStep->Caption(), "Step 1 of 4");
}

TEST_F(PointsWindowTest, ClicksStartCompleteMoveSelectAndDeletePairs) {
  Open(Row(3, false));
  ClickView(0, 100, 200);
  ASSERT_EQ(PairCount(), 1);
  ControlPointsPair* first = PairAt(0);
  EXPECT_FALSE(first->HasRight());
  // An open pair's left point follows the next click on the left view.
  ClickView(0, 120, 210);
  EXPECT_EQ(PairCount(), 1);
  EXPECT_EQ(first->GetPoint(0)->GetX(true), 120);
  EXPECT_EQ(first->GetPoint(0)->GetY(true), 210);
  ClickView(1, 50, 210);
  EXPECT_TRUE(first->HasRight());
  EXPECT_TRUE(first->IsSelected());
  EXPECT_EQ(frmPointsSelection->ActiveSide(), 1);
  // With the right side active, a left click starts the next pair.
  ClickView(0, 140, 300);
  ASSERT_EQ(PairCount(), 2);
  ControlPointsPair* second = PairAt(1);
  EXPECT_FALSE(first->IsSelected());
  EXPECT_TRUE(second->IsSelected());
  ClickView(1, 60, 300);
  Screenshot(frmPointsSelection, "two-pairs");

  // Keys move the selected pair's point of the focused side in store pixels.
  const int x = second->GetPoint(1)->GetX(false);
  Key(frmPointsSelection->PanelRightImage, VK_RIGHT);
  EXPECT_EQ(second->GetPoint(1)->GetX(false), x + 1);
  Key(frmPointsSelection->PanelRightImage, VK_LEFT, ssCtrl);
  EXPECT_EQ(second->GetPoint(1)->GetX(false), x - 3);

  // A click on the selected pair's label of the active side deselects it;
  // Delete then has nothing to delete.
  const TRect label = second->GetPoint(1)->Label();
  const TPoint origin = frmPointsSelection->BitmapOrigin(1);
  Click(frmPointsSelection->ImageRight, {origin.X + label.Left + 2, origin.Y + label.Top + 2});
  EXPECT_EQ(SelectedPair(), nullptr);
  Key(frmPointsSelection->PanelRightImage, VK_DELETE);
  EXPECT_EQ(PairCount(), 2);
  // A right click on a label deletes its pair.
  Click(frmPointsSelection->ImageRight, {origin.X + label.Left + 2, origin.Y + label.Top + 2}, mbRight);
  EXPECT_EQ(PairCount(), 1);
  EXPECT_EQ(PairAt(0), first);
  first->Select();
  Key(frmPointsSelection->PanelLeftImage, VK_DELETE);
  EXPECT_EQ(PairCount(), 0);
}

TEST_F(PointsWindowTest, ContinueWantsCompletePairsAndAtLeastThree) {
  Open(Row(3, false));
  PlacePairs(1);
  ClickView(0, 200, 200);
  String shown;
  AnswerMessageBox("ButtonOK", &shown);
  Click(frmPointsSelection->ButtonNext);
  EXPECT_EQ(shown, "You must select a matching point for point 2");
  ClickView(1, 100, 200);
  AnswerMessageBox("ButtonOK", &shown);
  Click(frmPointsSelection->ButtonNext);
  EXPECT_EQ(shown, "You must insert at least three points");
  EXPECT_EQ(frmPointsSelection->Step(), 0);
}

TEST_F(PointsWindowTest, BackKeepsThePointsAndTheSmallestCountIsHandedOver) {
  StandardORStitchingProject* project = Row(4, false);
  Open(project);
  PlacePairs(5);
  NextStep();
  EXPECT_EQ(frmPointsSelection->Step(), 1);
  EXPECT_EQ(frmPointsSelection->LabelStep->Caption(), "Step 2 of 3");
  PlacePairs(3);
  ExpectModal("frmPointsSelectionProgress", [](TForm*) {});
  Click(frmPointsSelection->ButtonBack);
  EXPECT_EQ(frmPointsSelection->Step(), 0);
  EXPECT_EQ(PairCount(), 5);
  NextStep();
  EXPECT_EQ(PairCount(), 3);
  NextStep();
  PlacePairs(4);

  std::vector<int> handed;
  bool byHand = false;
  frmStitchingProgress->ThreadFactory = [&handed, &byHand](StitchingProject* p, int) -> StitchingThread* {
    auto* row = static_cast<ORStitchingProject*>(p);
    for (int step = 0; step < 3; ++step) {
      MatchPointList left, right;
      row->GetMatches(step, &left, &right);
      handed.push_back(static_cast<int>(left.size()));
      handed.push_back(static_cast<int>(right.size()));
    }
    byHand = row->MatchesPlacedByHand();
    return nullptr;  // no run: the window stays on its last step
  };
  Click(frmPointsSelection->ButtonNext);
  EXPECT_EQ(handed, std::vector<int>({3, 3, 3, 3, 3, 3}));
  // The run knows the pairs for the user's own.
  EXPECT_TRUE(byHand);
  EXPECT_TRUE(frmPointsSelection->Visible());
  EXPECT_EQ(frmPointsSelection->Step(), 2);
  EXPECT_EQ(PairCount(), 4);
}

TEST_F(PointsWindowTest, CancelDeletesThePointsOnlyOnceTheUserAgrees) {
  // Cancel shows the optics selection, whose first showing would offer the
  // welcome tip on a timer: whether it opens before the test ends was a race.
  WriteSettingString(String(kStitcherSettingsKey) + "\\SHOWTIPS", "0", "FALSE");
  Open(Row(3, false));
  PlacePairs(2);
  AnswerMessageBox("ButtonNo");
  Click(frmPointsSelection->ButtonCancel);
  EXPECT_TRUE(frmPointsSelection->Visible());
  EXPECT_EQ(PairCount(), 2);
  AnswerMessageBox("ButtonYes");
  Click(frmPointsSelection->ButtonCancel);
  EXPECT_FALSE(frmPointsSelection->Visible());
  EXPECT_EQ(PairCount(), 0);
  EXPECT_EQ(frmPointsSelection->Project(), nullptr);
  EXPECT_TRUE(frmStitchingSelection->Visible());
}

// Memory that runs out while the first step's views are made: said in the
// program's words over the window, which shows holding the project; its
// Continue makes the views again rather than handing on a step never seen.
TEST_F(PointsWindowTest, ViewsRefusedTheirMemoryAreSaidAndContinueMakesThemAgain) {
  StandardORStitchingProject* row = Row(3, false);
  String said;
  ExpectModal("frmPointsSelectionProgress", [](TForm*) {});
  AnswerMessageBox("ButtonOK", &said);
  {
    RefusedPictures refused(128 * 1024);
    EXPECT_NO_THROW(frmPointsSelection->Execute(row, true));
    EXPECT_GT(refused.Refused(), 0);
  }
  Pump(50);
  EXPECT_EQ(said, ryn::stitcher::LoadMessageText(50590));
  EXPECT_TRUE(frmPointsSelection->Visible());
  EXPECT_EQ(frmPointsSelection->Project(), row);
  EXPECT_TRUE(frmPointsSelection->View(0).Empty());
  Screenshot(frmPointsSelection, "views-refused");

  int runs = 0;
  frmStitchingProgress->ThreadFactory = [&](StitchingProject*, int) -> StitchingThread* {
    ++runs;
    return nullptr;
  };
  NextStep();
  ASSERT_TRUE(WaitUntil([] { return !frmPointsSelection->View(1).Empty(); }));
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(frmPointsSelection->Project(), row);
  Screenshot(frmPointsSelection, "views-made-again");
}

TEST_F(PointsWindowTest, CentralBarScrollsBothSidesKeepingTheirDistance) {
  auto* project = new TwoFEStitchingProject();
  for (int shot = 0; shot < 2; ++shot) {
    const String path = PathOf("shot" + IntToStr(shot) + ".bmp");
    WriteBmp(path, 200, 150);
    ASSERT_EQ(project->SetImage(path, path, shot), 0);
  }
  project->SetCircle(100, 75, 70);
  Open(project);
  TScrollBar* left = frmPointsSelection->ScrollBarLeftV;
  TScrollBar* right = frmPointsSelection->ScrollBarRightV;
  TScrollBar* central = frmPointsSelection->ScrollBarVCentral;
  ASSERT_TRUE(left->Visible());  // 1000 rows never fit
  // Opening centres both views.
  EXPECT_EQ(left->Position(), right->Position());
  EXPECT_EQ(central->Position(), left->Position());

  left->SetPosition(100);
  right->SetPosition(40);
  EXPECT_EQ(central->Max(), frmPointsSelection->View(0).height - 60);
  EXPECT_EQ(central->Position(), 40);
  central->SetPosition(200);
  EXPECT_EQ(right->Position(), 200);
  EXPECT_EQ(left->Position(), 260);
  EXPECT_EQ(frmPointsSelection->Offset(0).Y, -260);
  EXPECT_EQ(frmPointsSelection->Offset(1).Y, -200);
  EXPECT_EQ(central->Position(), 200);
  Screenshot(frmPointsSelection, "scrolled");
}

TEST(MarkerColour, StoredTextAndItsPaleForm) {
  EXPECT_EQ(MarkerColorOf(""), static_cast<TColor>(4233727));
  EXPECT_EQ(MarkerColorOf("abc"), static_cast<TColor>(4233727));
  EXPECT_EQ(MarkerColorOf("12x"), static_cast<TColor>(4233727));
  EXPECT_EQ(MarkerColorOf("255"), static_cast<TColor>(255));
  // Red 255: average trunc(255 x 0.333) = 84; red (255 + 84) / 2, the others
  // 84 / 2; white's average is 254.
  EXPECT_EQ(DesaturatedColor(static_cast<TColor>(255)), static_cast<TColor>(169 | (42 << 8) | (42 << 16)));
  EXPECT_EQ(DesaturatedColor(clWhite), static_cast<TColor>(0xFEFEFE));
}

TEST_F(PointsWindowTest, ChosenColourMarksThePointsAndIsKept) {
  WriteSettingString(kStitcherSettingsKey, "ControlPointsColor", "not a number");
  Open(Row(3, false));
  EXPECT_EQ(frmPointsSelection->PanelColor->Color(), static_cast<TColor>(4233727));
  ExpectColorDialog(clBlue);
  Click(frmPointsSelection->PanelColor);
  EXPECT_EQ(ReadSettingString(kStitcherSettingsKey, "ControlPointsColor", ""), IntToStr(static_cast<int>(clBlue)));
  EXPECT_EQ(ControlPointCrossColor, clBlue);
  EXPECT_EQ(ControlPointInactiveLabelColor, DesaturatedColor(clBlue));
}

TEST_F(PointsWindowTest, MagnifierCrossKeepsTheCentrePixel) {
  Open(Row(3, false));
  auto grab = GrabBitmap(frmPointsSelection->ImageLeftZoom);
  const PointsView& zoom = frmPointsSelection->ZoomView(0);
  const TPoint centre = frmPointsSelection->MagnifierCentre(0);
  const unsigned char* source = zoom.pixels.data() + (static_cast<size_t>(centre.Y) * zoom.width + centre.X) * 3;
  // The zoomed view holds blue, green, red, as the bitmaps do.
  const TColor crossing = grab->Canvas()->Pixels(75, 50);
  EXPECT_EQ(crossing, static_cast<TColor>(source[2] | (source[1] << 8) | (source[0] << 16)));
  const unsigned char* above = source - static_cast<size_t>(zoom.width) * 3;
  EXPECT_EQ(grab->Canvas()->Pixels(75, 49),
            static_cast<TColor>((255 - above[2]) | ((255 - above[1]) << 8) | ((255 - above[0]) << 16)));
}

// Two fisheye shots of a known panorama, three pairs per overlap placed where
// the features truly lie: the run finds the second shot's turn.
TEST_F(PointsWindowTest, PointsAtTheTruePlacesStitchToTheTrueOrientation) {
  ASSERT_GT(rtest::MoonPanorama().width, 0);
  // Real renders and a real run: give a busy machine time.
  SetModalDeadline(120000);
  constexpr int kW = 800, kH = 600;
  constexpr double kCx = 400, kCy = 300, kRadius = 290, kYaw = 180;
  auto* project = new TwoFEStitchingProject();
  for (int shot = 0; shot < 2; ++shot) {
    const std::string path = PathOf("shot" + IntToStr(shot) + ".bmp");
    rtest::WriteBmp(path, rtest::FisheyeShot(rtest::MoonPanorama(), kW, kH, kCx, kCy, kRadius, 185, shot * kYaw, 0, 0));
    ASSERT_EQ(project->SetImage(path, path, shot), 0);
  }
  project->SetCircle(kCx, kCy, kRadius);
  Open(project);

  // A feature at panorama longitude lambda shows in a shot turned by yaw at
  // lambda - yaw of that shot's own unwrapped view.
  auto place = [](int side, double longitude, double latitude) {
    const PointsView& v = frmPointsSelection->View(side);
    const double column = (longitude + 180) * v.panoWidth / 360 - v.x0;
    const double row = (90 - latitude) * v.panoHeight / 180 - v.y0;
    return TPoint{static_cast<int>(std::lround(column)), static_cast<int>(std::lround(row))};
  };
  auto wrap = [](double a) { return std::remainder(a, 360.0); };
  const double seams[2] = {90, -90};
  const double latitudes[3] = {35, 0, -35};
  for (int step = 0; step < 2; ++step) {
    const double leftYaw = step == 0 ? 0 : kYaw, rightYaw = step == 0 ? kYaw : 0;
    for (int i = 0; i < 3; ++i) {
      const double longitude = seams[step] + (i - 1);
      const TPoint l = place(0, wrap(longitude - leftYaw), latitudes[i]);
      const TPoint r = place(1, wrap(longitude - rightYaw), latitudes[i]);
      ClickView(0, l.X, l.Y);
      ClickView(1, r.X, r.Y);
    }
    if (step == 0) {
      Screenshot(frmPointsSelection, "true-points");
      NextStep();
    }
  }

  ExpectModal("frmStitchingProgress", [](TForm*) {});
  Click(frmPointsSelection->ButtonNext);
  ASSERT_TRUE(WaitUntil([] { return frmCrop->Visible(); }, 120000));
  EXPECT_FALSE(frmPointsSelection->Visible());
  EXPECT_EQ(frmPointsSelection->Project(), nullptr);
  Orientation found{};
  ASSERT_TRUE(project->GetImageParameters(1, &found));
  EXPECT_NEAR(std::abs(wrap(found.yaw)), kYaw, 0.5);
  EXPECT_NEAR(found.pitch, 0, 0.5);
  EXPECT_NEAR(found.roll, 0, 0.5);
}

}  // namespace
