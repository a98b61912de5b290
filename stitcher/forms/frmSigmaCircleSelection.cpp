/*
 * Lets the user place the lens circle on the pictures of a fisheye project. A thumbnail strip in
 * the top panel picks the picture. ShowPicture loads its pixels into one circle selector that is
 * reused for every picture. The circle lives in the project at the stored radius, and
 * SigmaShownRadius and SigmaStoredRadius convert it on the way in and out. The window owns
 * project_ from Execute until HandOver passes it to the next window, or until the close query or
 * the destructor deletes it.
 */
#include "frmSigmaCircleSelection.h"

#include <memory>

#include "HoldingProject.h"
#include "ShotViewsForm.h"
#include "core/project/MessageTexts.h"
#include "core/project/ORStitchingProject.h"
#include "frmHelp.h"
#include "frmMessageBox.h"
#include "frmORMain.h"
#include "frmPointsSelection.h"
#include "frmStitchingProgress.h"
#include "frmStitchingSelection.h"
#include "views/CircleSelector.h"

using namespace ryn::stitcher;

TfrmSigmaCircleSelection* frmSigmaCircleSelection = nullptr;

namespace {

constexpr int kTopHeight = 100;
constexpr int kBorderHeight = 4;
constexpr int kBottomHeight = 84;

}  // namespace

// Builds the layout from top to bottom: the strip panel, a thin border, the button bar and then
// the selector area. The selector area takes the remaining client space because alClient panels
// fill what the aligned panels leave.
TfrmSigmaCircleSelection::TfrmSigmaCircleSelection(TComponent* AOwner)
    : TSkinnedFormRyn(AOwner, "frmSigmaCircleSelection", "  Kelvora Stitcher", Bounds(0, 0, 800, 580),
                      sfMinimize | sfMinimizeApp) {
  OnCloseQuery = Method(this, &TfrmSigmaCircleSelection::FormCloseQuery);
  OnClose = Method(this, &TfrmSigmaCircleSelection::FormClose);
  PanelBack = Place(new TPanel(this), Client(), alClient);
  PanelBack->SetName("PanelBack");
  PanelBack->SetBevelOuter(bvNone);
  PanelBack->SetColor(clBlack);
  PanelTop = Place(new TPanel(this), PanelBack, alTop, kTopHeight);
  PanelTop->SetName("PanelTop");
  PanelTop->SetBevelOuter(bvNone);
  PanelTop->SetColor(clBlack);
  PanelBorder = Place(new TPanel(this), PanelBack, alTop, kBorderHeight);
  PanelBorder->SetName("PanelBorder");
  PanelBorder->SetBevelOuter(bvNone);
  PanelBorder->SetColor(skins::colour::kPanel);
  BuildBottom();
  PanelCircleSelectorBack = Place(new TPanel(this), PanelBack, alClient);
  PanelCircleSelectorBack->SetName("PanelCircleSelectorBack");
  PanelCircleSelectorBack->SetBevelOuter(bvNone);
  PanelCircleSelectorBack->SetColor(clBlack);
  PanelCircleSelectorBack->SetBorderWidth(6);
  PanelCircleSelector = Place(new TPanel(this), PanelCircleSelectorBack, alClient);
  PanelCircleSelector->SetName("PanelCircleSelector");
  PanelCircleSelector->SetBevelOuter(bvNone);
  PanelCircleSelector->SetColor(clBlack);
}

// This deletes a project only while the window still owns it, because HandOver and FormCloseQuery
// both set project_ to null.
TfrmSigmaCircleSelection::~TfrmSigmaCircleSelection() {
  ReleaseViews();
  DeleteStitchingProject(project_);
}

void TfrmSigmaCircleSelection::BuildBottom() {
  PanelBottom = Place(new TPanel(this), PanelBack, alBottom, kBottomHeight);
  PanelBottom->SetName("PanelBottom");
  PanelBottom->SetBevelOuter(bvNone);
  PanelBottom->SetColor(skins::colour::kPanel);
  // Places the button 16 px right of the caption, which is 76 wide, so the 44 px button sits
  // centred over its caption. For left 500 the button spans 506 to 550 and the caption spans 490
  // to 566.
  auto button = [this](const char* name, const char* picture, const char* caption, const char* hint, int left) {
    auto* b = Make<TImageButtonRyn>(this, PanelBottom, name, left + 6, 8, 44, 44);
    b->SetAutoSize(true);
    b->SetStateImage(skins::picture(picture).get());
    b->SetHint(hint);
    TLabel* label = caption ? MakeButtonCaption(this, PanelBottom, caption, left - 10, 56, 76) : nullptr;
    // The way-on buttons stay at the right edge when the window grows.
    if (left > 400) {
      b->SetAnchors(akTop | akRight);
      if (label) label->SetAnchors(akTop | akRight);
    }
    return b;
  };
  ButtonDetect = button("ButtonDetect", "button/detect", "Reset ", "Detect crop circle automatically", 14);
  ButtonDetect->OnMouseUp = Method(this, &TfrmSigmaCircleSelection::ButtonDetectMouseUp);
  ButtonBack = button("ButtonBack", "button/back", "Back", "Go back", 500);
  ButtonBack->OnClick = Method(this, &TfrmSigmaCircleSelection::ButtonBackClick);
  ButtonCancel = button("ButtonCancel", "button/cancel", "Cancel", "Cancel stitching", 570);
  ButtonCancel->OnClick = Method(this, &TfrmSigmaCircleSelection::ButtonCancelClick);
  ButtonNext = button("ButtonNext", "button/next", "Continue", "Continue", 640);
  ButtonNext->OnClick = Method(this, &TfrmSigmaCircleSelection::ButtonNextClick);
  ButtonHelp = button("ButtonHelp", "button/help", nullptr, "Show help", 720);
  // Help has no caption, so it moves down from 8 to 14.
  ButtonHelp->SetTop(14);
  ButtonHelp->OnClick = Method(this, &TfrmSigmaCircleSelection::ButtonHelpClick);
}

void TfrmSigmaCircleSelection::Execute(SigmaORStitchingProject* project, bool manual) {
  TBusyCursor busy;
  // Passing the project already held keeps it, while a different one replaces and deletes the old
  // one.
  if (project_ && project_ != project) DeleteStitchingProject(project_);
  // The strip and the selector are built for the previous project, so they go before project_
  // changes.
  ReleaseViews();
  project_ = project;
  manual_ = manual;
  // A null project leaves the window with no views and does not show it.
  if (!project_) return;
  ShowHoldingProject(this, [this] {
    // The strip needs a picture; a project without any still gets the
    // window, from which the user can go back or cancel.
    if (project_->GetImageCount() > 0) {
      strip_ = std::make_unique<ORImageList>(project_, 80, false, false, PanelTop, false);
      strip_->OnSelectionChanged = &TfrmSigmaCircleSelection::StripSelectionChanged;
      strip_->SelectionChangedUser = this;
      // With shown_ at -1, an empty first selection has no picture to fall back to.
      shown_ = -1;
      strip_->SelectItem(0);
      // Called directly with the strip's selection so the first picture is shown at once.
      SelectionChanged(strip_->GetSelectedItems());
    }
    if (frmStitchingSelection) frmStitchingSelection->PlaceWizardForm(Frame());
    Show();
  });
}

void TfrmSigmaCircleSelection::StripSelectionChanged(void* user, const ORImageItems& selected) {
  static_cast<TfrmSigmaCircleSelection*>(user)->SelectionChanged(selected);
}

// Maps the first selected item to a project index by image id. If the item has id 42 and project
// image 3 has id 42, picture 3 is shown.
void TfrmSigmaCircleSelection::SelectionChanged(const ORImageItems& selected) {
  if (!project_ || !strip_) return;
  TBusyCursor busy;
  int found = -1;
  if (!selected.empty())
    for (int i = 0; i < project_->GetImageCount() && found < 0; ++i)
      if (project_->GetImageId(i) == selected.front()->GetImageId()) found = i;
  // A click beside the thumbnails leaves none selected: the strip goes back
  // to the picture on show, as nothing else can be shown.
  if (found < 0) {
    if (shown_ >= 0) strip_->SelectItem(shown_);
    return;
  }
  shown_ = found;
  ShowPicture(found);
}

void TfrmSigmaCircleSelection::ShowPicture(int index) {
  const int W = project_->GetWidth(), H = project_->GetHeight();
  std::unique_ptr<unsigned char[]> pixels(project_->GetImageRGB(index, nullptr));
  if (!pixels) return;
  SelectorCircle circle;
  // A stored circle is converted to the shown radius, so a stored 490 appears as 500. With no
  // circle stored, one is detected and saved at once, so the project has a circle even if the user
  // never drags.
  if (project_->GetCircle(&circle.centerX, &circle.centerY, &circle.radius)) {
    circle.radius = SigmaShownRadius(circle.radius);
  } else {
    circle = DetectLensCircle(pixels.get(), W, H, 300, true);
    project_->SetCircle(circle.centerX, circle.centerY, SigmaStoredRadius(circle.radius));
  }
  // The selector is created once; later pictures only replace its image. The circle computed here
  // reaches the selector only when it is created.
  if (!selector_) {
    selector_ = std::make_unique<CircleSelector_CS>(PanelCircleSelector, pixels.get(), W, H, &circle, 0, false);
    selector_->OnCircleChange = &TfrmSigmaCircleSelection::SelectorCircleChanged;
    selector_->CircleChangeUser = this;
  } else {
    selector_->SetImage(pixels.get());
  }
}

// Each drag writes straight to the project at the stored radius: a shown 500 is saved as 490.
void TfrmSigmaCircleSelection::SelectorCircleChanged(void* user, SelectorCircle circle) {
  auto* self = static_cast<TfrmSigmaCircleSelection*>(user);
  if (self->project_)
    self->project_->SetCircle(circle.centerX, circle.centerY, SigmaStoredRadius(circle.radius));
}

// Re-detects on the picture on show, then updates both the project and the selector. The pixel
// buffer is freed before that.
void TfrmSigmaCircleSelection::ButtonDetectMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
  if (!project_ || !selector_ || shown_ < 0) return;
  TBusyCursor busy;
  std::unique_ptr<unsigned char[]> pixels(project_->GetImageRGB(shown_, nullptr));
  if (!pixels) return;
  const SelectorCircle found = DetectLensCircle(pixels.get(), project_->GetWidth(), project_->GetHeight(), 300, true);
  pixels.reset();
  project_->SetCircle(found.centerX, found.centerY, SigmaStoredRadius(found.radius));
  selector_->SetCircle(found);
}

void TfrmSigmaCircleSelection::StoreBounds() {
  if (frmStitchingSelection) frmStitchingSelection->StoreWizardBounds(Frame());
}

// project_ is cleared before Close so that FormCloseQuery neither asks nor deletes the project the
// next window now holds.
void TfrmSigmaCircleSelection::HandOver() {
  project_ = nullptr;
  Close();
}

// With manual_ set, the control points window is next; otherwise the run starts. If either step
// does not take the project, the window keeps it and stays open.
void TfrmSigmaCircleSelection::ButtonNextClick(TObject*) {
  StoreBounds();
  SigmaORStitchingProject* project = project_;
  if (!project) return;
  if (manual_) {
    frmPointsSelection->Execute(project, true);
    // A project the control points window did not take stays here rather
    // than belonging to no window.
    if (frmPointsSelection->Project() != project) return;
  } else if (!frmStitchingProgress->Execute(project_, true, true)) {
    return;
  }
  HandOver();
}

// The main window receives the project before this window lets go of it.
void TfrmSigmaCircleSelection::ButtonBackClick(TObject*) {
  StoreBounds();
  if (!project_) return;
  frmORMain->Execute(project_);
  HandOver();
}

// Closing goes through FormCloseQuery, which asks before deleting the project.
void TfrmSigmaCircleSelection::ButtonCancelClick(TObject*) {
  StoreBounds();
  Close();
}

void TfrmSigmaCircleSelection::ButtonHelpClick(TObject*) { frmHelp->ShowTopic(26, 0); }

// Bounds are stored even when the user refuses. Without a project the window closes without
// asking.
void TfrmSigmaCircleSelection::FormCloseQuery(TObject*, bool& CanClose) {
  StoreBounds();
  if (!project_) return;
  CanClose = ConfirmCancelStitching(this);
  if (!CanClose) return;
  DeleteStitchingProject(project_);
  project_ = nullptr;
}

// Dropping the views resets shown_, so a later selection cannot fall back to a picture from the
// old strip.
void TfrmSigmaCircleSelection::ReleaseViews() {
  selector_.reset();
  strip_.reset();
  shown_ = -1;
}

void TfrmSigmaCircleSelection::FormClose(TObject*, TCloseAction&) { ReleaseViews(); }
