// The manual aligning windows: opening zoom, dragging and rotating,
// keys and the lens value, colour mode, the delayed merged redraw, and what
// Continue, a failed run and the close question leave behind.
#include <cmath>
#include <cstring>
#include <memory>

#include "core/project/FEStitchingProject.h"
#include "core/project/ORStitchingProject.h"
#include "core/project/Settings.h"
#include "frmAdvancedStitchingSettings.h"
#include "frmFEAligning.h"
#include "frmStandardORAligning.h"
#include "frmStitchingProgress.h"
#include "frmStitchingSelection.h"
#include "stitcher_fixture.h"
#include "support/project_fixture.h"
#include "support/synthetic_shots.h"

using namespace vcltest;
using namespace stitchertest;
using namespace ryn::stitcher;

namespace {

class AligningWindowTest : public StitcherWindows {
 protected:
  StandardORStitchingProject* Row() { return PlacedMoonRow("shot", 160, 120); }
  TwoFEStitchingProject* TwoFisheyes() { return PlacedTwoFisheyes("fe"); }

  void Open(TAligningForm* form, std::function<void()> execute) {
    ExpectModal("frmHelpTip", mrOk);
    execute();
    ASSERT_TRUE(WaitUntil([form] { return form->Visible(); }));
    Pump(30);
  }

  // Where a record's centre shows in the aligning image.
  TPoint CentreOf(TAligningForm* form, AligningImage* record) {
    const RynRect b = record->GetBounds();
    const TPoint s = form->ScrollPosition();
    return {(b.left + b.right) / 2 - s.X, (b.top + b.bottom) / 2 - s.Y};
  }

  void Select(TAligningForm* form, int index) {
    AligningImage* record = form->Chain().GetChainImage(index);
    Click(form->ImageAligning, CentreOf(form, record));
    ASSERT_EQ(form->Selection(), record);
  }
};

TEST_F(AligningWindowTest, OpensWithTheFirstPicture400PixelsWideAndZoomsOutToAnEighth) {
  TfrmStandardORAligning* form = frmStandardORAligning;
  Open(form, [form, this] { form->Execute(Row()); });
  const RynRect b = form->Chain().GetChainImage(0)->GetBounds();
  EXPECT_NEAR(b.right - b.left, 400, 4);
  EXPECT_EQ(form->Chain().GetChainPanoramaHeight(), form->MaximumZoom());
  EXPECT_FALSE(form->ButtonZoomIn->Enabled());
  EXPECT_EQ(form->LabelUnlock->Caption(), "Locked");
  EXPECT_EQ(form->LabelShowMerge->Caption(), "Show merge");
  EXPECT_EQ(form->LabelHFOV->Caption(), "Lens (mm)");
  Screenshot(form, "opened");
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(form->ButtonZoomOut->Enabled()) << i;
    Click(form->ButtonZoomOut);
  }
  EXPECT_EQ(form->Chain().GetChainPanoramaHeight(), form->MinimumZoom());
  EXPECT_EQ(form->MinimumZoom(), form->MaximumZoom() / 8);
  EXPECT_FALSE(form->ButtonZoomOut->Enabled());
  EXPECT_TRUE(form->ButtonZoomIn->Enabled());
  Screenshot(form, "zoomed-out");
}

TEST_F(AligningWindowTest, ThePadlockShowsWhatItsCaptionSays) {
  TfrmStandardORAligning* form = frmStandardORAligning;
  Open(form, [form, this] { form->Execute(Row()); });
  auto showing = [form](const char* picture) {
    const std::unique_ptr<TBitmap> expected = skins::picture(picture);
    TBitmap* strip = form->ButtonUnlock->StateImage();
    if (strip->Width() != expected->Width() || strip->Height() != expected->Height()) return false;
    for (int y = 0; y < strip->Height(); ++y)
      if (std::memcmp(strip->ScanLine(y), expected->ScanLine(y), static_cast<size_t>(strip->Width()) * 3) != 0)
        return false;
    return true;
  };
  EXPECT_EQ(form->LabelUnlock->Caption(), "Locked");
  EXPECT_TRUE(showing("button/lock"));
  Click(form->ButtonUnlock);
  EXPECT_EQ(form->LabelUnlock->Caption(), "Unlocked");
  EXPECT_TRUE(showing("button/unlock"));
  EXPECT_EQ(form->ButtonUnlock->State(), BSSelected);
  Screenshot(form, "unlocked");
  Click(form->ButtonUnlock);
  EXPECT_EQ(form->LabelUnlock->Caption(), "Locked");
  EXPECT_TRUE(showing("button/lock"));
  EXPECT_EQ(form->ButtonUnlock->State(), BSNormal);
}

// The colour tools of both aligning windows, each control clear of the others.
TEST_F(AligningWindowTest, NoColourControlCoversAnother) {
  TwoFEStitchingProject* project = TwoFisheyes();
  TfrmFEAligning* form = frmFEAligning;
  Open(form, [form, project] { form->Execute(project); });
  Click(form->ButtonAdjustColors);
  TPanel* panel = form->PanelColor;
  for (int i = 0; i < panel->ControlCount(); ++i)
    for (int j = i + 1; j < panel->ControlCount(); ++j) {
      TControl* a = panel->Controls(i);
      TControl* b = panel->Controls(j);
      if (!a->Visible() || !b->Visible()) continue;
      const TRect ra = a->BoundsRect(), rb = b->BoundsRect();
      const bool apart = ra.Right <= rb.Left || rb.Right <= ra.Left || ra.Bottom <= rb.Top || rb.Bottom <= ra.Top;
      EXPECT_TRUE(apart) << a->Name() << " " << a->Caption() << " and " << b->Name() << " " << b->Caption();
    }
  for (int i = 0; i < panel->ControlCount(); ++i)
    EXPECT_LE(panel->Controls(i)->BoundsRect().Bottom, panel->Height()) << panel->Controls(i)->Name();
  Screenshot(form, "colours");
}

TEST_F(AligningWindowTest, DragsMoveYawAndPitchAndCornersRollOnly) {
  TfrmStandardORAligning* form = frmStandardORAligning;
  Open(form, [form, this] { form->Execute(Row()); });
  Click(form->ButtonZoomOut);
  Select(form, 1);
  AligningImage* record = form->Selection();
  const RynOrientation before = record->GetOrientation();
  const double H = form->Chain().GetChainPanoramaHeight();
  const TPoint c = CentreOf(form, record);
  Hover(form->ImageAligning, c);
  Press(form->ImageAligning, c);
  MoveTo(form->ImageAligning, {c.X + 4, c.Y - 3});
  Release(form->ImageAligning, {c.X + 4, c.Y - 3});
  RynOrientation after = record->GetOrientation();
  EXPECT_NEAR(after.yaw - before.yaw, 4 * 180.0 / H, 1e-6);
  EXPECT_NEAR(after.pitch - before.pitch, 3 * 180.0 / H, 1e-6);
  EXPECT_NEAR(after.roll, before.roll, 1e-6);

  // Near a corner the cursor turns into the rotation cursor and a drag rolls
  // (unlocked: a locked full turn refuses to tilt its closing picture).
  Click(form->ButtonUnlock);
  const RynRect b = record->GetBounds();
  const TPoint s = form->ScrollPosition();
  const TPoint corner{b.left - s.X + 3, b.top - s.Y + 3};
  Hover(form->ImageAligning, corner);
  EXPECT_EQ(form->ImageAligning->Cursor(), kRotationCursor);
  const RynOrientation beforeRoll = record->GetOrientation();
  Press(form->ImageAligning, corner);
  MoveTo(form->ImageAligning, {corner.X + 10, corner.Y - 6});
  Release(form->ImageAligning, {corner.X + 10, corner.Y - 6});
  const RynOrientation rolled = record->GetOrientation();
  EXPECT_NE(rolled.roll, beforeRoll.roll);
  EXPECT_DOUBLE_EQ(rolled.pitch, beforeRoll.pitch);
  Screenshot(form, "moved");
}

TEST_F(AligningWindowTest, KeysStepTheSelectionAndTheLens) {
  TfrmStandardORAligning* form = frmStandardORAligning;
  Open(form, [form, this] { form->Execute(Row()); });
  Click(form->ButtonZoomOut);
  Select(form, 2);
  AligningImage* record = form->Selection();
  const RynOrientation o = record->GetOrientation();
  Key(form->PanelAligning, VK_RIGHT);
  EXPECT_NEAR(record->GetOrientation().yaw, o.yaw + 0.1, 1e-9);
  Key(form->PanelAligning, VK_RIGHT, ssShift);
  EXPECT_NEAR(record->GetOrientation().yaw, o.yaw + 0.6, 1e-9);
  Key(form->PanelAligning, VK_LEFT, ssCtrl);
  EXPECT_NEAR(record->GetOrientation().roll, o.roll + 0.1, 1e-9);
  // Each step shows unmerged at once and merged 700 ms after the last one.
  EXPECT_TRUE(form->Timer->Enabled());
  EXPECT_EQ(form->Timer->Interval(), 700u);
  form->TimerTimer(nullptr);
  EXPECT_FALSE(form->Timer->Enabled());

  // "A" and "Z" step the lens and stop at the range ends.
  const double lens = form->LensValue();
  Key(form->PanelAligning, 'A');
  EXPECT_NEAR(form->LensValue(), lens + 0.1, 1e-9);
  for (int i = 0; i < 400; ++i) Key(form->PanelAligning, 'Z', ssShift);
  EXPECT_NEAR(form->LensValue(), LensTenths(form->LowestLens()), 0.1);

  // Colour mode: keys and drags do nothing, clicks still select.
  Click(form->ButtonAdjustColors);
  EXPECT_FALSE(form->AligningMode());
  const RynOrientation frozen = record->GetOrientation();
  Key(form->PanelAligning, VK_RIGHT);
  EXPECT_DOUBLE_EQ(record->GetOrientation().yaw, frozen.yaw);
  const TPoint c = CentreOf(form, record);
  Hover(form->ImageAligning, c);
  Press(form->ImageAligning, c);
  MoveTo(form->ImageAligning, {c.X + 12, c.Y - 9});
  Release(form->ImageAligning, {c.X + 12, c.Y - 9});
  EXPECT_DOUBLE_EQ(record->GetOrientation().yaw, frozen.yaw);
  EXPECT_DOUBLE_EQ(record->GetOrientation().pitch, frozen.pitch);
  EXPECT_EQ(form->Selection(), record);
  EXPECT_TRUE(form->TrackBars[0]->Enabled());
  Screenshot(form, "colour-mode");
}

TEST(AligningLens, TypedValuesAreCutToTenthsAndKeptInRange) {
  EXPECT_DOUBLE_EQ(LensTenths(12.39), std::trunc(123.9) * 0.1);
  EXPECT_NEAR(LensTenths(12.39), 12.3, 1e-12);
  // A counter-clockwise drag around the centre is a positive roll, and a
  // step across the left never wraps a whole turn.
  EXPECT_NEAR(RollDragDegrees(0, 0, 10, 0, 0, -10), 90, 1e-9);
  EXPECT_NEAR(RollDragDegrees(0, 0, -10, -1, -10, 1), std::atan2(-1, -10) * 180 / M_PI - std::atan2(1, -10) * 180 / M_PI + 360,
              1e-9);
}

// Leaving the lens edit takes a number with either separator, clamped and
// cut to tenths; text that is no number stays as typed and changes nothing,
// and Enter or Continue say so, naming the field as its label does. Continue
// then starts no run.
TEST_F(AligningWindowTest, LensEditTakesEitherSeparatorAndSaysWhatIsNoNumber) {
  TfrmStandardORAligning* form = frmStandardORAligning;
  Open(form, [form, this] { form->Execute(Row()); });
  const double before = form->LensValue();
  form->EditHFOV->SetText("abc");
  form->EditHFOVExit(nullptr);
  EXPECT_DOUBLE_EQ(form->LensValue(), before);
  EXPECT_EQ(form->EditHFOV->Text(), "abc");
  form->EditHFOV->SetText("300");
  form->EditHFOVExit(nullptr);
  EXPECT_NEAR(form->LensValue(), LensTenths(form->HighestLens()), 1e-9);
  form->EditHFOV->SetText("20,37");
  form->EditHFOVExit(nullptr);
  EXPECT_NEAR(form->LensValue(), 20.3, 1e-9);
  EXPECT_EQ(form->EditHFOV->Text(), InLocale("20.3"));

  std::vector<String> said(2);
  AnswerMessageBox("ButtonOK", &said[0]);
  form->EditHFOV->SetText("20mm");
  Key(form->EditHFOV, VK_RETURN);
  int runs = 0;
  frmStitchingProgress->ThreadFactory = [&](StitchingProject*, int) -> StitchingThread* {
    ++runs;
    return nullptr;
  };
  AnswerMessageBox("ButtonOK", &said[1]);
  Click(form->ButtonNext);
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(said[0], "Invalid lens value: \"20mm\" is not a number.");
  EXPECT_EQ(said[1], said[0]);
  EXPECT_EQ(form->EditHFOV->Text(), "20mm");
  EXPECT_NEAR(form->LensValue(), 20.3, 1e-9);
  EXPECT_TRUE(form->Visible());
  // A number typed and not confirmed counts for the run.
  form->EditHFOV->SetText("21.5");
  Click(form->ButtonNext);
  EXPECT_EQ(runs, 1);
  EXPECT_NEAR(form->LensValue(), 21.5, 1e-9);
}

TEST_F(AligningWindowTest, ContinueLocksTheChainAndAFailedRunGivesTheLockBack) {
  TfrmStandardORAligning* form = frmStandardORAligning;
  StandardORStitchingProject* row = Row();
  Open(form, [form, row] { form->Execute(row); });
  TButtonStateRyn state = form->ButtonUnlock->State();
  Click(form->ButtonUnlock);
  EXPECT_FALSE(form->Chain().chainLocked);
  EXPECT_EQ(form->LabelUnlock->Caption(), "Unlocked");
  EXPECT_EQ(form->ButtonUnlock->State(), BSSelected);
  EXPECT_NE(state, BSSelected);

  bool lockedDuringRun = false;
  frmStitchingProgress->ThreadFactory = [&](StitchingProject* p, int) -> StitchingThread* {
    lockedDuringRun = form->Chain().chainLocked;
    EXPECT_EQ(p, row);
    return nullptr;  // the run does not start
  };
  Click(form->ButtonNext);
  EXPECT_TRUE(lockedDuringRun);
  EXPECT_FALSE(form->Chain().chainLocked);
  EXPECT_TRUE(form->Visible());
  // The orientations were written back, the first picture levelled.
  Orientation first{};
  ASSERT_TRUE(row->GetImageParameters(0, &first));
  double closing = 0;
  EXPECT_TRUE(row->GetLoopClosingYaw(&closing));
  EXPECT_DOUBLE_EQ(form->Chain().GetChainImage(0)->GetOrientation().yaw, 0);
}

TEST_F(AligningWindowTest, CloseAsksAndNoKeepsTheWindowAndProject) {
  // Leaving the window shows the optics selection, whose first showing would
  // offer the welcome tip on a timer: whether it opens before the test ends
  // was a race.
  WriteSettingString(String(kStitcherSettingsKey) + "\\SHOWTIPS", "0", "FALSE");
  TfrmStandardORAligning* form = frmStandardORAligning;
  Open(form, [form, this] { form->Execute(Row()); });
  AnswerMessageBox("ButtonNo");
  Click(form->ButtonCancel);
  EXPECT_TRUE(form->Visible());
  EXPECT_NE(form->Project(), nullptr);
  AnswerMessageBox("ButtonYes");
  Click(form->ButtonCancel);
  EXPECT_FALSE(form->Visible());
  EXPECT_EQ(form->Project(), nullptr);
  EXPECT_EQ(form->Chain().ChainCount(), 0);
  EXPECT_TRUE(frmStitchingSelection->Visible());
  // The lens field, focused when Cancel was clicked, loses the focus only
  // now that the window has gone: nothing is left to take the lens.
  form->EditHFOV->OnExit(form->EditHFOV);
}

TEST_F(AligningWindowTest, TwoFisheyeShotsShowThreeThumbnailsAndNoMerge) {
  TwoFEStitchingProject* project = TwoFisheyes();
  TfrmFEAligning* form = frmFEAligning;
  Open(form, [form, project] { form->Execute(project); });
  EXPECT_EQ(form->Chain().ChainCount(), 3);
  EXPECT_FALSE(form->ButtonShowMerge->Visible());
  EXPECT_FALSE(form->PanelThumbBorders[3]->Visible());
  EXPECT_EQ(form->LabelThumbs[2]->Caption(), "1");
  EXPECT_EQ(form->LowestLens(), 170);
  EXPECT_EQ(form->HighestLens(), 195);
  Click(form->ImageThumbs[1]);
  EXPECT_EQ(form->Selection(), form->Chain().GetChainImage(1));
  EXPECT_EQ(form->PanelThumbBorders[1]->Color(), static_cast<TColor>(4233727));
  EXPECT_EQ(form->PanelThumbBorders[0]->Color(), static_cast<TColor>(7560266));
  Screenshot(form, "two-shots");

  frmStitchingProgress->ThreadFactory = [](StitchingProject*, int) -> StitchingThread* { return nullptr; };
  form->EditHFOV->SetText("190");
  form->EditHFOVExit(nullptr);
  Click(form->ButtonNext);
  double fov = 0;
  ASSERT_TRUE(project->GetFisheyeFOV(&fov));
  EXPECT_DOUBLE_EQ(fov, 190);
  EXPECT_TRUE(form->Visible());
}

}  // namespace

// The row's 60-degree lens is a focal length of 31.18 mm, shown cut to
// "31.1": "A" and "Z" step from the chain's own lens, not from what is shown.
TEST_F(AligningWindowTest, LensKeysStepFromTheChainsLensNotFromTheTenthsShown) {
  TfrmStandardORAligning* form = frmStandardORAligning;
  Open(form, [form, this] { form->Execute(Row()); });
  auto* row = static_cast<StandardORStitchingProject*>(form->Project());
  const double mm = row->HFOVToFocalLength(60);
  ASSERT_GT(mm - LensTenths(mm), 0.05);
  EXPECT_EQ(form->EditHFOV->Text(), GeneralText(LensTenths(mm)));
  Key(form->PanelAligning, 'A');
  EXPECT_NEAR(form->Chain().GetChainLensAngle(), row->FocalLengthToHFOV(mm + 0.1), 1e-9);
  EXPECT_EQ(form->EditHFOV->Text(), GeneralText(LensTenths(mm + 0.1)));
  Key(form->PanelAligning, 'Z', ssShift);
  EXPECT_NEAR(form->Chain().GetChainLensAngle(), row->FocalLengthToHFOV(mm + 0.1 - 0.5), 1e-9);
}

// The arrows' lowest position is the lowest lens cut to tenths, which lies
// below the lowest lens: that step is refused and nothing moves.
TEST_F(AligningWindowTest, LensArrowsRefuseAStepOutOfTheRange) {
  TfrmStandardORAligning* form = frmStandardORAligning;
  Open(form, [form, this] { form->Execute(Row()); });
  const double lowest = form->LowestLens();
  ASSERT_LT(LensTenths(lowest), lowest - 1e-9);
  const double above = LensTenths(lowest) + 0.1;
  form->EditHFOV->SetText(GeneralText(above));
  form->EditHFOVExit(nullptr);
  const int position = form->UpDownHFOV->Position();
  const double angle = form->Chain().GetChainLensAngle();
  form->UpDownHFOV->Step(btPrev);
  EXPECT_EQ(form->UpDownHFOV->Position(), position);
  EXPECT_EQ(form->EditHFOV->Text(), GeneralText(above));
  EXPECT_DOUBLE_EQ(form->Chain().GetChainLensAngle(), angle);
  // A step inside the range is taken.
  form->UpDownHFOV->Step(btNext);
  EXPECT_EQ(form->UpDownHFOV->Position(), position + 1);
  EXPECT_NEAR(form->LensValue(), (position + 1) * 0.1, 1e-9);
}
