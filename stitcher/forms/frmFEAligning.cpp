/*
 * Supplies the fisheye-specific hooks of an aligning form: the constructor adds a strip of four
 * framed, numbered thumbnails to PanelThumbnails, Execute checks the project before opening it,
 * and the overrides give the lens limits, thumbnails, selection marking, resetting and writing
 * back of orientations. Orientations pass between the project and the aligning chain with roll
 * negated in each direction. When the chain holds more images than the project, the one after the
 * last repeats the first shot where the turn closes. Going back leads to the control points window
 * in manual mode, otherwise to the crop circle window.
 */
#include "frmFEAligning.h"

#include <memory>

#include "core/project/FEStitchingProject.h"
#include "frmFECircleSelection.h"
#include "frmPointsSelection.h"
#include "imagefiles/ImageProcessing.h"

using namespace ryn::stitcher;
using namespace ryn::imagefiles;

TfrmFEAligning* frmFEAligning = nullptr;

namespace {

constexpr int kThumb = 85;
constexpr int kThumbFrame = 3;
// 85 + 2 * 3 + 10 = 101 pixels from one thumbnail's left edge to the next: the 91-pixel framed
// box, then a 10-pixel gap where the number label sits.
constexpr int kThumbStep = kThumb + 2 * kThumbFrame + 10;
constexpr TColor kSelectedFrame = static_cast<TColor>(4233727);
constexpr TColor kFrame = static_cast<TColor>(7560266);

// Unchecked cast, meaningful only for projects of kind ProjectKindFE, which Execute tests before
// opening.
FEStitchingProject* Fisheye(StitchingProject* project) { return static_cast<FEStitchingProject*>(project); }

// The && stops early, so the cast to ThreeFEStitchingProject is made only when there are three
// shots.
bool Converter(StitchingProject* project) {
  auto* fe = Fisheye(project);
  return fe->GetShotCount() == 3 && static_cast<ThreeFEStitchingProject*>(fe)->IsRaynox();
}

}  // namespace

TfrmFEAligning::TfrmFEAligning(TComponent* AOwner) : TAligningForm(AOwner, "frmFEAligning", false) {
  ButtonCancel->SetHint("Cancel stitching");
  LabelHFOV->SetCaption("HFOV (deg)");
  // Sized for four thumbnails here; BuildThumbnails narrows it to the count actually shown.
  PanelThumbStrip = Make<TPanel>(this, PanelThumbnails, "PanelThumbStrip", 0, 0, 4 * kThumbStep, kThumb + 14);
  PanelThumbStrip->SetBevelOuter(bvNone);
  PanelThumbStrip->SetColor(skins::colour::kPanel);
  PanelThumbnails->OnResize = Method(this, &TfrmFEAligning::CentreThumbnails);
  for (int i = 0; i < 4; ++i) {
    const int left = i * kThumbStep;
    auto* border = Make<TPanel>(this, PanelThumbStrip, "PanelThumbBorder" + IntToStr(i + 1), left, 2,
                                kThumb + 2 * kThumbFrame, kThumb + 2 * kThumbFrame);
    border->SetBevelOuter(bvNone);
    border->SetColor(kFrame);
    auto* image = Make<TImage>(this, border, "ImageThumb" + IntToStr(i + 1), kThumbFrame, kThumbFrame, kThumb, kThumb);
    image->SetCenter(true);
    image->OnClick = Method(this, &TfrmFEAligning::ImageThumbClick);
    // The fourth label reads 1 because it repeats the first shot; BuildThumbnails sets every
    // caption again from its table.
    auto* label = MakeButtonCaption(this, PanelThumbStrip, IntToStr(i == 3 ? 1 : i + 1), left + kThumb + 2 * kThumbFrame,
                                    2, 10);
    label->SetName("LabelThumb" + IntToStr(i + 1));
    // The number label shares the image's click handler, so clicking either one selects the same
    // chain image.
    label->OnClick = Method(this, &TfrmFEAligning::ImageThumbClick);
    PanelThumbBorders[i] = border;
    ImageThumbs[i] = image;
    LabelThumbs[i] = label;
  }
}

void TfrmFEAligning::Execute(StitchingProject* project) {
  // Returns without opening anything for a null project, a project of another kind, or one with
  // fewer than two shots.
  if (!project || project->GetKind() != ProjectKindFE || Fisheye(project)->GetShotCount() < 2) return;
  // Merging is offered for three shots only.
  const bool three = Fisheye(project)->GetShotCount() == 3;
  ButtonShowMerge->SetVisible(three);
  LabelShowMerge->SetVisible(three);
  Open(project);
}

// Limits are in degrees, not millimetres: three shots give 175 to 185 when Converter holds and 160
// to 200 otherwise; two shots give 170 to 195.
void TfrmFEAligning::SetLensRange() {
  millimetres_ = false;
  auto* fe = Fisheye(project_);
  if (fe->GetShotCount() == 3) {
    lowest_ = Converter(project_) ? 175 : 160;
    highest_ = Converter(project_) ? 185 : 200;
  } else {
    lowest_ = 170;
    highest_ = 195;
  }
}

double TfrmFEAligning::ProjectLensValue() const {
  double fov = 0;
  Fisheye(project_)->GetFisheyeFOV(&fov);
  return fov;
}

void TfrmFEAligning::BuildThumbnails() {
  const int shots = Fisheye(project_)->GetShotCount();
  // Two shots: 1, 2, 1 and no fourth; three shots: 1, 2, 3, 1.
  const int pictures[4] = {0, 1, shots == 2 ? 0 : 2, 0};
  const int shown = shots == 2 ? 3 : 4;
  const int W = project_->GetWidth(), H = project_->GetHeight();
  for (int i = 0; i < 4; ++i) {
    PanelThumbBorders[i]->SetVisible(i < shown);
    LabelThumbs[i]->SetVisible(i < shown);
    if (i >= shown) continue;
    LabelThumbs[i]->SetCaption(IntToStr(pictures[i] + 1));
    std::unique_ptr<unsigned char[]> rgb(project_->GetImageRGB(pictures[i], nullptr));
    int tw = 0, th = 0;
    FitSizeInside(kThumb, kThumb, W, H, tw, th);
    // Missing pixels or a zero fitted size skip this slot, leaving whatever picture it already
    // had.
    if (!rgb || tw <= 0 || th <= 0) continue;
    std::unique_ptr<unsigned char[]> small(ResizeRGBNearest(rgb.get(), W, H, tw, th));
    std::unique_ptr<TBitmap> bitmap(small ? BitmapFromRGB(small.get(), tw, th) : nullptr);
    if (bitmap) ImageThumbs[i]->Picture()->SetBitmap(bitmap.get());
  }
  // Three thumbnails give 2 * 101 + 91 + 12 = 305 pixels; four give 406.
  const int width = (shown - 1) * kThumbStep + kThumb + 2 * kThumbFrame + 12;
  PanelThumbStrip->SetWidth(width);
  CentreThumbnails(nullptr);
  MarkThumbnail(nullptr);
}

void TfrmFEAligning::CentreThumbnails(TObject*) {
  // When the strip is wider than the panel, the left edge becomes negative and the strip overhangs
  // both sides by the same amount.
  PanelThumbStrip->SetBounds(static_cast<int>((PanelThumbnails->Width() - PanelThumbStrip->Width()) * 0.5), 0,
                             PanelThumbStrip->Width(), kThumb + 14);
}

void TfrmFEAligning::MarkThumbnail(AligningImage* record) {
  // A null record matches no index, so every frame returns to the plain colour.
  const int selected = record ? chain_.IndexOfChainImage(record) : -1;
  for (int i = 0; i < 4; ++i) PanelThumbBorders[i]->SetColor(i == selected ? kSelectedFrame : kFrame);
}

void TfrmFEAligning::ImageThumbClick(TObject* Sender) {
  for (int i = 0; i < 4; ++i) {
    if (Sender != ImageThumbs[i] && Sender != LabelThumbs[i]) continue;
    SelectImage(chain_.GetChainImage(i));
    RedrawView(true);
    // CanFocus is checked first because VCL raises an error when SetFocus is called on a control
    // that cannot take focus.
    if (PanelAligning->CanFocus()) PanelAligning->SetFocus();
    return;
  }
}

bool TfrmFEAligning::MoveSelection(const RynOrientation& o) {
  // Assumes the selection is an AligningFEImage; it always reports success.
  static_cast<AligningFEImage*>(selection_)->SetOrientation(o.yaw, o.pitch, o.roll);
  return true;
}

void TfrmFEAligning::ResetAligning() {
  auto* fe = Fisheye(project_);
  const int count = fe->GetImageCount();
  for (int i = 0; i < count; ++i) {
    Orientation o{0, 0, 0};
    fe->GetImageParameters(i, &o);
    // Roll is negated on the way into the chain; WriteBack negates it again on the way out.
    chain_.GetChainImage(i)->AssignOrientation(o.yaw, o.pitch, -o.roll);
  }
  Orientation first{0, 0, 0};
  fe->GetImageParameters(0, &first);
  double yaw = 360;
  double closing = 0;
  // The closing copy gets yaw 360, or the stored loop-closing yaw when Converter holds and
  // GetLoopClosingYaw succeeds, together with the first shot's pitch and roll.
  if (Converter(project_) && static_cast<ThreeFEStitchingProject*>(fe)->GetLoopClosingYaw(&closing)) yaw = closing;
  if (chain_.ChainCount() > count) chain_.GetChainImage(count)->AssignOrientation(yaw, first.pitch, -first.roll);
}

void TfrmFEAligning::WriteBack() {
  auto* fe = Fisheye(project_);
  fe->SetFisheyeFOV(chain_.GetChainLensAngle());
  for (int i = 0; i < fe->GetImageCount(); ++i) {
    const RynOrientation o = chain_.GetChainImage(i)->GetOrientation();
    fe->SetImageParameters(i, o.yaw, o.pitch, -o.roll);
  }
  // The loop-closing yaw is read from the last image in the chain.
  if (Converter(project_))
    static_cast<ThreeFEStitchingProject*>(fe)->SetLoopClosingYaw(
        chain_.GetChainImage(chain_.ChainCount() - 1)->GetOrientation().yaw);
}

void TfrmFEAligning::GoBack() {
  // project_ is copied into a local before HandOver, so the next window still receives the
  // project.
  StitchingProject* project = project_;
  HandOver();
  if (project->IsManualMode()) {
    if (frmPointsSelection) frmPointsSelection->Execute(project, false);
    return;
  }
  if (frmFECircleSelection) frmFECircleSelection->Execute(Fisheye(project));
}
