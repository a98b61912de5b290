/*
 * Fisheye wizard step where the user sets the lens crop circle: a strip of up to three shot
 * thumbnails at the top, a CircleSelector_CS over the current shot, and navigation buttons at the
 * bottom. Execute takes the project, lays the window out for its shot count and shows shot 0.
 * SelectShot and ShowShot swap the selector's picture, but the circle is stored once on the
 * project and shared by every shot; edits in the selector return through the SelectorCircleChanged
 * callback. Next and Back pass the project on and clear project_ through HandOver. A close while
 * project_ is still set asks for confirmation and deletes the project.
 */
#include "frmFECircleSelection.h"

#include <algorithm>
#include <memory>

#include "HoldingProject.h"
#include "ShotViewsForm.h"
#include "core/project/FEStitchingProject.h"
#include "core/project/MessageTexts.h"
#include "frmHelp.h"
#include "frmMessageBox.h"
#include "frmOneFEFOVSelection.h"
#include "frmOneFEMain.h"
#include "frmPointsSelection.h"
#include "frmStitchingProgress.h"
#include "frmStitchingSelection.h"
#include "frmThreeFEMain.h"
#include "frmTwoFEMain.h"
#include "imagefiles/ImageProcessing.h"
#include "views/CircleSelector.h"

using namespace ryn::stitcher;
using namespace ryn::imagefiles;

TfrmFECircleSelection* frmFECircleSelection = nullptr;

namespace {

constexpr TColor kStripColour = static_cast<TColor>(7560266);
constexpr int kTopHeight = 66;
constexpr int kBottomHeight = 84;
// The 54-pixel frame holds a 50-pixel thumbnail inset by 2 pixels on each side; the 64-pixel step
// leaves a 10-pixel gap between frames.
constexpr int kThumbFrame = 54;
constexpr int kThumbStep = 64;
constexpr int kThumbSize = 50;

}  // namespace

TfrmFECircleSelection::TfrmFECircleSelection(TComponent* AOwner)
    : TSkinnedFormRyn(AOwner, "frmFECircleSelection", "  Kelvora Stitcher", Bounds(0, 0, 800, 580),
                      sfMinimize | sfMinimizeApp) {
  OnCloseQuery = Method(this, &TfrmFECircleSelection::FormCloseQuery);
  OnClose = Method(this, &TfrmFECircleSelection::FormClose);
  PanelBack = Place(new TPanel(this), Client(), alClient);
  PanelBack->SetName("PanelBack");
  PanelBack->SetBevelOuter(bvNone);
  PanelBack->SetColor(clBlack);
  BuildBottom();
  BuildTop();
  PanelCircleSelectorBack = Make<TPanel>(this, PanelBack, "PanelCircleSelectorBack", 0, kTopHeight,
                                         PanelBack->Width(), PanelBack->Height() - kTopHeight - kBottomHeight);
  PanelCircleSelectorBack->SetBevelOuter(bvNone);
  PanelCircleSelectorBack->SetColor(clBlack);
  PanelCircleSelectorBack->SetBorderWidth(6);
  PanelCircleSelectorBack->SetAnchors(akLeft | akTop | akRight | akBottom);
  PanelCircleSelector = Place(new TPanel(this), PanelCircleSelectorBack, alClient);
  PanelCircleSelector->SetName("PanelCircleSelector");
  PanelCircleSelector->SetBevelOuter(bvNone);
  PanelCircleSelector->SetColor(clBlack);
}

TfrmFECircleSelection::~TfrmFECircleSelection() {
  // The selector is released first, then any project this window still owns is deleted.
  selector_.reset();
  DeleteStitchingProject(project_);
}

void TfrmFECircleSelection::BuildTop() {
  PanelTop = Place(new TPanel(this), PanelBack, alTop, kTopHeight);
  PanelTop->SetName("PanelTop");
  PanelTop->SetBevelOuter(bvNone);
  PanelTop->SetColor(kStripColour);
  PanelThumbnails = Make<TKeyPanel>(this, PanelTop, "PanelThumbnails", 0, (kTopHeight - kThumbFrame) / 2,
                                    kThumbFrame, kThumbFrame);
  PanelThumbnails->SetBevelOuter(bvNone);
  PanelThumbnails->SetColor(kStripColour);
  PanelThumbnails->OnKeyDown = Method(this, &TfrmFECircleSelection::PanelThumbnailsKeyDown);
  for (int i = 0; i < 3; ++i) {
    auto* border = Make<TPanel>(this, PanelThumbnails, "PanelThumbBorder" + IntToStr(i + 1), i * kThumbStep, 0,
                                kThumbFrame, kThumbFrame);
    border->SetBevelOuter(bvNone);
    border->SetColor(kStripColour);
    auto* inner = Make<TPanel>(this, border, "PanelThumb" + IntToStr(i + 1), 2, 2, kThumbSize, kThumbSize);
    inner->SetBevelOuter(bvNone);
    inner->SetColor(clBlack);
    auto* image = Make<TImage>(this, inner, "ImageThumb" + IntToStr(i + 1), 0, 0, kThumbSize, kThumbSize);
    image->SetAlign(alClient);
    image->SetCenter(true);
    // Border, inner panel and image all route to ThumbnailClick, which finds the border by walking
    // up the parents.
    for (TControl* c : {static_cast<TControl*>(border), static_cast<TControl*>(inner), static_cast<TControl*>(image)})
      c->OnClick = Method(this, &TfrmFECircleSelection::ThumbnailClick);
    PanelThumbBorder[i] = border;
    ImageThumb[i] = image;
  }
  PanelTop->OnResize = Method(this, &TfrmFECircleSelection::PanelTopResize);
}

void TfrmFECircleSelection::BuildBottom() {
  PanelBottom = Place(new TPanel(this), PanelBack, alBottom, kBottomHeight);
  PanelBottom->SetName("PanelBottom");
  PanelBottom->SetBevelOuter(bvNone);
  PanelBottom->SetColor(skins::colour::kPanel);
  auto button = [this](const char* name, const char* picture, const char* caption, const char* hint, int left) {
    auto* b = Make<TImageButtonRyn>(this, PanelBottom, name, left + 6, 8, 44, 44);
    b->SetAutoSize(true);
    b->SetStateImage(skins::picture(picture).get());
    b->SetHint(hint);
    // Centres the caption under the 44-pixel button at left + 6: the button's centre is left + 28,
    // and the label's is left - 10 + 76 / 2 = left + 28.
    TLabel* label = caption ? MakeButtonCaption(this, PanelBottom, caption, left - 10, 56, 76) : nullptr;
    // The way-on buttons stay at the right edge when the window grows.
    if (left > 400) {
      b->SetAnchors(akTop | akRight);
      if (label) label->SetAnchors(akTop | akRight);
    }
    return b;
  };
  ButtonDetect = button("ButtonDetect", "button/detect", "Reset ", "Detect crop circle automatically", 14);
  ButtonDetect->OnMouseUp = Method(this, &TfrmFECircleSelection::ButtonDetectMouseUp);
  LabelRaynox = MakeFixedLabel(this, PanelBottom, "LabelRaynox", 90, 10, 380, 64);
  LabelRaynox->SetWordWrap(true);
  LabelRaynox->SetTransparent(true);
  LabelRaynox->Font()->SetName("Arial");
  LabelRaynox->Font()->SetHeight(-12);
  LabelRaynox->Font()->SetColor(clWhite);
  LabelRaynox->SetCaption(
      "Please make sure that the crop area is selected correctly and goes right on the edges of the image. An "
      "incorrect crop area selection will yield inaccurate stitching results.");
  LabelRaynox->Hide();
  ButtonBack = button("ButtonBack", "button/back", "Back", "Go back", 500);
  ButtonBack->OnClick = Method(this, &TfrmFECircleSelection::ButtonBackClick);
  ButtonCancel = button("ButtonCancel", "button/cancel", "Cancel", "Cancel stitching", 570);
  ButtonCancel->OnClick = Method(this, &TfrmFECircleSelection::ButtonCancelClick);
  ButtonNext = button("ButtonNext", "button/next", "Continue", "Continue", 640);
  ButtonNext->OnClick = Method(this, &TfrmFECircleSelection::ButtonNextClick);
  ButtonHelp = button("ButtonHelp", "button/help", nullptr, "Show help", 720);
  ButtonHelp->SetTop(14);
  ButtonHelp->OnClick = Method(this, &TfrmFECircleSelection::ButtonHelpClick);
}

// One shot needs no strip: the selector takes the strip's place as well.
void TfrmFECircleSelection::LayOut(int shots) {
  // Three shots give 54 + 2 * 64 = 182 pixels, two give 118, one gives 54.
  stripWidth_ = kThumbFrame + (shots - 1) * kThumbStep;
  for (int i = 0; i < 3; ++i) PanelThumbBorder[i]->SetVisible(i < shots);
  PanelThumbnails->SetWidth(stripWidth_);
  PanelTopResize(PanelTop);
  const int backHeight = PanelBack->Height();
  if (shots == 1)
    PanelCircleSelectorBack->SetBounds(0, 0, PanelBack->Width(), backHeight - kBottomHeight);
  else
    PanelCircleSelectorBack->SetBounds(0, kTopHeight, PanelBack->Width(), backHeight - kBottomHeight - kTopHeight);
  // With one shot the selector area starts at the top and covers the strip's place, so it must lie
  // above the top panel.
  PanelCircleSelectorBack->BringToFront();
  LabelRaynox->SetVisible(raynoxNote_);
}

void TfrmFECircleSelection::PanelTopResize(TObject*) {
  // The strip is centred both ways; the halving truncates toward zero.
  PanelThumbnails->SetBounds(static_cast<int>((PanelTop->Width() - stripWidth_) * 0.5),
                             static_cast<int>((PanelTop->Height() - PanelThumbnails->Height()) * 0.5), stripWidth_,
                             PanelThumbnails->Height());
}

void TfrmFECircleSelection::ShowThumbnails() {
  const int W = project_->GetWidth(), H = project_->GetHeight();
  // A project without its pictures shows empty frames.
  if (W <= 0 || H <= 0) {
    for (TImage* image : ImageThumb) image->Picture()->SetBitmap(nullptr);
    return;
  }
  int tw = kThumbSize, th = kThumbSize;
  // Integer division keeps the aspect: a 4000 × 3000 picture gives 50 × (50 * 3000 / 4000) = 50 ×
  // 37.
  if (H < W) th = kThumbSize * H / W;
  else tw = kThumbSize * W / H;
  for (int i = 0; i < 3; ++i) {
    std::unique_ptr<TBitmap> bitmap;
    if (i < project_->GetShotCount()) {
      std::unique_ptr<unsigned char[]> pixels(project_->GetImageRGB(i, nullptr));
      // Every shot is scaled from the project's single width and height.
      std::unique_ptr<unsigned char[]> thumb(pixels ? ResizeRGBNearest(pixels.get(), W, H, tw, th) : nullptr);
      if (thumb) bitmap.reset(BitmapFromRGB(thumb.get(), tw, th));
    }
    // A slot past the shot count, or whose pixels or resizing failed, is given a null bitmap.
    ImageThumb[i]->Picture()->SetBitmap(bitmap.get());
  }
}

void TfrmFECircleSelection::Execute(FEStitchingProject* project) {
  TBusyCursor busy;
  // A different earlier project is deleted, while the same project passed again is kept. The
  // selector is always dropped so ShowShot builds a new one.
  if (project_ && project_ != project) DeleteStitchingProject(project_);
  selector_.reset();
  project_ = project;
  raynoxNote_ = false;
  if (!project_) return;
  ShowHoldingProject(this, [this] {
    const int shots = project_->GetShotCount();
    if (shots == 3) {
      auto* three = dynamic_cast<ThreeFEStitchingProject*>(project_);
      // dynamic_cast leaves the note hidden for a three-shot project of any other type.
      raynoxNote_ = three && three->IsRaynox();
    }
    LayOut(shots);
    ShowThumbnails();
    // Resetting the shown shot stops SelectShot(0) from returning early when shot 0 was on show
    // for the previous project.
    shownShot_ = -1;
    SelectShot(0);
    if (frmStitchingSelection) frmStitchingSelection->PlaceWizardForm(Frame());
    Show();
  });
}

void TfrmFECircleSelection::SelectShot(int shot) {
  if (!project_) return;
  // Arrow keys at the ends change nothing: from shot 2, Right asks for 3, which clamps to 2,
  // equals the shown shot and returns.
  shot = std::clamp(shot, 0, project_->GetShotCount() - 1);
  if (shot == shownShot_) return;
  for (int i = 0; i < 3; ++i) PanelThumbBorder[i]->SetColor(i == shot ? kCurrentPictureBorder : kStripColour);
  shownShot_ = shot;
  ShowShot(shot);
}

void TfrmFECircleSelection::ShowShot(int shot) {
  const int W = project_->GetWidth(), H = project_->GetHeight();
  std::unique_ptr<unsigned char[]> pixels(project_->GetImageRGB(shot, nullptr));
  if (!pixels) return;
  // The circle is the project's, shared by every shot: only the first shot
  // shown to a project without one is searched.
  if (!project_->HasCircle()) {
    const SelectorCircle found = DetectLensCircle(pixels.get(), W, H, 300, false);
    // The circle found here is written to the project before the selector reads it back below.
    project_->SetCircle(found.centerX, found.centerY, found.radius);
  }
  if (!selector_) {
    SelectorCircle circle;
    project_->GetCircle(&circle.centerX, &circle.centerY, &circle.radius);
    // The selector is built once per Execute from the project's circle; later shots only swap its
    // picture.
    selector_ = std::make_unique<CircleSelector_CS>(PanelCircleSelector, pixels.get(), W, H, &circle, 0, false);
    // A static function plus a user pointer serves as the callback, and StoreCircle receives the
    // call through that pointer.
    selector_->OnCircleChange = &TfrmFECircleSelection::SelectorCircleChanged;
    selector_->CircleChangeUser = this;
  } else {
    selector_->SetImage(pixels.get());
  }
}

void TfrmFECircleSelection::SelectorCircleChanged(void* user, SelectorCircle circle) {
  static_cast<TfrmFECircleSelection*>(user)->StoreCircle(circle);
}

void TfrmFECircleSelection::StoreCircle(const SelectorCircle& circle) {
  if (project_) project_->SetCircle(circle.centerX, circle.centerY, circle.radius);
}

void TfrmFECircleSelection::ThumbnailClick(TObject* Sender) {
  TBusyCursor busy;
  for (int i = 0; i < 3; ++i) {
    TWinControl* border = PanelThumbBorder[i];
    auto* control = dynamic_cast<TControl*>(Sender);
    // Walking up from the sender means a click on the image, the inner panel or the border reaches
    // that border's shot.
    for (TControl* c = control; c; c = c->Parent())
      if (c == border) SelectShot(i);
  }
  // Focus goes to the strip so the arrow keys reach PanelThumbnailsKeyDown.
  PanelThumbnails->SetFocus();
}

void TfrmFECircleSelection::PanelThumbnailsKeyDown(TObject*, WORD& Key, TShiftState) {
  if (Key != VK_RIGHT && Key != VK_LEFT) return;
  TBusyCursor busy;
  SelectShot(shownShot_ + (Key == VK_RIGHT ? 1 : -1));
}

void TfrmFECircleSelection::ButtonDetectMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
  if (!project_ || !selector_ || shownShot_ < 0) return;
  TBusyCursor busy;
  const int W = project_->GetWidth(), H = project_->GetHeight();
  std::unique_ptr<unsigned char[]> pixels(project_->GetImageRGB(shownShot_, nullptr));
  if (!pixels) return;
  // Searching again on the current shot replaces the circle shared by all shots and moves the
  // selector to it.
  const SelectorCircle found = DetectLensCircle(pixels.get(), W, H, 300, false);
  pixels.reset();
  project_->SetCircle(found.centerX, found.centerY, found.radius);
  selector_->SetCircle(found);
}

void TfrmFECircleSelection::StoreBounds() {
  if (frmStitchingSelection) frmStitchingSelection->StoreWizardBounds(Frame());
}

void TfrmFECircleSelection::HandOver() {
  // Clearing project_ before Close means FormCloseQuery neither asks nor deletes a project that
  // now belongs to another window.
  project_ = nullptr;
  Close();
}

void TfrmFECircleSelection::ButtonNextClick(TObject*) {
  StoreBounds();
  FEStitchingProject* project = project_;
  if (!project) return;
  if (project->GetShotCount() == 1) {
    // For one shot the field-of-view window must return true before stitching starts; otherwise
    // the project stays here.
    if (!frmOneFEFOVSelection->Execute(project)) return;
  } else if (project->IsManualMode()) {
    // Manual mode with two or three shots goes to the control points window, and stitching is not
    // started from here.
    frmPointsSelection->Execute(project, true);
    // A project the control points window did not take stays here rather
    // than belonging to no window.
    if (frmPointsSelection->Project() == project) HandOver();
    return;
  }
  // The project is handed over only when the progress window accepts it; otherwise this window
  // keeps it.
  if (frmStitchingProgress->Execute(project_, true, true)) HandOver();
}

void TfrmFECircleSelection::ButtonBackClick(TObject*) {
  StoreBounds();
  FEStitchingProject* project = project_;
  if (!project) return;
  switch (project->GetShotCount()) {
    case 1: frmOneFEMain->Execute(project); break;
    case 2: frmTwoFEMain->Execute(project); break;
    default: frmThreeFEMain->Execute(project); break;
  }
  // Back always hands over; any count other than one or two opens the three-shot window.
  HandOver();
}

void TfrmFECircleSelection::ButtonCancelClick(TObject*) {
  StoreBounds();
  // Closing runs FormCloseQuery, which asks for confirmation and deletes the project.
  Close();
}

void TfrmFECircleSelection::ButtonHelpClick(TObject*) { frmHelp->ShowTopic(4, 0); }

void TfrmFECircleSelection::FormCloseQuery(TObject*, bool& CanClose) {
  StoreBounds();
  if (!project_) return;
  // A refusal keeps both the window and the project.
  CanClose = ConfirmCancelStitching(this);
  if (!CanClose) return;
  DeleteStitchingProject(project_);
  project_ = nullptr;
}

// Only the selector needs releasing here: by now the close query has cleared project_ or deleted
// the project.
void TfrmFECircleSelection::FormClose(TObject*, TCloseAction&) { selector_.reset(); }
