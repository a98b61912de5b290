/*
 * Fills in the TAligningForm hooks for one-row projects. It chooses the lens scale, and the
 * thumbnail strip selects chain images by position. It copies orientations between the chain and
 * the project, with roll negated when RowFisheye holds. GoBack routes the project to the window
 * that comes before this one.
 */
#include "frmStandardORAligning.h"

#include <cmath>

#include "core/project/MessageTexts.h"
#include "core/project/ORStitchingProject.h"
#include "frmORMain.h"
#include "frmPointsSelection.h"
#include "frmSigmaCircleSelection.h"
#include "views/ORImageList.h"

using namespace ryn::stitcher;

TfrmStandardORAligning* frmStandardORAligning = nullptr;

namespace {

// The cast is unchecked, which Execute covers by accepting only ProjectKindOR projects.
ORStitchingProject* Row(StitchingProject* project) { return static_cast<ORStitchingProject*>(project); }
// Fisheye handling throughout this file means subkind 1.
bool RowFisheye(StitchingProject* project) { return Row(project)->GetSubkind() == 1; }

}  // namespace

TfrmStandardORAligning::TfrmStandardORAligning(TComponent* AOwner)
    : TAligningForm(AOwner, "frmStandardORAligning", true) {}

TfrmStandardORAligning::~TfrmStandardORAligning() = default;

void TfrmStandardORAligning::Execute(StitchingProject* project) {
  if (!project || project->GetKind() != ProjectKindOR) return;
  Open(project);
}

void TfrmStandardORAligning::ReleaseAligning() {
  strip_.reset();
  TAligningForm::ReleaseAligning();
}

// Non-fisheye lenses are edited in millimetres. The bounds come from 110° and 25°, and the wider
// angle gives the shorter focal length, which is why 110° sets lowest_. Fisheye lenses are edited
// directly in degrees, from 130 to 190.
void TfrmStandardORAligning::SetLensRange() {
  millimetres_ = !RowFisheye(project_);
  if (millimetres_) {
    auto* standard = static_cast<StandardORStitchingProject*>(project_);
    lowest_ = standard->HFOVToFocalLength(110);
    highest_ = standard->HFOVToFocalLength(25);
    LabelHFOV->SetCaption(LoadMessageText(50568));
  } else {
    lowest_ = 130.0;
    highest_ = 190.0;
    LabelHFOV->SetCaption(LoadMessageText(50569));
  }
}

double TfrmStandardORAligning::ProjectLensValue() const {
  double hfov = 0;
  Row(project_)->GetLensHFOV(&hfov);
  return millimetres_ ? static_cast<StandardORStitchingProject*>(project_)->HFOVToFocalLength(hfov) : hfov;
}

// Millimetre values convert to the chain's angle; fisheye values are already angles and pass
// through unchanged.
double TfrmStandardORAligning::LensAngleOf(double value) const {
  return millimetres_ ? static_cast<StandardORStitchingProject*>(project_)->FocalLengthToHFOV(value) : value;
}

double TfrmStandardORAligning::LensValueOf(double angle) const {
  return millimetres_ ? static_cast<StandardORStitchingProject*>(project_)->HFOVToFocalLength(angle) : angle;
}

// No strip is built for a project without pictures, so every strip_ use checks for null.
void TfrmStandardORAligning::BuildThumbnails() {
  strip_.reset();
  if (project_->GetImageCount() == 0) return;
  strip_ = std::make_unique<ORImageList>(Row(project_), 90, false, false, PanelThumbnails, project_->IsFull360());
  strip_->OnSelectionChanged = [](void* user, const ORImageItems& items) {
    static_cast<TfrmStandardORAligning*>(user)->ThumbnailSelected(items);
  };
  strip_->SelectionChangedUser = this;
}

// The strip position doubles as the chain index. Nothing selected, or an unknown item, selects no
// record. The view is redrawn only when the record changes, and focus returns to the aligning
// panel either way.
void TfrmStandardORAligning::ThumbnailSelected(const std::vector<ORImageItem*>& items) {
  AligningImage* record = nullptr;
  if (!items.empty() && strip_) {
    const int position = strip_->IndexOfItem(items.front());
    if (position >= 0) record = chain_.GetChainImage(position);
  }
  if (record != selection_) {
    SelectImage(record);
    RedrawView(true);
  }
  if (PanelAligning->CanFocus()) PanelAligning->SetFocus();
}

// A null record passes -1 to the strip.
void TfrmStandardORAligning::MarkThumbnail(AligningImage* record) {
  if (strip_) strip_->SelectItem(record ? chain_.IndexOfChainImage(record) : -1);
}

bool TfrmStandardORAligning::MoveSelection(const RynOrientation& o) {
  return static_cast<AligningSORImage*>(selection_)->SetOrientation(o.yaw, o.pitch, o.roll, false);
}

// Loads the project's orientations into the chain, negating roll for fisheye. The first chain
// image is then fixed at 0,0,0.
void TfrmStandardORAligning::ResetAligning() {
  ORStitchingProject* row = Row(project_);
  const bool fisheye = RowFisheye(project_);
  const int count = row->GetImageCount();
  for (int i = 0; i < count; ++i) {
    Orientation o{0, 0, 0};
    row->GetImageParameters(i, &o);
    chain_.GetChainImage(i)->AssignOrientation(o.yaw, o.pitch, fisheye ? -o.roll : o.roll);
  }
  // A full 360 chain holds one more image than the project, a closing copy of picture 0. With 8
  // pictures and 9 chain images it is index 8, which uses the loop-closing yaw when the project
  // has one.
  if (project_->IsFull360() && chain_.ChainCount() > count) {
    Orientation o{0, 0, 0};
    row->GetImageParameters(0, &o);
    double closing = 0;
    if (row->GetLoopClosingYaw(&closing)) o.yaw = closing;
    chain_.GetChainImage(count)->AssignOrientation(o.yaw, o.pitch, fisheye ? -o.roll : o.roll);
  }
  if (auto* first = static_cast<AligningSORImage*>(chain_.GetChainImage(0))) first->SetOrientation(0, 0, 0, true);
}

// The lock state is saved so that AfterFailedRun can restore it, and the chain is locked so
// levelling moves every picture rigidly.
void TfrmStandardORAligning::WriteBack() {
  lockBeforeRun_ = chain_.chainLocked;
  chain_.chainLocked = true;
  const int n = chain_.ChainCount();
  std::vector<RynOrientation> orientations(n);
  for (int i = 0; i < n; ++i) orientations[i] = chain_.GetChainImage(i)->GetOrientation();
  // Level the row as a whole: the first picture turns and the locked chain
  // follows it rigidly.
  RynOrientation level{0, 0, 0};
  if (n > 0) rotateToLink_STCRyn(orientations.data(), n, &level);
  if (auto* first = static_cast<AligningSORImage*>(chain_.GetChainImage(0)))
    first->SetOrientation(level.yaw, level.pitch, level.roll, true);

  ORStitchingProject* row = Row(project_);
  const bool fisheye = RowFisheye(project_);
  // Setting the lens forgets the stored orientations, so it comes first.
  row->SetLensHFOV(chain_.GetChainLensAngle());
  for (int i = 0; i < row->GetImageCount(); ++i) {
    const RynOrientation o = chain_.GetChainImage(i)->GetOrientation();
    row->SetImageParameters(i, o.yaw, o.pitch, fisheye ? -o.roll : o.roll);
  }
  // The last chain image gives the loop-closing yaw; in a full 360 chain that is the closing copy.
  if (n > 0) row->SetLoopClosingYaw(chain_.GetChainImage(n - 1)->GetOrientation().yaw);
}

// Restores the lock the user had and puts the first picture back at 0,0,0, where ResetAligning
// keeps it.
void TfrmStandardORAligning::AfterFailedRun() {
  chain_.chainLocked = lockBeforeRun_;
  if (auto* first = static_cast<AligningSORImage*>(chain_.GetChainImage(0))) first->SetOrientation(0, 0, 0, true);
}

// HandOver comes first, so the local copy is the only reference left. Manual projects go to the
// control points, fisheye projects that are not full frame go to the circle window, and every
// other project goes to the main window.
void TfrmStandardORAligning::GoBack() {
  StitchingProject* project = project_;
  HandOver();
  if (project->IsManualMode()) {
    if (frmPointsSelection) frmPointsSelection->Execute(project, false);
    return;
  }
  auto* row = Row(project);
  if (row->GetSubkind() == 1 && !static_cast<SigmaORStitchingProject*>(row)->IsFullFrame()) {
    if (frmSigmaCircleSelection) frmSigmaCircleSelection->Execute(static_cast<SigmaORStitchingProject*>(row), false);
    return;
  }
  if (frmORMain) frmORMain->Execute(project);
}
