/*
 * A fisheye source window shared by its one-, two- and three-fisheye kinds. It sends the shot
 * views' colour parameters, loaded-shot checks and loading to the fisheye project, found by
 * casting the held project. It adds quarter-turn rotation and the advanced settings window. Next
 * goes on to circle selection only when every shot has a picture and the subclass picks a mode.
 */
#include "FisheyeSourceForm.h"

#include "core/project/FEStitchingProject.h"
#include "core/project/MessageTexts.h"
#include "frmAdvancedStitchingSettings.h"
#include "frmFECircleSelection.h"
#include "frmLoadingImages.h"
#include "frmMessageBox.h"

using namespace ryn::stitcher;

TFisheyeSourceForm::TFisheyeSourceForm(TComponent* AOwner, const ShotViewsLook& look, int missingMessage,
                                       int helpTopic)
    : TShotViewsForm(AOwner, look), missingMessage_(missingMessage), helpTopic_(helpTopic) {
  // These buttons are tested for null before their handlers are bound.
  if (ButtonRotate) ButtonRotate->OnClick = Method(this, &TFisheyeSourceForm::ButtonRotateClick);
  if (ButtonSettings) ButtonSettings->OnClick = Method(this, &TFisheyeSourceForm::ButtonSettingsClick);
}

void TFisheyeSourceForm::Execute(StitchingProject* project) { Open(project); }

// The result is null when no project is held or it is not a fisheye project. ShotLoaded and the
// button handlers check for that; the colour accessors call through it directly.
FEStitchingProject* TFisheyeSourceForm::FEProject() const { return dynamic_cast<FEStitchingProject*>(Project()); }

bool TFisheyeSourceForm::ShotLoaded(int shot) const {
  FEStitchingProject* project = FEProject();
  return project && project->HasImage(shot);
}

double TFisheyeSourceForm::ColorParameter(int shot, int index) const {
  return FEProject()->GetColorParameter(shot, index);
}

void TFisheyeSourceForm::SetColorParameter(int shot, int index, double value) {
  FEProject()->SetColorParameter(shot, index, value);
}

bool TFisheyeSourceForm::LoadShot(const String& file) {
  // The file is loaded into the slot of the current shot.
  return frmLoadingImages->LoadSingleImage(Project(), file, CurrentShot());
}

void TFisheyeSourceForm::ButtonRotateClick(TObject*) {
  if (!FEProject()) return;
  TBusyCursor busy;
  FEProject()->RotateQuarterTurn();
  RefreshAll(false);
}

void TFisheyeSourceForm::ButtonSettingsClick(TObject*) {
  if (Project()) frmAdvancedStitchingSettings->Execute(Project());
}

void TFisheyeSourceForm::ButtonNextClick(TObject*) {
  // StoreBounds runs before any check, so it happens even when Next is refused.
  StoreBounds();
  FEStitchingProject* project = FEProject();
  if (!project) return;
  // For example, 2 shots with 1 picture loaded show the missing-picture message, and the window
  // stays.
  if (project->GetImageCount() < project->GetShotCount()) {
    frmMessageBox->ShowMessage(this, LoadMessageText(missingMessage_));
    return;
  }
  if (ChooseMode() == 0) return;
  // Circle selection runs on the project before HandOver.
  frmFECircleSelection->Execute(project);
  HandOver();
}
