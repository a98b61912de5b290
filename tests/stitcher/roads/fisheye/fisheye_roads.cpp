/*
 * Drives the stitcher's windows by clicks and typing, from the optics selection to a saved
 * panorama, one function per road, and reports in a RoadOutcome what the crop window held, how
 * long each stage took and the peak memory. A modal window is answered by a handler that
 * ExpectModal registers before the click that opens it, and each picture or save dialog is
 * answered by a dialogs.Choose made before its click. The windows are the global form objects, so
 * a road works only after FreshProgram has made them. Screenshots are taken only when the plan
 * asks for them.
 */
#include "fisheye_roads.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "StitcherStart.h"
#include "frmCrop.h"
#include "frmCubicMain.h"
#include "frmFECircleSelection.h"
#include "frmFEStitchingSelection.h"
#include "frmHFEStitchingSelection.h"
#include "frmHelpTip.h"
#include "frmORMain.h"
#include "frmOSCircleSelection.h"
#include "frmOSStitchingSelection.h"
#include "frmOneFEMain.h"
#include "frmPointsSelection.h"
#include "frmRaynoxFEStitchingSelection.h"
#include "frmSavePanorama.h"
#include "frmStitchingSelection.h"
#include "frmThreeFEMain.h"
#include "frmTwoFEMain.h"
#include "settings/SettingsStore.h"
#include "stitcher/forms/stitcher_fixture.h"
#include "updater/RegistryHelpers.h"
#include "updater/UpdateDescription.h"
#include "vcl/Bars.h"
#include "vcl/StdCtrls.h"

using namespace vcltest;

namespace roads {

namespace {

using Clock = std::chrono::steady_clock;

// Seconds since start on the steady clock, as a fraction, so a wall clock change cannot skew a
// stage's time.
double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The peak resident memory is measured from a point on: the kernel lets a
// process start its high-water mark again.
void RestartPeakMemory() {
  // On Linux, writing "5" to clear_refs resets the process's VmHWM; if the file cannot be opened,
  // nothing changes and the peak covers the whole process so far.
  if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

// Reads the VmHWM line, given in kB: "VmHWM:   204800 kB" gives 200 MiB, since atof skips the
// spaces and stops at " kB". A missing file or a missing line gives 0.
double PeakMiB() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  double kib = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "VmHWM:", 6) == 0) kib = std::atof(line + 6);
  std::fclose(f);
  return kib / 1024;
}

// Named after the window, so the review sheet knows which one it shows.
void Shot(const RoadPlan& plan, TControl* window, const char* what = nullptr) {
  if (!plan.screenshots) return;
  // For example road3_frmCrop, or road3_frmCrop-after-save when what is given.
  String name = "road" + IntToStr(plan.number) + "_" + window->Name();
  if (what) name += String("-") + what;
  Screenshot(window, name);
}

// The answer of the resize window and the loading window that follows it.
void ExpectResizeAndLoading(const RoadPlan& plan) {
  // The handler keeps its own copy of plan, so it does not depend on the caller's plan still
  // existing when the window opens.
  ExpectModal("frmResize", [plan](TForm* form) {
    if (plan.resizePreset >= 0) {
      auto* combo = Find<TComboBox>(form, "ComboBoxResize");
      combo->SetItemIndex(plan.resizePreset);
      // OnChange is called by hand so the window reacts to the preset as it would to a user's
      // pick.
      combo->OnChange(combo);
    }
    if (plan.onResize) plan.onResize(form);
    Shot(plan, form);
    Click(Find<TControl>(form, "ButtonOk"));
  });
  ExpectModal("frmLoadingImages", [plan](TForm* form) { Shot(plan, form); });
}

// Optics selection → circular fisheyes → the lens family's window.
void OpenFamily(const RoadPlan& plan, bool converterLens) {
  ShowOpticsSelection(plan);
  Click(frmStitchingSelection->ButtonFisheye);
  Shot(plan, frmFEStitchingSelection);
  if (converterLens) {
    Click(frmFEStitchingSelection->ButtonRaynoxFE);
    Shot(plan, frmRaynoxFEStitchingSelection);
    return;
  }
  Click(frmFEStitchingSelection->ButtonHemisphereFE);
  Shot(plan, frmHFEStitchingSelection);
}

// The shot button of the family window: the picture dialog, resize and
// loading, and the source window that then shows.
void ChooseShots(const RoadPlan& plan, TControl* shotButton, stitchertest::MultiFileDialogs& dialogs) {
  // The dialog's answer and the two modal handlers are queued first, because the click opens them
  // all in turn.
  dialogs.Choose(plan.shots);
  ExpectResizeAndLoading(plan);
  Click(shotButton);
}

// Hand-held shots: the source window's settings, the pitch searched too.
void FindPitchWhenHandHeld(const RoadPlan& plan, TControl* settingsButton) {
  if (!plan.findPitch) return;
  ExpectModal("frmAdvancedStitchingSettings", [plan](TForm* form) {
    auto* findPitch = Find<TCheckBox>(form, "CheckBoxFindPitch");
    // The click toggles the box, so it is made only when the box is still clear; a box that is
    // already checked stays checked.
    if (!findPitch->Checked()) Click(findPitch);
    Shot(plan, form);
    Click(Find<TControl>(form, "ButtonOK"));
  });
  Click(settingsButton);
}

// From the source window's Continue to the circle window.
void ContinueToCircle(const RoadPlan& plan, TShotViewsForm* source, bool askMode) {
  Shot(plan, source);
  FindPitchWhenHandHeld(plan, source->ButtonSettings);
  // Only the two- and three-shot roads pass askMode; the one-shot and converter-lens roads reach
  // the circle window without the mode window.
  if (askMode)
    ExpectModal("frmStitchingModeSelection", [plan](TForm* form) {
      Shot(plan, form);
      Click(Find<TControl>(form, "ButtonAutomatic"));
    });
  Click(source->ButtonNext);
  Shot(plan, frmFECircleSelection);
}

// The progress window as the run goes: shown once it reports a stage.
void ExpectProgress(const RoadPlan& plan) {
  ExpectModal("frmStitchingProgress", [plan](TForm* form) {
    if (plan.duringRun) plan.duringRun();
    if (!plan.screenshots) return;
    // Waits up to 60 s for the stage label to get text, so the screenshot shows a stage; without
    // screenshots nothing is waited for.
    WaitUntil([form] { return !Find<TLabel>(form, "Label")->Caption().empty(); }, 60000);
    Shot(plan, form);
  });
}

// Presses Continue that starts the run, then goes on through the crop and
// save windows to the saved file.
RoadOutcome RunToSaved(const RoadPlan& plan, TControl* lastContinue, stitchertest::MultiFileDialogs& dialogs) {
  RoadOutcome out;
  ExpectProgress(plan);
  // Restarted just before the click, so peakMiB covers the run and the first save but not the
  // loading before them.
  RestartPeakMemory();
  const Clock::time_point start = Clock::now();
  Click(lastContinue);
  // Taken when the click returns, after the progress handler has run; if the crop window is not
  // visible then, only toCrop is set and saved stays false.
  out.toCrop = Since(start);
  if (!frmCrop->Visible()) return out;

  if (plan.cropTopDrag) {
    // The outline moves under the mouse: the travel is measured on its panel.
    TShape* shape = frmCrop->Shape;
    // from is in the outline's own coordinates, 2 px under its top edge at mid-width; grip is the
    // same point in the panel's coordinates. With cropTopDrag 24 the mouse goes to grip.Y+12 and
    // then to grip.Y+24, and is released there.
    const TPoint from{shape->Width() / 2, 2};
    const TPoint grip{shape->Left() + from.X, shape->Top() + from.Y};
    Press(shape, from);
    MoveTo(frmCrop->PanelCrop, {grip.X, grip.Y + plan.cropTopDrag / 2});
    MoveTo(frmCrop->PanelCrop, {grip.X, grip.Y + plan.cropTopDrag});
    Release(frmCrop->PanelCrop, {grip.X, grip.Y + plan.cropTopDrag});
  }
  Shot(plan, frmCrop);
  // Read before the crop window's Continue, because ExpectSavedCrop checks the saved file against
  // these values.
  out.width = frmCrop->Result().Width();
  out.height = frmCrop->Result().Height();
  out.hfov = frmCrop->ResultHFOV();
  out.vfov = frmCrop->ResultVFOV();
  out.pitch = frmCrop->ResultPitch();
  out.crop = frmCrop->Crop();
  const Clock::time_point cropNext = Clock::now();
  Click(frmCrop->ButtonNext);
  // The times add up: toSaveWindow includes toCrop, and toSaved includes toSaveWindow.
  out.toSaveWindow = out.toCrop + Since(cropNext);
  if (!frmSavePanorama->Visible()) return out;
  Shot(plan, frmSavePanorama);

  // The format follows the file's extension, as a user would pick it.
  const bool bmp = plan.saveAs.size() > 4 && plan.saveAs.substr(plan.saveAs.size() - 4) == ".bmp";
  if (bmp) {
    frmSavePanorama->ComboBoxFormat->SetItemIndex(TfrmSavePanorama::sfBMP);
    frmSavePanorama->ComboBoxFormat->OnChange(frmSavePanorama->ComboBoxFormat);
    WaitUntil([] { return !frmSavePanorama->Busy(); }, 60000);
  }
  dialogs.Choose({plan.saveAs});
  const Clock::time_point save = Clock::now();
  Click(frmSavePanorama->ButtonNext);
  out.toSaved = out.toSaveWindow + Since(save);
  out.peakMiB = PeakMiB();
  // A save counts only if the save window closed and the crop window is visible again.
  out.saved = !frmSavePanorama->Visible() && frmCrop->Visible();
  out.project = frmCrop->Project();
  Shot(plan, frmCrop, "after-save");

  // Each further save starts again from the crop window's Continue, and the loop stops at the
  // first one that fails. thenPeakMiB gets one value per save that went through its Next click, so
  // it can hold one more entry than thenSaved.
  for (const auto& [format, file] : plan.thenSave) {
    if (!out.saved || !frmCrop->Visible()) break;
    RestartPeakMemory();
    Click(frmCrop->ButtonNext);
    if (!frmSavePanorama->Visible()) break;
    // For JPEG the format list is left alone; for any other format the loop waits up to 600 s for
    // the window to stop being busy and stops if the format did not change.
    if (format != TfrmSavePanorama::sfJPEG) {
      frmSavePanorama->ComboBoxFormat->SetItemIndex(format);
      frmSavePanorama->ComboBoxFormat->OnChange(frmSavePanorama->ComboBoxFormat);
      WaitUntil([] { return !frmSavePanorama->Busy(); }, 600000);
      if (frmSavePanorama->Format() != format) break;
    }
    dialogs.Choose({file});
    Click(frmSavePanorama->ButtonNext);
    out.thenPeakMiB.push_back(PeakMiB());
    if (frmSavePanorama->Visible() || !frmCrop->Visible()) break;
    ++out.thenSaved;
  }
  return out;
}

}  // namespace

// Moving NextCheck 30 days past today keeps the update check from running during a road. The help
// tip handler is registered before Show, and the wait of up to 30 s ends once every queued handler
// has been used and the tip is hidden.
void ShowOpticsSelection(const RoadPlan& plan) {
  namespace upd = ryn::updater;
  const upd::UpdateDescription d = upd::StitcherUpdateDescription();
  upd::SetRegistryString(upd::AutomaticKey(d), "NextCheck", upd::DateText(upd::AddDays(upd::LocalToday(), 30)));
  ExpectModal("frmHelpTip", [plan](TForm* form) {
    Shot(plan, frmStitchingSelection);
    Shot(plan, form, "welcome");
    Click(Find<TControl>(form, "ButtonOK"));
  });
  frmStitchingSelection->Show();
  WaitUntil([] { return PendingScripts() == 0 && !frmHelpTip->Visible(); }, 30000);
}

void ClickPointsView(int side, int x, int y) {
  // Any side other than 0 clicks the right view.
  Click(side == 0 ? frmPointsSelection->ImageLeft : frmPointsSelection->ImageRight, stitchertest::PointsViewTarget(side, x, y));
}

RoadOutcome TwoFisheyeRoad(const RoadPlan& plan) {
  stitchertest::MultiFileDialogs dialogs;
  OpenFamily(plan, false);
  ChooseShots(plan, frmHFEStitchingSelection->ButtonTwoHFE, dialogs);
  // A default RoadOutcome, with saved false, tells the caller the source window never showed.
  if (!frmTwoFEMain->Visible()) return {};
  ContinueToCircle(plan, frmTwoFEMain, true);
  return RunToSaved(plan, frmFECircleSelection->ButtonNext, dialogs);
}

RoadOutcome OneFisheyeRoad(const RoadPlan& plan) {
  stitchertest::MultiFileDialogs dialogs;
  OpenFamily(plan, false);
  ChooseShots(plan, frmHFEStitchingSelection->ButtonOneHFE, dialogs);
  if (!frmOneFEMain->Visible()) return {};
  ContinueToCircle(plan, frmOneFEMain, false);
  // The circle window's Continue asks for the lens first; the run follows.
  ExpectModal("frmOneFEFOVSelection", [plan](TForm* form) {
    auto* edit = Find<TEdit>(form, "EditFOV");
    // The field is cleared before typing; %g writes 190 as "190". Return confirms the value before
    // OK is clicked.
    edit->SetText("");
    char typed[32];
    std::snprintf(typed, sizeof typed, "%g", plan.typedFov);
    Type(edit, typed);
    Key(edit, VK_RETURN);
    Shot(plan, form);
    Click(Find<TControl>(form, "ButtonOK"));
  });
  return RunToSaved(plan, frmFECircleSelection->ButtonNext, dialogs);
}

RoadOutcome ThreeFisheyeRoad(const RoadPlan& plan) {
  stitchertest::MultiFileDialogs dialogs;
  OpenFamily(plan, false);
  ChooseShots(plan, frmHFEStitchingSelection->ButtonThreeHFE, dialogs);
  if (!frmThreeFEMain->Visible()) return {};
  ContinueToCircle(plan, frmThreeFEMain, true);
  return RunToSaved(plan, frmFECircleSelection->ButtonNext, dialogs);
}

RoadOutcome ConverterLensRoad(const RoadPlan& plan) {
  stitchertest::MultiFileDialogs dialogs;
  OpenFamily(plan, true);
  ChooseShots(plan, frmRaynoxFEStitchingSelection->ButtonThreeFE, dialogs);
  if (!frmThreeFEMain->Visible()) return {};
  // Converter-lens shots are always stitched from control points.
  ContinueToCircle(plan, frmThreeFEMain, false);
  // The handler is registered before the click that opens the progress window.
  ExpectModal("frmPointsSelectionProgress", [plan](TForm* form) { Shot(plan, form); });
  Click(frmFECircleSelection->ButtonNext);
  if (!frmPointsSelection->Visible()) return {};
  // Before each step, the loop waits until the right view has a picture, then lets the plan place
  // its points. Every step but the last moves on with Next: with 3 steps, Next is clicked after
  // steps 0 and 1, and the Continue of step 2 starts the run in RunToSaved.
  const int steps = frmPointsSelection->StepCount();
  for (int step = 0; step < steps; ++step) {
    WaitUntil([] { return !frmPointsSelection->View(1).Empty(); });
    if (plan.placePoints) plan.placePoints(step);
    if (step == 0) Shot(plan, frmPointsSelection);
    if (step + 1 < steps) {
      ExpectModal("frmPointsSelectionProgress", [](TForm*) {});
      Click(frmPointsSelection->ButtonNext);
    }
  }
  return RunToSaved(plan, frmPointsSelection->ButtonNext, dialogs);
}

RoadOutcome FullRowRoad(const RoadPlan& plan) {
  stitchertest::MultiFileDialogs dialogs;
  ShowOpticsSelection(plan);
  ChooseShots(plan, frmStitchingSelection->ButtonOneRow, dialogs);
  if (!frmORMain->Visible()) return {};
  Shot(plan, frmORMain);
  FindPitchWhenHandHeld(plan, frmORMain->ButtonSettings);
  ExpectModal("frmORStitchingSettings", [plan](TForm* form) {
    Shot(plan, form);
    Click(Find<TControl>(form, "ButtonFull"));
  });
  ExpectModal("frmStitchingModeSelection", [plan](TForm* form) {
    Shot(plan, form);
    Click(Find<TControl>(form, "ButtonAutomatic"));
  });
  return RunToSaved(plan, frmORMain->ButtonNext, dialogs);
}

RoadOutcome CubeFacesRoad(const RoadPlan& plan) {
  stitchertest::MultiFileDialogs dialogs;
  ShowOpticsSelection(plan);
  // One picture dialog per face.
  for (const String& face : plan.shots) dialogs.Choose({face});
  ExpectResizeAndLoading(plan);
  Click(frmStitchingSelection->ButtonCubic);
  if (!frmCubicMain->Visible()) return {};
  // A focal length of 0 or less leaves the field as the window filled it.
  if (plan.typedFocalLength > 0) {
    TEdit* edit = frmCubicMain->EditLens;
    edit->SetText("");
    char typed[32];
    std::snprintf(typed, sizeof typed, "%g", plan.typedFocalLength);
    Type(edit, typed);
    Key(edit, VK_RETURN);
  }
  Shot(plan, frmCubicMain);
  return RunToSaved(plan, frmCubicMain->ButtonNext, dialogs);
}

RoadOutcome AnnularRoad(const RoadPlan& plan) {
  stitchertest::MultiFileDialogs dialogs;
  ShowOpticsSelection(plan);
  Click(frmStitchingSelection->ButtonOneShot);
  if (!frmOSStitchingSelection->Visible()) return {};
  Shot(plan, frmOSStitchingSelection);
  dialogs.Choose(plan.shots);
  // This road has no resize window, only the loading window, and onLoad runs before the click on
  // Button0360 that starts the loading.
  ExpectModal("frmLoadingImages", [plan](TForm* form) { Shot(plan, form); });
  if (plan.onLoad) plan.onLoad();
  Click(frmOSStitchingSelection->Button0360);
  if (!frmOSCircleSelection->Visible()) return {};
  Shot(plan, frmOSCircleSelection);
  return RunToSaved(plan, frmOSCircleSelection->ButtonNext, dialogs);
}

// work_ is declared before both ScopedEnv members, so the folder exists before they point the
// settings variable and TMPDIR at it. The settings folder is created before the windows are made.
FreshProgram::FreshProgram()
    : settings_(ryn::settings::kFolderVariable, work_ / "settings"), tmpdir_("TMPDIR", work_.path()) {
  std::filesystem::create_directories(work_ / "settings");
  CreateStitcherWindows();
}

// The body runs before the members are destroyed: unused scripts are dropped and the application
// is reset. Then tmpdir_ and settings_ restore the environment and work_ goes, in that order.
FreshProgram::~FreshProgram() {
  DropScripts();
  Application->Reset();
  QCoreApplication::processEvents();
}

}  // namespace roads
